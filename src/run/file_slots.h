// The program's open files, each held in one slot: whoever closes one
// empties the slot in the same step, so release_run_resources() can always
// run safely, whatever step the run failed in. The program is one thread:
// the slots are the process's.
#pragma once

#include <cstdio>

struct FileSlots {
    std::FILE* input_file;
    std::FILE* wav_file;
    std::FILE* mp3_file;
    std::FILE* batch_file;
};

extern FileSlots file_slots;

// Closes the file in `slot` (if any) and empties the slot.
void close_slot(std::FILE*& slot);

// The engine's slots (core/resources.h), then input_file, wav_file,
// mp3_file and batch_file, in this order.
void release_run_resources();
