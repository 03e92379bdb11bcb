// Bit cells, byte frames and runs as they reach the sink, in every form.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/sample_writers.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "core/program_state.h"
#include "run/wav_sink.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each call needs a matching release of the resources, because init_signal leaves a frame buffer
// allocated.
void set_up(int baud, bool wide, bool inverted)
{
    program.settings.baud = baud;
    program.settings.wide_output = wide ? 1 : 0;
    program.settings.inverted = inverted ? 1 : 0;
    // At this amplitude the 8-bit cells below swing over the full 0 to 255.
    program.settings.amplitude = 100;
    // Comes last, since the signal parameters follow from the settings made above.
    init_signal();
}

// Runs `write` with the sink on memory and returns what it wrote.
template <typename Write>
Bytes captured(int baud, bool wide, bool inverted, Write write)
{
    // Runs before `write`, so the callback can already read the parameters of the chosen form.
    set_up(baud, wide, inverted);
    Bytes out;
    sink_to_memory(&out);
    write();
    // The sink holds the address of a local vector, so it must be turned away before this function
    // returns.
    sink_to_wav_file();
    release_resources();
    return out;
}

// Gives an empty result for 0 times.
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

// `count` 16-bit stereo frames of `value`.
Bytes frames(std::int16_t value, int count)
{
    // As an unsigned value the bits can be split into bytes without shifting a negative number:
    // -32000 is 0x8300, so a frame is 00 83 00 83.
    const auto v = static_cast<std::uint16_t>(value);
    Bytes one = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v),
                 static_cast<std::uint8_t>(v >> 8)};
    return repeat(one, count);
}

// A 0 is one long wave, five samples low and five high. A 1 is two short waves in the same ten
// samples. Both begin low and end high, so cells can follow one another without a break in the
// pattern.
const Bytes zero_1200 = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255};
const Bytes one_1200 = {0, 0, 255, 255, 255, 0, 0, 255, 255, 255};
// 2400 baud: 0 = L8 H12, 1 = L5 H5 L5 H5; 3600 baud: 0 = L8 H8, 1 = L5 H3 L5 H3; both at +-32000.
const Bytes zero_2400 = join({frames(-32000, 8), frames(32000, 12)});
// These constants are built when the program starts, in the order they stand here, so each must
// come after the functions and constants it uses and before the tables that copy it.
const Bytes one_2400 = join({frames(-32000, 5), frames(32000, 5), frames(-32000, 5), frames(32000, 5)});
// A cell of 16 frames in place of 20: the low parts are as long as at 2400 baud and only the high
// parts are shorter.
const Bytes zero_3600 = join({frames(-32000, 8), frames(32000, 8)});
const Bytes one_3600 = join({frames(-32000, 5), frames(32000, 3), frames(-32000, 5), frames(32000, 3)});
// Inverted: the levels swapped.
const Bytes zero_2400_inverted = join({frames(32000, 8), frames(-32000, 12)});
const Bytes one_3600_inverted = join({frames(32000, 5), frames(-32000, 3), frames(32000, 5), frames(-32000, 3)});
const Bytes zero_1200_inverted = {255, 255, 255, 255, 255, 0, 0, 0, 0, 0};
const Bytes one_1200_inverted = {255, 255, 0, 0, 0, 255, 255, 0, 0, 0};

struct FrameCase {
    const char* name;
    int baud;
    bool wide;
    bool inverted;
    std::uint8_t value;
    // The samples of all eleven cells, written out by hand from the cell constants, so that the
    // writers are not checked against themselves.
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
    // The inner check wants 0, the writer's answer for a complete write. The outer one compares
    // every byte that reached the sink.
    EXPECT_EQ(captured(c.baud, c.wide, c.inverted, [&] { EXPECT_EQ(write_byte_frame(c.value), 0); }), c.expected);
}

