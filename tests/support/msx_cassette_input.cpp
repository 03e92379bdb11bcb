/*
 * Turns samples into the times at which a one-bit input changes level. sampled_signal converts
 * tape bytes to floats, and either path then walks them in order, keeping the current level and
 * noting a time at each flip. direct_path compares the samples themselves with zero; analog_path
 * first interpolates and filters them on a finer time grid, then applies a threshold with
 * hysteresis. In both, inversion affects only the initial level, since the edge times are the same
 * either way.
 */
#include "support/msx_cassette_input.h"

#include <cmath>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;
// The analog path runs at about 352.8 kHz (2.8 us a step); edges are
// placed between steps by linear interpolation.
constexpr double fine_rate_target = 352800.0;
constexpr int filter_half_width = 16;  // taps on each side, in samples
// Fractional positions are rounded to the nearest 1/512 of a sample to pick a precomputed row of
// taps.
constexpr int filter_phases = 512;

}  // namespace

SampledSignal sampled_signal(const std::vector<std::uint8_t>& bytes, unsigned frame_bytes, double sample_rate)
{
    SampledSignal s;
    s.sample_rate = sample_rate;
    if (frame_bytes == 1) {
        s.samples.reserve(bytes.size());
        for (const std::uint8_t v : bytes) s.samples.push_back((static_cast<float>(v) - 128.0f) / 128.0f);
    } else {
        s.samples.reserve(bytes.size() / frame_bytes);
        // Only the first two bytes of a frame are used, low byte first, so a frame that isn't one
        // byte needs at least two. An incomplete last frame is dropped.
        for (std::size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
            const auto v = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
            s.samples.push_back(static_cast<float>(v) / 32768.0f);
        }
    }
    return s;
}

CassetteBit direct_path(const SampledSignal& signal, const DirectPath& path)
{
    CassetteBit bit;
    // Playing faster shortens the time per sample: at 44100 Hz and speed 1.0, a change at sample
    // 441 falls at 0.01 s; at speed 2.0, at 0.005 s.
    const double step = 1.0 / (signal.sample_rate * path.speed);
    bit.end = static_cast<double>(signal.samples.size()) * step;
    bool level = !signal.samples.empty() && signal.samples[0] > 0;
    bit.initial = level != path.invert;
    std::mt19937 random(path.seed);
    std::uniform_real_distribution<double> jitter(-path.jitter_us * 1e-6, path.jitter_us * 1e-6);
    for (std::size_t i = 1; i < signal.samples.size(); ++i) {
        // Zero counts as low, so silence after a high level gives a falling edge.
        const bool now = signal.samples[i] > 0;
        if (now != level) {
            level = now;
            double t = static_cast<double>(i) * step;
            if (path.jitter_us > 0) t += jitter(random);
            // Edges stay in order: jitter far below the shortest level.
            if (!bit.edges.empty() && t <= bit.edges.back()) t = bit.edges.back() + 1e-9;
            bit.edges.push_back(t);
        }
    }
    return bit;
}

