/*
 * Frees the buffers and closes the files held in the shared slots, leaving null behind so that a
 * repeated release does nothing.
 */
#include "run/resources.h"

#include <cstdlib>

ResourceSlots slots{};

void free_input_buffer()
{
    std::free(slots.input_buffer);
    slots.input_buffer = nullptr;
    slots.input_buffer_size = 0;
}

void close_slot(std::FILE*& slot)
{
    if (slot != nullptr) {
        std::FILE* file = slot;
        // Emptied first, so the slot never holds a closed file.
        slot = nullptr;
        std::fclose(file);
    }
}

void release_resources()
{
    free_input_buffer();
    std::free(slots.frame_buffer);
    slots.frame_buffer = nullptr;
    close_slot(slots.input_file);
    close_slot(slots.wav_file);
    close_slot(slots.mp3_file);
    close_slot(slots.batch_file);
}
