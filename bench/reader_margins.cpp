// The margins of each signal under the timing model of the MSX BIOS's
// cassette routines (tests/support/msx_tape_reader_model.h): for a tape of
// a header block and a data block of all 256 byte values, in both
// polarities, how far the playback speed may stray, how much jitter each
// edge may carry and how far the comparator's threshold may move before a
// byte is read wrong. Not a timed benchmark: the figures for the record of
// the chosen signals.
//
//   build/reader_margins                       the signals the program writes
//   build/reader_margins 8,8 5,3,5,3 ...       candidates at 44100 Hz: the
//                                              zero-bit and one-bit runs (low
//                                              first), pair after pair
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/model_tape.h"
#include "support/msx_cassette_input.h"
#include "support/msx_tape_reader_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// A failed write is only reported on stderr; whatever samples did arrive are still returned and
// measured, so the figures after that message belong to a cut tape.
SampledSignal program_tape(int baud, bool wide, bool inverted)
{
    SampledSignal s;
    if (!write_model_tape(baud, wide, inverted, s)) std::fprintf(stderr, "reader_margins: the tape was not written whole\n");
    return s;
}

// Reads a comma-separated list of run lengths: atoi stops at the comma and the pointer then moves
// just past it, so "5,3,5,3" gives {5, 3, 5, 3}. Empty text gives no runs, and a trailing comma
// adds none.
std::vector<int> parse_runs(const char* text)
{
    std::vector<int> runs;
    for (const char* p = text; *p != '\0';) {
        runs.push_back(std::atoi(p));
        const char* comma = std::strchr(p, ',');
        if (comma == nullptr) break;
        p = comma + 1;
    }
    return runs;
}

// A candidate at 44100 Hz, +-32000, with the 3600-baud tape's durations.
SampledSignal candidate_tape(const std::vector<int>& zero, const std::vector<int>& one, bool inverted)
{
    SampledSignal s;
    s.sample_rate = 44100;
    const float level = 32000.0f / 32768.0f;
    auto cell = [&](const std::vector<int>& runs) {
        // Each cell starts again from the same level, low unless inverted. An even number of runs
        // therefore ends on the opposite level and leaves an edge between cells; with an odd
        // number the last run would merge with the first run of the next cell.
        bool high = inverted;
        for (const int n : runs) {
            s.samples.insert(s.samples.end(), static_cast<std::size_t>(n), high ? level : -level);
            high = !high;
        }
    };
    // The leader is counted in whole one-bit cells. For the runs 5,3,5,3 a cell is 16 frames, so
    // 4.5 s is 198450 / 16, cut to 12403 cells.
    int one_frames = 0;
    for (const int n : one) one_frames += n;
    auto block = [&](const Bytes& bytes, double leader_seconds) {
        const auto cells = static_cast<int>(leader_seconds * 44100 / one_frames);
        for (int i = 0; i < cells; ++i) cell(one);
        for (const std::uint8_t b : bytes) {
            // Each byte takes eleven cells: a zero as start bit, eight data bits from the lowest
            // up, and two ones as stop bits. With 8,8 and 5,3,5,3 each cell is 16 frames, so a
            // byte is 176 frames.
            cell(zero);
            for (int i = 0; i < 8; ++i) cell(((b >> i) & 1) != 0 ? one : zero);
            cell(one);
            cell(one);
        }
    };
    auto silence = [&](double seconds) {
        s.samples.insert(s.samples.end(), static_cast<std::size_t>(seconds * 44100), 0.0f);
    };
    silence(1.5);
    block(model_header_block(), 4.5);
    silence(0.75);
    block(every_byte_value(), 0.75);
    silence(0.75);
    return s;
}

// True only for a perfect read: no fault, exactly two blocks, and both equal to the bytes that
// were written. The block count is tested before the blocks are indexed, so a short read ends
// there.
bool reads(const CassetteBit& bit, double caller_gap = 200)
{
    ReaderTiming timing;
    timing.caller_gap = caller_gap;
    const TapeRead r = read_msx_tape(bit, {16, 256}, timing);
    return r.fault == ReadFault::none && r.blocks.size() == 2 && r.blocks[0].bytes == model_header_block() &&
           r.blocks[1].bytes == every_byte_value();
}

bool direct_reads(const SampledSignal& s, double speed, double jitter, bool invert = false)
{
    DirectPath d;
    d.speed = speed;
    d.jitter_us = jitter;
    d.invert = invert;
    return reads(direct_path(s, d));
}

// The four last arguments are all plain doubles in the order high-pass, low-pass, offset,
// hysteresis; swapping two of them compiles silently and measures something else.
bool analog_reads(const SampledSignal& s, double speed, double hp, double lp, double offset, double hysteresis)
{
    AnalogPath a;
    a.speed = speed;
    a.high_pass_hz = hp;
    a.low_pass_hz = lp;
    a.offset = offset;
    a.hysteresis = hysteresis;
    return reads(analog_path(s, a));
}

