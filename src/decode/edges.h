// The second stage: edges of the conditioned signal. A Schmitt trigger
// decides that the signal has changed side only once it passes a threshold
// set as a fraction of its envelope, so hiss around the middle line makes
// no edges; the edge is then placed where the signal crossed zero just
// before, interpolated between samples, so its time is as exact as the
// samples allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Edge {
    double time;  // in samples from the start of the recording
    bool rising;
};

struct EdgeFinder {
    bool high;             // the side the trigger is on
    float previous;        // last sample seen
    double last_up;        // time of the last upward zero crossing
    double last_down;
    std::uint64_t position;  // index of the next sample
    float fraction;          // of the envelope where the trigger switches
};

// The trigger switches at this fraction of the envelope (which follows
// the peaks, hiss included)...
inline constexpr float edge_threshold_fraction = 0.25f;
// ...or lower behind the narrow hiss filter, where the peaks are the
// tone's own and a lower threshold misses fewer of a worn tape's weak
// cycles.
inline constexpr float narrow_edge_threshold_fraction = 0.15f;
// ...but never below this level (-80 dBFS): quieter than that is silence.
inline constexpr float edge_threshold_floor = 1e-4f;

void edge_finder_init(EdgeFinder& f, float fraction = edge_threshold_fraction);

// Appends the edges found in `count` conditioned samples (with their
// envelope) to `edges`.
void find_edges(EdgeFinder& f, const float* signal, const float* level, std::size_t count, std::vector<Edge>& edges);
