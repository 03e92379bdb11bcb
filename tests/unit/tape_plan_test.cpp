// The size plan: the exact sample count is known before the header is
// written.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "tape/single_plan.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"

namespace {

struct PlanCase {
    const char* name;
    TapeFileType type;
    std::uint32_t size;
    std::uint8_t init_high;
    SignalForm form;
    std::uint32_t data_size;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class SinglePlan : public testing::TestWithParam<PlanCase> {};

TEST_P(SinglePlan, GivesTheExactDataSize)
{
    const PlanCase& c = GetParam();
    EXPECT_EQ(plan_data_size(single_tape_plan(c.type, c.size, c.init_high), unit_samples(c.form)),
              c.data_size);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, SinglePlan,
    testing::Values(
        // 16-bit frames of 4 bytes: F x 396900 + S x 44100 + B x 220 + 44200 frames.
        PlanCase{"bas_1000_at_2400", tape_type_bas, 1000, 0, SignalForm::sixteen_bit_2400, 2840160},
        PlanCase{"bin_1007_at_1200", tape_type_bin, 1007, 0, SignalForm::eight_bit_1200, 386970},
        // The 16-bit 1200-baud tape is the 8-bit one with 16 bytes per sample.
        PlanCase{"bin_1007_at_1200_16_bit", tape_type_bin, 1007, 0, SignalForm::sixteen_bit_1200, 16 * 386970},
        PlanCase{"asc_600_at_1200", tape_type_asc, 600, 0, SignalForm::eight_bit_1200, 239255},
        PlanCase{"rom_16384_relocated_at_2400", tape_type_rom, 16384, 0x40, SignalForm::sixteen_bit_2400, 18504640},
        PlanCase{"rom_32768_split_at_1200", tape_type_rom, 32768, 0x40, SignalForm::eight_bit_1200, 4040975},
        // direct: F 2, S 2, B size + 207
        PlanCase{"rom_8192_direct_at_1200", tape_type_rom, 8192, 0x80, SignalForm::eight_bit_1200,
                 2 * 99225 + 2 * 11020 + (8192 + 207) * 110 + 11050},
        // F x 297673 + S x 33072 + B x 176 + 33150 frames of 4 bytes.
        PlanCase{"bas_1000_at_3600", tape_type_bas, 1000, 0, SignalForm::sixteen_bit_3600, 2175068}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(UnitSamples, OfEveryForm)
{
    struct Row {
        SignalForm form;
        UnitSamples units;  // long/short silence, long/short sync, byte frame, final silence, bytes per frame
    };
    for (const Row& r : {
             Row{SignalForm::eight_bit_1200, {22050, 11025, 66150, 11020, 110, 11050, 1}},
             Row{SignalForm::sixteen_bit_1200, {88200, 44100, 264600, 44080, 440, 44200, 4}},
             Row{SignalForm::sixteen_bit_2400, {88200, 44100, 264600, 44100, 220, 44200, 4}},
             // 3600 baud: three quarters of the durations, the syncs in whole 16-frame cells.
             Row{SignalForm::sixteen_bit_3600, {66150, 33075, 198448, 33072, 176, 33150, 4}},
         }) {
        const UnitSamples u = unit_samples(r.form);
        const int form = static_cast<int>(r.form);
        EXPECT_EQ(u.long_silence, r.units.long_silence) << form;
        EXPECT_EQ(u.short_silence, r.units.short_silence) << form;
        EXPECT_EQ(u.long_sync, r.units.long_sync) << form;
        EXPECT_EQ(u.short_sync, r.units.short_sync) << form;
        EXPECT_EQ(u.byte_frame, r.units.byte_frame) << form;
        EXPECT_EQ(u.final_silence, r.units.final_silence) << form;
        EXPECT_EQ(u.frame_bytes, r.units.frame_bytes) << form;
    }
}

// C-BIOS stops looking for the first start bit after 65,536 half-periods
// of leader; every leader of every form stays below that.
TEST(UnitSamples, EveryLeaderIsShorterThan65536HalfPeriods)
{
    for (int f = 0; f < signal_form_count; ++f) {
        const SignalFormDefinition& d = signal_form_definition(static_cast<SignalForm>(f));
        EXPECT_EQ(d.one_bit.run_count, 4) << d.name;
        EXPECT_LT(d.long_sync_cells * d.one_bit.run_count, 65536u) << d.name;
        EXPECT_LT(d.short_sync_cells * d.one_bit.run_count, 65536u) << d.name;
    }
}

TEST(AscBlocks, OnePerStarted256Bytes)
{
    EXPECT_EQ(asc_block_count(5), 1u);
    EXPECT_EQ(asc_block_count(256), 1u);
    EXPECT_EQ(asc_block_count(257), 2u);
    EXPECT_EQ(asc_block_count(512), 2u);
    EXPECT_EQ(asc_block_count(513), 3u);
}

TEST(TapeName, SixCharactersOfTheStemPaddedWithBlanks)
{
    struct Row {
        const char* first_name;
        const char* tape_name;
    };
    for (const Row& r : {Row{"game.bas", "game  "}, Row{"abcdefgh.rom", "abcdef"}, Row{"abcdefghij", "abcdef"},
                         Row{"ab.c", "ab    "}}) {
        char name[6];
        make_tape_name(r.first_name, name);
        EXPECT_EQ(std::string(name, 6), r.tape_name) << r.first_name;
    }
}

}  // namespace
