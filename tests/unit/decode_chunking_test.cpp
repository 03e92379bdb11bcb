// The decoder's answer does not depend on how the recording is cut into
// pieces: the program reads a WAV in blocks, the library's callers feed
// whatever their microphone or file hands them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/conditioning.h"
#include "decode/decoder.h"
#include "support/tool_runner.h"

namespace {

// A tone that stops dead: behind it the high-pass and the hiss filters
// decay towards nothing, through the range where their states are flushed
// to zero.
std::vector<float> tone_then_silence(std::uint32_t rate)
{
    std::vector<float> samples(rate / 4, 0.0f);
    for (std::size_t i = 0; i < samples.size() / 8; ++i) {
        samples[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1200.0f * static_cast<float>(i) / static_cast<float>(rate));
    }
    return samples;
}

std::vector<float> conditioned(const std::vector<float>& in, std::uint32_t rate, std::size_t piece)
{
    ChannelFront front;
    channel_front_init(front, rate);
    PathFilter wide;
    PathFilter narrow;
    path_filter_init(wide, rate, 0.0f);
    path_filter_init(narrow, rate, narrow_cutoff_hz);
    Decimator step;
    decimator_init(step, 1);
    std::vector<float> out(in.size());
    std::vector<float> narrow_out(in.size() + 1);
    std::size_t narrow_written = 0;
    for (std::size_t at = 0; at < in.size(); at += piece) {
        const std::size_t n = std::min(piece, in.size() - at);
        narrow_written += condition_channel(front, wide, narrow, step, in.data() + at, n, out.data() + at,
                                            narrow_out.data() + narrow_written);
    }
    out.insert(out.end(), narrow_out.begin(), narrow_out.begin() + static_cast<long>(narrow_written));
    return out;
}

TEST(DecodeChunking, ConditioningIsTheSameSampleForSampleInAnyPieces)
{
    for (const std::uint32_t rate : {22050u, 44100u}) {
        const std::vector<float> in = tone_then_silence(rate);
        const std::vector<float> whole = conditioned(in, rate, in.size());
        for (const std::size_t piece : {1u, 7u, 63u, 65u, 1000u}) {
            const std::vector<float> cut = conditioned(in, rate, piece);
            ASSERT_EQ(cut.size(), whole.size());
            std::size_t first = 0;
            while (first < cut.size() && cut[first] == whole[first]) {
                ++first;
            }
            EXPECT_EQ(first, cut.size()) << rate << " Hz in pieces of " << piece << ": first differs at " << first;
        }
    }
}

// A tone whose level drops by 40 dB and comes to its new level only after
// a few blocks at a third of it: the drop shows in the step finder's
// windows two boundaries late, and is placed two blocks before the
// boundary that found it. Cut there, the samples before that boundary had
// been released already, and the step came with the next samples, at an
// index before them: the front never carried it over.
std::vector<float> drop_judged_late(std::uint32_t rate, std::size_t drop, std::size_t settle)
{
    std::vector<float> samples(drop + 3000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float level = i < drop ? 0.5f : i < drop + settle ? 0.5f * 0.01f / 3.0f : 0.5f * 0.01f;
        samples[i] = level * std::sin(2.0f * 3.14159265f * 2400.0f * static_cast<float>(i) / static_cast<float>(rate) + 3.0f);
    }
    return samples;
}

struct Released {
    std::vector<float> samples;
    std::vector<std::size_t> steps;  // in the stream
    bool outside = false;            // a step given outside the samples released with it
};

Released steps_of(const std::vector<float>& in, std::uint32_t rate, std::size_t split)
{
    StepFinder finder;
    step_finder_init(finder, rate);
    Released r;
    auto feed = [&](std::size_t from, std::size_t to, bool final) {
        const std::uint64_t before = finder.released;
        find_steps(finder, in.data() + from, to - from, final);
        r.samples.insert(r.samples.end(), finder.out.begin(), finder.out.end());
        for (const LevelStep& s : finder.steps) {
            r.outside = r.outside || s.at >= finder.out.size();
            r.steps.push_back(static_cast<std::size_t>(before) + s.at);
        }
    };
    feed(0, split, false);
    feed(split, in.size(), true);
    return r;
}

TEST(DecodeChunking, AStepComesWithItsOwnSamplesWhereverTheInputIsCut)
{
    constexpr std::uint32_t rate = 22050;  // blocks of 9 samples
    // Drops at every phase of the blocks and of the tone; those read as a
    // step (most of them) are cut at every sample around them.
    std::size_t read = 0;
    for (std::size_t drop = 2600; drop < 2700; drop += 7) {
        for (const std::size_t settle : {35u, 38u}) {
            const std::vector<float> in = drop_judged_late(rate, drop, settle);
            const Released whole = steps_of(in, rate, in.size());
            if (whole.steps.size() != 1) {
                continue;
            }
            ++read;
            EXPECT_NEAR(static_cast<double>(whole.steps[0]), static_cast<double>(drop), 9.0);  // within a block
            for (std::size_t split = drop - 40; split < drop + 120; ++split) {
                const Released cut = steps_of(in, rate, split);
                ASSERT_FALSE(cut.outside) << "drop at " << drop << ", settled after " << settle << ", cut at " << split;
                ASSERT_EQ(cut.steps, whole.steps) << "drop at " << drop << ", cut at " << split;
                ASSERT_EQ(cut.samples, whole.samples);
            }
        }
    }
    EXPECT_GE(read, 15u);
}

std::string blocks_of(const std::vector<float>& samples, std::uint32_t rate, std::size_t split)
{
    Decoder d;
    decoder_init(d, rate, 1);
    decoder_feed(d, 0, samples.data(), split);
    decoder_feed(d, 0, samples.data() + split, samples.size() - split);
    std::string text;
    for (const DecodedBlock& b : decoder_finish(d)) {
        text += std::to_string(b.start) + ".." + std::to_string(b.end) + ": " + std::to_string(b.bytes.size()) + " bytes\n";
    }
    return text;
}

// The fuzzer's recordings: 8-bit 11025 Hz, short blocks among noise. Cut
// early, a block was joined before another track's reading of it had
// reached the joiner: one track's reading had not opened yet (the first),
// or its framer still held it back, not yet sure it was a block (the
// second, whose file ends before its data chunk does). A stray block came
// or went with the cut.
struct ChunkingCase {
    const char* name;
    const char* file;
};

class DecodeChunkingRecording : public testing::TestWithParam<ChunkingCase> {};

TEST_P(DecodeChunkingRecording, BlocksAreTheSameWhereverTheRecordingIsCut)
{
    const std::vector<unsigned char> wav =
        read_file_bytes(std::string(TONELUX_SOURCE_DIR) + "/tests/fuzz/corpus/decode/" + GetParam().file);
    constexpr std::size_t data_start = 44;
    constexpr std::size_t data_bytes = 8280;  // as both data chunks say
    ASSERT_GT(wav.size(), data_start);
    const std::size_t count = std::min(data_bytes, wav.size() - data_start);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(wav[data_start + i] - 128) / 128.0f;
    }
    const std::string whole = blocks_of(samples, 11025, samples.size());
    ASSERT_FALSE(whole.empty());
    for (std::size_t split = 1; split < samples.size(); split += 37) {
        EXPECT_EQ(blocks_of(samples, 11025, split), whole) << "split at sample " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, DecodeChunkingRecording,
                         testing::Values(ChunkingCase{"reading_not_open_yet", "regression-join-timing"},
                                         ChunkingCase{"reading_held_back", "regression-held-block"}),
                         [](const testing::TestParamInfo<ChunkingCase>& info) { return std::string(info.param.name); });

}  // namespace
