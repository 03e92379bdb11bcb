/*
 * Turns a stream of edges into checked turbo blocks. Each channel has two independent tracks, one
 * per edge direction, and each track measures the time between its own edges and is either hunting
 * for a pilot and sync or reading bits. Blocks whose sums hold go into one shared list, which
 * turbo_reader_finish sorts and thins to one reading per stretch. The reader must be initialised
 * first, and a channel's edges must arrive in time order.
 */
#include "decode/turbo_blocks.h"

#include <algorithm>
#include <cmath>

namespace {

// The last edge is kept, so the next cycle is still measured whole.
void start_hunting(TurboTrack& t)
{
    t.reading = false;
    t.pilot_cycles = 0;
    t.pilot_frames = 0.0;
}

// The limits lie midway between neighbouring cycle lengths: with zero, one and pilot at 10, 20 and
// 30 frames, a 1 is above 15, and data lies from 5 to 25. The bytes are cleared because take_cycle
// only ORs ones in.
void begin_block(TurboTrack& t, int level_number, double start)
{
    const TurboLevel& level = turbo_level(level_number);
    t.level = level_number;
    t.bit_threshold = (level.zero.frames() + level.one.frames()) / 2.0;
    t.longest_bit = (level.one.frames() + level.pilot.frames()) / 2.0;
    t.shortest_bit = level.zero.frames() / 2.0;
    t.reading = true;
    t.bits = 0;
    t.block_start = start;
    t.block.bytes.fill(0);
}

void take_cycle(TurboBlockReader& r, TurboTrack& t, unsigned channel, bool falling, double start, double frames)
{
    if (t.reading) {
        // With one bit missing, the overlong cycle cannot give its value, so both values are
        // tried. The block's end is then this cycle's start, as the bit's true end is unknown.
        if (t.bits + 1 == 8 * turbo_block_bytes && frames > t.longest_bit) {
            // The last bit's cycle with no edge behind it (the tape goes
            // silent after a chain's file): its value is the one that lets
            // the sums hold, if either does.
            for (const std::uint8_t last : {0x00, 0x01}) {
                TurboBlock candidate = t.block;
                candidate.bytes[turbo_block_bytes - 1] =
                    static_cast<std::uint8_t>(candidate.bytes[turbo_block_bytes - 1] | last);
                if (turbo_block_sums_hold(candidate) && r.found.size() < max_found_turbo_blocks) {
                    r.found.push_back({t.pilot_start, t.block_start, start, channel, falling, t.level, candidate});
                    break;
                }
            }
            // There is no return after a block is dropped here: the same cycle goes on to the
            // pilot test below and may open the next run.
            start_hunting(t);
        } else if (frames > t.longest_bit || frames < t.shortest_bit) {
            // Pilot, silence or noise inside a block: the block is lost.
            start_hunting(t);
        } else {
            // Bit 10, counted from 0, lands in byte 1 under mask 0x20.
            if (frames > t.bit_threshold) {
                t.block.bytes[t.bits / 8] = static_cast<std::uint8_t>(t.block.bytes[t.bits / 8] | (0x80u >> (t.bits % 8)));
            }
            ++t.bits;
            if (t.bits == 8 * turbo_block_bytes) {
                if (turbo_block_sums_hold(t.block) && r.found.size() < max_found_turbo_blocks) {
                    r.found.push_back({t.pilot_start, t.block_start, start + frames / r.frames_per_sample, channel,
                                       falling, t.level, t.block});
                }
                start_hunting(t);
            }
            return;
        }
    }
    const int level = turbo_level_of_pilot(frames);
    // A cycle joins the run only if it names the same level as the run's average, which evens out
    // jitter. The zero test comes first and prevents a division by zero.
    if (level != 0 && (t.pilot_cycles == 0 || level == turbo_level_of_pilot(t.pilot_frames / t.pilot_cycles))) {
        if (t.pilot_cycles == 0) {
            t.pilot_start = start;
        }
        ++t.pilot_cycles;
        t.pilot_frames += frames;
        return;
    }
    if (t.pilot_cycles >= turbo_min_pilot_run) {
        const int named = turbo_level_of_pilot(t.pilot_frames / t.pilot_cycles);
        const TurboLevel& l = turbo_level(named);
        const double sync_limit = (l.one.frames() + l.pilot.frames()) / 2.0;
        if (named != 0 && frames < sync_limit && frames > l.zero.frames() / 2.0) {
            // The sync cycle; the block's bits follow.
            begin_block(t, named, start + frames / r.frames_per_sample);
            return;
        }
    }
    // A cycle that breaks the run without being a sync may be the pilot of another level, so it
    // counts as the first of a new run.
    start_hunting(t);
    if (level != 0) {
        t.pilot_cycles = 1;
        t.pilot_frames = frames;
        t.pilot_start = start;
    }
}

}  // namespace

int turbo_level_of_pilot(double frames)
{
    int best = 0;
    double distance = 0.0;
    for (const TurboLevel& level : turbo_levels) {
        const double pilot = level.pilot.frames();
        const double d = std::fabs(frames - pilot);
        // A pilot of 30 frames accepts 24 to 36. On equal distances the earlier table entry stays.
        if (d <= pilot / 5.0 && (best == 0 || d < distance)) {
            best = level.number;
            distance = d;
        }
    }
    return best;
}

void turbo_reader_init(TurboBlockReader& r, std::uint32_t sample_rate, unsigned channel_count)
{
    // At 22050 samples a second, one sample is two turbo frames.
    r.frames_per_sample = static_cast<double>(turbo_sample_rate) / static_cast<double>(sample_rate);
    r.tracks.assign(channel_count, {});
    for (auto& pair : r.tracks) {
        for (TurboTrack& t : pair) {
            t = TurboTrack{};
            start_hunting(t);
        }
    }
    r.found.clear();
}

void turbo_reader_feed(TurboBlockReader& r, unsigned channel, const Edge& edge)
{
    if (channel >= r.tracks.size()) {
        return;
    }
    const int direction = edge.rising ? 0 : 1;
    TurboTrack& t = r.tracks[channel][static_cast<std::size_t>(direction)];
    // The first edge only sets the reference; a cycle needs two.
    if (!t.has_edge) {
        t.has_edge = true;
        t.last_edge = edge.time;
        return;
    }
    const double frames = (edge.time - t.last_edge) * r.frames_per_sample;
    const double start = t.last_edge;
    t.last_edge = edge.time;
    take_cycle(r, t, channel, !edge.rising, start, frames);
}

std::vector<FoundTurboBlock> turbo_reader_finish(TurboBlockReader& r)
{
    std::vector<FoundTurboBlock> found = std::move(r.found);
    r.found.clear();
    // Tracks add blocks as they complete them, so the list is not in order of start. The overlap
    // test below looks only at the last block kept and depends on this sort: after 100 to 500, a
    // block from 110 is dropped and one from 500 stays.
    std::sort(found.begin(), found.end(), [](const FoundTurboBlock& a, const FoundTurboBlock& b) {
        return a.start < b.start;
    });
    // The same stretch read by several tracks: the first reading stands.
    std::vector<FoundTurboBlock> blocks;
    for (FoundTurboBlock& f : found) {
        if (!blocks.empty() && f.start < blocks.back().end) {
            continue;
        }
        blocks.push_back(std::move(f));
    }
    return blocks;
}
