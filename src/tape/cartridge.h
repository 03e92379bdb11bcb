// Cartridge images on tape. A cartridge image must land in RAM at the
// address it was built for, mostly page 1 (0x4000-0x7FFF) where BASIC keeps
// its ROM, so it travels behind loader programs that map RAM there, move
// the image and start it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "loaders/loader_images.h"
#include "loaders/msx_memory.h"

enum class RomKind : std::uint8_t {
    relocated,  // up to 24253 bytes, INIT below 0x8000: one part behind RomStub
    direct,     // below 25000 bytes, INIT from 0x8000: BLOAD'ed straight to its page
    split,      // 25000..33000 bytes, or a page-1 image too long for one part:
                // two parts behind RomPart1Stub and RomPart2Stub
};

inline constexpr std::uint32_t split_rom_threshold = 25000;
inline constexpr std::uint32_t rom_part1_bytes = 16384;

// One BLOAD puts RomStub and the whole image from LOADAD on; its last byte
// must stay below BASIC's stack. 24253 bytes end at 0xEF9F.
inline constexpr std::uint32_t largest_one_part_relocated_image = basic_stack_floor - rom_stub_payload_address;

// Byte 3 of the image is the high byte of the cartridge header's INIT.
RomKind rom_kind(std::uint32_t size, std::uint8_t init_high);

// 0 when the image can be placed by the loaders, else error 14: an INIT
// that points into the image's own header where it lands (INIT 0, a BASIC
// cartridge, among them), a split image of 25000 bytes or more whose INIT
// high byte lies in 0x50..0x80 (its parts would be moved over the running
// loader at 0x9000), or a direct image whose INIT lies in page 3, where
// the MSX keeps its work area; or error 8 when a range BLOAD loads or a
// loader moves would reach BASIC's stack (load_limits.h): a page-0 image
// too long for one part, which the two-part form cannot start. `detail`
// (when given) receives a line with the reason for the INIT and memory
// refusals.
int check_cartridge_image(const std::uint8_t* image, std::uint32_t size, std::string* detail = nullptr);

// Where a relocated image is taken to begin: INIT with its low 12 bits
// cleared. Only the count RomStub moves comes from it.
std::uint16_t relocated_origin(std::uint8_t init_high);

// Where a direct image is loaded: the start of INIT's 16 KB page, where a
// cartridge's header (and so the image's first byte) sits.
std::uint16_t direct_origin(std::uint8_t init_high);

// Base of a split image in RAM: 0x0000 for INIT in page 0, else 0x4000.
std::uint16_t split_base(std::uint8_t init_high);

// Data bytes the cartridge puts on tape behind the StarterStub file, for
// the size plan: files, blocks and byte frames added.
struct CartridgePlan {
    std::uint32_t files;
    std::uint32_t blocks;
    std::uint32_t byte_frames;
};
CartridgePlan cartridge_plan(std::uint32_t size, std::uint8_t init_high);

// Writes the data part of the main file and, for split images, the second
// tape file. The main file's header part is already written.
void write_cartridge_data(const std::uint8_t* image, std::uint32_t size, const char tape_name[6]);
