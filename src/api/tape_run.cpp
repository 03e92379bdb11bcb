#include "api/tape_run.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/program_state.h"
#include "loaders/loader_images.h"
#include "multi/encode_multi.h"
#include "multi/file_plan.h"
#include "signal/sample_sink.h"
#include "signal/signal_forms.h"
#include "signal/signal_params.h"
#include "signal/turbo_signal.h"
#include "signal/wav_header.h"
#include "tape/cas_image.h"
#include "tape/cas_output.h"
#include "tape/encode_single.h"
#include "tape/input_image.h"
#include "tape/single_plan.h"
#include "tape/tape_format.h"
#include "tape/tape_record.h"
#include "tape/turbo_encode.h"
#include "tape/wav_size_limit.h"
#include "signal/signal_state.h"

namespace {

// The kind and size of each file of a list the pre-scan has accepted, and
// its share of the tape's size, as the pre-scan made them (pure functions
// of the bytes: the pre-scan keeps its own to itself).
struct ListFile {
    TapeFileType type;
    FilePlan plan;
};

std::vector<ListFile> list_files(std::span<const TapeFileView> files)
{
    const bool loader_chain = opens_loader_chain(files[0].bytes);
    std::vector<ListFile> list;
    for (const TapeFileView& file : files) {
        TapeFileType type = tape_type_none;
        prescan_refusal(file.bytes, file.size, loader_chain, &type);
        // A listing goes to tape in its CR LF form.
        const std::size_t size =
            type == tape_type_asc ? file.size + bare_line_feed_count(file.bytes, file.size) : file.size;
        list.push_back({type, type == tape_type_cas
                                  ? plan_cas_file(file.bytes, static_cast<std::uint32_t>(file.size))
                                  : plan_file(type, static_cast<std::uint32_t>(size), loader_chain)});
    }
    return list;
}

// The name the MSX sees for a CAS image: its first header's, blank when it
// has none.
void cas_tape_name(const TapeFileView& file, char out[tape_name_length + 1])
{
    std::memset(out, 0, tape_name_length + 1);
    for (const CasBlock& block : parse_cas(file.bytes, file.size)) {
        if (block.kind == CasBlockKind::header) {
            std::memcpy(out, file.bytes + block.offset + cas_header_id_count, tape_name_length);
            return;
        }
    }
}

int take_nothing(void*, const std::uint8_t*, std::size_t)
{
    return 0;
}

void write_single_standard_tape()
{
    write_single_tape();
}

void write_multi_standard_tape()
{
    write_multi_tape(false);
}

// What to type for a tape whose first block is `first`: the command its
// header's identification bytes stand for.
const char* load_command_of(const RecordedBlock& first)
{
    if (!first.long_leader || !is_cas_header(first.bytes.data(), first.bytes.size())) {
        return "";
    }
    switch (first.bytes[0]) {
    case identification_bas: return "CLOAD";
    case identification_asc: return "RUN\"CAS:\"";
    case identification_bin: return "BLOAD\"CAS:\",R";
    default: return "";
    }
}

}  // namespace

std::vector<TapeFileView> tape_file_views(const tl_tape& tape)
{
    std::vector<TapeFileView> views;
    for (const TapeFile& file : tape.files) {
        views.push_back(file.view());
    }
    return views;
}

TapeRun::TapeRun(const tl_tape_options& options, std::span<const TapeFileView> files, bool wide_form)
    : inputs_{}, files_(files.begin(), files.end()), count_(files.size()), multi_(options.multi != 0)
{
    reset_program_state();
    // The turbo plans an earlier run on this thread kept are known by the
    // place of its input, which this run's input may take. (The tape
    // record is left as it is: a verification records a render.)
    forget_turbo_tapes();

    EncodeSettings& settings = program.settings;
    settings.baud = options.baud;
    settings.amplitude = 100;
    settings.inverted = options.inverted;
    settings.turbo_level = options.turbo_level;
    // 2400 and 3600 baud and turbo tapes have the 16-bit form only.
    settings.wide_output = options.wide != 0 || options.baud != 1200 || options.turbo_level != 0 ? 1 : 0;

    RunState& run = program.run;
    run.mode = multi() ? run_mode_encode_multi : run_mode_encode_single;
    std::snprintf(run.first_name_as_typed, sizeof run.first_name_as_typed, "%s", files_[0].path);
    std::snprintf(run.first_name, sizeof run.first_name, "%s", files_[0].name);
    char base_name[name_buffer_size];
    name_stem(run.first_name, max_base_name_length, base_name);
    // The name a write error gives: the WAV the program would write.
    std::snprintf(run.wav_path, sizeof run.wav_path, "%s.wav", base_name);
    if (multi()) {
        for (std::size_t i = 0; i < count_; ++i) {
            const std::size_t position = first_file_position + i;
            std::snprintf(run.file_list_as_typed[position], max_path_size, "%s", files_[i].path);
            std::snprintf(run.file_list[position], name_buffer_size, "%s", files_[i].name);
            inputs_[i] = MemoryInput{run.file_list_as_typed[position], files_[i].bytes, files_[i].size};
        }
    } else {
        inputs_[0] = MemoryInput{run.first_name_as_typed, files_[0].bytes, files_[0].size};
    }
    use_memory_inputs(inputs_, count_);

    if (multi()) {
        prescan_multi_inputs(static_cast<int>(first_file_position + count_));
    } else {
        prepare_single_input();
    }
    init_signal_form(signal_form_for(settings.baud, settings.wide_output != 0 || wide_form));
    if (!turbo()) {
        int too_long = 0;
        if (multi()) {
            std::vector<FilePlan> plans;
            for (const ListFile& file : list_files(files_)) {
                plans.push_back(file.plan);
            }
            too_long = check_wav_size(multi_tape_plan(plans.data(), static_cast<int>(plans.size())),
                                      current_unit_samples(), files_[0].path);
        } else {
            too_long = check_wav_size(image_tape_plan(static_cast<TapeFileType>(run.single_type),
                                                      program.slots.input_buffer, program.slots.input_buffer_size),
                                      current_unit_samples(), files_[0].path);
        }
        if (too_long != 0) {
            fail_with(too_long);
        }
    }
    if (multi()) {
        plan_multi_tape_header();
    } else {
        plan_single_tape_header();
    }
}

