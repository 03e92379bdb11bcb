#include "core/resources.h"

#include <cstdlib>

#include "core/interrupted_outputs.h"
#include "platform/platform.h"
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

FileReadStep read_file_into_slots(const char* path, std::size_t min_size, std::size_t max_size,
                                  std::size_t* found_size)
{
    program.slots.input_file = std::fopen(path, "rb");
    if (program.slots.input_file == nullptr) {
        return FileReadStep::open;
    }
    // 64 bits wide, so that a file of several GB is measured as it is
    // (Win32's long, what ftell gives, is 32 bits) and refused by its size.
    std::uint64_t measured = 0;
    if (!platform_file_size(program.slots.input_file, &measured)) {
        return FileReadStep::seek;
    }
    // size_t is 64 bits wide on both 64-bit platforms.
    const auto size = static_cast<std::size_t>(measured);
    if (found_size != nullptr) {
        *found_size = size;
    }
    if (size < min_size || size > max_size) {
        return FileReadStep::size;
    }
    program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (program.slots.input_buffer == nullptr) {
        return FileReadStep::allocate;
    }
    program.slots.input_buffer_size = size;
    if (std::fread(program.slots.input_buffer, 1, size, program.slots.input_file) != size) {
        return FileReadStep::read;
    }
    return FileReadStep::done;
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
    // An output still in the making is no output: whatever ends the run
    // early (an error as much as a signal) leaves no part of it behind.
    // After the slots, as Windows deletes no file that is still open.
    clean_interrupted_outputs();
}
