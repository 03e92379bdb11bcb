// The decoder run over a recording in memory, and what a test asks of the
// result: did the file come back, and how many of its bytes differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/degraded_recording.h"
#include "support/msx_images.h"

struct DecodeCheck {
    bool found;            // a file of the expected size was decoded
    bool exact;            // equal to the expected bytes, no byte in doubt
    std::size_t differing; // bytes that differ from the expected ones
    std::size_t in_doubt;  // unrecovered bytes over all files
    std::size_t files_in_doubt;  // files the report would name as in doubt
    // Differing bytes of the file found that no offset in doubt covers: a
    // wrong byte the report calls right.
    std::size_t wrong_outside_doubt;
    std::string summary;   // for failure messages
};

// Decodes `r` (one channel) and looks for a file whose content has the
// size of `expected`.
DecodeCheck decode_and_compare(const Recording& r, const Bytes& expected);

// The tape of a BIN file in the classic converters' form: its header
// block named `name` and its data block.
std::vector<ClassicBlock> classic_bin_file(const Bytes& bin, const std::string& name);
