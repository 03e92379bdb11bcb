#include "core/resources.h"

#include <cstdlib>

#include "core/program_state.h"


void free_input_buffer()
{
    std::free(program.slots.input_buffer);
    program.slots.input_buffer = nullptr;
    program.slots.input_buffer_size = 0;
}

void close_slot(std::FILE*& slot)
{
    if (slot != nullptr) {
        std::FILE* file = slot;
        slot = nullptr;
        std::fclose(file);
    }
}

void release_resources()
{
    free_input_buffer();
    std::free(program.slots.frame_buffer);
    program.slots.frame_buffer = nullptr;
    close_slot(program.slots.input_file);
    close_slot(program.slots.wav_file);
    close_slot(program.slots.mp3_file);
    close_slot(program.slots.batch_file);
}

namespace {
// Set once, before any thread starts; read only after.
InputFileReader installed_reader = nullptr;
}  // namespace

void set_input_file_reader(InputFileReader reader)
{
    installed_reader = reader;
}

InputFileReader input_file_reader()
{
    return installed_reader;
}
