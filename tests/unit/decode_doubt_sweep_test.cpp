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

}  // namespace
