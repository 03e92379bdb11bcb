/*
 * Turns one channel's raw samples into a filtered signal and its running level. conditioner_init
 * derives the coefficients from the sample rate, and condition_samples then passes each sample
 * through the DC blocker, the optional low-pass and the peak follower. The filter history stays in
 * the Conditioner between calls, so a recording may come in pieces of any length, but in order and
 * with one Conditioner per stream.
 */
#include "decode/conditioning.h"

#include <cmath>

namespace {

constexpr float pi = 3.14159265358979f;

// A second-order Butterworth low-pass (Q = 1/sqrt 2) by the bilinear
// transform.
Biquad butterworth_low_pass(float cutoff, float rate)
{
    // The tangent makes up for the bilinear transform's frequency warping; 9000 Hz at 44100 Hz
    // gives k of about 0.75. It grows without bound as the cutoff nears half the rate.
    const float k = std::tan(pi * cutoff / rate);
    const float q = 0.70710678f;
    const float norm = 1.0f / (1.0f + k / q + k * k);
    Biquad f{};
    f.b0 = k * k * norm;
    // With b1 twice b0 and b2 equal to it, the gain at 0 Hz is exactly 1, so filtering leaves the
    // level of slow signals unchanged.
    f.b1 = 2.0f * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0f * (k * k - 1.0f) * norm;
    f.a2 = (1.0f - k / q + k * k) * norm;
    return f;
}

}  // namespace

void conditioner_init(Conditioner& c, std::uint32_t sample_rate, float cutoff_hz)
{
    c = Conditioner{};
    c.sample_rate = sample_rate;
    // A sample rate of 0 is taken as 1 to keep the divisions below finite.
    const float rate = static_cast<float>(sample_rate > 0 ? sample_rate : 1);
    c.dc_r = std::exp(-2.0f * pi * dc_cutoff_hz / rate);
    if (cutoff_hz <= 0.0f) {
        c.low_pass_on = sample_rate >= low_pass_min_rate;
        cutoff_hz = low_pass_cutoff_hz;
    } else {
        // Keeps the cutoff clear of half the rate: 3200 Hz needs a rate above about 7111 Hz,
        // otherwise the path runs unfiltered.
        c.low_pass_on = cutoff_hz < 0.45f * rate;
    }
    if (c.low_pass_on) {
        c.low_pass = butterworth_low_pass(cutoff_hz, rate);
    }
    // At 44100 Hz, 20 ms are 882 samples, which makes the factor per sample about 0.99887.
    c.release = std::exp(-1.0f / (envelope_release_seconds * rate));
}

void condition_samples(Conditioner& c, const float* in, std::size_t count, float* out, float* level)
{
    float dc_x1 = c.dc_x1;
    float dc_y1 = c.dc_y1;
    const float r = c.dc_r;
    Biquad f = c.low_pass;
    float envelope = c.envelope;
    const float release = c.release;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = in[i];
        float y = x - dc_x1 + r * dc_y1;
        dc_x1 = x;
        dc_y1 = y;
        if (c.low_pass_on) {
            const float z = f.b0 * y + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
            f.x2 = f.x1;
            f.x1 = y;
            f.y2 = f.y1;
            f.y1 = z;
            y = z;
        }
        const float magnitude = std::fabs(y);
        envelope = magnitude > envelope ? magnitude : envelope * release;
        out[i] = y;
        level[i] = envelope;
    }
    // Denormals would slow every later sample to a crawl after a long
    // silence; a state this small is silence anyway.
    if (std::fabs(dc_y1) < 1e-20f) dc_y1 = 0.0f;
    if (std::fabs(f.y1) < 1e-20f) f.y1 = 0.0f;
    if (std::fabs(f.y2) < 1e-20f) f.y2 = 0.0f;
    if (envelope < 1e-20f) envelope = 0.0f;
    c.dc_x1 = dc_x1;
    c.dc_y1 = dc_y1;
    c.low_pass = f;
    c.envelope = envelope;
}
