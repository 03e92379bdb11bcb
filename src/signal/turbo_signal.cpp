/*
 * Cuts a payload into numbered blocks with check bytes and plays them through the sample sink as
 * square cycles. The layout code walks the blocks in the same order as write_turbo_part but only
 * adds up frames, so a change to silences, pilots, sync or data in one must be made in the other.
 * For the two to agree, a caller passes the same level, blocks and file starts to both. Samples
 * gather in a FrameWriter and reach the sink when its buffer fills or is flushed.
 */
#include "signal/turbo_signal.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "signal/sample_sink.h"

namespace {

static_assert(turbo_block_bytes == 256, "the reader counts a block's bytes in one register that wraps to 0");
static_assert(default_turbo_level >= 1 && default_turbo_level <= turbo_level_count, "no such default level");

// Evaluated at compile time. turbo_level finds a level by its position, so number must be index +
// 1. The count limit is tightest at level 1: a pilot pair of 48 frames comes to about 130 loop
// turns.
constexpr bool levels_in_order()
{
    for (int i = 0; i < turbo_level_count; ++i) {
        const TurboLevel& l = turbo_levels[static_cast<std::size_t>(i)];
        if (l.number != i + 1 || l.zero.frames() >= l.one.frames() || l.one.frames() >= l.pilot.frames()) {
            return false;
        }
        // The reader's counts stay in one byte, the pilot pair included.
        if (reader_counts(2.0 * l.pilot.frames()) > 250) {
            return false;
        }
    }
    return true;
}
static_assert(levels_in_order(), "a turbo level is out of order or its cycles do not grow 0 < 1 < pilot");

// Frames of one byte: its ones take the long cycle, its zeros the short.
std::uint32_t byte_frames(const TurboLevel& level, std::uint8_t value)
{
    // The order of the bits does not affect the length: at level 4, 0x03 takes 2 x 7 + 6 x 4 = 38
    // frames.
    const auto ones = static_cast<std::uint32_t>(__builtin_popcount(value));
    return ones * level.one.frames() + (8 - ones) * level.zero.frames();
}

// Collects frames and hands them to the sink in large writes.
class FrameWriter {
public:
    explicit FrameWriter(bool inverted)
        : low_(inverted ? turbo_signal_level : static_cast<std::int16_t>(-turbo_signal_level)),
          high_(inverted ? static_cast<std::int16_t>(-turbo_signal_level) : turbo_signal_level)
    {
    }

    // Appends `frames` copies of one stereo frame, low byte first, the same in both channels.
    // Returns 1 as soon as a flush fails, leaving the rest of the run out.
    int run(std::int16_t level, unsigned frames)
    {
        std::uint8_t frame[turbo_frame_bytes];
        const auto u = static_cast<std::uint16_t>(level);
        frame[0] = static_cast<std::uint8_t>(u);
        frame[1] = static_cast<std::uint8_t>(u >> 8);
        frame[2] = frame[0];
        frame[3] = frame[1];
        for (unsigned i = 0; i < frames; ++i) {
            // The buffer size is a multiple of the 4-byte frame, so fill_ meets it exactly after
            // 16384 frames and no copy crosses the end.
            if (fill_ == buffer_.size()) {
                if (flush() != 0) {
                    return 1;
                }
            }
            std::memcpy(buffer_.data() + fill_, frame, turbo_frame_bytes);
            fill_ += turbo_frame_bytes;
        }
        return 0;
    }
    int cycle(TurboCycle c) { return run(low_, c.low) | run(high_, c.high); }
    int cycles(TurboCycle c, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (cycle(c) != 0) {
                return 1;
            }
        }
        return 0;
    }
    // Level 0 is the middle of the signed range, so silence is the same in both polarities.
    int silence(std::uint32_t frames) { return run(0, frames); }
    // Empties the buffer even when the sink fails, so later runs still have room; the failure
    // survives only in the returned status. An empty buffer does not reach the sink.
    int flush()
    {
        const int status = fill_ == 0 ? 0 : sink_write(buffer_.data(), fill_);
        fill_ = 0;
        return status;
    }

private:
    std::int16_t low_;
    std::int16_t high_;
    std::array<std::uint8_t, 64 * 1024> buffer_{};
    std::size_t fill_ = 0;
};

}  // namespace

