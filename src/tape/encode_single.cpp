#include "tape/encode_single.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "tape/cartridge.h"
#include "tape/cas_tape.h"
#include "tape/input_image.h"
#include "tape/single_plan.h"
#include "tape/refusal_detail.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"
#include "tape/tape_record.h"
#include "tape/turbo_encode.h"
#include "tape/wav_size_limit.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

void write_bin_data(const std::uint8_t* image, std::uint32_t size)
{
    const BinAddresses a = bin_addresses(image);
    const std::uint8_t* program = image + bin_header_size;
    const std::uint32_t program_bytes = size - bin_header_size;
    std::uint8_t stub[bin_stub_length];
    std::memcpy(stub, bin_stub_image, sizeof stub);
    patch_stub_header(stub, a.start, static_cast<std::uint16_t>(a.end + 1), a.exec,
                      payload_checksum(program, static_cast<std::size_t>(a.end - a.start) + 1));
    // Every program byte of the file goes to tape, also beyond the range
    // the header names; BinStub moves only the range.
    write_loader_block(stub, sizeof stub, program, program_bytes);
}


}  // namespace

void prepare_single_input()
{
    // On a case-sensitive file system the file is the one the user named;
    // the lower-cased name gives the WAV path and the tape name.
    load_input(program.run.first_name_as_typed);
    check_single_image();
}

void check_single_image()
{
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);

    TapeFileType type = tape_type_none;
    int refusal = classify_image(image, size, &type);
    // Everything that refuses an input is found before the WAV path is
    // touched, so a refused input never costs an existing tape.
    char reason[512] = "";
    {
        std::string detail;
        if (refusal == 0 && type == tape_type_bin) {
            refusal = check_bin_image(image, size, bin_stub_payload_address, &detail);
        }
        if (refusal == 0 && type == tape_type_rom) {
            refusal = check_cartridge_image(image, size, &detail);
        }
        if (refusal == 0 && type == tape_type_cas) {
            refusal = check_cas_image(image, size);
        }
        if (refusal != 0) {
            refusal_reason(refusal, image, size, bin_stub_payload_address, detail, reason, sizeof reason);
        }
    }
    if (refusal != 0) {
        if (reason[0] == '\0') {
            fail_with(refusal);
        }
        fail_with_detail(refusal, " %s: %s\n", program.run.first_name_as_typed, reason);
    }
    if (program.settings.turbo_level != 0 && type != tape_type_bin && type != tape_type_rom && type != tape_type_bas) {
        // Our turbo reader loads a program into memory and starts it; a
        // listing must go through BASIC's own LOAD, a CAS image brings its
        // own loaders.
        fail_with_detail(error_format_not_supported,
                           " %s: --turbo takes a BIN, a ROM or a tokenized BASIC program, not %s\n",
                           program.run.first_name_as_typed, format_names[type - 1]);
    }
    program.run.single_type = type;
    if (type == tape_type_asc) {
        convert_listing_line_ends(program.run.first_name_as_typed);
    }
    if (program.settings.turbo_level != 0) {
        single_turbo_tape();  // a payload the plan refuses is refused before the first question
    }
}

void write_single_tape()
{
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);
    const auto type = static_cast<TapeFileType>(program.run.single_type);

    if (program.settings.turbo_level != 0) {
        char tape_name[tape_name_length];
        make_tape_name(program.run.first_name, tape_name);
        write_turbo_tape(single_turbo_tape(), tape_name);
        return;
    }
    write_tape_start();
    if (type == tape_type_cas) {
        // The image's headers name its files; it brings its own loaders.
        write_cas_blocks(image, size);
        write_tape_end();
        return;
    }
    char tape_name[tape_name_length];
    make_tape_name(program.run.first_name, tape_name);
    std::uint8_t starter[starter_stub_length];
    std::memcpy(starter, starter_stub_image, sizeof starter);
    patch_tape_name(starter, starter_stub_name_offset, tape_name);
    if (type == tape_type_bin || (type == tape_type_rom && rom_kind(size, image[3]) != RomKind::split)) {
        // A single part needs no part number on the loading screen.
        std::memset(starter + starter_stub_part_text_offset, ' ', starter_stub_part_text_length);
    }

    if (type == tape_type_bin || type == tape_type_rom) {
        write_loader_file(tape_name, starter, sizeof starter, nullptr, 0);
    }
    write_header_part(identification_of(type), tape_name);
    switch (type) {
    case tape_type_bas: write_bas_data_part(image, size); break;
    case tape_type_asc: write_asc_data_part(image, size); break;
    case tape_type_bin: write_bin_data(image, size); break;
    default: write_cartridge_data(image, size, tape_name); break;
    }
    write_tape_end();
}

void plan_single_tape_header()
{
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);
    const auto type = static_cast<TapeFileType>(program.run.single_type);
    if (program.settings.turbo_level != 0) {
        fill_signal_header(&signal_state.header, static_cast<std::uint32_t>(single_turbo_tape().total_data_bytes));
        return;
    }
    fill_signal_header(&signal_state.header, plan_data_size(image_tape_plan(type, image, size), current_unit_samples()));
}

void plan_single_tape()
{
    if (program.run.single_type == tape_type_none) {
        prepare_single_input();
    }
    const auto type = static_cast<TapeFileType>(program.run.single_type);
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);
    if (program.settings.turbo_level != 0) {
        // The turbo part is 16-bit only: an 8-bit answer makes a 16-bit
        // WAV, as 3600 baud does, with the same line to say so.
        program.settings.wide_output = 1;
        init_signal_form(signal_form_for(program.settings.baud, true));
        single_turbo_tape();
    }
    const int too_long = program.settings.turbo_level != 0 ? 0
        : check_wav_size(image_tape_plan(type, image, size), current_unit_samples(),
                         program.run.first_name_as_typed);
    if (too_long != 0) {
        fail_with(too_long);
    }
    plan_single_tape_header();
}
