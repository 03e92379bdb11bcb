/*
 * Holds the run's open files and closes them in one sweep.
 */
#include "run/file_slots.h"

#include "core/resources.h"

FileSlots file_slots{};

void close_slot(std::FILE*& slot)
{
    if (slot != nullptr) {
        std::FILE* file = slot;
        // Emptied before fclose, so a second call finds null and closes nothing.
        slot = nullptr;
        std::fclose(file);
    }
}

void release_run_resources()
{
    release_resources();
    close_slot(file_slots.input_file);
    close_slot(file_slots.wav_file);
    close_slot(file_slots.mp3_file);
    close_slot(file_slots.batch_file);
}
