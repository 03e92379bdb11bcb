// Small MSX files made in the tests, and the byte helpers that compare
// what reaches the tape with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A tokenized BASIC program: 0xFF, then `size` - 1 bytes of a pattern.
Bytes bas_image(std::size_t size);

// A BASIC listing with CR LF line ends, cut at `size` bytes.
Bytes asc_image(std::size_t size);

// A BLOAD binary: 0xFE, start, end, exec, then `program_bytes` bytes.
Bytes bin_image(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes,
                unsigned seed = 1);

// A cartridge image: "AB", INIT, then a pattern.
Bytes rom_image(std::size_t size, std::uint16_t init = 0x4010);

Bytes text(const std::string& s);
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count);
Bytes concat(std::initializer_list<Bytes> parts);
std::uint8_t sum(const Bytes& bytes);  // the 8-bit sum the loaders check
Bytes address_header(std::uint16_t start, std::uint16_t end, std::uint16_t exec);
void put_word(Bytes& bytes, std::size_t at, std::uint16_t value);

// Bytes that do not compress: a linear congruential sequence from `seed`.
Bytes noise(std::size_t count, std::uint32_t seed);

// A block, noise, and the block again, so a match reaches back `distance`
// bytes (past 256 bytes, or past 32 KB).
Bytes far_repeat(std::size_t distance);
