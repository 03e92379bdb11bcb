/*
 * Works out how much a single-file tape will hold before any of it is written, since the WAV
 * header goes out first with the planned sizes. Each case has to mirror what write_single_tape
 * writes for that kind.
 */
#include "tape/single_plan.h"

#include "loaders/loader_images.h"
#include "tape/cartridge.h"
#include "tape/cas_tape.h"

TapePlan single_tape_plan(TapeFileType type, std::uint32_t size, std::uint8_t init_high)
{
    TapePlan plan{};
    switch (type) {
    case tape_type_bas:
        plan_add_file(&plan, 1, size - 1 + bas_end_bytes);
        break;
    case tape_type_asc:
        plan_add_file(&plan, asc_block_count(size), size + asc_end_bytes);
        break;
    case tape_type_bin:
        // Two files, the starter and then the stub with the program behind it; the 7 header bytes
        // of the image are not written.
        plan_add_file(&plan, 1, address_header_bytes + starter_stub_length);
        plan_add_file(&plan, 1, address_header_bytes + bin_stub_length + size - bin_header_size);
        break;
    case tape_type_rom: {
        plan_add_file(&plan, 1, address_header_bytes + starter_stub_length);
        const CartridgePlan rom = cartridge_plan(size, init_high);
        plan.files += rom.files;
        plan.blocks += rom.blocks;
        plan.byte_frames += rom.byte_frames;
        break;
    }
    default:
        break;
    }
    return plan;
}

TapePlan image_tape_plan(TapeFileType type, const std::uint8_t* image, std::size_t size)
{
    if (type == tape_type_cas) {
        return cas_tape_plan(image, size);
    }
    // Byte 3 is read only if the image has one.
    return single_tape_plan(type, static_cast<std::uint32_t>(size), size > 3 ? image[3] : 0);
}
