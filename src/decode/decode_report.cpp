/*
 * Turns what the decoder found into what the user gets: files with names, a CAS image, a report
 * and a status. wav_header_refusal screens the header; read_decoded_tape then fills one
 * DecodedTape, which the CAS and report functions only read. Its names and files share one index,
 * so they must change together.
 */
#include "decode/decode_report.h"

#include <cstdio>

#include "core/errors.h"
#include "core/texts.h"
#include "decode/safe_names.h"
#include "decode/turbo_files.h"
#include "decode/wav_stream.h"
#include "tape/cas_image.h"

int wav_header_refusal(const WavReadResult& read, const char* name, std::string* detail)
{
    // snprintf cuts a longer text to 399 characters, so a long name cannot overrun the buffer.
    char text[400];
    if (read.verdict == WavVerdict::not_riff_wave) {
        std::snprintf(text, sizeof text, " %s: %s\n", name, read.reason);
        *detail = text;
        return error_not_a_wav;
    }
    if (read.verdict == WavVerdict::unsupported) {
        std::snprintf(text, sizeof text, " %s\n", read.reason);
        *detail = text;
        return error_wav_not_processable;
    }
    const char* refusal = decoder_refusal(read.description);
    if (refusal != nullptr) {
        std::snprintf(text, sizeof text, " %s\n", refusal);
        *detail = text;
        return error_wav_not_processable;
    }
    // Clears what an earlier call may have left, so that an empty detail goes with 0.
    detail->clear();
    return 0;
}

RecordingFacts recording_facts(const char* name, const WavDescription& wav)
{
    return RecordingFacts{name, wav.sample_rate, wav.bits_per_sample, wav.channels, wav.frame_count,
                          wav.data_truncated};
}

bool read_decoded_tape(std::vector<DecodedBlock> blocks, const std::vector<FoundTurboBlock>& turbo,
                       DecodedTape* tape)
{
    // Comes first, so that the files and the CAS are built from the same reduced list.
    drop_blocks_inside_turbo_parts(blocks, turbo);
    if (blocks.empty()) {
        *tape = DecodedTape{};
        return false;
    }
    tape->files = assemble_files(blocks);
    assemble_turbo_files(tape->files, turbo);
    // Names and doubts are taken after both assembly steps, so that they match the final list.
    tape->names = output_names(tape->files);
    tape->doubts = count_doubts(tape->files);
    // Moved last, because assemble_files still needs the blocks.
    tape->blocks = std::move(blocks);
    return true;
}

std::vector<std::uint8_t> decoded_tape_cas(const DecodedTape& tape)
{
    // Every block as decoded, also those of no standard file, so the tape
    // is kept whole.
    std::vector<std::uint8_t> cas;
    for (const DecodedBlock& b : tape.blocks) {
        if (b.bytes.empty()) {
            continue;  // noise after a leader: nothing to play behind a marker
        }
        append_cas_block(cas, b.bytes.data(), b.bytes.size());
    }
    return cas;
}

std::string decoded_cas_name(const char* recording)
{
    return recording_stem(recording) + ".cas";
}

// Tests the same count as decode_closing_text, so status and closing line agree.
int decode_verdict(const DoubtCount& doubts)
{
    return doubts.files == 0 ? 0 : error_wav_not_processable;
}

std::string decode_closing_text(const DoubtCount& doubts)
{
    return doubts.files == 0 ? std::string(decode_success_text) : doubt_line(doubts);
}

std::string decode_report_text(const RecordingFacts& facts, const DecodedTape& tape)
{
    std::string text = recording_line(facts);
    for (std::size_t i = 0; i < tape.files.size(); ++i) {
        text += file_report(tape.files[i], tape.names[i], facts.sample_rate);
    }
    // Without files the report is the recording line alone; a doubt count of zero would otherwise
    // add the success text.
    if (!tape.files.empty()) {
        text += decode_closing_text(tape.doubts);
    }
    return text;
}
