// Up to 15 files on one tape. The whole list is examined before the WAV
// path is touched, so a list the program refuses never costs an existing
// tape or leaves half a new one; then the tape is written in one forward
// pass, header first, from the plan. One input is held at a time.
#include "multi/encode_multi.h"

#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "multi/chain_stub.h"
#include "multi/file_plan.h"
#include "core/engine_notes.h"
#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/signal_forms.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "tape/cas_image.h"
#include "tape/cas_tape.h"
#include "tape/input_image.h"
#include "tape/refusal_detail.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"
#include "tape/tape_record.h"
#include "tape/turbo_encode.h"
#include "tape/wav_size_limit.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

// The plans and the digests of the pre-scan, by tape order, and whether
// the list opens a loader chain.
thread_local FilePlan file_plans[max_file_count];
thread_local std::uint64_t file_fingerprints[max_file_count];
// What the pre-scan found, for writing the tape (again, for the MP3
// export's 16-bit form).
thread_local int planned_file_count = 0;
thread_local bool planned_loader_chain = false;
// --turbo: the chain's files, as the turbo plan takes them.
thread_local std::vector<TurboChainFile> turbo_chain;

int file_count_of(int argument_count)
{
    const int last_position = argument_count < first_file_position + max_file_count
                                  ? argument_count
                                  : first_file_position + max_file_count;
    return last_position - first_file_position;
}

// Lets go of the input before the next one is opened.
void release_input()
{
    free_input_buffer();
}

// On a case-sensitive file system the file is the one the user named; the
// lower-cased names are the ones shown and used for the tape.
const char* opened_name(int index)
{
    return program.run.file_list_as_typed[first_file_position + index];
}

const char* shown_name(int index)
{
    return program.run.file_list[first_file_position + index];
}


bool prescan(int file_count)
{
    bool loader_chain = false;
    turbo_chain.clear();
    for (int i = 0; i < file_count; ++i) {
        char list_note[48];
        std::snprintf(list_note, sizeof list_note, " (file %d of %d)", i + 1, file_count);
        load_input(opened_name(i), list_note);
        if (program.slots.input_buffer_size < multi_min_input_size) {
            fail_with_detail(error_read_input, " %s%s: %zu bytes; a file of a multi-file tape holds at least %u\n",
                               opened_name(i), list_note, program.slots.input_buffer_size, multi_min_input_size);
        }
        const std::uint8_t* image = program.slots.input_buffer;
        std::size_t size = program.slots.input_buffer_size;
        if (i == 0) {
            loader_chain = opens_loader_chain(image);
        }
        TapeFileType type = tape_type_none;
        char reason[512] = "";
        int refusal = 0;
        {
            std::string detail;
            refusal = prescan_refusal(image, size, loader_chain, &type, &detail);
            if (refusal != 0) {
                refusal_reason(refusal, image, size, loader_chain ? chained_bin_stub_payload_address : 0, detail,
                               reason, sizeof reason);
            }
        }
        if (refusal != 0) {
            if (reason[0] == '\0') {
                fail_with_detail(refusal, " %s%s\n", opened_name(i), list_note);
            }
            fail_with_detail(refusal, " %s%s: %s\n", opened_name(i), list_note, reason);
        }
        if (type == tape_type_asc) {
            convert_listing_line_ends(opened_name(i));
            image = program.slots.input_buffer;
            size = program.slots.input_buffer_size;
        }
        if (program.settings.turbo_level != 0 && (!loader_chain || type != tape_type_bin)) {
            // A turbo /m tape is a chain of BIN files, each loaded by our
            // reader and started in turn.
            fail_with_detail(error_not_supported_multi, " %s%s: --turbo with /m takes BIN files only, not %s\n",
                               opened_name(i), list_note, format_names[type - 1]);
        }
        file_plans[i] = type == tape_type_cas ? plan_cas_file(image, static_cast<std::uint32_t>(size))
                                              : plan_file(type, static_cast<std::uint32_t>(size), loader_chain);
        file_fingerprints[i] = image_fingerprint(image, size);
        if (program.settings.turbo_level != 0) {
            turbo_chain.push_back(turbo_chain_file_of(image));
        }
        release_input();
    }
    if (program.settings.turbo_level != 0) {
        chain_turbo_tape(turbo_chain, opened_name(0));  // a chain the plan refuses is refused before the questions
    }
    return loader_chain;
}


void write_starter_file(const char tape_name[tape_name_length])
{
    // A chain keeps the stored "part 1": the starter types the command for
    // the first input file, and each ChainedBinStub counts on from there.
    std::uint8_t starter[starter_stub_length];
    std::memcpy(starter, starter_stub_image, sizeof starter);
    patch_tape_name(starter, starter_stub_name_offset, tape_name);
    write_loader_file(tape_name, starter, sizeof starter, nullptr, 0);
}

