#include "support/msx_tape_reader_model.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double count_loop = 41;   // T-states per count
constexpr double window_step = 62;  // T-states between two window samples (17.32 us)
constexpr double edge_poll = 41;    // T-states per poll while waiting for an edge
constexpr int lock_cycles = 1111;
constexpr int average_cycles = 256;
constexpr int max_count = 222;
constexpr int min_count = 5;
constexpr int max_count_step = 4;

// The cassette bit as the Z80 sees it when it polls, with time only ever
// moving forward.
class Input {
public:
    explicit Input(const CassetteBit& bit)
        : bit_(bit), end_(bit.end * msx_clock_hz)
    {
    }

    bool at(double t)
    {
        const double seconds = t / msx_clock_hz;
        while (next_ < bit_.edges.size() && bit_.edges[next_] <= seconds) ++next_;
        return (next_ % 2 == 0) == bit_.initial;
    }

    bool ended(double t) const { return t >= end_; }

private:
    const CassetteBit& bit_;
    double end_;
    std::size_t next_ = 0;
};

struct Timed {
    int count;
    double t;  // the poll that saw the closing edge
    bool ended;
};

// One whole cycle: from `reaction` after the fall at t, wait for low, count
// while low, keep counting while high, stop at the next fall.
Timed measure_cycle(Input& in, double t, double reaction)
{
    t += reaction;
    while (in.at(t)) {
        if (in.ended(t)) return {0, t, true};
        t += edge_poll;
    }
    int count = 0;
    while (!in.at(t)) {
        if (in.ended(t)) return {count, t, true};
        if (count < 255) ++count;
        t += count_loop;
    }
    while (in.at(t)) {
        if (in.ended(t)) return {count, t, true};
        if (count < 255) ++count;
        t += count_loop;
    }
    return {count, t, false};
}

// One half-period: counted from `latency` after the edge at t for as long
// as the input keeps `level`, the level the edge left. A half shorter than
// the latency counts nothing, and the next half begins there.
Timed measure_half(Input& in, double t, double latency, bool level)
{
    t += latency;
    int count = 0;
    while (in.at(t) == level) {
        if (in.ended(t)) return {count, t, true};
        if (count < 255) ++count;
        t += count_loop;
    }
    return {count, t, false};
}

// TAPION: false when the tape ends first.
bool tapion(Input& in, double& t, const ReaderTiming& timing, BlockRead& block)
{
    int previous = 0;
    int good = 0;
    while (good < lock_cycles) {
        const Timed c = measure_cycle(in, t, timing.lock_reaction);
        if (c.ended) return false;
        t = c.t;
        const int step = std::abs(c.count - previous);
        previous = c.count;
        if (c.count >= max_count || c.count < min_count || step >= max_count_step) {
            good = 0;
            continue;
        }
        ++good;
    }
    block.locked = true;
    long sum = 0;
    for (int i = 0; i < average_cycles; ++i) {
        const Timed c = measure_cycle(in, t, timing.average_reaction);
        if (c.ended) return false;
        t = c.t;
        sum += c.count;
    }
    block.mean_count = static_cast<double>(sum) / average_cycles;
    block.lowlim = static_cast<int>(std::lround(1.5 * block.mean_count + 4));
    block.winwid = static_cast<int>(std::lround(block.mean_count + 4.7));
    return true;
}

enum class ByteResult { ok, bit_error, ended };

ByteResult tapin(Input& in, double& t, const ReaderTiming& timing, const BlockRead& block, std::uint8_t& value)
{
    bool level = in.at(t);
    Timed previous = measure_half(in, t, 0, level);
    if (previous.ended) return ByteResult::ended;
    for (;;) {
        level = !level;
        const Timed half = measure_half(in, previous.t, timing.half_latency, level);
        if (half.ended) return ByteResult::ended;
        if (previous.count + half.count >= block.lowlim) {
            t = half.t;
            break;
        }
        previous = half;
    }
    value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        t += timing.window_delay;
        level = in.at(t);
        int changes = 0;
        for (int i = 0; i < block.winwid; ++i) {
            t += window_step;
            const bool now = in.at(t);
            if (now != level) {
                ++changes;
                level = now;
            }
        }
        if (changes >= 4) return ByteResult::bit_error;
        if (changes >= 2) value = static_cast<std::uint8_t>(value | (1u << bit));
        if (changes % 2 != 0) {
            while (in.at(t) == level) {
                if (in.ended(t)) return ByteResult::ended;
                t += edge_poll;
            }
        }
    }
    return ByteResult::ok;
}

}  // namespace

std::string TapeRead::describe() const
{
    switch (fault) {
    case ReadFault::none: return "read";
    case ReadFault::no_lock: return "no lock on the leader of block " + std::to_string(fault_block);
    case ReadFault::bit_error:
        return "bit error in block " + std::to_string(fault_block) + " byte " + std::to_string(fault_byte);
    case ReadFault::end_of_tape:
        return "tape ended in block " + std::to_string(fault_block) + " at byte " + std::to_string(fault_byte);
    }
    return "?";
}

TapeRead read_msx_tape(const CassetteBit& bit, const std::vector<std::size_t>& block_sizes, const ReaderTiming& timing)
{
    TapeRead read;
    Input in(bit);
    double t = 0;
    for (std::size_t b = 0; b < block_sizes.size(); ++b) {
        read.blocks.emplace_back();
        BlockRead& block = read.blocks.back();
        if (!tapion(in, t, timing, block)) {
            read.fault = block.locked ? ReadFault::end_of_tape : ReadFault::no_lock;
            read.fault_block = b;
            return read;
        }
        for (std::size_t i = 0; i < block_sizes[b]; ++i) {
            std::uint8_t value = 0;
            const ByteResult r = tapin(in, t, timing, block, value);
            if (r != ByteResult::ok) {
                read.fault = r == ByteResult::bit_error ? ReadFault::bit_error : ReadFault::end_of_tape;
                read.fault_block = b;
                read.fault_byte = i;
                return read;
            }
            block.bytes.push_back(value);
            t += timing.caller_gap;
        }
    }
    return read;
}