// The variants every tape must read in.
std::string failed_variants(const SampledSignal& s)
{
    // Collects the names of the variants that fail, separated by blanks, and goes on after a
    // failure so that one line shows them all.
    std::string failed;
    auto check = [&](const char* name, bool ok) {
        if (!ok) failed += std::string(failed.empty() ? "" : " ") + name;
    };
    DirectPath plain;
    check("direct", direct_reads(s, 1.0, 0));
    for (const double speed : {0.98, 0.99, 1.01, 1.02}) {
        // std::to_string gives six decimals, "0.980000", and the first four characters keep
        // "0.98".
        check(("speed " + std::to_string(speed).substr(0, 4)).c_str(), direct_reads(s, speed, 0));
    }
    // Goes to reads() itself, because direct_reads always uses the default caller gap of 200.
    check("gap 1000 T", reads(direct_path(s, plain), 1000));
    check("inverting input", direct_reads(s, 1.0, 0, true));
    check("jitter 1", direct_reads(s, 1.0, 1.0));
    check("jitter 2", direct_reads(s, 1.0, 2.0));
    check("analog", analog_reads(s, 1.0, 0, 0, 0, 0));
    check("hp 100", analog_reads(s, 1.0, 100, 0, 0, 0));
    check("lp 8k", analog_reads(s, 1.0, 0, 8000, 0, 0));
    check("lp 4k", analog_reads(s, 1.0, 0, 4000, 0, 0));
    check("offset +0.2", analog_reads(s, 1.0, 0, 0, 0.2, 0));
    check("offset -0.2", analog_reads(s, 1.0, 0, 0, -0.2, 0));
    check("hysteresis 0.1", analog_reads(s, 1.0, 0, 0, 0, 0.1));
    check("analog speed 0.98", analog_reads(s, 0.98, 0, 0, 0, 0));
    check("analog speed 1.02", analog_reads(s, 1.02, 0, 0, 0, 0));
    return failed.empty() ? "all variants read" : "FAILS: " + failed;
}

// The last value reached stepping from `start` by `step` while `ok` holds.
double reach(double start, double step, double limit, const std::function<bool(double)>& ok)
{
    // The start value is returned without being tested, so a result equal to the start says only
    // that the first step failed or lay past the limit. The walk ends at the first failure; values
    // further on that would read again are not counted.
    double last = start;
    // The 1e-9 allowance keeps the limit itself in the walk when repeated adding of a step such as
    // 0.05 has drifted slightly past it.
    for (double v = start + step; (step > 0 ? v <= limit + 1e-9 : v >= limit - 1e-9); v += step) {
        if (!ok(v)) break;
        last = v;
    }
    return last;
}

// Each margin is searched with the other disturbances at their neutral values, so the printed
// figures are separate limits and do not promise that a tape reads with several of them at once.
void report(const char* name, const SampledSignal& s)
{
    const double slow = reach(1.0, -0.01, 0.5, [&](double v) { return direct_reads(s, v, 0); });
    const double fast = reach(1.0, 0.01, 1.6, [&](double v) { return direct_reads(s, v, 0); });
    const double jitter = reach(0.0, 0.5, 12.0, [&](double v) { return direct_reads(s, 1.0, v); });
    const double up = reach(0.0, 0.05, 0.95, [&](double v) { return analog_reads(s, 1.0, 0, 0, v, 0); });
    const double down = reach(0.0, -0.05, -0.95, [&](double v) { return analog_reads(s, 1.0, 0, 0, v, 0); });
    // The cutoff is walked as a negative number so that a positive step lowers it: -8000 + 500
    // tests 7500 Hz, and so on down to 1000 Hz. If 3500 passes and 3000 fails, reach returns -3500
    // and the outer minus prints 3500.
    const double low_pass = -reach(-8000, 500, -1000, [&](double v) { return analog_reads(s, 1.0, 0, -v, 0, 0); });
    std::printf("%-26s speed x%.2f-%.2f  jitter %4.1f us  offset %+.2f..%+.2f  low-pass down to %5.0f Hz  %s\n",
                name, slow, fast, jitter, down, up, low_pass, failed_variants(s).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // Candidates are taken only as whole pairs, which makes argc odd and at least 3. Any other
    // count of arguments falls through to the program's own signals.
    if (argc >= 3 && argc % 2 == 1) {
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::vector<int> zero = parse_runs(argv[i]);
            const std::vector<int> one = parse_runs(argv[i + 1]);
            for (const bool inverted : {false, true}) {
                const std::string name = std::string(argv[i]) + " / " + argv[i + 1] + (inverted ? " inv" : "");
                report(name.c_str(), candidate_tape(zero, one, inverted));
            }
        }
        return 0;
    }
    struct Form {
        const char* name;
        int baud;
        bool wide;
        bool inverted;
    };
    for (const Form& f : {Form{"1200 8-bit normal", 1200, false, false}, Form{"1200 8-bit inverted", 1200, false, true},
                          Form{"1200 16-bit normal", 1200, true, false}, Form{"1200 16-bit inverted", 1200, true, true},
                          Form{"2400 16-bit normal", 2400, true, false}, Form{"2400 16-bit inverted", 2400, true, true},
                          Form{"3600 16-bit normal", 3600, true, false}, Form{"3600 16-bit inverted", 3600, true, true}}) {
        report(f.name, program_tape(f.baud, f.wide, f.inverted));
    }
    return 0;
}
