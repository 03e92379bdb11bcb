#include "decode/tape_start.h"

#include <algorithm>
#include <cmath>

#include "decode/framing.h"

namespace {

struct Bit {
    unsigned value;
    bool broken;   // its cycles were out of shape
    double start;
    double end;
};

// The block is over (a gap, a leader, the recording's end) with a frame
// begun: a frame whose first stop bit passed is whole (the tone's last
// cycle may make no edge of this direction), any other is cut short.
void end_frame(StartProbe& p)
{
    if (p.cell <= 0.0 || p.frame_bits == 0 || p.done) {
        return;
    }
    TrackBlock& b = p.block;
    if (b.bytes.empty()) {
        b.start = p.frame_start;
    }
    b.bytes.push_back(static_cast<std::uint8_t>(p.value));
    b.faults.push_back(p.frame_bits == frame_cells - 1 && p.fault == fault_none ? fault_none : fault_data_bit);
    b.times.push_back(p.frame_start);
    b.end = p.last_end;
    p.frame_bits = 0;
}

void finish(StartProbe& p)
{
    end_frame(p);
    p.done = true;
    p.head.clear();
    p.head.shrink_to_fit();
}

// The cell of data cycles: two lengths, the long one about twice the
// short one, and nearly every cycle close to one of them. 0 when the
// cycles are no MSX data (a steady tone, noise, silence with clicks).
double learn_cell(const std::vector<Pulse>& head, std::uint32_t sample_rate)
{
    std::vector<double> lengths;
    lengths.reserve(head.size());
    for (const Pulse& pulse : head) {
        lengths.push_back(pulse.length);
    }
    std::sort(lengths.begin(), lengths.end());
    const std::size_t n = lengths.size();
    double low = lengths[n / 4];
    double high = lengths[n * 9 / 10];
    if (high < 1.5 * low) {
        return 0.0;
    }
    for (int iteration = 0; iteration < 8; ++iteration) {
        const double split = 0.5 * (low + high);
        double low_sum = 0.0, high_sum = 0.0;
        std::size_t low_count = 0, high_count = 0;
        for (double length : lengths) {
            if (length < split) {
                low_sum += length;
                ++low_count;
            } else {
                high_sum += length;
                ++high_count;
            }
        }
        if (low_count == 0 || high_count == 0) {
            return 0.0;
        }
        low = low_sum / static_cast<double>(low_count);
        high = high_sum / static_cast<double>(high_count);
    }
    const double ratio = high / low;
    if (ratio < 1.6 || ratio > 2.5) {
        return 0.0;
    }
    const double cell = 0.5 * (high + 2.0 * low);
    const double baud = sample_rate / cell;
    if (baud < min_baud || baud > max_baud) {
        return 0.0;
    }
    std::size_t in_shape = 0;
    for (double length : lengths) {
        const bool short_shape = length >= short_min * cell && length <= short_max * cell;
        const bool long_shape = length >= short_long_threshold * cell && length <= zero_max * cell;
        in_shape += short_shape || long_shape ? 1 : 0;
    }
    return 10 * in_shape >= 9 * n ? cell : 0.0;
}

// Cycles to bits, as the framer reads them: a 0 is one long cycle, a 1
// two short ones. Returns false for a cycle that ends the block (a gap).
bool cycle_to_bits(StartProbe& p, const Pulse& pulse, std::vector<Bit>& bits)
{
    const double end = pulse.start + pulse.length;
    switch (classify_pulse(pulse.length, p.cell)) {
    case PulseKind::gap:
        if (pulse.length > block_gap_cells * p.cell) {
            return false;
        }
        bits.push_back({0, true, pulse.start, end});
        p.pending_short = false;
        return true;
    case PulseKind::runt:
        if (p.seen_long) {
            bits.push_back({0, true, pulse.start, end});
        }
        p.pending_short = false;
        return true;
    case PulseKind::long_cycle:
        if (p.pending_short) {
            bits.push_back({1, true, p.pending_start, pulse.start});
        }
        p.seen_long = true;
        p.pending_short = false;
        bits.push_back({0, pulse.length > zero_max * p.cell, pulse.start, end});
        p.cell = track_cell(p.cell, pulse.length);
        return true;
    case PulseKind::short_cycle:
        if (!p.seen_long) {
            return true;  // the pairs of short cycles are known from the first long one on
        }
        if (!p.pending_short) {
            p.pending_short = true;
            p.pending_start = pulse.start;
            p.pending_length = pulse.length;
            return true;
        }
        {
            p.pending_short = false;
            const double pair = p.pending_length + pulse.length;
            const bool broken = p.pending_length < short_min * p.cell || p.pending_length > short_max * p.cell ||
                                pulse.length < short_min * p.cell || pulse.length > short_max * p.cell ||
                                pair < one_pair_min * p.cell || pair > one_pair_max * p.cell;
            bits.push_back({1, broken, p.pending_start, end});
            if (!broken) {
                p.cell = track_cell(p.cell, pair);
            }
        }
        return true;
    }
    return true;
}

// A frame as a serial line frames it: a 0 after the line rests at 1
// opens it, eight data bits, two stop bits 1. Returns false when the
// block is over (frame after frame broken, or the block full).
bool take_bit(StartProbe& p, const Bit& bit)
{
    p.last_end = bit.end;
    if (p.frame_bits == 0) {
        if (bit.value == 0) {
            p.frame_bits = 1;
            p.value = 0;
            p.fault = bit.broken ? fault_data_bit : fault_none;
            p.frame_start = bit.start;
        }
        return true;
    }
    const int cell = p.frame_bits;  // 1..8 data, 9 and 10 stop bits
    ++p.frame_bits;
    if (cell <= data_bits) {
        p.value |= bit.value << (cell - 1);
        if (bit.broken && p.fault == fault_none) {
            p.fault = fault_data_bit;
        }
    } else if (bit.value != 1 || bit.broken) {
        if (p.fault == fault_none) {
            p.fault = cell == data_bits + 1 ? fault_stop_bit : fault_second_stop_bit;
        }
    }
    if (p.frame_bits < frame_cells) {
        return true;
    }
    p.frame_bits = 0;
    TrackBlock& b = p.block;
    if (b.bytes.empty()) {
        b.start = p.frame_start;
    }
    b.bytes.push_back(static_cast<std::uint8_t>(p.value));
    b.faults.push_back(p.fault);
    b.times.push_back(p.frame_start);
    b.end = bit.end;
    p.failed_frames = p.fault == fault_none ? 0 : p.failed_frames + 1;
    return p.failed_frames < max_failed_frames && b.bytes.size() < max_block_bytes;
}

// Frames that pass in a row when the bits from `first` on are read as
// frames back to back from a start bit there.
std::uint32_t frames_in_a_row(const std::vector<Bit>& bits, std::size_t first)
{
    std::uint32_t frames = 0;
    std::size_t i = first;
    while (i + frame_cells <= bits.size()) {
        bool good = bits[i].value == 0;
        for (int k = 0; k < frame_cells && good; ++k) {
            good = !bits[i + k].broken;
        }
        good = good && bits[i + frame_cells - 2].value == 1 && bits[i + frame_cells - 1].value == 1;
        if (!good) {
            break;
        }
        ++frames;
        i += frame_cells;
        while (i < bits.size() && bits[i].value == 1 && !bits[i].broken) {
            ++i;  // the line at rest between frames
        }
    }
    return frames;
}

// The gathered cycles are data: learn the cell, find where the frames
// begin and frame them. False when they are no data.
bool begin_framing(StartProbe& p)
{
    p.cell = learn_cell(p.head, p.sample_rate);
    if (p.cell <= 0.0) {
        return false;
    }
    std::vector<Bit> bits;
    for (const Pulse& pulse : p.head) {
        if (!cycle_to_bits(p, pulse, bits)) {
            return false;
        }
    }
    // The recording may start in the middle of a frame: the first start
    // bit is the 0 among the first frame's bits from which most frames
    // pass in a row.
    std::size_t best = bits.size();
    std::uint32_t best_frames = 0;
    for (std::size_t i = 0; i < bits.size() && i < static_cast<std::size_t>(frame_cells); ++i) {
        if (bits[i].value != 0) {
            continue;
        }
        const std::uint32_t frames = frames_in_a_row(bits, i);
        if (frames > best_frames) {
            best_frames = frames;
            best = i;
        }
    }
    if (best_frames < start_probe_frames) {
        return false;
    }
    for (std::size_t i = best; i < bits.size(); ++i) {
        if (!take_bit(p, bits[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

void start_probe_init(StartProbe& p, std::uint32_t sample_rate, unsigned channel, bool falling, unsigned track)
{
    p = StartProbe{};
    p.sample_rate = sample_rate;
    p.block.channel = channel;
    p.block.falling = falling;
    p.block.track = track;
}

void start_probe_feed(StartProbe& p, const Pulse& pulse, const LeaderDetector& leader)
{
    if (p.done) {
        return;
    }
    if (leader.run >= leader_min_cycles) {
        // The tape's first leader: what came before it is over.
        finish(p);
        return;
    }
    if (p.cell <= 0.0) {
        p.head.push_back(pulse);
        if (p.head.size() < start_probe_cycles) {
            return;
        }
        if (!begin_framing(p)) {
            finish(p);
        }
        p.head.clear();
        p.head.shrink_to_fit();
        return;
    }
    std::vector<Bit> bits;
    if (!cycle_to_bits(p, pulse, bits)) {
        finish(p);
        return;
    }
    for (const Bit& bit : bits) {
        if (!take_bit(p, bit)) {
            finish(p);
            return;
        }
    }
}

void start_probe_finish(StartProbe& p, std::vector<TrackBlock>& out)
{
    end_frame(p);
    p.done = true;
    if (p.cell > 0.0 && !p.block.bytes.empty()) {
        p.block.cell = p.cell;
        out.push_back(std::move(p.block));
    }
    p.block = TrackBlock{};
}

bool start_block(std::vector<TrackBlock> blocks, DecodedBlock* out)
{
    if (blocks.empty()) {
        return false;
    }
    std::vector<DecodedBlock> joined = join_tracks(std::move(blocks));
    // The tracks read the same stretch of tape; should they not overlap,
    // the first is the one the recording starts inside.
    *out = std::move(joined.front());
    out->before_recording = true;
    return true;
}
