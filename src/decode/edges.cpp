#include "decode/edges.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <cmath>

namespace {

float stretch_peak(const float* s, std::size_t count)
{
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float m = std::fabs(s[i]);
        peak = m > peak ? m : peak;
    }
    return peak;
}

// The peak of each of `count` whole stretches of `Span` samples, and each
// stretch's threshold given to its samples: the stretch is a handful of
// samples (2 to 5 at the rates the paths run at), and a length known to
// the compiler takes the loop over it away.
template <std::size_t Span>
void whole_stretch_peaks(const float* __restrict s, std::size_t count, float* __restrict peaks)
{
    for (std::size_t k = 0; k < count; ++k) {
        float peak = 0.0f;
        for (std::size_t j = 0; j < Span; ++j) {
            const float m = std::fabs(s[k * Span + j]);
            peak = m > peak ? m : peak;
        }
        peaks[k] = peak;
    }
}

void stretch_peaks(const float* s, std::size_t span, std::size_t count, float* peaks)
{
    switch (span) {
    case 2: whole_stretch_peaks<2>(s, count, peaks); return;
    case 3: whole_stretch_peaks<3>(s, count, peaks); return;
    case 4: whole_stretch_peaks<4>(s, count, peaks); return;
    case 5: whole_stretch_peaks<5>(s, count, peaks); return;
    default:
        for (std::size_t k = 0; k < count; ++k) {
            peaks[k] = stretch_peak(s + k * span, span);
        }
    }
}

template <std::size_t Span>
void fill_whole_stretches(const float* __restrict per_stretch, std::size_t count, float* __restrict out)
{
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t j = 0; j < Span; ++j) {
            out[k * Span + j] = per_stretch[k];
        }
    }
}

void fill_stretches(const float* per_stretch, std::size_t span, std::size_t count, float* out)
{
    switch (span) {
    case 2: fill_whole_stretches<2>(per_stretch, count, out); return;
    case 3: fill_whole_stretches<3>(per_stretch, count, out); return;
    case 4: fill_whole_stretches<4>(per_stretch, count, out); return;
    case 5: fill_whole_stretches<5>(per_stretch, count, out); return;
    default:
        for (std::size_t k = 0; k < count; ++k) {
            for (std::size_t j = 0; j < span; ++j) {
                out[k * span + j] = per_stretch[k];
            }
        }
    }
}

// 64 flags of one byte each (0 or 1) as the bits of a word, the first
// the lowest.
std::uint64_t pack_flags(const std::uint8_t* flags)
{
    std::uint64_t word = 0;
    for (unsigned byte = 0; byte < 8; ++byte) {
        std::uint64_t eight;
        std::memcpy(&eight, flags + 8 * byte, 8);
        // Each byte's low bit to one bit of the top byte (little-endian
        // load: flag k in bit 8k).
        const std::uint64_t bits = (eight * 0x0102040810204080ull) >> 56;
        word |= bits << (8 * byte);
    }
    return word;
}

// Where 64 samples lie above their threshold and below its negative, one
// flag a sample (a fixed count, so that the loop runs on vectors).
void word_flags(const float* __restrict s, const float* __restrict thresholds, std::uint8_t* __restrict above,
                std::uint8_t* __restrict below)
{
    for (std::size_t i = 0; i < 64; ++i) {
        above[i] = s[i] > thresholds[i] ? 1 : 0;
        below[i] = -s[i] > thresholds[i] ? 1 : 0;
    }
}

bool crosses(float before, float after, bool rising)
{
    return rising ? (before < 0.0f && after >= 0.0f) : (before >= 0.0f && after < 0.0f);
}

double crossing_time(double at, float before, float after)
{
    // Between sample at - 1 (value before) and sample at (value after).
    return at - 1.0 + static_cast<double>(before / (before - after));
}

// The last zero crossing of the given direction at or before sample
// `i` of `s` (whose first sample is sample `base`, and `previous` the one
// before it); `known` when none lies in `s`.
double last_crossing(const float* s, std::size_t i, double base, float previous, bool rising, double known)
{
    for (std::size_t j = i + 1; j-- > 1;) {
        if (crosses(s[j - 1], s[j], rising)) {
            return crossing_time(base + static_cast<double>(j), s[j - 1], s[j]);
        }
    }
    if (crosses(previous, s[0], rising)) {
        return crossing_time(base, previous, s[0]);
    }
    return known;
}

