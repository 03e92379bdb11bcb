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
    std::uint32_t cell_length;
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
    EXPECT_EQ(plan_data_size(single_tape_plan(c.type, c.size, c.init_high), unit_samples(11025, c.cell_length)),
              c.data_size);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, SinglePlan,
    testing::Values(PlanCase{"bas_1000_at_2400", tape_type_bas, 1000, 0, 5, 177510},
                    PlanCase{"bin_1007_at_1200", tape_type_bin, 1007, 0, 10, 386970},
                    PlanCase{"asc_600_at_1200", tape_type_asc, 600, 0, 10, 239255},
                    PlanCase{"rom_16384_relocated_at_2400", tape_type_rom, 16384, 0x40, 5, 1156540},
                    PlanCase{"rom_32768_split_at_1200", tape_type_rom, 32768, 0x40, 10, 4040975},
                    // direct: F 2, S 2, B size + 207
                    PlanCase{"rom_8192_direct_at_1200", tape_type_rom, 8192, 0x80, 10,
                             2 * 99225 + 2 * 11020 + (8192 + 207) * 110 + 11050}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(UnitSamples, AtBothSpeeds)
{
    const UnitSamples slow = unit_samples(11025, 10);
    EXPECT_EQ(slow.long_sync, 66150u);
    EXPECT_EQ(slow.short_sync, 11020u);
    EXPECT_EQ(slow.byte_frame, 110u);
    EXPECT_EQ(slow.final_silence, 11050u);
    const UnitSamples fast = unit_samples(11025, 5);
    EXPECT_EQ(fast.long_sync, 66150u);
    EXPECT_EQ(fast.short_sync, 11025u);
    EXPECT_EQ(fast.byte_frame, 55u);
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
