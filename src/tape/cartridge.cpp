#include "tape/cartridge.h"

#include <cstdio>
#include <cstring>

#include "loaders/load_limits.h"
#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "loaders/msx_memory.h"
#include "core/errors.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"

namespace {

constexpr std::size_t init_high_offset = 3;  // the cartridge header: "AB", INIT (little-endian)
constexpr std::uint8_t page_1_init_high = 0x40;
constexpr std::uint8_t page_2_init_high = 0x80;
constexpr std::uint8_t page_3_init_high = 0xC0;
constexpr std::uint16_t page_size = 0x4000;
// A cartridge header: "AB", INIT, STATEMENT, DEVICE, TEXT and six reserved
// bytes; the code an INIT may start comes behind it.
constexpr std::uint16_t cartridge_header_length = 16;

std::uint16_t init_address(const std::uint8_t* image)
{
    return static_cast<std::uint16_t>(image[2] | (image[3] << 8));
}

// Where the image's first byte lands in RAM.
std::uint16_t image_base(RomKind kind, std::uint8_t init_high)
{
    switch (kind) {
    case RomKind::relocated: return init_high < page_1_init_high ? 0x0000 : page_size;  // RomStub's own choice
    case RomKind::direct: return direct_origin(init_high);
    case RomKind::split: return split_base(init_high);
    }
    return 0;
}

// One BLOAD of RomStub and the whole image from LOADAD on, and the
// image's move to its page. Only a page-0 image can still be too long
// here: a longer page-1 image is a two-part one (rom_kind).
int check_relocated_ranges(std::uint32_t size, std::uint8_t init_high, std::string* detail)
{
    const int refusal =
        check_below_stack(LoadRange::bload, loader_load_address, rom_stub_payload_address + size - 1, detail);
    if (refusal != 0) {
        if (detail != nullptr) {
            *detail += " An image started in page 0 cannot go in two parts either: the restart that starts a "
                       "two-part image looks for cartridges from 0x4000 on only.";
        }
        return refusal;
    }
    const std::uint32_t base = image_base(RomKind::relocated, init_high);
    return check_below_stack(LoadRange::destination, base, base + size - 1, detail);
}

// Both parts' BLOADs and moves, in the order the MSX makes them.
int check_split_ranges(std::uint32_t size, std::uint8_t init_high, std::string* detail)
{
    const std::uint32_t base = split_base(init_high);
    const std::uint32_t rest = size - rom_part1_bytes;
    struct Range {
        LoadRange kind;
        std::uint32_t first, last;
    };
    const Range ranges[] = {
        {LoadRange::bload, loader_load_address, rom_part1_stub_payload_address + rom_part1_bytes - 1},
        {LoadRange::destination, base, base + rom_part1_bytes - 1},
        {LoadRange::bload, loader_load_address, rom_part2_stub_payload_address + rest - 1},
        {LoadRange::destination, base + rom_part1_bytes, base + size - 1},
    };
    for (const Range& r : ranges) {
        const int refusal = check_below_stack(r.kind, r.first, r.last, detail);
        if (refusal != 0) {
            return refusal;
        }
    }
    return 0;
}

}  // namespace

RomKind rom_kind(std::uint32_t size, std::uint8_t init_high)
{
    if (size >= split_rom_threshold) {
        return RomKind::split;
    }
    if (init_high >= page_2_init_high) {
        return RomKind::direct;
    }
    // Too long for one BLOAD behind RomStub: BLOAD would run over BASIC's
    // stack. An image for page 1 goes in two parts instead, to the same
    // 0x4000 RomStub would have moved it to.
    if (size > largest_one_part_relocated_image && init_high >= page_1_init_high) {
        return RomKind::split;
    }
    return RomKind::relocated;
}

int check_cartridge_image(const std::uint8_t* image, std::uint32_t size, std::string* detail)
{
    const std::uint8_t init_high = image[init_high_offset];
    const std::uint16_t init = init_address(image);
    const RomKind kind = rom_kind(size, init_high);
    const std::uint16_t base = image_base(kind, init_high);
    // The loaders and the MSX's start-up jump to INIT; an INIT inside the
    // image's own header would run its header bytes as code.
    if (init >= base && init < base + cartridge_header_length) {
        if (detail != nullptr) {
            char text[320];
            if (init == 0) {
                std::snprintf(text, sizeof text,
                              "INIT is 0x0000: a BASIC cartridge, whose program BASIC runs through the TEXT word "
                              "of its header. A tape can only jump to an INIT address.");
            } else {
                std::snprintf(text, sizeof text,
                              "INIT is 0x%04X, inside the image's own 16-byte header at 0x%04X: a tape can only "
                              "jump to code behind the header.",
                              static_cast<unsigned>(init), static_cast<unsigned>(base));
            }
            *detail = text;
        }
        return error_rom_not_supported;
    }
    switch (kind) {
    case RomKind::split:
        // Bases 0x5000..0x8000 would move a part over the loader running
        // at 0x9000; the loaders place split images at 0x0000 or 0x4000.
        if (size >= split_rom_threshold && init_high >= 0x50 && init_high <= page_2_init_high) {
            if (detail != nullptr) {
                char text[240];
                std::snprintf(text, sizeof text,
                              "INIT is 0x%04X: an image of 25000 bytes or more built for 0x%02X00 would be moved "
                              "over the loader running at 0x9000; the loaders place two-part images at 0x0000 or "
                              "0x4000 only.",
                              static_cast<unsigned>(init), static_cast<unsigned>(init_high & 0xF0));
                *detail = text;
            }
            return error_rom_not_supported;
        }
        return check_split_ranges(size, init_high, detail);
    case RomKind::direct:
        if (init_high >= page_3_init_high) {
            if (detail != nullptr) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "INIT is 0x%04X, in page 3 (0xC000 on), which holds BASIC's stack and the MSX's "
                              "system work area: no tape can load a cartridge there.",
                              static_cast<unsigned>(init));
                *detail = text;
            }
            return error_rom_not_supported;
        }
        return check_below_stack(LoadRange::bload, base, static_cast<std::uint32_t>(base) + size - 1, detail);
    case RomKind::relocated:
        return check_relocated_ranges(size, init_high, detail);
    }
    return 0;
}

