#include "decode/pulses.h"

#include <cmath>

void leader_detector_init(LeaderDetector& d, std::uint32_t sample_rate)
{
    d = LeaderDetector{};
    const double rate = sample_rate;
    // A leader cycle is half a cell: rate / baud / 2.
    d.shortest = rate / max_baud / 2.0;
    d.longest = rate / min_baud / 2.0;
}

void leader_reset(LeaderDetector& d)
{
    d.run = 0;
    d.mean = 0.0;
}

std::uint32_t leader_feed(LeaderDetector& d, const Pulse& pulse)
{
    const double length = pulse.length;
    if (length < d.shortest || length > d.longest) {
        leader_reset(d);
        return 0;
    }
    // The first cycles of a run are let through more widely: on a tape
    // written at few samples per cycle, cycles of 2 and 3 samples
    // alternate, and only their mean is the tone.
    const double tolerance = d.run < leader_settling_cycles ? 2.0 * leader_tolerance : leader_tolerance;
    if (d.run == 0 || std::fabs(length - d.mean) > tolerance * d.mean) {
        d.run = 1;
        d.mean = length;
        d.run_start = pulse.start;
        return 1;
    }
    ++d.run;
    // A running mean over the first cycles, then an average that follows
    // a slow drift of the deck.
    const double weight = d.run < 64 ? 1.0 / d.run : 1.0 / 64.0;
    d.mean += (length - d.mean) * weight;
    return d.run;
}
