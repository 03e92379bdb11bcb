// The six Z80 loader programs recorded on tape in front of binaries and
// cartridge images. Each is assembled at build time from its source in this
// folder (the build fails if a program is not exactly its length or a field
// is not at its offset) and held here as a byte image. Every program is
// loaded and started at 0x9000 by the MSX's BLOAD "cas:...",r.
//
// The images are constant; the encoders patch copies of them with the
// routines of loader_patches.h.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t loader_load_address = 0x9000;

inline constexpr std::size_t starter_stub_length = 163;
inline constexpr std::size_t bin_stub_length = 206;
inline constexpr std::size_t rom_stub_length = 227;
inline constexpr std::size_t rom_part1_stub_length = 378;
inline constexpr std::size_t rom_part2_stub_length = 254;
inline constexpr std::size_t chained_bin_stub_length = 367;

// Where each program's payload lands on the MSX: right behind the program.
inline constexpr std::uint16_t bin_stub_payload_address = loader_load_address + bin_stub_length;              // 0x90CE
inline constexpr std::uint16_t rom_stub_payload_address = loader_load_address + rom_stub_length;              // 0x90E3
inline constexpr std::uint16_t rom_part1_stub_payload_address = loader_load_address + rom_part1_stub_length;  // 0x917A
inline constexpr std::uint16_t rom_part2_stub_payload_address = loader_load_address + rom_part2_stub_length;  // 0x90FE
inline constexpr std::uint16_t chained_bin_stub_payload_address =
    loader_load_address + chained_bin_stub_length;  // 0x916F

extern const std::uint8_t starter_stub_image[starter_stub_length];
extern const std::uint8_t bin_stub_image[bin_stub_length];
extern const std::uint8_t rom_stub_image[rom_stub_length];
extern const std::uint8_t rom_part1_stub_image[rom_part1_stub_length];
extern const std::uint8_t rom_part2_stub_image[rom_part2_stub_length];
extern const std::uint8_t chained_bin_stub_image[chained_bin_stub_length];

// Header shared by every program but StarterStub: a jump, then the words
// the encoder fills in.
inline constexpr std::size_t stub_start_word_offset = 3;   // destination of the payload
inline constexpr std::size_t stub_end_word_offset = 5;     // one past the payload's last byte
inline constexpr std::size_t stub_exec_word_offset = 7;    // started after the move
inline constexpr std::size_t stub_checksum_offset = 9;     // 8-bit sum of the payload

// The keyboard text: cursor up, bload"cas:NNNNNN part P ",r and Enter.
inline constexpr std::size_t keyboard_text_length = 29;
inline constexpr std::size_t keyboard_text_name_position = 11;
inline constexpr std::size_t keyboard_text_part_position = 18;        // "part"
inline constexpr std::size_t keyboard_text_part_number_position = 23;
inline constexpr std::size_t tape_name_length = 6;

inline constexpr std::size_t starter_stub_keyboard_text_offset = 3;
inline constexpr std::size_t starter_stub_name_offset = 14;
inline constexpr std::size_t starter_stub_part_text_offset = 21;  // "part 1", blanked for small inputs
inline constexpr std::size_t starter_stub_part_text_length = 6;

// RomPart1Stub and ChainedBinStub type the command for the next file too.
inline constexpr std::size_t typing_stub_keyboard_text_offset = 10;
inline constexpr std::size_t typing_stub_name_offset = 21;
inline constexpr std::size_t typing_stub_part_number_offset = 33;

// The code of ChainedBinStub that shows the loading screen and types the
// next command; the last file of a tape gets zero bytes (NOPs) here.
inline constexpr std::size_t chained_bin_stub_announce_offset = 227;
inline constexpr std::size_t chained_bin_stub_announce_length = 88;
