// How far past its tolerance each row of the degradation table still
// decodes: each fault is made stronger step by step, on this program's
// 1200 baud tape (44.1 kHz), on a classic sine tape (43.2 kHz) at 1200
// baud and, for the faults of fast tapes, at 2400, until the file no
// longer comes back exactly. Prints the tolerance the tests hold the
// decoder to and the strongest step that still passed; where even the
// tolerance fails, the strongest of the easier steps that passed.
//
//   build/bench/decode_margins
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/decode_check.h"
#include "support/degraded_recording.h"
#include "support/memory_tape.h"

namespace {

// File-scope so that the sources, the sampled-tape rows and each comparison in main share one
// image without capturing it. 0xC000 to 0xC3FF inclusive is 0x400 = 1024 bytes, the same number as
// the last argument.
const Bytes test_bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);

Recording program_tape()
{
    const MemoryTape tape = single_tape_in_memory(test_bin, "prog.bin", 1200);
    return from_u8(tape.samples, tape.sample_rate, 4);
}

Recording classic()
{
    return classic_tape(classic_bin_file(test_bin, "classc"), 1200, false);
}

// Same file and name as classic(), so a difference between the two classic tapes in the table
// comes from the baud rate alone.
Recording classic_2400()
{
    return classic_tape(classic_bin_file(test_bin, "classc"), 2400, false);
}

// A bit mask: bit k selects sources[k] in main, so 3 = bits 0 and 1, 4 = bit 2, 7 = all of them. A
// further tape needs its bit here, an entry in both arrays in main and a larger loop bound there.
enum Tapes : unsigned { program_and_classic = 3, classic_2400_only = 4, all_three = 7 };

struct Sweep {
    const char* name;
    const char* unit;
    // Only printed, never decoded by itself: it must equal the first entry of steps, or the table
    // shows a tolerance that was not tried.
    double tolerance;
    // The order matters, since main stops at the first step that fails and leaves the later ones
    // untried.
    std::vector<double> steps;  // from the tolerance on, ever stronger
    // Takes the recording by value, so a row may change it in place while the source stays intact
    // for the next step.
    std::function<Recording(Recording, double)> degrade;
    unsigned tapes = program_and_classic;  // bits: program 1200, classic 1200, classic 2400
    std::vector<double> easier = {};       // below the tolerance, ever weaker
};

// Hiss, a worn head and wow at once, the deck `speed` times as fast.
Recording faults_at_once(Recording r, double low_pass_hz, double speed, double snr_db)
{
    // The noise goes in last, so that neither the low-pass nor the speed changes reshape it and it
    // covers the full band.
    low_pass(r, low_pass_hz);
    r = wow_and_flutter(r, 0.02, 0.5, 0.005, 10);
    r = change_speed(r, speed);
    add_white_noise(r, snr_db, 4);
    return r;
}

// Both ends are included and the sign of step gives the direction: range(10, 0, -0.5) runs 10,
// 9.5, ... 0. A step pointing away from the end gives an empty list; a zero step must not be
// passed, as x would stand still.
std::vector<double> range(double from, double to, double step)
{
    std::vector<double> v;
    // The 1e-9 of slack keeps the last value when repeated adding of a step such as 0.05 lands
    // slightly past the end.
    for (double x = from; step > 0 ? x <= to + 1e-9 : x >= to - 1e-9; x += step) v.push_back(x);
    return v;
}

}  // namespace