void write_bin_data_part(const std::uint8_t* image, std::uint32_t size, bool loader_chain, std::uint8_t* stub,
                         bool last_file)
{
    if (!loader_chain) {
        // BLOAD reads the file's own start, end and exec addresses as the
        // address header and loads the program where they say.
        write_data_block_sync();
        write_tape_bytes(image + 1, size - 1);
        return;
    }
    patch_chained_stub_payload(stub, image, last_file);
    // Every program byte of the file goes to tape, also beyond the range
    // its header names; the stub moves only the range.
    write_loader_block(stub, chained_bin_stub_length, image + bin_header_size, size - bin_header_size);
}

void write_input_file(int index, int file_count, bool loader_chain, const char tape_name[tape_name_length],
                      std::uint8_t* stub, bool show_name)
{
    const FilePlan& plan = file_plans[index];
    if (show_name) {
        engine_note(NoteKind::file_format, "\n  [ %s ]: File format - %s", shown_name(index),
                    format_names[plan.type - 1]);
    }

    if (plan.type != tape_type_cas) {
        write_header_part(identification_of(static_cast<TapeFileType>(plan.type)), tape_name);
        advance_chained_stub(stub, tape_name);
    }

    load_input(opened_name(index));
    if (plan.type == tape_type_asc) {
        // As the pre-scan saw it, which has shown the note.
        convert_listing_line_ends(opened_name(index), false);
    }
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);
    // The header already promises the planned number of samples, and the
    // checks were made on the pre-scan's bytes: a file that changed since
    // cannot be sent.
    if (size != plan.size || image_fingerprint(image, size) != file_fingerprints[index]) {
        fail_with_detail(error_input_not_processable, " %s (file %d of %d): changed while the tape was made\n",
                           opened_name(index), index + 1, file_count);
    }

    switch (plan.type) {
    case tape_type_bas: write_bas_data_part(image, size); break;
    case tape_type_asc: write_asc_data_part(image, size); break;
    case tape_type_cas: write_cas_blocks(image, size); break;
    default: write_bin_data_part(image, size, loader_chain, stub, index == file_count - 1); break;
    }
    release_input();
}

}  // namespace

void prescan_multi_inputs(int argument_count)
{
    planned_file_count = file_count_of(argument_count);
    planned_loader_chain = prescan(planned_file_count);
    program.run.multi_prescanned = true;
}

void plan_multi_tape_header()
{
    if (program.settings.turbo_level != 0) {
        fill_signal_header(&signal_state.header,
                           static_cast<std::uint32_t>(chain_turbo_tape(turbo_chain, opened_name(0)).total_data_bytes));
        return;
    }
    fill_signal_header(&signal_state.header, multi_data_size(file_plans, planned_file_count, current_unit_samples()));
}

void write_multi_tape(bool show_names)
{
    const int file_count = planned_file_count;
    const bool loader_chain = planned_loader_chain;
    char tape_name[tape_name_length];
    make_tape_name(program.run.first_name, tape_name);
    if (program.settings.turbo_level != 0) {
        if (show_names) {
            for (int i = 0; i < file_count; ++i) {
                engine_note(NoteKind::file_format, "\n  [ %s ]: File format - %s", shown_name(i),
                            format_names[file_plans[i].type - 1]);
            }
            engine_note(NoteKind::text, "\n");
            engine_note(NoteKind::turbo_plan, "%s", "");
        }
        write_turbo_tape(chain_turbo_tape(turbo_chain, opened_name(0)), tape_name);
        return;
    }
    write_tape_start();

    // The run's copy: its part number counts on from file to file.
    std::uint8_t stub[chained_bin_stub_length];
    std::memcpy(stub, chained_bin_stub_image, sizeof stub);

    if (loader_chain) {
        write_starter_file(tape_name);
    }
    for (int i = 0; i < file_count; ++i) {
        write_input_file(i, file_count, loader_chain, tape_name, stub, show_names);
    }
    write_tape_end();
}

void plan_multi_tape(int argument_count)
{
    if (!program.run.multi_prescanned) {
        prescan_multi_inputs(argument_count);
    }
    if (program.settings.turbo_level != 0) {
        // The turbo part is 16-bit only (see plan_single_tape).
        program.settings.wide_output = 1;
        init_signal_form(signal_form_for(program.settings.baud, true));
        chain_turbo_tape(turbo_chain, opened_name(0));
    }
    const int too_long = program.settings.turbo_level != 0 ? 0
        : check_wav_size(multi_tape_plan(file_plans, planned_file_count), current_unit_samples(), opened_name(0));
    if (too_long != 0) {
        fail_with(too_long);
    }
    plan_multi_tape_header();
}

const TurboTape& multi_turbo_tape()
{
    return chain_turbo_tape(turbo_chain, opened_name(0));
}

void record_standard_multi_tape()
{
    record_standard_tape([] { write_multi_tape(false); });
}
