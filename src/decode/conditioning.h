// The first stage of the decoder: one channel's raw samples made fit for
// finding edges. A cassette deck adds a DC offset, hum and hiss, and plays
// back at any level from a whisper to clipping; this stage removes the DC
// (a gentle high-pass well below the MSX's lowest tone of 1200 Hz), cuts
// the hiss above the highest harmonic that still shapes an edge, and
// follows the level, so that the edge finder can set its threshold as a
// fraction of the signal rather than of full scale.
#pragma once

#include <cstddef>
#include <cstdint>

// A biquad section in direct form I, coefficients normalised to a0 = 1.
struct Biquad {
    float b0, b1, b2, a1, a2;
    float x1, x2, y1, y2;
};

struct Conditioner {
    std::uint32_t sample_rate;
    // DC blocker: y = x - x1 + r * y1.
    float dc_r;
    float dc_x1, dc_y1;
    bool low_pass_on;
    Biquad low_pass;
    // Peak follower: instant attack, exponential release.
    float envelope;
    float release;
};

// The cut-off of the DC blocker: far below the MSX's 1200 Hz, so a 0 bit's
// flat half loses little of its level to the filter even at 900 baud.
inline constexpr float dc_cutoff_hz = 40.0f;
// The hiss filter: above the third harmonic of a 4800 Hz one-bit tone
// would be ideal, but at rates below 30 kHz the Nyquist limit is already
// the best filter, and a second one would smear the one-sample pulses of
// an 11025 Hz tape at 2400 baud.
inline constexpr float low_pass_cutoff_hz = 9000.0f;
inline constexpr std::uint32_t low_pass_min_rate = 30000;
// The envelope falls to 1/e in 20 ms: slow against a bit cell (under 1.2
// ms), fast against the level changes of a worn tape.
inline constexpr float envelope_release_seconds = 0.020f;

// The hiss filter of a second, narrow path: a tape at 1200 baud has
// nothing above its 2400 Hz tone that an edge needs, and in heavy hiss
// the narrow path finds edges the wide one loses. Faster tapes are read
// on the wide path.
inline constexpr float narrow_cutoff_hz = 3200.0f;
// The narrow path reads no tape whose high tone (twice the baud rate) lies
// above its filter: their leaders are left to the wide path.
inline constexpr double narrow_max_baud = 1.1 * narrow_cutoff_hz / 2.0;

// `cutoff_hz` 0: the wide path (low_pass_cutoff_hz where the rate allows
// a filter at all); otherwise a low-pass at that frequency, if it lies
// below 0.45 of the rate.
void conditioner_init(Conditioner& c, std::uint32_t sample_rate, float cutoff_hz = 0.0f);

// Conditions `count` samples: `out` receives the filtered signal and
// `level` the envelope at each sample (either may alias `in` only if it is
// `out`).
void condition_samples(Conditioner& c, const float* in, std::size_t count, float* out, float* level);
