/*
 * Turns conditioned samples and their envelope into edges, remembering where the signal last
 * crossed zero and recording that time once the trigger switches. The trigger's side, the last
 * sample and the crossings live in EdgeFinder between calls, so chunks must arrive in order.
 */
#include "decode/edges.h"

void edge_finder_init(EdgeFinder& f, float fraction)
{
    f = EdgeFinder{};
    f.fraction = fraction;
}

void find_edges(EdgeFinder& f, const float* signal, const float* level, std::size_t count, std::vector<Edge>& edges)
{
    bool high = f.high;
    float previous = f.previous;
    double last_up = f.last_up;
    double last_down = f.last_down;
    const auto base = static_cast<double>(f.position);
    for (std::size_t i = 0; i < count; ++i) {
        const float y = signal[i];
        if ((previous < 0.0f) != (y < 0.0f)) {
            // Between sample i - 1 (value previous) and sample i (value y).
            const double fraction = static_cast<double>(previous / (previous - y));
            // From -0.25 to 0.75 the fraction is 0.25, so at i = 10 the crossing lies at base +
            // 9.25; at i = 0 it falls before this chunk.
            const double at = base + static_cast<double>(i) - 1.0 + fraction;
            if (y >= 0.0f) {
                last_up = at;
            } else {
                last_down = at;
            }
        }
        previous = y;
        float threshold = f.fraction * level[i];
        if (threshold < edge_threshold_floor) {
            threshold = edge_threshold_floor;
        }
        if (!high && y > threshold) {
            high = true;
            edges.push_back({last_up, true});
        } else if (high && y < -threshold) {
            high = false;
            edges.push_back({last_down, false});
        }
    }
    f.high = high;
    f.previous = previous;
    f.last_up = last_up;
    f.last_down = last_down;
    f.position += count;
}
