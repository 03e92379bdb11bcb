// How far past its tolerance each row of the degradation table still
// decodes: each fault is made stronger step by step, on this program's
// 1200 baud tape (44.1 kHz) and on a classic sine tape (43.2 kHz), until
// the file no longer comes back exactly. Prints the tolerance the tests
// hold the decoder to and the strongest step that still passed.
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

struct Sweep {
    const char* name;
    const char* unit;
    double tolerance;
    std::vector<double> steps;  // from the tolerance on, ever stronger
    std::function<Recording(Recording, double)> degrade;
};

std::vector<double> range(double from, double to, double step)
{
    std::vector<double> v;
    for (double x = from; step > 0 ? x <= to + 1e-9 : x >= to - 1e-9; x += step) v.push_back(x);
    return v;
}

}  // namespace

int main()
{
    const std::vector<Sweep> sweeps = {
        {"DC offset", "of full scale", 0.30, range(0.30, 0.95, 0.05),
         [](Recording r, double x) { add_dc(r, static_cast<float>(x)); return r; }},
        {"white noise", "dB SNR", 10, range(10, 0, -0.5),
         [](Recording r, double x) { add_white_noise(r, x, 1); return r; }},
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
    };
    const Recording sources[2] = {program_tape(), classic()};
    const char* source_names[2] = {"program 1200", "classic 1200"};
    std::printf("%-40s %-14s %12s %14s\n", "fault", "tape", "tolerance", "still exact at");
    for (const Sweep& s : sweeps) {
        for (int k = 0; k < 2; ++k) {
            double last_ok = 0;
            bool any = false;
            for (double x : s.steps) {
                if (!decode_and_compare(s.degrade(sources[k], x), test_bin).exact) break;
                last_ok = x;
                any = true;
            }
            char tolerance[32], reached[32];
            std::snprintf(tolerance, sizeof tolerance, "%g", s.tolerance);
            std::snprintf(reached, sizeof reached, any ? "%g" : "FAILS", last_ok);
            std::printf("%-40s %-14s %12s %14s  %s\n", s.name, source_names[k], tolerance, reached, s.unit);
        }
    }
    // A dropout: the bytes it costs, against the two a 5 ms gap may cover.
    for (double ms : {5.0, 10.0, 20.0, 50.0}) {
        for (int k = 0; k < 2; ++k) {
            Recording r = sources[k];
            dropout(r, k == 0 ? 25.0 : 15.0, ms);
            const DecodeCheck c = decode_and_compare(r, test_bin);
            std::printf("dropout %2.0f ms (%4.1f frames)            %-14s   bytes lost %zu%s\n", ms, ms / 1000 * 1200 / 11,
                        source_names[k], c.found ? c.differing : test_bin.size(), c.found ? "" : " (file lost)");
        }
    }
    return 0;
}
