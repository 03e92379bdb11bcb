#include "run/decode_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run/console.h"
#include "core/errors.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "decode/decode_report.h"
#include "decode/wav_file_feed.h"
#include "decode/wav_stream.h"
#include "platform/platform.h"
#include "signal/wav_reader.h"
#include "run/output_file.h"
#include "run/file_slots.h"
#include "run/program_run.h"

namespace {

// The recording is read in blocks of this size; its head (where the
// reader looks for the data chunk) is the first block, as for a recording
// fed to the library in pieces.
constexpr std::size_t read_block_size = wav_head_bytes;

// Recordings shorter than this (about a minute of 44.1 kHz stereo) are
// read too fast for a progress line to be worth showing.
constexpr std::uint64_t progress_threshold = 10u << 20;

const char overwrite_question[] = "\n ATTENTION: Overwrite previously decoded files ? [Y/N] - ";

[[noreturn]] void read_failed()
{
    const bool error = file_slots.input_file != nullptr && std::ferror(file_slots.input_file) != 0;
    fail_with_detail(error_read_input, " %s: %s\n", program.run.first_name_as_typed,
                       error ? std::strerror(errno) : "the file ended before the size it had when measured");
}

std::uint64_t open_recording()
{
    const char* path = program.run.first_name_as_typed;
    errno = 0;
    if (!platform_file_exists(path)) {
        fail_with_detail(error_open_input, " %s: %s\n", path,
                           errno != 0 ? std::strerror(errno) : "not a regular file");
    }
    file_slots.input_file = std::fopen(path, "rb");
    if (file_slots.input_file == nullptr) {
        fail_with_detail(error_open_input, " %s: %s\n", path, std::strerror(errno));
    }
    // 64 bits wide: recordings of several GB are common, and Win32's long
    // (what ftell gives) is 32 bits.
    std::uint64_t end = 0;
    if (!platform_file_size(file_slots.input_file, &end)) {
        fail_with_detail(error_input_file_pointer, " %s: %s\n", path, std::strerror(errno));
    }
    program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(read_block_size));
    if (program.slots.input_buffer == nullptr) {
        fail_with_detail(error_input_buffer_memory, " %s: %zu bytes to read it in\n", path, read_block_size);
    }
    program.slots.input_buffer_size = read_block_size;
    return end;
}

WavDescription read_header(std::uint64_t file_size)
{
    const std::size_t head = file_size < read_block_size ? static_cast<std::size_t>(file_size) : read_block_size;
    if (std::fread(program.slots.input_buffer, 1, head, file_slots.input_file) != head) {
        read_failed();
    }
    const WavReadResult r = read_wav(program.slots.input_buffer, head, file_size);
    std::string detail;
    const int refusal = wav_header_refusal(r, program.run.first_name_as_typed, &detail);
    if (refusal != 0) {
        set_error_detail(detail.c_str());
        fail_with(refusal);
    }
    return r.description;
}

std::vector<DecodedBlock> decode_data(const WavDescription& wav, std::vector<FoundTurboBlock>* turbo)
{
    if (!platform_file_seek(file_slots.input_file, wav.data_offset)) {
        fail_with_detail(error_input_file_pointer, " %s: %s\n", program.run.first_name_as_typed,
                           std::strerror(errno));
    }
    WavStream stream;
    wav_stream_begin(stream, wav);
    // On a terminal a long recording shows how far it is, on one line that
    // rewrites itself and is wiped at the end; elsewhere (a pipe, a log)
    // nothing is shown, so the text stays the same from run to run.
    const bool progress = platform_console_output_is_terminal() && wav.data_bytes > progress_threshold;
    int shown = -1;
    std::uint64_t left = wav.data_bytes;
    while (left > 0 && !stream.overflow) {
        const std::size_t want = left < read_block_size ? static_cast<std::size_t>(left) : read_block_size;
        const std::size_t got = std::fread(program.slots.input_buffer, 1, want, file_slots.input_file);
        if (got != want) {
            read_failed();
        }
        wav_stream_feed(stream, program.slots.input_buffer, got);
        left -= got;
        const auto percent = static_cast<int>(100 - left * 100 / wav.data_bytes);
        if (progress && percent != shown) {
            shown = percent;
            console_print("\r Reading the tape: %3d %%", percent);
        }
    }
    if (progress) {
        console_write("\r                         \r");
    }
    free_input_buffer();
    close_slot(file_slots.input_file);
    if (stream.overflow) {
        set_error_detail(too_many_bytes_detail);
        fail_with(error_wav_not_processable);
    }
    std::vector<DecodedBlock> blocks = wav_stream_finish(stream);
    *turbo = std::move(stream.decoder.turbo_blocks);
    return blocks;
}