bool is_turbo_level(int number)
{
    return number >= 1 && number <= turbo_level_count;
}

const TurboLevel& turbo_level(int number)
{
    const int n = is_turbo_level(number) ? number : default_turbo_level;
    return turbo_levels[static_cast<std::size_t>(n - 1)];
}

std::size_t turbo_block_count(std::size_t payload_bytes)
{
    // Rounds up: 253 bytes take 1 block, 254 take 2, and an empty payload takes none.
    return (payload_bytes + turbo_block_payload_bytes - 1) / turbo_block_payload_bytes;
}

std::vector<TurboBlock> make_turbo_blocks(std::span<const std::uint8_t> payload)
{
    return make_turbo_blocks(payload, 0);
}

std::vector<TurboBlock> make_turbo_blocks(std::span<const std::uint8_t> payload, std::size_t first_number)
{
    std::vector<TurboBlock> blocks(turbo_block_count(payload.size()));
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        TurboBlock& block = blocks[n];
        // Only the low byte of the number is stored, so 256 would read as 0 again.
        block.bytes[0] = static_cast<std::uint8_t>(first_number + n);
        const std::size_t first = n * turbo_block_payload_bytes;
        // The last block may be short: 300 bytes give 253 and then 47. The rest of it stays zero
        // from TurboBlock's initialiser and still goes through the sums.
        const std::size_t count = std::min(turbo_block_payload_bytes, payload.size() - first);
        std::memcpy(block.bytes.data() + 1, payload.data() + first, count);
        std::uint8_t s1 = 0;
        std::uint8_t s2 = 0;
        // Covers the number and the payload, stopping short of the two check bytes.
        for (std::size_t i = 0; i < turbo_block_bytes - 2; ++i) {
            s1 = static_cast<std::uint8_t>(s1 + block.bytes[i]);
            s2 = static_cast<std::uint8_t>(s2 + s1);
        }
        // After c1: s1 = -s2, s2 = 0; after c2 = s2: both 0.
        block.bytes[turbo_block_bytes - 2] = static_cast<std::uint8_t>(-(s1 + s2));
        // For example, s1 = 10 and s2 = 30 give c1 = 216, which takes s1 to 226 and s2 to 0; c2 =
        // 30 then brings s1 to 0 and leaves s2 there.
        block.bytes[turbo_block_bytes - 1] = s2;
    }
    return blocks;
}

bool turbo_block_sums_hold(const TurboBlock& block)
{
    // s1 is the same whatever the order of the bytes. s2 counts a byte once for itself and once
    // for each byte behind it, so it also depends on their places.
    std::uint8_t s1 = 0;
    std::uint8_t s2 = 0;
    for (std::uint8_t b : block.bytes) {
        s1 = static_cast<std::uint8_t>(s1 + b);
        s2 = static_cast<std::uint8_t>(s2 + s1);
    }
    return s1 == 0 && s2 == 0;
}

std::uint64_t turbo_part_frames(const TurboLevel& level, std::span<const TurboBlock> blocks)
{
    return turbo_part_frames(level, blocks, {});
}

