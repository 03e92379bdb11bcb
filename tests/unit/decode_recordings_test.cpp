// Whole recordings through the decoder, in memory: the tapes this program
// writes today, tapes in the cells the 2400 and 3600 baud forms are moving
// to, tapes in the classic converters' form, and the degradation table,
// each row with the tolerance it must meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/decode_check.h"
#include "support/degraded_recording.h"
#include "support/memory_tape.h"
#include "decode/tape_files.h"
#include "decode/wav_stream.h"
#include "support/msx_images.h"

namespace {

// Both addresses count, so 0xC000 to 0xC3FF is 1024 bytes, the same as the last argument. The
// cell, classic, channel and degradation tests all compare against this one image. A change in its
// length also moves the end of its data block, which the dropouts further down must fall inside.
const Bytes test_bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);

// The image serves twice: it is what the encoder is given and what the decoder must give back,
// byte for byte.
struct SingleCase {
    const char* name;
    Bytes image;
    const char* first_name;
    int baud;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failing row would show up as a dump of the object's bytes.
void PrintTo(const SingleCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeOwnTape : public testing::TestWithParam<SingleCase> {};

TEST_P(DecodeOwnTape, GivesBackTheImage)
{
    const SingleCase& c = GetParam();
    // Sample width and polarity are not passed, so each row runs with the helper's defaults and
    // only the image, name and speed vary.
    const MemoryTape tape = single_tape_in_memory(c.image, c.first_name, c.baud);
    const DecodeCheck check = decode_and_compare(tape_recording(tape), c.image);
    EXPECT_TRUE(check.exact) << check.summary;
}

// The two ASCII rows sit on the edges of the format, which uses 256-byte blocks closed by 0x1A.
// The 601-byte image already ends in that byte, and must not lose it or gain another. The 512-byte
// image fills two blocks exactly, leaving no room in them for the mark. Row names become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeOwnTape,
    testing::Values(SingleCase{"bas_1200", bas_image(500), "game.bas", 1200},
                    SingleCase{"bas_2400", bas_image(500), "game.bas", 2400},
                    SingleCase{"asc_ending_in_its_own_end_mark", concat({asc_image(600), {0x1A}}), "list.asc", 1200},
                    SingleCase{"asc_of_whole_blocks", asc_image(512), "list.asc", 2400},
                    SingleCase{"bin_1200", test_bin, "prog.bin", 1200},
                    SingleCase{"bin_2400", test_bin, "prog.bin", 2400},
                    SingleCase{"bin_3600", test_bin, "prog.bin", 3600},
                    SingleCase{"rom_relocated_2400", rom_image(16384, 0x4010), "cart.rom", 2400},
                    SingleCase{"rom_direct_1200", rom_image(8192, 0x8010), "cart.rom", 1200},
                    SingleCase{"rom_split_2400", rom_image(30000, 0x0010), "cart.rom", 2400}),
    [](const testing::TestParamInfo<SingleCase>& info) { return std::string(info.param.name); });

// The numbers are run lengths in samples at 44100 Hz. In each row the zero and the one add up to
// the same length, so a bit lasts equally long whatever its value: 8 + 12 and 5 + 5 + 5 + 5 are
// both 20 samples, or 2205 baud.
struct CellCase {
    const char* name;
    std::vector<int> zero;
    std::vector<int> one;
    bool inverted;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeCells : public testing::TestWithParam<CellCase> {};

// The recording is built straight from the row's cell lengths and does not pass through the
// program's encoder, so the decoder can be tried on cells the encoder does not write.
TEST_P(DecodeCells, SquareCellsAt44kHz)
{
    const CellCase& c = GetParam();
    const Recording r = cell_tape(classic_bin_file(test_bin, "cells"), c.zero, c.one, 44100, 32000.0f / 32768.0f,
                                  c.inverted, 2000, 1000);
    const DecodeCheck check = decode_and_compare(r, test_bin);
    EXPECT_TRUE(check.exact) << check.summary;
}

// The last two rows follow from the sample rate: 24 + 25 is 49 samples, and 44100 / 49 is 900
// baud, while 5 + 6 is 11 samples, about 4009 baud. Changing a length by one sample there can push
// the row outside the accepted speeds.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCells,
    testing::Values(
        // The 16-bit cells the 2400 and 3600 baud forms are moving to.
        CellCase{"new_2400_zero_8_12_one_5_5_5_5", {8, 12}, {5, 5, 5, 5}, false},
        CellCase{"new_2400_inverted", {8, 12}, {5, 5, 5, 5}, true},
        CellCase{"new_3600_zero_8_8_one_5_3_5_3", {8, 8}, {5, 3, 5, 3}, false},
        CellCase{"new_3600_inverted", {8, 8}, {5, 3, 5, 3}, true},
        // 1200 baud at 16 bits: the 11025 Hz cells, each sample four times.
        CellCase{"1200_widened", {20, 20}, {8, 12, 8, 12}, false},
        // Today's 3600 baud: the 2400 baud cells three times.
        CellCase{"today_3600_zero_6_9_one_3_3_3_3_3", {6, 9}, {3, 3, 3, 3, 3}, false},
        // The ends of the range of speeds a leader may give.
        CellCase{"900_baud", {24, 25}, {12, 12, 12, 13}, false},
        CellCase{"4000_baud", {5, 6}, {3, 3, 2, 3}, true}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

struct ClassicCase {
    const char* name;
    int baud;
    bool inverted;
};

void PrintTo(const ClassicCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeClassic : public testing::TestWithParam<ClassicCase> {};

// At 43200 Hz a bit takes a whole number of samples at both speeds, 36 at 1200 baud and 18 at
// 2400. The samples go to the comparison as they are, without a trip through 8-bit values.
TEST_P(DecodeClassic, SineTapeAt43200Hz)
{
    const ClassicCase& c = GetParam();
    const DecodeCheck check =
        decode_and_compare(classic_tape(classic_bin_file(test_bin, "classc"), c.baud, c.inverted), test_bin);
    EXPECT_TRUE(check.exact) << check.summary;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeClassic,
                         testing::Values(ClassicCase{"baud_1200", 1200, false},
                                         ClassicCase{"baud_1200_inverted", 1200, true},
                                         ClassicCase{"baud_2400", 2400, false},
                                         ClassicCase{"baud_2400_inverted", 2400, true}),
                         [](const testing::TestParamInfo<ClassicCase>& info) { return std::string(info.param.name); });

// ---- channels -----------------------------------------------------------------

struct ChannelCase {
    const char* name;
    unsigned bits;
    // The two channels, each made from the same tape.
    std::function<Recording(Recording)> left;
    std::function<Recording(Recording)> right;
};

void PrintTo(const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeChannels : public testing::TestWithParam<ChannelCase> {};

TEST_P(DecodeChannels, TheChannelWithTheTapeGivesTheFile)
{
    const ChannelCase& c = GetParam();
    const Recording tape = classic_tape(classic_bin_file(test_bin, "stereo"), 2400, false, 44100);
    const Bytes wav = to_wav_channels({c.left(tape), c.right(tape)}, c.bits);
    WavDecoding d = decode_wav_image(wav.data(), wav.size());
    ASSERT_EQ(d.read.verdict, WavVerdict::ok);
    const std::vector<DecodedFile> files = assemble_files(d.blocks);
    // The file and nothing else: the junk a noisy channel frames is no
    // block of the tape.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].content, test_bin);
    EXPECT_FALSE(file_in_doubt(files[0]));
    EXPECT_EQ(d.blocks.size(), 2u);
}

Recording unchanged(Recording r)
{
    return r;
}

Recording inverted(Recording r)
{
    for (float& v : r.samples) v = -v;
    return r;
}

Recording hiss_only(Recording r)
{
    std::fill(r.samples.begin(), r.samples.end(), 0.0f);
    add_hiss(r, 0, 5);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeChannels,
    testing::Values(ChannelCase{"same_tape_in_both_16_bit", 16, unchanged, unchanged},
                    ChannelCase{"second_inverted_8_bit", 8, unchanged, inverted},
                    ChannelCase{"hiss_on_the_left_tape_on_the_right", 16, hiss_only, unchanged},
                    // One channel buried in hiss (0 dB SNR), the other clean
                    // but quiet.
                    ChannelCase{"buried_left_quiet_right", 16,
                                [](Recording r) { add_white_noise(r, 0, 7); return r; },
                                [](Recording r) { set_level(r, -36); return r; }},
                    ChannelCase{"quiet_left_buried_right_8_bit", 8,
                                [](Recording r) { set_level(r, -24); return r; },
                                [](Recording r) { add_white_noise(r, 0, 8); return r; }},
                    // A dead channel (silence) beside an inverted one.
                    ChannelCase{"dead_left_inverted_right", 16,
                                [](Recording r) { std::fill(r.samples.begin(), r.samples.end(), 0.0f); return r; },
                                inverted},
                    // Each channel loses its own stretches: one dips, the
                    // other clicks.
                    ChannelCase{"dips_left_clicks_right", 16,
                                [](Recording r) { add_dips(r, -24, 10, 60, 4, 9); add_hiss(r, 44, 9); return r; },
                                [](Recording r) { add_clicks(r, 3, 40, 10); return r; }}),
    [](const testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

// ---- degradations -------------------------------------------------------------

enum class Source {
    program_1200,
    classic_1200,
    classic_2400,
    program_2400,     // this program's 2400 baud tape, 16-bit at 44.1 kHz
    sine_2400_11025,  // a sine tape sampled at 11025 Hz: 4800 Hz at 2.3 samples a cycle
    square_2400_11025,
};

struct Degradation {
    const char* name;
    Source source;
    std::function<Recording(Recording)> degrade;
    // The tolerance: bytes of the file that may differ (0: decoded exactly,
    // no byte in doubt).
    std::size_t bytes_allowed;
    // Not read exactly yet: the decoding must then say so (a file in
    // doubt, which ends the run with status 23), never give a wrong file
    // as a good one.
    bool doubt_allowed = false;
};

void PrintTo(const Degradation& c, std::ostream* os)
{
    *os << c.name;
}

Recording source_recording(Source s)
{
    switch (s) {
    case Source::program_1200: {
        const MemoryTape tape = single_tape_in_memory(test_bin, "prog.bin", 1200);
        return from_u8(tape.samples, tape.sample_rate, 4);  // 44100 Hz
    }
    case Source::classic_1200: return classic_tape(classic_bin_file(test_bin, "classc"), 1200, false);
    case Source::classic_2400: return classic_tape(classic_bin_file(test_bin, "classc"), 2400, false);
    case Source::program_2400: return tape_recording(single_tape_in_memory(test_bin, "prog.bin", 2400));
    case Source::sine_2400_11025:
        return sampled_tape(classic_bin_file(test_bin, "sampld"), 2400, CycleShape::sine, 11025);
    case Source::square_2400_11025:
        return sampled_tape(classic_bin_file(test_bin, "sampld"), 2400, CycleShape::square, 11025);
    }
    return {};
}

// Every fault at once, each at the strength its own row meets.
Recording worn_tape(Recording r)
{
    // The order matters. The offset goes in before the high-pass filter that works against it, and
    // the level is set before the noise, so the noise is neither filtered nor scaled down with the
    // signal. Resampling comes last and acts on the sum of all the faults.
    add_dc(r, 0.3f);
    high_pass(r, 300);
    low_pass(r, 2500);
    // This step, the speed change and the resampling return a new recording, so their result must
    // be assigned back; the other steps change r in place.
    r = wow_and_flutter(r, 0.02, 0.5, 0.005, 10);
    r = change_speed(r, 1.08);
    set_level(r, -40);
    add_white_noise(r, 10, 3);
    r = resample(r, 22050);
    return r;
}

// Hiss, a worn head, a deck off speed and its wow at once, each at the
// tolerance its own row meets.
Recording hiss_head_speed_and_wow(Recording r, double low_pass_hz, double speed)
{
    low_pass(r, low_pass_hz);
    r = wow_and_flutter(r, 0.02, 0.5, 0.005, 10);
    r = change_speed(r, speed);
    add_white_noise(r, 10, 4);
    return r;
}

// Dips with the hiss of the tape still far below the tone in them.
Recording dips_above_hiss(Recording r)
{
    add_dips(r, -24, 10, 60, 4, 6);
    add_hiss(r, 44, 6);
    return r;
}

class DecodeDegraded : public testing::TestWithParam<Degradation> {};

TEST_P(DecodeDegraded, MeetsItsTolerance)
{
    const Degradation& c = GetParam();
    const DecodeCheck check = decode_and_compare(c.degrade(source_recording(c.source)), test_bin);
    if (c.doubt_allowed && !check.exact) {
        EXPECT_GT(check.files_in_doubt, 0u) << check.summary;
        // And every wrong byte is among those named in doubt.
        EXPECT_EQ(check.wrong_outside_doubt, 0u) << check.summary;
        return;
    }
    ASSERT_TRUE(check.found) << check.summary;
    if (c.bytes_allowed == 0) {
        EXPECT_TRUE(check.exact) << check.summary;
    } else {
        EXPECT_LE(check.differing, c.bytes_allowed) << check.summary;
    }
}

// The tolerance defaults to 0, so a row that names none demands an exact decode. Only a row that
// really loses signal should pass a number.
Degradation row(const char* name, Source s, std::function<Recording(Recording)> f, std::size_t allowed = 0)
{
    return Degradation{name, s, std::move(f), allowed};
}

// A row the decoder does not read exactly yet: it must report the doubt.
Degradation doubted_row(const char* name, Source s, std::function<Recording(Recording)> f)
{
    return Degradation{name, s, std::move(f), 0, true};
}

// The data block starts near 22 s on this program's tape and near 12 s on
// a classic one.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeDegraded,
    testing::Values(
        row("program_dc_plus_30_percent", Source::program_1200, [](Recording r) { add_dc(r, 0.3f); return r; }),
        row("classic_dc_minus_30_percent", Source::classic_1200, [](Recording r) { add_dc(r, -0.3f); return r; }),
        row("program_noise_10_db", Source::program_1200, [](Recording r) { add_white_noise(r, 10, 1); return r; }),
        row("classic_noise_10_db", Source::classic_1200, [](Recording r) { add_white_noise(r, 10, 2); return r; }),
        row("classic_2400_noise_10_db", Source::classic_2400, [](Recording r) { add_white_noise(r, 10, 3); return r; }),
        row("program_level_minus_40_dbfs", Source::program_1200, [](Recording r) { set_level(r, -40); return r; }),
        row("classic_clipped", Source::classic_1200, [](Recording r) { clip(r, 4.0f, 0.99f); return r; }),
        row("program_low_pass_2500_hz", Source::program_1200, [](Recording r) { low_pass(r, 2500); return r; }),
        row("classic_low_pass_2500_hz", Source::classic_1200, [](Recording r) { low_pass(r, 2500); return r; }),
        row("program_high_pass_300_hz", Source::program_1200, [](Recording r) { high_pass(r, 300); return r; }),
        row("classic_high_pass_300_hz", Source::classic_1200, [](Recording r) { high_pass(r, 300); return r; }),
        row("program_speed_plus_8_percent", Source::program_1200, [](Recording r) { return change_speed(r, 1.08); }),
        row("classic_speed_minus_8_percent", Source::classic_1200,
            [](Recording r) { return change_speed(r, 0.92); }),
        row("classic_2400_speed_plus_8_percent", Source::classic_2400,
            [](Recording r) { return change_speed(r, 1.08); }),
        row("program_wow_half_hertz_flutter_10_hz", Source::program_1200,
            [](Recording r) { return wow_and_flutter(r, 0.02, 0.5, 0.005, 10); }),
        row("classic_wow_2_hz_flutter_20_hz", Source::classic_1200,
            [](Recording r) { return wow_and_flutter(r, 0.02, 2, 0.005, 20); }),
        row("program_dropout_5_ms_costs_two_bytes_at_most", Source::program_1200,
            [](Recording r) { dropout(r, 25.0, 5); return r; }, 2),
        row("classic_dropout_5_ms_costs_two_bytes_at_most", Source::classic_1200,
            [](Recording r) { dropout(r, 15.0, 5); return r; }, 2),
        row("program_hum_50_hz_at_minus_10_db", Source::program_1200,
            [](Recording r) { add_hum(r, 50, -10); return r; }),
        row("classic_hum_60_hz_at_minus_10_db", Source::classic_1200,
            [](Recording r) { add_hum(r, 60, -10); return r; }),
        row("program_resample_22050", Source::program_1200, [](Recording r) { return resample(r, 22050); }),
        row("classic_resample_48000", Source::classic_1200, [](Recording r) { return resample(r, 48000); }),
        row("classic_2400_resample_22050", Source::classic_2400, [](Recording r) { return resample(r, 22050); }),
        row("program_worn_tape", Source::program_1200, worn_tape),
        row("classic_worn_tape", Source::classic_1200, worn_tape),
        // An automatic gain control: instant drops of 20 dB, several a
        // second, coming back over 20 to 100 ms.
        row("program_agc_drops_recovering_in_20_ms", Source::program_1200,
            [](Recording r) { agc_drops(r, -20, 4, 20); return r; }),
        row("classic_agc_drops_recovering_in_100_ms", Source::classic_1200,
            [](Recording r) { agc_drops(r, -20, 3, 100); return r; }),
        row("classic_2400_agc_drops_recovering_in_50_ms", Source::classic_2400,
            [](Recording r) { agc_drops(r, -20, 5, 50); return r; }),
        row("program_2400_agc_drops_recovering_in_20_ms", Source::program_2400,
            [](Recording r) { agc_drops(r, -20, 4, 20); return r; }),
        // DC steps up to the tone's peak, every few hundred milliseconds.
        row("program_dc_steps_of_the_peak_every_300_ms", Source::program_1200,
            [](Recording r) { dc_steps(r, 1.0, 300, 11); return r; }),
        row("classic_2400_dc_steps_of_the_peak_every_200_ms", Source::classic_2400,
            [](Recording r) { dc_steps(r, 1.0, 200, 12); return r; }),
        // Clicks: spikes of three times the tone's peak, tens a second.
        row("program_clicks_3x_peak_30_a_second", Source::program_1200,
            [](Recording r) { add_clicks(r, 3, 30, 13); return r; }),
        row("classic_clicks_3x_peak_50_a_second", Source::classic_1200,
            [](Recording r) { add_clicks(r, 3, 50, 14); return r; }),
        row("classic_2400_clicks_3x_peak_30_a_second", Source::classic_2400,
            [](Recording r) { add_clicks(r, 3, 30, 15); return r; }),
        // Mains hum with its harmonics at the tone's own peak.
        row("program_mains_50_hz_at_0_db", Source::program_1200,
            [](Recording r) { add_mains_hum(r, 50, 0); return r; }),
        row("classic_mains_60_hz_at_0_db", Source::classic_1200,
            [](Recording r) { add_mains_hum(r, 60, 0); return r; }),
        row("classic_2400_mains_50_hz_at_0_db", Source::classic_2400,
            [](Recording r) { add_mains_hum(r, 50, 0); return r; }),
        // Short deep dips at 2400 baud, the tone still 20 dB above the hiss.
        row("classic_2400_dips_24_db", Source::classic_2400, dips_above_hiss),
        // The same dips on this program's own 2400 baud tape, and dips
        // deeper than the hiss: a byte under a dip's edge once came back
        // cleanly as another value (a 1 whose two cycles became one).
        doubted_row("program_2400_dips_24_db", Source::program_2400, dips_above_hiss),
        doubted_row("classic_2400_dips_40_db", Source::classic_2400,
            [](Recording r) { add_dips(r, -40, 10, 60, 4, 6); add_hiss(r, 44, 6); return r; }),
        doubted_row("program_2400_dips_40_db", Source::program_2400,
            [](Recording r) { add_dips(r, -40, 10, 60, 4, 6); add_hiss(r, 44, 6); return r; }),
        // A worn deck's head at 2400 baud.
        row("classic_2400_low_pass_3500_hz", Source::classic_2400, [](Recording r) { low_pass(r, 3500); return r; }),
        row("program_2400_low_pass_3500_hz", Source::program_2400, [](Recording r) { low_pass(r, 3500); return r; }),
        // 2400 baud sampled at 11025 Hz: 4800 Hz at 2.3 samples a cycle.
        row("sine_2400_at_11025_hz_8_bit", Source::sine_2400_11025, [](Recording r) { return stored_as(r, 8); }),
        row("sine_2400_at_11025_hz_16_bit", Source::sine_2400_11025, [](Recording r) { return stored_as(r, 16); }),
        row("square_2400_at_11025_hz_8_bit", Source::square_2400_11025, [](Recording r) { return stored_as(r, 8); }),
        row("square_2400_at_11025_hz_16_bit", Source::square_2400_11025,
            [](Recording r) { return stored_as(r, 16); }),
        // Faults at once, each at its own row's tolerance.
        row("program_hiss_head_fast_and_wow", Source::program_1200,
            [](Recording r) { return hiss_head_speed_and_wow(r, 2500, 1.08); }),
        row("classic_hiss_head_slow_and_wow", Source::classic_1200,
            [](Recording r) { return hiss_head_speed_and_wow(r, 2500, 0.92); }),
        doubted_row("classic_2400_hiss_head_fast_and_wow", Source::classic_2400,
            [](Recording r) { return hiss_head_speed_and_wow(r, 3500, 1.08); })),
    [](const testing::TestParamInfo<Degradation>& info) { return std::string(info.param.name); });

}  // namespace