std::string output_path(const std::string& name)
{
    if (program_run.output_directory[0] == '\0') {
        return name;
    }
    return std::string(program_run.output_directory) + "/" + name;
}

void write_output(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Each file as every output is written (tape/output_file.h); the
    // output slot holds it meanwhile, so fail_with closes it and its
    // temporary file goes.
    NewOutput output;
    file_slots.wav_file = begin_output(output, path.c_str());
    errno = 0;
    // An empty file (the CAS of a recording that holds no block) is made
    // whole without a write: fwrite may not be given a null buffer.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_slots.wav_file) != bytes.size()) {
        const int reason = errno;
        fail_with_detail(error_write_output, " %s: %s\n", path.c_str(),
                           reason != 0 ? std::strerror(reason) : "the write failed");
    }
    complete_output(output, file_slots.wav_file);
}

void confirm_overwrites(const std::vector<std::string>& paths)
{
    // The recording is the one input: no output may replace it.
    const char* const recording[] = {program.run.first_name_as_typed};
    for (const std::string& p : paths) {
        refuse_input_as_output(p.c_str(), recording, 1);
    }
    const std::string* existing = nullptr;
    for (const std::string& p : paths) {
        if (output_name_taken(p.c_str()) && existing == nullptr) {
            existing = &p;
        }
    }
    if (existing != nullptr) {
        ask_before_replacing(overwrite_question, existing->c_str());
    }
}

}  // namespace

int decode_recording(bool list_only)
{
    const std::uint64_t file_size = open_recording();
    const WavDescription wav = read_header(file_size);

    const RecordingFacts facts = recording_facts(program.run.first_name_as_typed, wav);
    console_write(recording_line(facts).c_str());

    std::vector<FoundTurboBlock> turbo;
    std::vector<DecodedBlock> blocks = decode_data(wav, &turbo);
    DecodedTape tape;
    if (!read_decoded_tape(std::move(blocks), turbo, &tape)) {
        set_error_detail(no_tape_signal_detail);
        fail_with(error_wav_not_processable);
    }
    // The report is what /l is asked for, and what /d found: it stays under
    // --quiet, which leaves out only the banner, description and farewell.
    for (std::size_t i = 0; i < tape.files.size(); ++i) {
        console_colour_to(console_result, file_in_doubt(tape.files[i]) ? colour_yellow : colour_grey);
        console_write_to(console_result, file_report(tape.files[i], tape.names[i], wav.sample_rate).c_str());
    }
    console_colour_to(console_result, colour_bright_white);

    if (!list_only) {
        std::vector<std::string> paths;
        for (const std::string& n : tape.names) {
            if (!n.empty()) {
                paths.push_back(output_path(n));
            }
        }
        const std::string cas_path = output_path(decoded_cas_name(program.run.first_name_as_typed));
        paths.push_back(cas_path);
        confirm_overwrites(paths);
        for (std::size_t i = 0; i < tape.files.size(); ++i) {
            if (!tape.names[i].empty()) {
                write_output(output_path(tape.names[i]), tape.files[i].content);
            }
        }
        write_output(cas_path, decoded_tape_cas(tape));
    }

    program_run.decode_success_suppressed = true;
    const int verdict = decode_verdict(tape.doubts);
    if (verdict == 0) {
        console_write_coloured_to(console_result, colour_bright_green, decode_closing_text(tape.doubts).c_str());
    } else {
        console_write_coloured_to(console_errors, colour_bright_red, decode_closing_text(tape.doubts).c_str());
    }
    return verdict;
}