std::uint16_t relocated_origin(std::uint8_t init_high)
{
    return static_cast<std::uint16_t>((init_high & 0xF0) << 8);
}

std::uint16_t direct_origin(std::uint8_t init_high)
{
    return static_cast<std::uint16_t>((init_high & 0xC0) << 8);
}

std::uint16_t split_base(std::uint8_t init_high)
{
    return init_high < page_1_init_high ? 0x0000 : page_size;
}

CartridgePlan cartridge_plan(std::uint32_t size, std::uint8_t init_high)
{
    TapePlan plan{};
    switch (rom_kind(size, init_high)) {
    case RomKind::relocated:
        plan_add_file(&plan, 1, address_header_bytes + rom_stub_length + size);
        break;
    case RomKind::direct:
        plan_add_file(&plan, 1, address_header_bytes + size);
        break;
    case RomKind::split:
        plan_add_file(&plan, 1, address_header_bytes + rom_part1_stub_length + rom_part1_bytes);
        plan_add_file(&plan, 1, address_header_bytes + rom_part2_stub_length + size - rom_part1_bytes);
        break;
    }
    return {plan.files, plan.blocks, plan.byte_frames};
}

namespace {

void write_relocated(const std::uint8_t* image, std::uint32_t size)
{
    const std::uint16_t origin = relocated_origin(image[init_high_offset]);
    std::uint8_t stub[rom_stub_length];
    std::memcpy(stub, rom_stub_image, sizeof stub);
    // RomStub picks its destination itself from INIT; the start word only
    // gives the count.
    patch_stub_header(stub, origin, static_cast<std::uint16_t>(origin + size), init_address(image),
                      payload_checksum(image, size));
    write_loader_block(stub, sizeof stub, image, size);
}

void write_direct(const std::uint8_t* image, std::uint32_t size)
{
    // The MSX's own BLOAD puts the image in page 2 RAM and starts INIT.
    const std::uint16_t origin = direct_origin(image[init_high_offset]);
    write_data_block_sync();
    write_address_header(origin, static_cast<std::uint16_t>(origin + size - 1), init_address(image));
    write_tape_bytes(image, size);
}

void write_split(const std::uint8_t* image, std::uint32_t size, const char tape_name[6])
{
    const std::uint16_t base = split_base(image[init_high_offset]);
    const std::uint16_t init = init_address(image);

    std::uint8_t part1[rom_part1_stub_length];
    std::memcpy(part1, rom_part1_stub_image, sizeof part1);
    patch_stub_header(part1, base, static_cast<std::uint16_t>(base + rom_part1_bytes), init,
                      payload_checksum(image, rom_part1_bytes));
    patch_tape_name(part1, typing_stub_name_offset, tape_name);
    write_loader_block(part1, sizeof part1, image, rom_part1_bytes);

    const std::uint8_t* rest = image + rom_part1_bytes;
    const std::uint32_t rest_size = size - rom_part1_bytes;
    std::uint8_t part2[rom_part2_stub_length];
    std::memcpy(part2, rom_part2_stub_image, sizeof part2);
    patch_stub_header(part2, static_cast<std::uint16_t>(base + rom_part1_bytes),
                      static_cast<std::uint16_t>(base + size), init, payload_checksum(rest, rest_size));
    write_header_part(identification_bin, tape_name);
    write_loader_block(part2, sizeof part2, rest, rest_size);
}

}  // namespace

void write_cartridge_data(const std::uint8_t* image, std::uint32_t size, const char tape_name[6])
{
    switch (rom_kind(size, image[init_high_offset])) {
    case RomKind::relocated: write_relocated(image, size); break;
    case RomKind::direct: write_direct(image, size); break;
    case RomKind::split: write_split(image, size, tape_name); break;
    }
}