// Decides the samples of `pending` whose level is known: a stretch is
// decided once the stretches ahead of it are whole (or the recording has
// ended); the samples after the last decided one are kept.
void decide(EdgeFinder& f, bool final, std::vector<Edge>& edges)
{
    const std::size_t span = f.span;
    constexpr std::size_t lookahead = edge_lookahead_stretches;
    float* s = f.pending.data();
    const std::size_t available = f.pending.size();
    const std::size_t whole = available / span;
    const std::size_t stretches = final ? (available + span - 1) / span : whole;
    const std::size_t decidable = final ? stretches : (whole > lookahead ? whole - lookahead : 0);
    if (decidable == 0) {
        return;
    }
    // The peaks: the last `lookahead` decided stretches, then every
    // stretch of pending.
    std::vector<float>& peaks = f.scratch;
    // Zeros after the last stretch: they raise no maximum.
    peaks.assign(lookahead + stretches + 2 * lookahead, 0.0f);
    for (std::size_t k = 0; k < lookahead; ++k) {
        peaks[k] = f.past_peaks[k];
    }
    stretch_peaks(s, span, whole, peaks.data() + lookahead);
    if (stretches > whole) {
        // The recording's last samples, fewer than a stretch.
        peaks[lookahead + whole] = stretch_peak(s + whole * span, available - whole * span);
    }
    // The peak of every window of reach + 1 stretches: window j holds
    // stretches j - lookahead .. j - lookahead + reach of pending, so that
    // stretch k's past (with itself) is window k + lookahead - reach and
    // what lies ahead of it window k + lookahead.
    static_assert(edge_lookahead_stretches == 3, "the windows below are of two or four stretches");
    const std::size_t reach = f.reach;
    std::vector<float>& windows = f.windows;
    windows.resize(peaks.size() - reach);
    if (reach == 1) {
        for (std::size_t j = 0; j + 1 < peaks.size(); ++j) {
            windows[j] = std::max(peaks[j], peaks[j + 1]);
        }
    } else if (reach == 2) {
        for (std::size_t j = 0; j + 2 < peaks.size(); ++j) {
            windows[j] = std::max(std::max(peaks[j], peaks[j + 1]), peaks[j + 2]);
        }
    } else {
        for (std::size_t j = 0; j + 3 < peaks.size(); ++j) {
            windows[j] = std::max(std::max(peaks[j], peaks[j + 1]), std::max(peaks[j + 2], peaks[j + 3]));
        }
    }
    const auto base = static_cast<double>(f.position);
    const std::size_t done = std::min(decidable * span, available);
    // Where the signal lies beyond the threshold, above and below, one
    // flag a sample, in whole words of 64 for the scan below.
    const std::size_t words = (done + 63) / 64;
    f.thresholds.resize(words * 64);
    float* thresholds = f.thresholds.data();
    const float fraction = f.fraction;
    const float floor = f.floor;
    std::vector<float>& levels = f.levels;
    levels.resize(decidable);
    for (std::size_t k = 0; k < decidable; ++k) {
        const float threshold = fraction * std::min(windows[k + lookahead - reach], windows[k + lookahead]);
        levels[k] = threshold < floor ? floor : threshold;
    }
    const std::size_t whole_done = done / span;
    fill_stretches(levels.data(), span, whole_done, thresholds);
    for (std::size_t i = whole_done * span; i < done; ++i) {
        thresholds[i] = levels[whole_done];
    }
    // Samples past the decided ones pass no threshold.
    for (std::size_t i = done; i < words * 64; ++i) {
        thresholds[i] = std::numeric_limits<float>::infinity();
    }
    // The flags below read whole words of samples.
    const std::size_t kept = f.pending.size();
    if (kept < words * 64) {
        f.pending.resize(words * 64, 0.0f);
        s = f.pending.data();
    }
    // The trigger: low, it switches at the next sample above; high, at the
    // next sample below. The scan goes from switch to switch through bit
    // masks of 64 samples, so its cost is the edges', not the samples'.
    bool high = f.high;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint8_t above[64], below[64];
        word_flags(s + w * 64, thresholds + w * 64, above, below);
        const std::uint64_t up = pack_flags(above);
        const std::uint64_t down = pack_flags(below);
        unsigned from = 0;
        while (from < 64) {
            const std::uint64_t candidates = (high ? down : up) & (~std::uint64_t{0} << from);
            if (candidates == 0) {
                break;
            }
            const auto bit = static_cast<unsigned>(std::countr_zero(candidates));
            const std::size_t i = w * 64 + bit;
            const bool rising = !high;
            high = rising;
            // The zero crossing the edge is placed at lies a few samples
            // before the switch.
            double& known = rising ? f.last_up : f.last_down;
            known = last_crossing(s, i, base, f.previous, rising, known);
            edges.push_back({known, rising});
            from = bit + 1;
        }
    }
    f.pending.resize(kept);
    for (std::size_t k = 0; k < lookahead; ++k) {
        f.past_peaks[k] = peaks[decidable + k];
    }
    // The crossings the next samples may need.
    f.last_up = last_crossing(s, done - 1, base, f.previous, true, f.last_up);
    f.last_down = last_crossing(s, done - 1, base, f.previous, false, f.last_down);
    f.previous = s[done - 1];
    f.high = high;
    f.pending.erase(f.pending.begin(), f.pending.begin() + static_cast<long>(done));
    f.position += done;
}

}  // namespace

void edge_finder_init(EdgeFinder& f, std::uint32_t sample_rate, float fraction, std::uint32_t reach, float floor)
{
    f = EdgeFinder{};
    f.fraction = fraction;
    f.floor = floor;
    f.reach = std::clamp<std::uint32_t>(reach, 1, edge_lookahead_stretches);
    const auto span = static_cast<std::uint32_t>(std::lround(edge_stretch_seconds * static_cast<float>(sample_rate)));
    f.span = span < 1 ? 1 : span;
    f.pending.reserve(4096 + (edge_lookahead_stretches + 1) * f.span);
}

void find_edges(EdgeFinder& f, const float* signal, std::size_t count, std::vector<Edge>& edges)
{
    f.pending.insert(f.pending.end(), signal, signal + count);
    decide(f, false, edges);
}

void flush_edges(EdgeFinder& f, std::vector<Edge>& edges)
{
    decide(f, true, edges);
}
