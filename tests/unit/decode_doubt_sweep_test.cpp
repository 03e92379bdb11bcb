// What the decoder owes a user rescuing a tape: under each degradation at
// and beyond its tolerance, over several seeds of it, the file comes back
// exact, or every byte of it that is wrong lies among the offsets the
// report names in doubt. A wrong byte outside them is a wrong file called
// right. (bench/doubt_sweep sweeps many more seeds.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/doubt_sweep.h"

void PrintTo(const SweepRow& row, std::ostream* os)
{
    *os << row.name;
}

namespace {

constexpr unsigned seeds_per_row = 8;

class DecodeDoubtSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DecodeDoubtSweep, NoWrongByteOutsideTheDoubt)
{
    const SweepRow& row = GetParam();
    for (unsigned seed = 0; seed < seeds_per_row; ++seed) {
        const SweepResult result = sweep_one(row, seed);
        EXPECT_NE(result.outcome, SweepOutcome::wrong_outside_doubt) << "seed " << seed << ":" << result.summary;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeDoubtSweep, testing::ValuesIn(sweep_rows()),
                         [](const testing::TestParamInfo<SweepRow>& info) { return std::string(info.param.name); });

// Seeds that once gave a wrong byte the report called right: a stub's end
// word read wrongly (the BIN's address header comes from it) with its byte
// in doubt, but no offset of the file named.
struct KnownSeed {
    const char* row;
    unsigned seed;
};

void PrintTo(const KnownSeed& known, std::ostream* os)
{
    *os << known.row << " seed " << known.seed;
}

class DecodeDoubtSeeds : public testing::TestWithParam<KnownSeed> {};

TEST_P(DecodeDoubtSeeds, NoWrongByteOutsideTheDoubt)
{
    const KnownSeed& known = GetParam();
    for (const SweepRow& row : sweep_rows()) {
        if (std::string(row.name) == known.row) {
            const SweepResult result = sweep_one(row, known.seed);
            EXPECT_NE(result.outcome, SweepOutcome::wrong_outside_doubt) << result.summary;
            return;
        }
    }
    ADD_FAILURE() << "no row " << known.row;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeDoubtSeeds,
                         testing::Values(KnownSeed{"program_2400_drops_20_db", 72},
                                         KnownSeed{"program_2400_dips_24_db", 19},
                                         KnownSeed{"program_2400_dips_24_db", 60},
                                         // A frame lost in a dip without being counted: every byte
                                         // after it one place early.
                                         KnownSeed{"classic_2400_dips_40_db", 117},
                                         // A byte beside two in doubt, within the usual slack, wrong.
                                         KnownSeed{"classic_2400_dips_40_db", 21},
                                         // A byte read clean and wrong that only the loader's sum
                                         // gives away: the whole program is in doubt.
                                         KnownSeed{"program_1200_dc_steps_1_0", 23},
                                         // Bytes of a block read with little room (hiss at 10 dB
                                         // behind a worn head), sure by a fixed slack and wrong.
                                         KnownSeed{"classic_2400_combined", 65},
                                         KnownSeed{"classic_2400_combined", 169},
                                         // Noise broke the data block's frames after 37 bytes with
                                         // the tone going on: two short blocks called good.
                                         KnownSeed{"classic_2400_combined", 324},
                                         // A doubted low byte of the loader's end word, and the
                                         // header's high byte wrong by its borrow.
                                         KnownSeed{"program_2400_dips_24_db", 268}),
                         [](const testing::TestParamInfo<KnownSeed>& info) {
                             return std::string(info.param.row) + "_seed_" + std::to_string(info.param.seed);
                         });

}  // namespace
