// The program's inputs from the file system: the reader the engine calls
// for an input named by a path (core/resources.h), and the one whole-file
// read that the playback step uses too.
#pragma once

#include <cstddef>

#include "core/resources.h"

// Opens `path` into input_file, measures it, and reads all of it into a new
// input_buffer, provided its size lies in [min_size, max_size] (a size that
// cannot be measured fails that test too). `found_size`, when given,
// receives the size measured, for the refusal's detail line.
FileReadStep read_file_into_slots(const char* path, std::size_t min_size, std::size_t max_size,
                                  std::size_t* found_size = nullptr);

// The engine's input reader over the file system: only a regular file is an
// input, and a file too large for an MSX file is read again under the CAS
// limit when its first bytes are a CAS image's.
InputFileOutcome read_input_file(const char* path, std::size_t min_size, std::size_t max_size,
                                 std::size_t cas_max_size);

// Sets read_input_file as the engine's reader (the program, and the
// benchmarks and tests that run its steps on files, call it at start).
void use_file_inputs();