namespace {

// The frames of the turbo part as write_turbo_part writes them; with
// `starts`, also where each block's share begins (see turbo_block_starts).
std::uint64_t turbo_part_layout(const TurboLevel& level, std::span<const TurboBlock> blocks,
                                std::span<const std::size_t> file_starts, std::vector<std::uint64_t>* starts)
{
    std::uint64_t frames = 0;
    std::size_t index = 0;
    std::size_t next_start = 0;
    for (const TurboBlock& block : blocks) {
        if (starts != nullptr) {
            // Recorded before any silence is added, so the lead silence or file gap falls in this
            // block's share.
            starts->push_back(frames);
        }
        if (index == 0) {
            frames += turbo_lead_silence_frames;
        }
        // One cursor moves through file_starts, which is why they must be increasing: an index
        // already passed would hold the cursor there and hide the later ones.
        const bool starts_file = next_start < file_starts.size() && file_starts[next_start] == index;
        if (starts_file) {
            ++next_start;
            frames += turbo_file_gap_frames;
        }
        const bool first = index == 0 || starts_file;
        ++index;
        frames += std::uint64_t{first ? turbo_lead_pilot_cycles : turbo_block_pilot_cycles} * level.pilot.frames();
        frames += level.one.frames();  // the sync cycle
        for (std::uint8_t b : block.bytes) {
            frames += byte_frames(level, b);
        }
    }
    // The writer sends the lead silence and the tail even without blocks: 4410 + 8 x 14 = 4522
    // frames at level 4.
    if (blocks.empty()) {
        frames += turbo_lead_silence_frames;
    }
    frames += std::uint64_t{turbo_tail_pilot_cycles} * level.pilot.frames();
    return frames;
}

}  // namespace

std::uint64_t turbo_part_frames(const TurboLevel& level, std::span<const TurboBlock> blocks,
                                std::span<const std::size_t> file_starts)
{
    // One block numbered 0 with a payload of zeros takes 4410 + 21000 + 7 + 8192 + 112 = 33721
    // frames at level 4.
    return turbo_part_layout(level, blocks, file_starts, nullptr);
}

std::vector<std::uint64_t> turbo_block_starts(const TurboLevel& level, std::span<const TurboBlock> blocks,
                                              std::span<const std::size_t> file_starts)
{
    std::vector<std::uint64_t> starts;
    starts.reserve(blocks.size());
    // Run for the starts alone; the total it returns is not needed here.
    turbo_part_layout(level, blocks, file_starts, &starts);
    return starts;
}

int write_turbo_part(const TurboLevel& level, std::span<const TurboBlock> blocks, bool inverted)
{
    return write_turbo_part(level, blocks, inverted, {});
}

int write_turbo_part(const TurboLevel& level, std::span<const TurboBlock> blocks, bool inverted,
                     std::span<const std::size_t> file_starts)
{
    // 64 KB of frames: on the heap, not on the caller's stack.
    auto writer = std::make_unique<FrameWriter>(inverted);
    // Results are ORed into status, so a later success cannot hide an earlier failure.
    int status = writer->silence(turbo_lead_silence_frames);
    std::size_t index = 0;
    std::size_t next_start = 0;
    for (const TurboBlock& block : blocks) {
        const bool starts_file = next_start < file_starts.size() && file_starts[next_start] == index;
        if (starts_file) {
            ++next_start;
            status |= writer->silence(turbo_file_gap_frames);
        }
        const bool first = index == 0 || starts_file;
        ++index;
        status |= writer->cycles(level.pilot, first ? turbo_lead_pilot_cycles : turbo_block_pilot_cycles);
        status |= writer->cycle(level.one);
        for (std::uint8_t b : block.bytes) {
            for (int bit = 7; bit >= 0; --bit) {
                status |= writer->cycle(((b >> bit) & 1) != 0 ? level.one : level.zero);
            }
        }
        // A failed write shows up only when the buffer is flushed, perhaps blocks after its frames
        // were queued; checking once per block ends the work soon enough.
        if (status != 0) {
            return 1;
        }
    }
    status |= writer->cycles(level.pilot, turbo_tail_pilot_cycles);
    // Sends the partly filled buffer. FrameWriter does not flush on destruction, so without this
    // the end of the signal would be lost.
    status |= writer->flush();
    return status != 0 ? 1 : 0;
}
