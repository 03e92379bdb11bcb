// The six resource slots. Every heap block and open file of the program is
// held in exactly one of them, and whoever frees or closes one empties the
// slot in the same step, so release_resources() can always run safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ResourceSlots {
    std::uint8_t* input_buffer;
    std::size_t input_buffer_size;
    std::uint8_t* frame_buffer;
    std::FILE* input_file;
    std::FILE* wav_file;
    std::FILE* mp3_file;
    std::FILE* batch_file;
};


// Frees input_buffer and frame_buffer, then closes input_file, wav_file,
// mp3_file and batch_file, in this order, emptying each slot. Does nothing
// for an empty slot, so it may be called any number of times. Then deletes
// every output still in the making (core/interrupted_outputs.h).
void release_resources();

// How far reading a whole file into the slots got; each caller names its
// own error for the step that failed.
enum class FileReadStep { done, open, seek, size, allocate, read };

// Opens `path` into input_file, measures it, and reads all of it into a
// new input_buffer, provided its size lies in [min_size, max_size] (a size
// that cannot be measured fails that test too). `found_size`, when given,
// receives the size measured, for the refusal's detail line.
FileReadStep read_file_into_slots(const char* path, std::size_t min_size, std::size_t max_size,
                                  std::size_t* found_size = nullptr);

// Small helpers that keep the slot rule: the slot is emptied together with
// the release.
void free_input_buffer();
void close_slot(std::FILE*& slot);
