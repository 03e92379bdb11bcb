// The size plan of a CAS image's tape, and the 4 GB a WAV can hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "tape/cas_tape.h"
#include "tape/tape_format.h"
#include "tape/wav_size_limit.h"
#include "signal/signal_state.h"

namespace {

struct CasPlanCase {
    const char* name;
    int baud;
    unsigned stretch;
};

void PrintTo(const CasPlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class CasPlan : public testing::TestWithParam<CasPlanCase> {};

TEST_P(CasPlan, IsTheNumberOfSamplesWritten)
{
    const CasPlanCase& c = GetParam();
    reset_program_state();
    program.settings.baud = c.baud;
    program.settings.amplitude = 100;
    init_signal();
    // Headers, data, a custom block before them and after a file's data.
    const Bytes image = cas_of({Bytes(40, 0x5A), cas_header(0xD0, "A"), Bytes(300, 1), Bytes(7, 2),
                                cas_header(0xEA, "B"), Bytes(256, 'x'), Bytes(256, 0x1A), Bytes(3, 3)});
    const TapePlan plan = cas_tape_plan(image.data(), image.size());
    // Files: the three custom blocks (before the first header, behind the
    // binary's one data block, behind the listing's end) and the two
    // headers; blocks: the binary's one and the listing's two; frames: every byte but the
    // markers and the padding of the last block (which has none).
    EXPECT_EQ(plan.files, 5u);
    EXPECT_EQ(plan.blocks, 3u);
    EXPECT_EQ(plan.byte_frames, 40u + 16 + 304 + 8 + 16 + 256 + 256 + 3);
    std::vector<std::uint8_t> samples;
    sink_to_memory(&samples);
    write_cas_blocks(image.data(), image.size());
    write_tape_end();
    EXPECT_EQ(samples.size(), plan_data_size(plan, current_unit_samples()) + wav_trailer_size);
    // Frames, counted in 64 bits, make the data size in the form's own bytes.
    EXPECT_EQ(plan_sample_count(plan, current_unit_samples()) * current_unit_samples().frame_bytes,
              plan_data_size(plan, current_unit_samples()));
    reset_program_state();
}

INSTANTIATE_TEST_SUITE_P(Speeds, CasPlan,
                         testing::Values(CasPlanCase{"baud_1200", 1200, 4}, CasPlanCase{"baud_2400", 2400, 4}),
                         [](const testing::TestParamInfo<CasPlanCase>& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    std::uint32_t byte_frames;
    bool wide;
    int refusal;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class WavSizeLimit : public testing::TestWithParam<LimitCase> {};

// At 1200 baud one frame is 110 samples; a plan of frames alone (and the
// final 11050 samples) at 16 bits takes 16 bytes a sample, 85 of RIFF.
TEST_P(WavSizeLimit, RefusesATapeBeyondFourGigabytes)
{
    const LimitCase& c = GetParam();
    const TapePlan plan{0, 0, c.byte_frames};
    EXPECT_EQ(check_wav_size(plan, unit_samples(c.wide ? SignalForm::sixteen_bit_1200 : SignalForm::eight_bit_1200),
                             "game.cas"),
              c.refusal);
    set_error_detail("");
}

// 16-bit: (110 F + 11050) x 16 + 85 <= 4294967295 up to F = 2440221.
INSTANTIATE_TEST_SUITE_P(
    Plans, WavSizeLimit,
    testing::Values(LimitCase{"last_frame_that_fits_16_bit", 2440221, true, 0},
                    LimitCase{"one_frame_more_16_bit", 2440222, true, error_input_not_processable},
                    LimitCase{"same_tape_at_8_bit", 2440222, false, 0},
                    // 8-bit: 110 F + 11050 + 85 <= 4294967295 up to F = 39045056.
                    LimitCase{"last_frame_that_fits_8_bit", 39045056, false, 0},
                    LimitCase{"one_frame_more_8_bit", 39045057, false, error_input_not_processable}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(WavSizeLimit, SumsBeyondThirtyTwoBits)
{
    const TapePlan plan{0, 0, 40000000};
    EXPECT_EQ(plan_sample_count(plan, unit_samples(SignalForm::eight_bit_1200)), 40000000ull * 110 + 11050);
    EXPECT_EQ(planned_riff_size(1000, 4), 1000u * 4 + 85);
}

}  // namespace
