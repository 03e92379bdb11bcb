// Input files handed over in memory instead of the file system: the fuzz
// targets and tests run the whole input path (loading, the checks, both
// encoders) on plain bytes, with no file or directory at all. While a table
// is set, every input is looked up in it by the name it is opened by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/resources.h"

struct MemoryInput {
    const char* name;
    const std::uint8_t* bytes;  // owned by whoever set the table
    std::size_t size;
};

struct MemoryInputs {
    const MemoryInput* files;  // null: inputs come from the file system
    std::size_t count;
};

// Sets the table in the program state (until the next reset).
void use_memory_inputs(const MemoryInput* files, std::size_t count);
bool memory_inputs_in_use();

// As read_file_into_slots, from the table: a copy of the bytes in a new
// input_buffer (no input_file); `open` when the name is not in the table.
// `found_size`, when given, receives the input's size.
FileReadStep read_memory_input_into_slots(const char* name, std::size_t min_size, std::size_t max_size,
                                          std::size_t* found_size = nullptr);
