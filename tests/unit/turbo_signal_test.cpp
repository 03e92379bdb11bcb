// The turbo signal as data: the frames counted beforehand are the frames
// written (the WAV header is written first), the inverted waveform is the
// normal one negated, the blocks' sums hold and a hit byte breaks them.
#include <gtest/gtest.h>

#include <cstring>

#include "signal/sample_sink.h"
#include "signal/turbo_signal.h"

namespace {

// Repeatable noise: the same seed and length give the same bytes. The arithmetic is unsigned, so
// it wraps at 32 bits by definition.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = seed * 2654435761u + 7;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

std::vector<std::uint8_t> rendered(const TurboLevel& level, std::span<const TurboBlock> blocks, bool inverted,
                                   std::span<const std::size_t> starts)
{
    std::vector<std::uint8_t> out;
    sink_to_memory(&out);
    // The tap belongs to the shared sink, so it is cleared in case an earlier user left one set.
    sink_set_tap(nullptr, nullptr);
    EXPECT_EQ(write_turbo_part(level, blocks, inverted, starts), 0);
    return out;
}

// The starts are block indices, not byte offsets: {3, 7} over ten blocks makes files of blocks 0
// to 2, 3 to 6 and 7 to 9.
struct FramesCase {
    const char* name;
    std::size_t payload;            // bytes
    std::vector<std::size_t> starts;  // blocks that begin a later file
};

class TurboFrames : public ::testing::TestWithParam<std::tuple<FramesCase, int>> {};

TEST_P(TurboFrames, CountedBeforehandAsWritten)
{
    const FramesCase& c = std::get<0>(GetParam());
    const TurboLevel& level = turbo_level(std::get<1>(GetParam()));
    const std::vector<TurboBlock> blocks = make_turbo_blocks(bytes_of(c.payload, 3));
    const std::vector<std::uint8_t> normal = rendered(level, blocks, false, c.starts);
    // The count is in frames and the buffer in bytes, hence the factor.
    EXPECT_EQ(normal.size(), turbo_part_frames(level, blocks, c.starts) * turbo_frame_bytes);
    const std::vector<std::uint8_t> inverted = rendered(level, blocks, true, c.starts);
    ASSERT_EQ(inverted.size(), normal.size());
    bool negated = true;
    // Walks single 16-bit samples, so both channels are compared, and stops at the first pair that
    // isn't negated.
    for (std::size_t i = 0; i + 1 < normal.size() && negated; i += 2) {
        std::int16_t a, b;
        std::memcpy(&a, &normal[i], 2);
        std::memcpy(&b, &inverted[i], 2);
        // The negation is done in int, so a sample of -32768 would need a partner of +32768, which
        // 16 bits can't hold; the signal has to stay clear of that value.
        negated = a == -b;
    }
    EXPECT_TRUE(negated);
}

const FramesCase frames_cases[] = {
    {"one_byte", 1, {}},
    {"one_full_block", turbo_block_payload_bytes, {}},
    {"a_block_and_one_byte", turbo_block_payload_bytes + 1, {}},
    {"ten_blocks", 10 * turbo_block_payload_bytes - 17, {}},
    {"three_files", 10 * turbo_block_payload_bytes, {3, 7}},
};

// Runs each case at each level. The end of Range is exclusive, hence the + 1.
INSTANTIATE_TEST_SUITE_P(Levels, TurboFrames,
                         ::testing::Combine(::testing::ValuesIn(frames_cases), ::testing::Range(1, turbo_level_count + 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_level" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(TurboBlocks, NumberedPaddedAndSummedToZero)
{
    const std::vector<std::uint8_t> payload = bytes_of(2 * turbo_block_payload_bytes + 5, 9);
    // Numbering starts at 40, so the three blocks are 40, 41 and 42.
    const std::vector<TurboBlock> blocks = make_turbo_blocks(payload, 40);
    ASSERT_EQ(blocks.size(), 3u);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        EXPECT_EQ(blocks[n].number(), 40 + n);
        EXPECT_TRUE(turbo_block_sums_hold(blocks[n]));
    }
    // Byte 0 comes before the payload, so the five leftover bytes sit at 1 to 5 and the zero
    // padding runs from 6 to the end of the payload area.
    EXPECT_EQ(std::memcmp(blocks[2].bytes.data() + 1, payload.data() + 2 * turbo_block_payload_bytes, 5), 0);
    for (std::size_t i = 6; i <= turbo_block_payload_bytes; ++i) {
        EXPECT_EQ(blocks[2].bytes[i], 0) << "padding at " << i;
    }
}

// One hit byte, two bytes swapped, a byte moved into its neighbour's
// place: the two sums catch each.
TEST(TurboBlocks, TheSumsCatchAHitASwapAndAShift)
{
    const TurboBlock good = make_turbo_blocks(bytes_of(turbo_block_payload_bytes, 5))[0];
    TurboBlock hit = good;
    hit.bytes[100] ^= 0x40;
    TurboBlock swapped = good;
    std::swap(swapped.bytes[10], swapped.bytes[11]);
    // If the two neighbours happened to be equal, the swap changed nothing, so a byte further
    // along is tried instead.
    if (swapped.bytes[10] == swapped.bytes[11]) std::swap(swapped.bytes[10], swapped.bytes[12]);
    TurboBlock shifted = good;
    // One byte goes up by one and the next down by one, so their plain total modulo 256 stays the
    // same, as it does after a swap. A single sum would miss both; it takes one that depends on
    // position.
    shifted.bytes[50] = static_cast<std::uint8_t>(shifted.bytes[50] + 1);
    shifted.bytes[51] = static_cast<std::uint8_t>(shifted.bytes[51] - 1);
    EXPECT_FALSE(turbo_block_sums_hold(hit));
    EXPECT_FALSE(turbo_block_sums_hold(swapped));
    EXPECT_FALSE(turbo_block_sums_hold(shifted));
}

// Thresholds are compared in the reader's loop counts, not in frames, with the shortfall taken off
// each count. A zero bit must fall below the bit threshold and a one above it. The sync pair, a
// pilot high followed by a one's low, must fall below the pilot threshold and a full pilot cycle
// above it, while the ceiling leaves more than 20 percent of room over the pilot.
TEST(TurboLevels, EveryThresholdLiesBetweenWhatItSeparates)
{
    for (const TurboLevel& l : turbo_levels) {
        EXPECT_GT(l.bit_threshold, reader_counts(l.zero.frames()) - reader_bit_count_shortfall) << int(l.number);
        EXPECT_LT(l.bit_threshold, reader_counts(l.one.frames()) - reader_bit_count_shortfall) << int(l.number);
        const double sync_pair = reader_counts(l.pilot.high + l.one.low) - reader_pair_count_shortfall;
        const double pilot_pair = reader_counts(l.pilot.frames()) - reader_pair_count_shortfall;
        EXPECT_GT(l.pilot_threshold, sync_pair) << int(l.number);
        EXPECT_LT(l.pilot_threshold, pilot_pair) << int(l.number);
        EXPECT_GT(l.pilot_ceiling, pilot_pair * 1.2) << int(l.number);
    }
    // Compares addresses: level 0 must give the very table entry of the default level, not a copy.
    EXPECT_EQ(&turbo_level(0), &turbo_level(default_turbo_level));
    EXPECT_FALSE(is_turbo_level(turbo_level_count + 1));
}

}  // namespace