int main()
{
    // Percentages become factors inside the lambdas: 8 means a speed of 1.08 in the fast row and
    // 0.92 in the slow one.
    const std::vector<Sweep> sweeps = {
        {"DC offset", "of full scale", 0.30, range(0.30, 0.95, 0.05),
         [](Recording r, double x) { add_dc(r, static_cast<float>(x)); return r; }},
        {"white noise", "dB SNR", 10, range(10, 0, -0.5),
         [](Recording r, double x) { add_white_noise(r, x, 1); return r; }, all_three, range(11, 20, 1)},
        {"level", "dBFS", -40, range(-40, -90, -5), [](Recording r, double x) { set_level(r, x); return r; }},
        {"low-pass", "Hz", 2500, range(2500, 1000, -100), [](Recording r, double x) { low_pass(r, x); return r; }},
        {"high-pass", "Hz", 300, range(300, 3000, 100), [](Recording r, double x) { high_pass(r, x); return r; }},
        {"speed fast", "%", 8, range(8, 40, 2), [](Recording r, double x) { return change_speed(r, 1 + x / 100); }},
        {"speed slow", "%", 8, range(8, 40, 2), [](Recording r, double x) { return change_speed(r, 1 - x / 100); }},
        {"wow at 0.5 Hz (+0.5 % flutter 10 Hz)", "%", 2, range(2, 20, 1),
         [](Recording r, double x) { return wow_and_flutter(r, x / 100, 0.5, 0.005, 10); }},
        {"flutter at 20 Hz (+2 % wow 2 Hz)", "%", 0.5, range(0.5, 10, 0.5),
         [](Recording r, double x) { return wow_and_flutter(r, 0.02, 2, x / 100, 20); }},
        {"mains hum at 50 Hz", "dB against the tone's peak", -10, range(-10, 20, 1),
         [](Recording r, double x) { add_hum(r, 50, x); return r; }},
        {"resample", "Hz", 22050, {22050, 16000, 12000, 11025, 9600, 8000},
         [](Recording r, double x) { return resample(r, static_cast<std::uint32_t>(x)); }},
        {"gain drops 4/s, back in 50 ms", "dB", -20, range(-20, -40, -2),
         [](Recording r, double x) { agc_drops(r, x, 4, 50); return r; }, all_three, range(-18, -2, 2)},
        {"DC steps every 300 ms", "of the tone's peak", 1.0, range(1.0, 3.0, 0.2),
         [](Recording r, double x) { dc_steps(r, x, 300, 11); return r; }, all_three, range(0.8, 0.1, -0.1)},
        {"clicks of 3x the peak", "a second", 50, range(50, 400, 50),
         [](Recording r, double x) { add_clicks(r, 3, x, 13); return r; }, all_three, {30, 20, 10}},
        {"mains 50 Hz with harmonics", "dB against the tone's peak", 0, range(0, 12, 1),
         [](Recording r, double x) { add_mains_hum(r, 50, x); return r; }, all_three, range(-1, -10, -1)},
        {"dips 10-60 ms, 4/s, hiss 44 dB down", "dB", -24, range(-24, -44, -2),
         [](Recording r, double x) { add_dips(r, x, 10, 60, 4, 6); add_hiss(r, 44, 6); return r; }, classic_2400_only,
         range(-22, -10, 2)},
        {"low-pass at 2400 baud", "Hz", 3500, range(3500, 2000, -100),
         [](Recording r, double x) { low_pass(r, x); return r; }, classic_2400_only, range(3600, 5000, 100)},
        {"sine 2400 baud sampled at", "Hz", 11025, {11025, 10000, 9600, 8820, 8000},
         [](Recording, double x) {
             // Builds a new tape at rate x and ignores the recording passed in, so the row is
             // given a single tape; more would only repeat the same result.
             return sampled_tape(classic_bin_file(test_bin, "sampld"), 2400, CycleShape::sine,
                                 static_cast<std::uint32_t>(x));
         },
         classic_2400_only},
        {"square 2400 baud sampled at", "Hz", 11025, {11025, 10000, 9600, 8820, 8000},
         [](Recording, double x) {
             return sampled_tape(classic_bin_file(test_bin, "sampld"), 2400, CycleShape::square,
                                 static_cast<std::uint32_t>(x));
         },
         classic_2400_only},
        {"hiss with low-pass, +8 % and 2 % wow", "dB SNR", 10, range(10, 0, -1),
         [](Recording r, double x) { return faults_at_once(r, 2500, 1.08, x); }, program_and_classic,
         range(11, 20, 1)},
        {"hiss with 3.5 kHz low-pass, +8 %, wow", "dB SNR", 10, range(10, 0, -1),
         [](Recording r, double x) { return faults_at_once(r, 3500, 1.08, x); }, classic_2400_only,
         range(11, 30, 1)},
    };
    // The order must match the bits of Tapes and the names below.
    const Recording sources[3] = {program_tape(), classic(), classic_2400()};
    const char* source_names[3] = {"program 1200", "classic 1200", "classic 2400"};
    std::printf("%-40s %-14s %12s %14s\n", "fault", "tape", "tolerance", "still exact at");
    for (const Sweep& s : sweeps) {
        for (int k = 0; k < 3; ++k) {
            if ((s.tapes >> k & 1) == 0) continue;
            // Zero is a real step in some rows (white noise ends at 0 dB), so last_ok alone can't
            // show that nothing passed; any does.
            double last_ok = 0;
            bool any = false;
            for (double x : s.steps) {
                // With 0.30 and 0.35 exact and 0.40 not, 0.35 is reported, even if 0.45 would pass
                // again. When no step fails, the last one is reported and the true limit may lie
                // beyond it.
                if (!decode_and_compare(s.degrade(sources[k], x), test_bin).exact) break;
                last_ok = x;
                any = true;
            }
            char tolerance[32], reached[48];
            std::snprintf(tolerance, sizeof tolerance, "%g", s.tolerance);
            std::snprintf(reached, sizeof reached, "%g", last_ok);
            if (!any) {
                // Where does it still pass?
                bool easier_ok = false;
                // Ordered from the strongest down, so the first pass is the answer: 11 dB failing
                // and 12 dB passing prints "FAILS (12 ok)".
                for (double x : s.easier) {
                    if (decode_and_compare(s.degrade(sources[k], x), test_bin).exact) {
                        std::snprintf(reached, sizeof reached, "FAILS (%g ok)", x);
                        easier_ok = true;
                        break;
                    }
                }
                if (!easier_ok) std::snprintf(reached, sizeof reached, "FAILS");
            }
            std::printf("%-40s %-14s %12s %14s  %s\n", s.name, source_names[k], tolerance, reached, s.unit);
            std::fflush(stdout);
        }
    }
    // A dropout: the bytes it costs, against the two a 5 ms gap may cover.
    for (double ms : {5.0, 10.0, 20.0, 50.0}) {
        // Leaves out the 2400 baud tape, because the frame count printed below is worked out for
        // 1200 baud.
        for (int k = 0; k < 2; ++k) {
            Recording r = sources[k];
            dropout(r, k == 0 ? 25.0 : 15.0, ms);
            const DecodeCheck c = decode_and_compare(r, test_bin);
            // A byte's frame is 11 bits, so 5 ms at 1200 baud is 0.005 * 1200 / 11 = 0.5 frames
            // and 50 ms is 5.5. A file that isn't found counts as all its bytes lost.
            std::printf("dropout %2.0f ms (%4.1f frames)            %-14s   bytes lost %zu%s\n", ms, ms / 1000 * 1200 / 11,
                        source_names[k], c.found ? c.differing : test_bin.size(), c.found ? "" : " (file lost)");
        }
    }
    return 0;
}