bool TapeRun::turbo() const
{
    return program.settings.turbo_level != 0;
}

void TapeRun::write() const
{
    if (multi()) {
        write_multi_tape(false);
    } else {
        write_single_tape();
    }
}

std::vector<tl_file_info> TapeRun::file_infos() const
{
    char tape_name[tape_name_length];
    make_tape_name(program.run.first_name, tape_name);
    std::vector<tl_file_info> infos;
    std::vector<ListFile> list;
    if (multi()) {
        list = list_files(files_);
    }
    for (std::size_t i = 0; i < count_; ++i) {
        tl_file_info info{};
        std::snprintf(info.name, sizeof info.name, "%s", files_[i].name);
        if (multi()) {
            info.kind = list[i].type;
            info.size = list[i].plan.size;
        } else {
            info.kind = program.run.single_type;
            info.size = program.slots.input_buffer_size;
        }
        if (info.kind == tape_type_cas) {
            cas_tape_name(files_[i], info.tape_name);
        } else {
            std::memcpy(info.tape_name, tape_name, tape_name_length);
        }
        infos.push_back(info);
    }
    return infos;
}

tl_tape_facts TapeRun::facts() const
{
    const WavHeader& header = signal_state.header;
    tl_tape_facts facts{};
    facts.sample_rate = header.sample_rate;
    facts.channels = header.channels;
    facts.bits = header.bits_per_sample;
    facts.data_bytes = header.data_size;
    facts.wav_bytes = facts.data_bytes + wav_overhead;
    facts.frames = facts.data_bytes / header.block_align;
    facts.seconds = static_cast<double>(facts.frames) / facts.sample_rate;
    facts.file_count = count_;
    return facts;
}

void TapeRun::lay_out(TapeLayout& layout) const
{
    const WavHeader& header = signal_state.header;
    const std::uint64_t total_frames = header.data_size / header.block_align;
    sink_to_writer(take_nothing, nullptr, nullptr);
    // Recording ends however the render ends.
    struct Recording {
        Recording() { tape_record_start(); }
        ~Recording() { tape_record_stop(); }
    } recording;
    write();
    tape_record_stop();

    const std::vector<RecordedBlock>& recorded = tape_record_blocks();
    layout.blocks.clear();
    for (const RecordedBlock& block : recorded) {
        layout.blocks.push_back(
            {block.long_leader, block.bytes.size(), (block.leader_start - wav_header_size) / header.block_align, 0});
    }
    layout.load_command = recorded.empty() ? "" : load_command_of(recorded.front());
    if (turbo()) {
        // The turbo part follows the reader's file; its blocks go by the
        // plan, which the signal writes exactly.
        std::vector<TurboChainFile> chain;
        if (multi()) {
            for (const TapeFileView& file : files_) {
                chain.push_back(turbo_chain_file_of(file.bytes));
            }
        }
        const TurboTape& tape = multi() ? chain_turbo_tape(chain, files_[0].path) : single_turbo_tape();
        const std::vector<std::uint64_t> starts =
            turbo_block_starts(turbo_level(tape.level), tape.blocks, tape.file_starts);
        std::size_t next_file = 0;
        for (std::size_t i = 0; i < tape.blocks.size(); ++i) {
            const bool starts_file = next_file < tape.file_starts.size() && tape.file_starts[next_file] == i;
            next_file += starts_file ? 1 : 0;
            layout.blocks.push_back({i == 0 || starts_file, turbo_block_bytes, tape.first_part_frames + starts[i], 0});
        }
        // A CAS cannot hold the turbo signal: it holds the standard tape of
        // the same files, as --cas writes it.
        record_standard_tape(multi() ? write_multi_standard_tape : write_single_standard_tape);
    }
    for (std::size_t i = 0; i < layout.blocks.size(); ++i) {
        const std::uint64_t end = i + 1 < layout.blocks.size() ? layout.blocks[i + 1].first_frame : total_frames;
        layout.blocks[i].frames = end - layout.blocks[i].first_frame;
    }
    layout.cas = cas_image_of(tape_record_blocks());
    // The blocks are the layout's now; the thread keeps no copy.
    tape_record_start();
}
