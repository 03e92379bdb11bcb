/*
 * Frees the calling thread's heap slots, nulling each pointer as it goes so that a repeated call
 * does nothing, and keeps the one file reader shared by the whole process.
 */
#include "core/resources.h"

#include <cstdlib>

#include "core/program_state.h"


void free_input_buffer()
{
    std::free(program.slots.input_buffer);
    program.slots.input_buffer = nullptr;
    // Cleared with the pointer, so no size outlives its buffer.
    program.slots.input_buffer_size = 0;
}

void release_resources()
{
    free_input_buffer();
    std::free(program.slots.frame_buffer);
    program.slots.frame_buffer = nullptr;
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
