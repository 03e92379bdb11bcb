// The second stage: edges of the conditioned signal. A Schmitt trigger
// decides that the signal has changed side only once it passes a threshold
// set as a fraction of the signal's level, so hiss around the middle line
// makes no edges; the edge is then placed where the signal crossed zero
// just before, interpolated between samples, so its time is as exact as
// the samples allow.
//
// The level is read on both sides of each sample: the peaks of the last
// 0.3 ms and of the next 0.3 ms (0.1 ms on the wide path, which reads
// only fast tapes), and the smaller of the two. A level that drops at
// once (a sound card's gain control, a dip of the tape) lowers the
// threshold for the first cycle after the drop, and one that rises keeps
// it low for the last cycle before the rise; on the wide path a worn
// head's weak high tone between loud low ones is measured against its own
// cycles. The price is a delay of 0.3 ms before an edge is decided.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Edge {
    double time;  // in samples from the start of the recording
    bool rising;
};

// The level is taken over stretches of 0.1 ms, this many on each side.
inline constexpr float edge_stretch_seconds = 0.0001f;
inline constexpr int edge_lookahead_stretches = 3;

struct EdgeFinder {
    bool high;             // the side the trigger is on
    float previous;        // last sample decided
    double last_up;        // time of the last upward zero crossing
    double last_down;
    std::uint64_t position;  // index of the first sample not decided yet
    float fraction;          // of the level where the trigger switches
    std::uint32_t reach;     // stretches on each side the level is read over
    float floor;             // the lowest threshold
    std::uint32_t span;      // samples per stretch
    std::vector<float> pending;                     // samples from `position` on
    float past_peaks[edge_lookahead_stretches];     // of the last stretches decided, oldest first
    std::vector<float> scratch;                     // the peaks of one call
    std::vector<float> windows;                     // and of each window of them
    std::vector<float> levels;                      // each stretch's threshold
    std::vector<float> thresholds;                  // each sample's
};

// The trigger switches at this fraction of the level (which follows the
// peaks, hiss included)...
inline constexpr float edge_threshold_fraction = 0.25f;
// ...or lower behind the narrow hiss filter, where the peaks are the
// tone's own and a lower threshold misses fewer of a worn tape's weak
// cycles.
inline constexpr float narrow_edge_threshold_fraction = 0.15f;
// ...but never below this level (-80 dBFS): quieter than that is silence.
inline constexpr float edge_threshold_floor = 1e-4f;
// Behind the narrow filter a square tape's cycles lose their harmonics
// and come out lower than on the wide path, and the narrow path alone
// reads 1200 baud tapes: its floor lies 6 dB lower (-86 dBFS, still above
// the one-bit steps of 16-bit silence), so that it reads as quiet a tape
// as the wide path did.
inline constexpr float narrow_edge_threshold_floor = 5e-5f;

// The wide path reads only tapes of 1760 baud and more (see
// conditioning.h): their half cycles last 0.28 ms at most, and the stretch
// itself with the one before it (or after it) still holds a peak of the
// tone. A worn head's weak high tone (behind a 3.5 kHz low-pass its
// cycles lie 11 dB below the low tone's at 2400 baud, 13 dB on a deck
// 8 % fast) lies next to the loud cycles around it: read over four
// stretches, the threshold was set by those, over two by its own.
inline constexpr std::uint32_t wide_edge_reach_stretches = 1;

// `reach`: the stretches on each side the level is read over, 1 to
// edge_lookahead_stretches.
void edge_finder_init(EdgeFinder& f, std::uint32_t sample_rate, float fraction = edge_threshold_fraction,
                      std::uint32_t reach = edge_lookahead_stretches, float floor = edge_threshold_floor);

// Takes `count` conditioned samples and appends the edges it can decide
// to `edges` (those of the last 0.3 ms wait for the samples after them).
void find_edges(EdgeFinder& f, const float* signal, std::size_t count, std::vector<Edge>& edges);

// The recording has ended: decides the samples still waiting.
void flush_edges(EdgeFinder& f, std::vector<Edge>& edges);
