// Bit cells, byte frames and runs as they reach the WAV file.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_writers.h"
#include "signal/signal_params.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs `write` with wav_file on a memory stream and returns what it wrote.
template <typename Write>
Bytes captured(int baud, Write write)
{
    settings.baud = baud;
    settings.amplitude = 100;
    init_signal();
    char* data = nullptr;
    std::size_t size = 0;
    slots.wav_file = open_memstream(&data, &size);
    write();
    std::fclose(slots.wav_file);
    slots.wav_file = nullptr;
    Bytes out(data, data + size);
    std::free(data);
    release_resources();
    return out;
}

Bytes repeat(const Bytes& cell, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), cell.begin(), cell.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes zero_1200 = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255};
const Bytes one_1200 = {0, 0, 255, 255, 255, 0, 0, 255, 255, 255};
const Bytes zero_2400 = {0, 0, 255, 255, 255};
const Bytes one_2400 = {0, 255, 0, 255, 0};

struct FrameCase {
    const char* name;
    int baud;
    std::uint8_t value;
    Bytes expected;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class ByteFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(ByteFrame, CarriesStartBitDataLsbFirstAndTwoStopBits)
{
    const FrameCase& c = GetParam();
    EXPECT_EQ(captured(c.baud, [&] { EXPECT_EQ(write_byte_frame(c.value), 0); }), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ByteFrame,
    testing::Values(FrameCase{"zero_at_2400", 2400, 0x00, join({repeat(zero_2400, 9), repeat(one_2400, 2)})},
                    FrameCase{"ff_at_1200", 1200, 0xFF, join({zero_1200, repeat(one_1200, 10)})},
                    FrameCase{"one_at_2400", 2400, 0x01,
                              join({zero_2400, one_2400, repeat(zero_2400, 7), repeat(one_2400, 2)})},
                    FrameCase{"a5_at_1200", 1200, 0xA5,
                              join({zero_1200, one_1200, zero_1200, one_1200, zero_1200, zero_1200, one_1200,
                                    zero_1200, one_1200, repeat(one_1200, 2)})}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    int baud;
    int kind;  // 0 silence, 1 sync
    std::uint32_t amount;
    Bytes expected;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class Runs : public testing::TestWithParam<RunCase> {};

TEST_P(Runs, HaveExactLengths)
{
    const RunCase& c = GetParam();
    const Bytes out = captured(c.baud, [&] {
        EXPECT_EQ(c.kind == 0 ? write_silence_run(c.amount) : write_sync_run(c.amount), 0);
    });
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Runs,
    testing::Values(RunCase{"short_sync_1200_is_1102_cells", 1200, 1, 1, repeat(one_1200, 1102)},
                    RunCase{"short_sync_2400_is_2205_cells", 2400, 1, 1, repeat(one_2400, 2205)},
                    RunCase{"long_sync_1200_is_6615_cells", 1200, 1, 6, repeat(one_1200, 6615)},
                    RunCase{"final_silence_is_11050_samples", 1200, 0, 11050, Bytes(11050, 128)},
                    RunCase{"empty_silence", 2400, 0, 0, Bytes{}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(SignalParams, FollowTheSpeed)
{
    struct Row {
        int baud;
        std::uint32_t pattern_row;
        std::uint8_t cell_length;
    };
    for (const Row& r : {Row{1200, 0, 10}, Row{2400, 1, 5}}) {
        settings.baud = r.baud;
        settings.amplitude = 100;
        init_signal();
        EXPECT_EQ(signal_params.pattern_row, r.pattern_row);
        EXPECT_EQ(signal_params.cell_length, r.cell_length);
        EXPECT_EQ(signal_params.sample_rate, 11025u);
        EXPECT_EQ(signal_params.silence_level, 128);
        EXPECT_NE(slots.frame_buffer, nullptr);
        release_resources();
        EXPECT_EQ(slots.frame_buffer, nullptr);
    }
}

// A stream that takes nothing: every writer must report the short write.
TEST(SampleWriters, ReportShortWrites)
{
    settings.baud = 1200;
    settings.amplitude = 100;
    init_signal();
    slots.wav_file = std::fopen("/dev/full", "wb");
    ASSERT_NE(slots.wav_file, nullptr);
    std::setvbuf(slots.wav_file, nullptr, _IONBF, 0);
    EXPECT_EQ(write_sample(128), 1);
    EXPECT_EQ(write_bit_cell(one_bit_row()), 1);
    EXPECT_EQ(write_byte_frame(0x55), 1);
    EXPECT_EQ(write_silence_run(10), 1);
    EXPECT_EQ(write_sync_run(1), 1);
    release_resources();
}

}  // namespace

namespace {

// The batch writers are a faster path to exactly the frames one call per
// byte gives.
TEST(ByteFrames, BatchesEqualFramesOneByOne)
{
    for (int baud : {1200, 2400}) {
        Bytes all(1500);
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
        const Bytes one_by_one = captured(baud, [&] {
            for (std::uint8_t b : all) ASSERT_EQ(write_byte_frame(b), 0);
            for (int i = 0; i < 700; ++i) ASSERT_EQ(write_byte_frame(0x1A), 0);
        });
        const Bytes batched = captured(baud, [&] {
            EXPECT_EQ(write_byte_frames(all.data(), all.size()), 0);
            EXPECT_EQ(write_repeated_frames(0x1A, 700), 0);
        });
        EXPECT_EQ(batched, one_by_one) << baud;
    }
}

}  // namespace
