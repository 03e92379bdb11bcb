// The third stage: the time from one edge to the next edge of the same
// direction is one cycle of the tape's tone. On an MSX tape a 0 bit is one
// cycle of the low tone and a 1 bit two cycles of the high tone, twice the
// frequency, so a cycle is short (half a bit cell) or long (a whole cell).
// The cell length is learnt from each leader, which is a long run of 1
// bits, and then follows the tape as it drifts.
#pragma once

#include <cmath>
#include <cstdint>

struct Pulse {
    double start;   // time of the edge that opens the cycle, in samples
    double length;  // samples to the next edge of the same direction
    // Where the edge of the other direction between the two lies, as a
    // fraction of the cycle: near the middle for every cycle of the tape
    // (0.4 to 0.6 for cells split unevenly). A cycle that lost a half
    // cycle's two edges to a dip or a step (a 1 whose two cycles became
    // one long cycle) has it a quarter of the way in or out.
    double split = 0.5;
};

enum class PulseKind : std::uint8_t {
    runt,          // far too short for the speed: a glitch
    short_cycle,   // half a cell: one of the two cycles of a 1 bit
    long_cycle,    // a whole cell: a 0 bit
    gap,           // longer than any cell: the tone stopped
};

// The speeds the decoder accepts from a leader, with room for a deck
// that runs 10 % off: the MSX BIOS writes 1200 and 2400 baud, this
// program's own tapes run at 1102 to 3675 baud.
inline constexpr double min_baud = 900.0 * 0.9;
inline constexpr double max_baud = 4000.0 * 1.1;

// A leader is at least this many cycles of one steady tone. This
// program's shortest leader is 1 s at 1200 baud (2400 cycles); the MSX
// BIOS waits for 1111 cycles before it even starts to measure. Data never
// holds more than 20 short cycles in a row (a byte 0xFF and its stop
// bits), so 200 cannot be met inside a block.
inline constexpr std::uint32_t leader_min_cycles = 200;
// Each cycle of a leader lies within this fraction of the run's mean.
inline constexpr double leader_tolerance = 0.3;
inline constexpr std::uint32_t leader_settling_cycles = 8;

struct LeaderDetector {
    double shortest;   // bounds of a leader cycle at this sample rate
    double longest;
    std::uint32_t run;  // cycles in the current steady run
    double mean;        // their mean length
    double run_start;   // time the run began
};

void leader_detector_init(LeaderDetector& d, std::uint32_t sample_rate);

// Takes the next cycle; returns the length of the steady run it belongs
// to (0 when it fits no leader).
std::uint32_t leader_feed(LeaderDetector& d, const Pulse& pulse);

void leader_reset(LeaderDetector& d);

// The bit cell a leader's cycles give: two of them make one 1 bit.
// Defined here, as those below: the framer asks for them on every cycle.
inline double leader_cell(const LeaderDetector& d)
{
    return 2.0 * d.mean;
}

// Short and long cycles are told apart at three quarters of a cell, the
// middle between the two nominal lengths; cycles below a fifth of a cell
// or above 1.6 cells are no cycle of the tape.
inline constexpr double runt_fraction = 0.2;
inline constexpr double short_long_threshold = 0.75;
inline constexpr double gap_threshold = 1.6;

inline PulseKind classify_pulse(double length, double cell)
{
    if (length < runt_fraction * cell) {
        return PulseKind::runt;
    }
    if (length < short_long_threshold * cell) {
        return PulseKind::short_cycle;
    }
    if (length < gap_threshold * cell) {
        return PulseKind::long_cycle;
    }
    return PulseKind::gap;
}

// Follows the speed: each decoded bit's measured cell moves the estimate
// by a sixteenth of the difference, which follows the wow of a deck (a
// few hertz) while one jittery edge moves it little. A measure more than
// a third away from the estimate is no bit and is ignored.
inline constexpr double speed_tracking_gain = 1.0 / 16.0;

inline double track_cell(double cell, double measured)
{
    if (std::fabs(measured - cell) > cell / 3.0) {
        return cell;
    }
    return cell + (measured - cell) * speed_tracking_gain;
}
