// The tape the BIOS model is held to: a binary file's header block and one
// data block of all 256 byte values, written by the program's own writers
// at one speed, form and polarity.
#pragma once

#include <cstdint>
#include <vector>

#include "support/msx_cassette_input.h"

inline constexpr char model_tape_name[6] = {'m', 'o', 'd', 'e', 'l', ' '};

// The header block as it must be read: ten identification bytes of a
// binary file, then the name.
std::vector<std::uint8_t> model_header_block();

// The data block: every byte value once, in order.
std::vector<std::uint8_t> every_byte_value();

// Writes the tape (header part, data sync, data, final silence) into
// `tape`; false when a writer failed. Leaves the program state reset.
bool write_model_tape(int baud, bool wide, bool inverted, SampledSignal& tape);
