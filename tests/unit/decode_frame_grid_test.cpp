// A track's block put back on the tape's frame grid: frames of a cell of 10
// samples, 110 samples apart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/frame_grid.h"

namespace {

constexpr double cell = 10.0;
constexpr double frame = 11 * cell;

struct Frame {
    double at;  // in frames from the block's start
    std::uint8_t value;
    std::uint8_t fault;
};

TrackBlock track_of(const std::vector<Frame>& frames)
{
    TrackBlock b{};
    b.start = 1000.0;
    b.cell = cell;
    for (const Frame& f : frames) {
        b.bytes.push_back(f.value);
        b.faults.push_back(f.fault);
        b.times.push_back(b.start + f.at * frame);
        b.margins.push_back(to_measure_units(0.2));
        b.long_skews.push_back(to_measure_units(0.02));
        b.short_skews.push_back(to_measure_units(0.03));
        b.irregularity += f.fault == fault_none ? 0.1 : 0.0;
    }
    b.end = b.times.back() + frame;
    return b;
}

struct GridCase {
    const char* name;
    std::vector<Frame> given;
    // What the block holds afterwards: value and fault of each byte, and
    // where it starts (in frames).
    std::vector<Frame> kept;
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeFrameGrid : public testing::TestWithParam<GridCase> {};

TEST_P(DecodeFrameGrid, KeepsTheBytesInTheirPlaces)
{
    const GridCase& c = GetParam();
    TrackBlock b = track_of(c.given);
    b.channel = 1;
    b.falling = true;
    b.track = 5;
    b.cut_in_tone = true;
    keep_frames_on_grid(b);
    // All the track knew of the block but its frames stays.
    EXPECT_EQ(b.channel, 1u);
    EXPECT_TRUE(b.falling);
    EXPECT_EQ(b.track, 5u);
    EXPECT_TRUE(b.cut_in_tone);
    EXPECT_DOUBLE_EQ(b.start, 1000.0);
    ASSERT_EQ(b.bytes.size(), c.kept.size());
    ASSERT_EQ(b.times.size(), c.kept.size());
    ASSERT_EQ(b.margins.size(), c.kept.size());
    ASSERT_EQ(b.long_skews.size(), c.kept.size());
    ASSERT_EQ(b.short_skews.size(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
        EXPECT_EQ(b.bytes[i], c.kept[i].value) << "byte " << i;
        EXPECT_EQ(b.faults[i], c.kept[i].fault) << "byte " << i;
        EXPECT_NEAR(b.times[i], b.start + c.kept[i].at * frame, 0.01 * cell) << "byte " << i;
    }
}

constexpr std::uint8_t ok = fault_none;
constexpr std::uint8_t stop = fault_stop_bit;
constexpr std::uint8_t lost = fault_lost;

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeFrameGrid,
    testing::Values(
        // Three frames framed 3.9 cells late in a dip (two broken, the last
        // passing by chance) where four frames of the tape lay: the four
        // become lost bytes, and the bytes after stay where they belong.
        GridCase{"frame_lost_off_the_grid",
                 {{0, 1, ok}, {1, 2, ok}, {2, 3, ok}, {3.355, 0x3d, stop}, {4.355, 0xbe, stop},
                  {5.355, 0x3f, ok}, {7, 8, ok}, {8, 9, ok}},
                 {{0, 1, ok}, {1, 2, ok}, {2, 3, ok}, {3, 0, lost}, {4, 0, lost}, {5, 0, lost},
                  {6, 0, lost}, {7, 8, ok}, {8, 9, ok}}},
        // One frame over: a broken frame framed between two of the tape's.
        GridCase{"frame_gained_off_the_grid",
                 {{0, 1, ok}, {1, 2, ok}, {1.5, 0x55, stop}, {2, 3, ok}, {3, 4, ok}},
                 {{0, 1, ok}, {1, 2, ok}, {2, 3, ok}, {3, 4, ok}}},
        // A frame off the grid keeps the frames on it beside it.
        GridCase{"on_grid_frames_beside_an_off_grid_one_stay",
                 {{0, 1, ok}, {1, 2, ok}, {2, 0x77, stop}, {2.6, 0x66, ok}, {4, 5, ok}, {5, 6, ok}},
                 {{0, 1, ok}, {1, 2, ok}, {2, 0x77, stop}, {3, 0, lost}, {4, 5, ok}, {5, 6, ok}}},
        // A pause between two clean bytes is the tape's own: left alone.
        GridCase{"clean_pause_stays",
                 {{0, 1, ok}, {1, 2, ok}, {3.4, 3, ok}, {4.4, 4, ok}, {5.4, 5, ok}},
                 {{0, 1, ok}, {1, 2, ok}, {3.4, 3, ok}, {4.4, 4, ok}, {5.4, 5, ok}}},
        // Frames the framer counted as lost lie on the grid already.
        GridCase{"counted_losses_stay",
                 {{0, 1, ok}, {1, 0, stop}, {2, 0, lost}, {3, 0, lost}, {4, 5, ok}, {5, 6, ok}},
                 {{0, 1, ok}, {1, 0, stop}, {2, 0, lost}, {3, 0, lost}, {4, 5, ok}, {5, 6, ok}}},
        // No frame comes back on the grid: the framer's own reading stands.
        GridCase{"no_way_back_to_the_grid",
                 {{0, 1, ok}, {1, 2, ok}, {2.5, 0x10, stop}, {3.5, 4, ok}, {4.5, 5, ok}},
                 {{0, 1, ok}, {1, 2, ok}, {2.5, 0x10, stop}, {3.5, 4, ok}, {4.5, 5, ok}}}),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(DecodeFrameGrid, FollowsTheTapesOwnPitch)
{
    // A deck 5 % slow: frames 11.55 cells apart. Four frames lost in a
    // stretch are found against that pitch, not against eleven cells.
    std::vector<Frame> given;
    const double slow = 1.05;
    for (int i = 0; i < 10; ++i) given.push_back({i * slow, static_cast<std::uint8_t>(i), ok});
    given.push_back({10 * slow + 0.35, 0xaa, stop});
    for (int i = 15; i < 20; ++i) given.push_back({i * slow, static_cast<std::uint8_t>(i), ok});
    TrackBlock b = track_of(given);
    keep_frames_on_grid(b);
    ASSERT_EQ(b.bytes.size(), 20u);
    for (std::size_t i = 10; i < 15; ++i) EXPECT_EQ(b.faults[i], fault_lost) << i;
    EXPECT_EQ(b.bytes[15], 15);
    EXPECT_EQ(b.bytes[19], 19);
}

}  // namespace
