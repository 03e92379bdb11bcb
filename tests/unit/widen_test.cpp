// Widening the 8-bit WAV in place into 16-bit stereo 44100 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>

#include "core/resources.h"
#include "core/settings.h"
#include "signal/wav_header.h"
#include "signal/widen.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

// Writes an 8-bit WAV of `samples` as the encoders do.
void write_mono_wav(const std::string& path, const std::vector<std::uint8_t>& samples)
{
    WavHeader header{};
    // The data size is one byte per sample, so the sample count serves directly as the byte count.
    fill_mono_header(&header, 11025, static_cast<std::uint32_t>(samples.size()));
    // Sized once and filled in place: growing the vector by inserts from a
    // 44-byte array trips GCC 12's -Warray-bounds on the memcpy it inlines.
    std::vector<std::uint8_t> file(wav_header_size + samples.size() + wav_trailer_size);
    serialize_header(header, file.data());
    std::copy(samples.begin(), samples.end(), file.begin() + wav_header_size);
    // The trailer starts right behind the last sample: with 7 samples and the 44-byte header that
    // is offset 51.
    std::copy(wav_trailer, wav_trailer + wav_trailer_size,
              file.begin() + static_cast<std::ptrdiff_t>(wav_header_size + samples.size()));
    write_file_bytes(path, file);
}

struct WidenCase {
    const char* name;
    // Output frames written for each input sample; a frame is 4 bytes, left and right at 16 bits.
    unsigned stretch;
    // Swaps the two extremes; a middle sample of 128 stays 0 either way.
    bool inverted;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const WidenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Widen : public testing::TestWithParam<WidenCase> {};

TEST_P(Widen, RepeatsEachSampleAtFullScale)
{
    const WidenCase& c = GetParam();
    ScratchDirectory dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // Both ends of the range, both neighbours of the middle value 128, and 128 itself twice, once
    // as the last sample.
    const std::vector<std::uint8_t> samples = {0, 100, 127, 128, 129, 255, 128};
    write_mono_wav("game.wav", samples);
    // A stale temporary file must neither stop the conversion nor survive it; its absence is
    // checked below.
    write_file_text("game.wav.tmp", "left over from an earlier run");
    std::strcpy(run_state.wav_path, "game.wav");
    settings.stretch_factor = static_cast<std::uint8_t>(c.stretch);
    settings.inverted = c.inverted ? 1 : 0;

    testing::internal::CaptureStdout();
    EXPECT_EQ(widen_wav(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n");

    const std::size_t n = samples.size();
    const std::vector<std::uint8_t> file = read_file_bytes("game.wav");
    // Seven samples at factor 4 give 7 * 4 * 4 = 112 data bytes, 205 with the 93 bytes of header
    // and trailer. The check is fatal because the loop below indexes the file without testing its
    // bounds.
    ASSERT_EQ(file.size(), n * c.stretch * 4 + 93);
    EXPECT_FALSE(file_present("game.wav.tmp"));
    const DecodedWav wav = read_wav("game.wav", c.stretch, c.inverted);
    ASSERT_TRUE(wav.ok) << wav.problem;
    EXPECT_EQ(wav.data_size, n * c.stretch * 4);
    // The RIFF size leaves out the first 8 bytes of the file, hence 85 instead of 93.
    EXPECT_EQ(wav.riff_size, n * c.stretch * 4 + 85);
    // 44100 frames of 4 bytes per second, whichever stretch factor is used.
    EXPECT_EQ(wav.byte_rate, 176400u);
    EXPECT_EQ(wav.sample_rate, 44100u);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.block_align, 4);
    EXPECT_EQ(wav.bits_per_sample, 16);
    EXPECT_TRUE(wav.trailer_ok);

    // The exact 16-bit value of each sample, first frame, left channel.
    const std::int16_t low = c.inverted ? 32767 : -32768;
    const std::int16_t high = c.inverted ? -32768 : 32767;
    const std::int16_t expected[] = {low, low, low, 0, high, high, 0};
    for (std::size_t i = 0; i < n; ++i) {
        // Start of the first frame made from sample i: at factor 4, sample 3 begins at 44 + 3 * 16
        // = 92.
        const std::size_t at = 44 + i * c.stretch * 4;
        // WAV stores the low byte first, so 0x00 0x80 reads as 0x8000, which is -32768.
        const auto value = static_cast<std::int16_t>(file[at] | (file[at + 1] << 8));
        EXPECT_EQ(value, expected[i]) << "sample " << i;
    }
    // The shared slots must be empty again after a successful run.
    EXPECT_EQ(slots.input_buffer, nullptr);
    EXPECT_EQ(slots.input_file, nullptr);
    EXPECT_EQ(slots.wav_file, nullptr);
    // Leaves the scratch directory before it goes out of scope, so the process does not stay in
    // it.
    ASSERT_EQ(chdir("/"), 0);
}

INSTANTIATE_TEST_SUITE_P(Factors, Widen,
                         testing::Values(WidenCase{"factor_4_normal", 4, false}, WidenCase{"factor_4_inverted", 4, true},
                                         WidenCase{"factor_3_normal", 3, false},
                                         WidenCase{"factor_3_inverted", 3, true}),
                         [](const testing::TestParamInfo<WidenCase>& info) { return std::string(info.param.name); });

TEST(WidenedLevel, OnlyTheSideOfTheMiddleCounts)
{
    EXPECT_EQ(widened_level(128, false), 0);
    EXPECT_EQ(widened_level(128, true), 0);
    EXPECT_EQ(widened_level(0, false), -32768);
    EXPECT_EQ(widened_level(100, false), -32768);
    EXPECT_EQ(widened_level(127, true), 32767);
    EXPECT_EQ(widened_level(129, false), 32767);
    EXPECT_EQ(widened_level(255, true), -32768);
}

using WidenDeath = testing::Test;

TEST(WidenDeath, MissingWavIsError18)
{
    ScratchDirectory dir;
    // The statement runs in a child process, so its directory change and the path it sets do not
    // reach other tests. Status 99 keeps a failed chdir apart from the expected 18.
    EXPECT_EXIT(
        {
            if (chdir(dir.path().c_str()) != 0) std::exit(99);
            std::strcpy(run_state.wav_path, "none.wav");
            widen_wav();
        },
        testing::ExitedWithCode(18), "");
}

TEST(WidenDeath, FileShorterThanHeaderAndTrailerIsError18)
{
    ScratchDirectory dir;
    write_file_text(dir.file("tiny.wav"), "RIFF");
    EXPECT_EXIT(
        {
            if (chdir(dir.path().c_str()) != 0) std::exit(99);
            std::strcpy(run_state.wav_path, "tiny.wav");
            widen_wav();
        },
        testing::ExitedWithCode(18), "");
    // The rejected input keeps its four bytes.
    EXPECT_EQ(read_file_bytes(dir.file("tiny.wav")).size(), 4u);
}

}  // namespace