// A frame is a 0 cell, eight data cells from the lowest bit up, and two 1 cells. 0xA5 is 10100101
// in binary, which reads 1 0 1 0 0 1 0 1 from the low end. The row zero_at_2400_inverted sends
// 0x80: the start bit and seven 0 bits make eight 0 cells, and the top bit with the two stop bits
// makes the three 1 cells spelled out after them.
INSTANTIATE_TEST_SUITE_P(
    Frames, ByteFrame,
    testing::Values(
        FrameCase{"ff_at_1200", 1200, false, false, 0xFF, join({zero_1200, repeat(one_1200, 10)})},
        FrameCase{"a5_at_1200", 1200, false, false, 0xA5,
                  join({zero_1200, one_1200, zero_1200, one_1200, zero_1200, zero_1200, one_1200, zero_1200,
                        one_1200, repeat(one_1200, 2)})},
        // The inverted 8-bit cells are each sample mirrored: 255 - v.
        FrameCase{"fe_at_1200_inverted", 1200, false, true, 0xFE,
                  join({zero_1200_inverted, zero_1200_inverted, repeat(one_1200_inverted, 9)})},
        FrameCase{"zero_at_2400", 2400, true, false, 0x00, join({repeat(zero_2400, 9), repeat(one_2400, 2)})},
        FrameCase{"one_at_2400", 2400, true, false, 0x01,
                  join({zero_2400, one_2400, repeat(zero_2400, 7), repeat(one_2400, 2)})},
        FrameCase{"zero_at_2400_inverted", 2400, true, true, 0x80,
                  join({repeat(zero_2400_inverted, 8), join({frames(32000, 5), frames(-32000, 5), frames(32000, 5),
                                                             frames(-32000, 5)}),
                        join({frames(32000, 5), frames(-32000, 5), frames(32000, 5), frames(-32000, 5)}),
                        join({frames(32000, 5), frames(-32000, 5), frames(32000, 5), frames(-32000, 5)})})},
        FrameCase{"c3_at_3600", 3600, true, false, 0xC3,
                  join({zero_3600, one_3600, one_3600, repeat(zero_3600, 4), one_3600, one_3600,
                        repeat(one_3600, 2)})},
        FrameCase{"ff_at_3600_inverted", 3600, true, true, 0xFF,
                  join({frames(32000, 8), frames(-32000, 8), repeat(one_3600_inverted, 10)})}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    int baud;
    bool wide;
    int kind;  // 0 short sync, 1 long sync, 2 final silence, 3 long silence
    // Made by the case that checks it: every test process registers every
    // row, and only one of them runs in it.
    Bytes (*expected)();
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class Runs : public testing::TestWithParam<RunCase> {};

// The expected cells are those of the normal polarity, so the runs are captured without inversion.
TEST_P(Runs, HaveExactLengths)
{
    const RunCase& c = GetParam();
    // The counts are read inside the callback because captured sets the form up first. Read
    // outside, they would belong to whatever form was in use before.
    const Bytes out = captured(c.baud, c.wide, false, [&] {
        switch (c.kind) {
        case 0: EXPECT_EQ(write_sync_run(signal_state.params.short_sync_cells), 0); break;
        case 1: EXPECT_EQ(write_sync_run(signal_state.params.long_sync_cells), 0); break;
        case 2: EXPECT_EQ(write_silence_run(signal_state.params.final_silence_frames), 0); break;
        default: EXPECT_EQ(write_silence_run(signal_state.params.long_silence_frames), 0); break;
        }
    });
    EXPECT_EQ(out, c.expected());
}

// The cell counts are whole cells, rounded down: 11025 samples would hold 1102.5 cells of 10, so
// the short sync has 1102, and 4.5 s at 44100 Hz is 12403.1 cells of 16 frames, so the long one at
// 3600 baud has 12403. Silence is the middle level, which is 128 in 8 bits and 0 in 16. The final
// silence lasts equally long in both forms shown, as 44200 is 4 x 11050.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Runs,
    testing::Values(RunCase{"short_sync_1200_is_1102_cells", 1200, false, 0, [] { return repeat(one_1200, 1102); }},
                    RunCase{"long_sync_1200_is_6615_cells", 1200, false, 1, [] { return repeat(one_1200, 6615); }},
                    RunCase{"final_silence_is_11050_samples", 1200, false, 2, [] { return Bytes(11050, 128); }},
                    RunCase{"short_sync_2400_is_2205_cells", 2400, true, 0, [] { return repeat(one_2400, 2205); }},
                    RunCase{"long_sync_2400_is_13230_cells", 2400, true, 1, [] { return repeat(one_2400, 13230); }},
                    RunCase{"final_silence_2400_is_44200_frames_of_0", 2400, true, 2, [] { return frames(0, 44200); }},
                    // 0.75 s of 16-frame cells.
                    RunCase{"short_sync_3600_is_2067_cells", 3600, true, 0, [] { return repeat(one_3600, 2067); }},
                    RunCase{"long_sync_3600_is_12403_cells", 3600, true, 1, [] { return repeat(one_3600, 12403); }},
                    RunCase{"long_silence_3600_is_1_5_seconds", 3600, true, 3, [] { return frames(0, 66150); }}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(SignalParams, FollowTheSpeedAndTheSampleForm)
{
    struct Row {
        int baud;
        bool wide;
        SignalForm form;
        std::uint32_t sample_rate;
        // Counted in frames, not bytes.
        std::uint8_t cell_length;
        // The bytes of one frame over both channels, so 4 for 16-bit stereo.
        std::uint8_t sample_bytes;
    };
    for (const Row& r : {Row{1200, false, SignalForm::eight_bit_1200, 11025, 10, 1},
                         Row{1200, true, SignalForm::sixteen_bit_1200, 44100, 40, 4},
                         // 2400 and 3600 baud are 16-bit whatever wide_output says.
                         Row{2400, false, SignalForm::sixteen_bit_2400, 44100, 20, 4},
                         Row{2400, true, SignalForm::sixteen_bit_2400, 44100, 20, 4},
                         Row{3600, true, SignalForm::sixteen_bit_3600, 44100, 16, 4}}) {
        set_up(r.baud, r.wide, false);
        EXPECT_EQ(current_signal_form(), r.form) << r.baud;
        EXPECT_EQ(signal_state.params.sample_rate, r.sample_rate) << r.baud;
        EXPECT_EQ(signal_state.params.cell_length, r.cell_length) << r.baud;
        EXPECT_EQ(signal_state.params.sample_bytes, r.sample_bytes) << r.baud;
        EXPECT_NE(program.slots.frame_buffer, nullptr);
        release_resources();
        // The pointer must be cleared along with the memory, or the next set_up could meet a stale
        // one.
        EXPECT_EQ(program.slots.frame_buffer, nullptr);
    }
}

// The sample rate divided by the cell length: 11025 / 10 and 44100 / 40 both give 1102.5, 44100 /
// 20 gives 2205 and 44100 / 16 gives 2756.25. The speeds called 1200, 2400 and 3600 are therefore
// nominal.
TEST(SignalParams, EffectiveBaudOfEachForm)
{
    EXPECT_DOUBLE_EQ(signal_form_baud(SignalForm::eight_bit_1200), 1102.5);
    EXPECT_DOUBLE_EQ(signal_form_baud(SignalForm::sixteen_bit_1200), 1102.5);
    EXPECT_DOUBLE_EQ(signal_form_baud(SignalForm::sixteen_bit_2400), 2205.0);
    EXPECT_DOUBLE_EQ(signal_form_baud(SignalForm::sixteen_bit_3600), 2756.25);
}

// A sink that takes nothing: every writer must report the short write.
TEST(SampleWriters, ReportShortWrites)
{
    for (const int baud : {1200, 3600}) {
        set_up(baud, true, false);
        // On Linux this device opens like a file and fails each write as if the disk were full.
        file_slots.wav_file = std::fopen("/dev/full", "wb");
        ASSERT_NE(file_slots.wav_file, nullptr);
        // Without buffering every write reaches the device at once. With it, a few bytes would
        // wait in memory and the write would look successful. The call has to come before the
        // first write to the stream.
        std::setvbuf(file_slots.wav_file, nullptr, _IONBF, 0);
        sink_to_wav_file();
        // From here on 1 is the writers' answer for a failed write. Each writer is called on its
        // own, so one that drops the result of an inner write is found.
        EXPECT_EQ(write_bit_cell(one_bit_row()), 1);
        EXPECT_EQ(write_byte_frame(0x55), 1);
        const std::uint8_t bytes[3] = {1, 2, 3};
        EXPECT_EQ(write_byte_frames(bytes, 3), 1);
        EXPECT_EQ(write_repeated_frames(0x1A, 3), 1);
        EXPECT_EQ(write_silence_run(10), 1);
        EXPECT_EQ(write_sync_run(1), 1);
        release_run_resources();
    }
}

// The batch writers are a faster path to exactly the frames one call per
// byte gives.
TEST(ByteFrames, BatchesEqualFramesOneByOne)
{
    for (const int baud : {1200, 2400, 3600}) {
        for (const bool wide : {false, true}) {
            // Long enough for every byte value to occur, since multiples of 7 run through all 256
            // values before they repeat.
            Bytes all(1500);
            for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
            const Bytes one_by_one = captured(baud, wide, false, [&] {
                // A failed ASSERT leaves only the callback, not the test. The shorter output then
                // fails the comparison below as well.
                for (std::uint8_t b : all) ASSERT_EQ(write_byte_frame(b), 0);
                for (int i = 0; i < 700; ++i) ASSERT_EQ(write_byte_frame(0x1A), 0);
            });
            const Bytes batched = captured(baud, wide, false, [&] {
                EXPECT_EQ(write_byte_frames(all.data(), all.size()), 0);
                // The filler run has its own writer, so it is checked against single frames too,
                // right behind the data.
                EXPECT_EQ(write_repeated_frames(0x1A, 700), 0);
            });
            EXPECT_EQ(batched, one_by_one) << baud << " " << wide;
        }
    }
}

// A small tape's worth of every unit in a form; silences in 11025 Hz
// samples.
Bytes units_of(int baud, bool wide, bool inverted)
{
    return captured(baud, wide, inverted, [&] {
        // 1 at 11025 Hz and 4 at 44100 Hz, so that a silence lasts equally long in each form. It
        // is read after the set-up inside captured, for the form now in use.
        const std::uint32_t frames_per_sample = signal_state.params.sample_rate / signal_sample_rate;
        const std::uint8_t bytes[] = {0x00, 0xFF, 0x5A, 0x81};
        EXPECT_EQ(write_silence_run(300 * frames_per_sample), 0);
        EXPECT_EQ(write_sync_run(50), 0);
        EXPECT_EQ(write_byte_frames(bytes, sizeof bytes), 0);
        EXPECT_EQ(write_repeated_frames(0x1A, 3), 0);
        EXPECT_EQ(write_silence_run(25 * frames_per_sample), 0);
    });
}

// The 16-bit 1200-baud tape is the 8-bit tape with every sample lasting
// exactly as long: 4 frames, both channels equal, only the side of 128
// counting (-32768 below, +32767 above, 0 for 128), in both polarities.
TEST(SixteenBit1200, IsEach8BitSampleAsFourFramesAtFullScale)
{
    for (const bool inverted : {false, true}) {
        const Bytes eight = units_of(1200, false, inverted);
        const Bytes wide = units_of(1200, true, inverted);
        // One 8-bit sample becomes 4 frames of 4 bytes. If the sizes differ, the comparison below
        // has nothing to say.
        ASSERT_EQ(wide.size(), eight.size() * 16) << inverted;
        Bytes expected;
        for (const std::uint8_t v : eight) {
            // Depends only on the side of 128, so a sample of 100 would give the same level as a
            // sample of 0.
            const std::int16_t level = v == 128 ? 0 : (v < 128 ? -32768 : 32767);
            const Bytes f = frames(level, 4);
            expected.insert(expected.end(), f.begin(), f.end());
        }
        EXPECT_EQ(wide, expected) << inverted;
    }
}

// The waveform answer reaches every form: normal and inverted differ in
// every sample of every cell, and silence is silence in both.
TEST(Polarity, InvertedDiffersFromNormalInEveryForm)
{
    struct Row {
        int baud;
        bool wide;
    };
    for (const Row& r : {Row{1200, false}, Row{1200, true}, Row{2400, true}, Row{3600, true}}) {
        const Bytes normal = units_of(r.baud, r.wide, false);
        const Bytes inverted = units_of(r.baud, r.wide, true);
        // The loop uses one index for both tapes, so unequal sizes must stop the test here.
        ASSERT_EQ(normal.size(), inverted.size());
        EXPECT_NE(normal, inverted) << r.baud << " " << r.wide;
        // A 16-bit sample takes two bytes, so the two channels of a frame are compared separately.
        const std::size_t step = r.wide ? 2 : 1;
        for (std::size_t i = 0; i < normal.size(); i += step) {
            if (r.wide) {
                // The cast back to 16 signed bits makes the top bit the sign, which the checks
                // below depend on.
                const auto a = static_cast<std::int16_t>(normal[i] | (normal[i + 1] << 8));
                const auto b = static_cast<std::int16_t>(inverted[i] | (inverted[i + 1] << 8));
                if (a == 0) {
                    ASSERT_EQ(b, 0) << r.baud << " at " << i;
                } else {
                    // Only the signs must be opposite. The sizes need not match, as the full-scale
                    // levels are -32768 and 32767.
                    ASSERT_TRUE((a < 0) != (b < 0)) << r.baud << " at " << i;
                }
            } else if (normal[i] == 128) {
                ASSERT_EQ(inverted[i], 128) << "silence at " << i;
            } else {
                // Mirroring turns 0 into 255 and back, but it would turn 128 into 127. That is why
                // silence has its own branch above.
                ASSERT_EQ(inverted[i], 255 - normal[i]) << "at " << i;
            }
        }
    }
}

TEST(WavHeader, FollowsTheFormInUse)
{
    struct Row {
        int baud;
        bool wide;
        std::uint16_t channels, bits, block_align;
        std::uint32_t rate, byte_rate;
    };
    // The sizes follow from each other: the block is channels x bits / 8, and the byte rate is the
    // sample rate times the block, 44100 x 4 = 176400. The row with 2400 baud and wide false still
    // expects the 16-bit values.
    for (const Row& r : {Row{1200, false, 1, 8, 1, 11025, 11025}, Row{1200, true, 2, 16, 4, 44100, 176400},
                         Row{2400, false, 2, 16, 4, 44100, 176400}, Row{3600, true, 2, 16, 4, 44100, 176400}}) {
        set_up(r.baud, r.wide, false);
        WavHeader h{};
        fill_signal_header(&h, 1000);
        EXPECT_EQ(h.channels, r.channels) << r.baud;
        EXPECT_EQ(h.bits_per_sample, r.bits) << r.baud;
        EXPECT_EQ(h.block_align, r.block_align) << r.baud;
        EXPECT_EQ(h.sample_rate, r.rate) << r.baud;
        EXPECT_EQ(h.byte_rate, r.byte_rate) << r.baud;
        EXPECT_EQ(h.data_size, 1000u);
        // 85 more than the data. The plain 44-byte WAV header would give 36 more, so this header
        // carries further bytes that the size has to count.
        EXPECT_EQ(h.riff_size, 1085u);
        release_resources();
    }
}

}  // namespace
