// --cas: the tape record written as stem.cas beside the WAV.
#pragma once

#include <cstddef>

#include "run/output_file.h"

// The WAV path with .cas for .wav: stem.cas beside the WAV, in the
// output directory when one is given.
void cas_output_path(char* out, std::size_t size);
inline constexpr std::size_t cas_path_size = output_path_size;

// Writes the image of the tape record to cas_output_path, as every output
// is written (run/output_file.h): error 12 when the file cannot be made,
// 13 when it does not take every byte.
void write_cas_output();
