#include "core/memory_inputs.h"

#include <cstdlib>
#include <cstring>

#include "core/program_state.h"

void use_memory_inputs(const MemoryInput* files, std::size_t count)
{
    // Only the pointer is kept, so the caller's array must outlive its use.
    program.inputs = MemoryInputs{files, count};
}

bool memory_inputs_in_use()
{
    return program.inputs.files != nullptr;
}

FileReadStep read_memory_input_into_slots(const char* name, std::size_t min_size, std::size_t max_size,
                                          std::size_t* found_size)
{
    // Two inputs of a list may be named alike and hold different bytes (the
    // library's tapes take any names): an entry whose name is the very
    // string being opened is the one meant, before any spelt the same.
    const MemoryInput* found = nullptr;
    for (std::size_t i = 0; i < program.inputs.count && found == nullptr; ++i) {
        if (program.inputs.files[i].name == name) {
            found = &program.inputs.files[i];
        }
    }
    for (std::size_t i = 0; i < program.inputs.count && found == nullptr; ++i) {
        if (std::strcmp(program.inputs.files[i].name, name) == 0) {
            found = &program.inputs.files[i];
        }
    }
    if (found != nullptr) {
        const MemoryInput& input = *found;
        if (found_size != nullptr) {
            *found_size = input.size;
        }
        if (input.size < min_size || input.size > max_size) {
            return FileReadStep::size;
        }
        // A copy in the slot, so that it is freed like every input buffer.
        program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(input.size > 0 ? input.size : 1));
        if (program.slots.input_buffer == nullptr) {
            return FileReadStep::allocate;
        }
        program.slots.input_buffer_size = input.size;
        if (input.size > 0) {
            std::memcpy(program.slots.input_buffer, input.bytes, input.size);
        }
        return FileReadStep::done;
    }
    return FileReadStep::open;
}
