// A stage beside the BIOS framer: the turbo signal's blocks (see
// signal/turbo_signal.h) read from the edges of the conditioned signal.
// Every bit is one whole cycle, timed from an edge to the next edge of the
// same direction; a run of pilot cycles names the level (its pilot length),
// the first shorter cycle is the sync, and 2048 cycles after it are the
// block's 256 bytes, most significant bit first. A block whose two sums do
// not end at 0 is no block. Each edge direction is a track of its own: on
// the one that opens the tape's cycles the cycles are whole, on the other
// they straddle two bits and the sums fail.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/edges.h"
#include "signal/turbo_signal.h"

struct FoundTurboBlock {
    double pilot_start;  // in samples: where the pilot before it began
    double start;        // the sync cycle's end, where its bytes begin
    double end;    // the last bit's end
    unsigned channel;
    bool falling;  // its cycles open with a falling edge
    int level;     // the level its pilot named
    TurboBlock block;
};

struct TurboTrack {
    bool has_edge;
    double last_edge;
    bool reading;        // inside a block's bytes
    int pilot_cycles;    // pilot cycles in a row
    double pilot_frames; // their sum
    double pilot_start;  // the first one's start, in samples
    int level;
    double bit_threshold;    // frames: above, a 1
    double longest_bit;      // frames: above, no data cycle
    double shortest_bit;     // frames: below, no data cycle
    std::size_t bits;        // bits of the block so far
    double block_start;
    TurboBlock block;
};

struct TurboBlockReader {
    double frames_per_sample;  // turbo frames (1/44100 s) per recorded sample
    std::vector<std::array<TurboTrack, 2>> tracks;  // per channel: [0] rising, [1] falling edges
    std::vector<FoundTurboBlock> found;
};

// Pilot cycles in a row before a sync is looked for: fewer than a block's
// pilot (so a block after a short dropout is still found), more than the
// BIOS signal's cycles ever give by chance together with a block's sums.
inline constexpr int turbo_min_pilot_run = 12;

// Blocks kept at most (each track's readings together): a recording that
// yields more is no tape of ours, and memory stays bounded (16 MB).
inline constexpr std::size_t max_found_turbo_blocks = 65536;

void turbo_reader_init(TurboBlockReader& r, std::uint32_t sample_rate, unsigned channel_count);
void turbo_reader_feed(TurboBlockReader& r, unsigned channel, const Edge& edge);

// The blocks found, one per stretch of tape (the tracks and channels that
// read the same block agree on its bytes, since its sums hold), in order.
std::vector<FoundTurboBlock> turbo_reader_finish(TurboBlockReader& r);

// The level whose pilot cycle lies nearest `frames`, or 0 when none lies
// within a fifth of its own length.
int turbo_level_of_pilot(double frames);
