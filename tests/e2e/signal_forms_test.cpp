// The 16-bit tapes byte for byte: each one the program writes equals a
// synthesis made here, frame by frame, from the cells and units of its
// signal as they are meant to be (written out below, not taken from the
// program), so that a change of a cell, a level, a silence or a sync
// length, or a form widened from another, shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

struct Reference {
    const char* name;
    std::string answers;  // speed, (sampling,) waveform, MP3 "n", closing "n"
    SignalForm form;
    bool inverted;
    std::vector<int> zero_runs, one_runs;  // low first
    int low, high;
    std::size_t long_silence, short_silence, final_silence;  // frames
    std::size_t long_sync, short_sync;                       // cells
};

void PrintTo(const Reference& r, std::ostream* os)
{
    *os << r.name;
}

class SixteenBitTape : public testing::TestWithParam<Reference> {};

void put16(Bytes& out, int value)
{
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The whole WAV of `files` in the reference signal.
Bytes synthesis(const Reference& r, const std::vector<TapeFile>& files)
{
    Bytes samples;
    const int low = r.inverted ? r.high : r.low;
    const int high = r.inverted ? r.low : r.high;
    auto frames = [&](int value, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            put16(samples, value);
            put16(samples, value);
        }
    };
    auto cell = [&](const std::vector<int>& runs) {
        bool is_high = false;
        for (const int n : runs) {
            frames(is_high ? high : low, static_cast<std::size_t>(n));
            is_high = !is_high;
        }
    };
    auto bytes = [&](const Bytes& data) {
        for (const std::uint8_t b : data) {
            cell(r.zero_runs);
            for (int i = 0; i < 8; ++i) cell(((b >> i) & 1) != 0 ? r.one_runs : r.zero_runs);
            cell(r.one_runs);
            cell(r.one_runs);
        }
    };
    for (const TapeFile& f : files) {
        frames(0, r.long_silence);
        for (std::size_t i = 0; i < r.long_sync; ++i) cell(r.one_runs);
        Bytes header = f.identification;
        header.insert(header.end(), f.name.begin(), f.name.end());
        bytes(header);
        frames(0, r.short_silence);
        for (const Bytes& block : f.blocks) {
            for (std::size_t i = 0; i < r.short_sync; ++i) cell(r.one_runs);
            bytes(block);
        }
    }
    frames(0, r.final_silence);

    Bytes wav;
    const auto data_size = static_cast<std::uint32_t>(samples.size());
    for (const char c : std::string("RIFF")) wav.push_back(static_cast<std::uint8_t>(c));
    put32(wav, data_size + 85);
    for (const char c : std::string("WAVEfmt ")) wav.push_back(static_cast<std::uint8_t>(c));
    put32(wav, 16);
    put16(wav, 1);       // PCM
    put16(wav, 2);       // stereo
    put32(wav, 44100);
    put32(wav, 176400);
    put16(wav, 4);
    put16(wav, 16);
    for (const char c : std::string("data")) wav.push_back(static_cast<std::uint8_t>(c));
    put32(wav, data_size);
    wav.insert(wav.end(), samples.begin(), samples.end());
    const std::string trailer = " *** This WAV file was produced by Tonelux2 *** ";
    wav.insert(wav.end(), trailer.begin(), trailer.end());
    wav.push_back(0);
    return wav;
}

TEST_P(SixteenBitTape, EqualsADirectSynthesisOfItsCells)
{
    const Reference& r = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bin"), bin_image(0xC000, 0xC0FF, 0xC000, 256));
    const ToolResult result = run_tonelux({"/e", "ab.bin"}, r.answers, dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    const DecodedWav wav = read_wav(dir.file("ab.wav"), r.inverted);
    const DecodedTape tape = decode_tape(wav, r.form);
    ASSERT_TRUE(tape.ok) << tape.problem;
    ASSERT_EQ(tape.files.size(), 2u);
    const Bytes written = read_file_bytes(dir.file("ab.wav"));
    const Bytes expected = synthesis(r, tape.files);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << (std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                         written.begin());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SixteenBitTape,
    testing::Values(
        // 1200 baud: the 8-bit cells with each sample as 4 frames, full scale.
        Reference{"1200_normal", "121nn", SignalForm::sixteen_bit_1200, false, {20, 20}, {8, 12, 8, 12}, -32768,
                  32767, 88200, 44100, 44200, 6615, 1102},
        Reference{"1200_inverted", "122nn", SignalForm::sixteen_bit_1200, true, {20, 20}, {8, 12, 8, 12}, -32768,
                  32767, 88200, 44100, 44200, 6615, 1102},
        // 2400 baud, 2205 cells a second.
        Reference{"2400_normal", "21nn", SignalForm::sixteen_bit_2400, false, {8, 12}, {5, 5, 5, 5}, -32000, 32000,
                  88200, 44100, 44200, 13230, 2205},
        Reference{"2400_inverted", "22nn", SignalForm::sixteen_bit_2400, true, {8, 12}, {5, 5, 5, 5}, -32000, 32000,
                  88200, 44100, 44200, 13230, 2205},
        // 3600 baud, 2756.25 cells a second; three quarters of the durations.
        Reference{"3600_normal", "31nn", SignalForm::sixteen_bit_3600, false, {8, 8}, {5, 3, 5, 3}, -32000, 32000,
                  66150, 33075, 33150, 12403, 2067},
        Reference{"3600_inverted", "32nn", SignalForm::sixteen_bit_3600, true, {8, 8}, {5, 3, 5, 3}, -32000, 32000,
                  66150, 33075, 33150, 12403, 2067}),
    [](const testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

}  // namespace