CassetteBit analog_path(const SampledSignal& signal, const AnalogPath& path)
{
    const std::vector<float>& x = signal.samples;
    const auto n = static_cast<long>(x.size());
    // The reconstruction filter: a windowed sinc at the cut-off, one row of
    // taps per fractional position, each row summing to 1.
    const double cutoff = path.reconstruction_cutoff;  // of Nyquist, so 2 fc / fs
    // One row more than there are phases, because rounding can reach the top: a fraction of 0.9995
    // picks row 512, which is centred on the next sample.
    std::vector<float> taps(static_cast<std::size_t>(filter_phases + 1) * 2 * filter_half_width);
    for (int p = 0; p <= filter_phases; ++p) {
        const double frac = static_cast<double>(p) / filter_phases;
        double sum = 0;
        for (int k = 0; k < 2 * filter_half_width; ++k) {
            const double u = static_cast<double>(k - filter_half_width + 1) - frac;  // sample n0 + k - W + 1
            const double arg = cutoff * u;
            const double sinc = std::fabs(arg) < 1e-12 ? 1.0 : std::sin(pi * arg) / (pi * arg);
            const double window = std::fabs(u) >= filter_half_width ? 0.0 : 0.5 + 0.5 * std::cos(pi * u / filter_half_width);
            const double h = cutoff * sinc * window;
            taps[static_cast<std::size_t>(p) * 2 * filter_half_width + static_cast<std::size_t>(k)] = static_cast<float>(h);
            sum += h;
        }
        // Without this the gain would vary slightly from row to row, and a constant level would
        // come out with a ripple.
        for (int k = 0; k < 2 * filter_half_width; ++k) {
            taps[static_cast<std::size_t>(p) * 2 * filter_half_width + static_cast<std::size_t>(k)] /= static_cast<float>(sum);
        }
    }
    // Where the next non-zero sample lies, so that silence costs nothing.
    std::vector<long> next_nonzero(static_cast<std::size_t>(n) + 1, n);
    for (long i = n - 1; i >= 0; --i) {
        next_nonzero[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] != 0.0f ? i : next_nonzero[static_cast<std::size_t>(i) + 1];
    }

    // A whole number of fine steps per sample: 8 at 44100 Hz, giving 352800 Hz, and also 8 at
    // 43200 Hz, giving 345600 Hz.
    const double k_ratio = std::round(fine_rate_target / signal.sample_rate);
    const double fine_rate = signal.sample_rate * k_ratio;
    const double dt = 1.0 / fine_rate;
    // Speed changes only how fast the source is read. dt stays real time, so the filter
    // frequencies below hold at any playback speed.
    const double source_step = path.speed / k_ratio;  // source samples per fine step
    const auto steps = static_cast<long>(static_cast<double>(n) / source_step);

    const double hp_rc = path.high_pass_hz > 0 ? 1.0 / (2 * pi * path.high_pass_hz) : 0;
    // First-order RC filters in discrete form. A 10000 Hz low-pass has an RC of about 15.9 us
    // against a step of 2.8 us, so its output moves about 15% of the way to the input at each
    // step.
    const double hp_a = path.high_pass_hz > 0 ? hp_rc / (hp_rc + dt) : 1;
    const double lp_rc = path.low_pass_hz > 0 ? 1.0 / (2 * pi * path.low_pass_hz) : 0;
    const double lp_b = path.low_pass_hz > 0 ? dt / (lp_rc + dt) : 1;
    const double upper = path.offset + path.hysteresis / 2;
    const double lower = path.offset - path.hysteresis / 2;

    CassetteBit bit;
    bit.end = static_cast<double>(steps) * dt;
    double previous_input = 0, high_passed = 0, low_passed = 0, previous_value = 0;
    bool level = false;
    bool started = false;
    for (long j = 0; j < steps; ++j) {
        const double position = static_cast<double>(j) * source_step;
        const auto n0 = static_cast<long>(position);
        const double frac = position - static_cast<double>(n0);
        double y = 0;
        const long first = n0 - filter_half_width + 1;
        // When every sample under the taps is zero the sum is skipped and y stays 0. The filters
        // below still run, so their decay goes on through the silence.
        if (next_nonzero[static_cast<std::size_t>(first < 0 ? 0 : first)] <= n0 + filter_half_width) {
            const auto phase = static_cast<std::size_t>(frac * filter_phases + 0.5);
            const float* row = &taps[phase * 2 * filter_half_width];
            for (int k = 0; k < 2 * filter_half_width; ++k) {
                const long i = first + k;
                if (i >= 0 && i < n) y += row[k] * x[static_cast<std::size_t>(i)];
            }
        }
        double v = y;
        if (path.high_pass_hz > 0) {
            high_passed = hp_a * (high_passed + v - previous_input);
            previous_input = v;
            v = high_passed;
        }
        if (path.low_pass_hz > 0) {
            low_passed += (v - low_passed) * lp_b;
            v = low_passed;
        }
        // The first value only sets the starting level, against the bare offset, and gives no
        // edge.
        if (!started) {
            level = v > path.offset;
            bit.initial = level != path.invert;
            started = true;
        } else if ((!level && v > upper) || (level && v < lower)) {
            // With offset 0 and hysteresis 0.2 a rise must pass 0.1 and a fall -0.1, so ripple
            // between the two flips nothing.
            const double threshold = level ? lower : upper;
            const double span = v - previous_value;
            // How far into the step the threshold was crossed: from 0.05 to 0.15 with a threshold
            // of 0.1, f is 0.5 and the edge falls midway between steps j - 1 and j.
            const double f = span != 0 ? (threshold - previous_value) / span : 1.0;
            bit.edges.push_back((static_cast<double>(j - 1) + f) * dt);
            level = !level;
        }
        previous_value = v;
    }
    return bit;
}
