// Pure routines that patch copies of the loader images before they are
// written to tape.
#pragma once

#include <cstddef>
#include <cstdint>

// 8-bit sum of `count` bytes, the check every loader makes on the MSX.
std::uint8_t payload_checksum(const std::uint8_t* data, std::size_t count);

// Start, end and exec words (little-endian) and the checksum byte.
void patch_stub_header(std::uint8_t* image, std::uint16_t start_word, std::uint16_t end_word,
                       std::uint16_t exec_word, std::uint8_t checksum);

// Copies the 6 characters of the tape name to `offset`.
void patch_tape_name(std::uint8_t* image, std::size_t offset, const char* tape_name);

// Turns the two-character part number at `offset` into the next one:
// "1 " -> "2 ", ..., "9 " -> "10", "10" -> "11", ...
void advance_part_number(std::uint8_t* image, std::size_t offset);
