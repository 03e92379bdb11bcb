// The engine's resource slots: every heap block of a call is held in one of
// them, and whoever frees one empties the slot in the same step, so
// release_resources() can always run safely. (The program's open files have
// slots of their own: run/file_slots.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ResourceSlots {
    std::uint8_t* input_buffer;
    std::size_t input_buffer_size;
    std::uint8_t* frame_buffer;
};


// Frees input_buffer and frame_buffer, emptying each slot. Does nothing for
// an empty slot, so it may be called any number of times.
void release_resources();

// How far reading a whole file into the slots got; each caller names its
// own error for the step that failed.
enum class FileReadStep { done, open, seek, size, allocate, read };

// What reading an input file came to: the step reached, the size measured
// and the limit it was held against, and why opening, seeking or reading
// failed (the system's reason, or a sentence).
struct InputFileOutcome {
    FileReadStep step;
    std::size_t found_size;
    std::size_t size_limit;
    const char* reason;
};

// Reads the regular file at `path` into input_file and a new input_buffer,
// provided its size lies in [min_size, max_size], or in [min_size,
// cas_max_size] when its first bytes are a CAS image's. Only the program
// reads files: it sets the reader; an engine with none (the library) takes
// only memory inputs.
using InputFileReader = InputFileOutcome (*)(const char* path, std::size_t min_size, std::size_t max_size,
                                             std::size_t cas_max_size);

// The reader for every input named by a path, for the whole process: the
// program sets it once at start-up, before any other thread exists, and
// only reads it after. nullptr: an input by path is refused with error 6.
void set_input_file_reader(InputFileReader reader);
InputFileReader input_file_reader();

// The helper that keeps the slot rule: the slot is emptied together with
// the release.
void free_input_buffer();
