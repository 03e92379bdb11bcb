// The six Z80 loader programs recorded on tape in front of binaries and
// cartridge images. Each is assembled at build time from its source in this
// folder (the build fails if a program is not exactly its length or a field
// is not at its offset) and held here as a byte image. Every program is
// loaded and started at 0x9000 by the MSX's BLOAD "cas:...",r.
//
// Every length, field offset and patch point comes from the assembly:
// loaders/loader_layout.h is written by the build from the sources'
// public symbols (loader_layout.inc holds each number once). The checks
// below fail the build when a label the encoders patch through does not
// sit where the shared layout says.
//
// The images are constant; the encoders patch copies of them with the
// routines of loader_patches.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loaders/loader_layout.h"
#include "loaders/msx_memory.h"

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
// The first part of a turbo tape (turbo_reader.asm with turbo_resident.asm in it).
extern const std::uint8_t turbo_reader_image[turbo_reader_length];

// Every patch point of every program, against the label that holds it
// (NAME_at: where the assembly put the label NAME).
namespace loader_layout_checks {

template <std::size_t start, std::size_t end, std::size_t exec, std::size_t checksum>
inline constexpr bool header_fields_in_place = start == stub_start_word_offset && end == stub_end_word_offset &&
                                               exec == stub_exec_word_offset && checksum == stub_checksum_offset;

static_assert(header_fields_in_place<bin_stub_start_word_at, bin_stub_end_word_at, bin_stub_exec_word_at,
                                     bin_stub_checksum_at>,
              "BinStub's header is not where the encoders patch it");
static_assert(header_fields_in_place<chained_bin_stub_start_word_at, chained_bin_stub_end_word_at,
                                     chained_bin_stub_exec_word_at, chained_bin_stub_checksum_at>,
              "ChainedBinStub's header is not where the encoders patch it");
static_assert(header_fields_in_place<rom_stub_start_word_at, rom_stub_end_word_at, rom_stub_exec_word_at,
                                     rom_stub_checksum_at>,
              "RomStub's header is not where the encoders patch it");
static_assert(header_fields_in_place<rom_part1_stub_start_word_at, rom_part1_stub_end_word_at,
                                     rom_part1_stub_exec_word_at, rom_part1_stub_checksum_at>,
              "RomPart1Stub's header is not where the encoders patch it");
static_assert(header_fields_in_place<rom_part2_stub_start_word_at, rom_part2_stub_end_word_at,
                                     rom_part2_stub_exec_word_at, rom_part2_stub_checksum_at>,
              "RomPart2Stub's header is not where the encoders patch it");

static_assert(starter_stub_keyboard_text_at == starter_stub_keyboard_text_offset &&
                  starter_stub_tape_name_at == starter_stub_name_offset &&
                  starter_stub_part_text_at == starter_stub_part_text_offset,
              "StarterStub's tape name or part text is not where the encoders patch it");
static_assert(chained_bin_stub_keyboard_text_at == typing_stub_keyboard_text_offset &&
                  chained_bin_stub_tape_name_at == typing_stub_name_offset &&
                  chained_bin_stub_part_number_at == typing_stub_part_number_offset,
              "ChainedBinStub's keyboard text is not where the encoders patch it");
static_assert(rom_part1_stub_keyboard_text_at == typing_stub_keyboard_text_offset &&
                  rom_part1_stub_tape_name_at == typing_stub_name_offset &&
                  rom_part1_stub_part_number_at == typing_stub_part_number_offset,
              "RomPart1Stub's keyboard text is not where the encoders patch it");
static_assert(chained_bin_stub_announce_at == chained_bin_stub_announce_offset &&
                  chained_bin_stub_announce_end_at ==
                      chained_bin_stub_announce_offset + chained_bin_stub_announce_length,
              "ChainedBinStub's announcing stretch is not what the encoder zeroes");

}  // namespace loader_layout_checks
