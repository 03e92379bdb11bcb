#include "decode/conditioning.h"

#include <cmath>

namespace {

constexpr float pi = 3.14159265358979f;

// A second-order Butterworth low-pass (Q = 1/sqrt 2) by the bilinear
// transform.
Biquad butterworth_low_pass(float cutoff, float rate)
{
    const float k = std::tan(pi * cutoff / rate);
    const float q = 0.70710678f;
    const float norm = 1.0f / (1.0f + k / q + k * k);
    Biquad f{};
    f.b0 = k * k * norm;
    f.b1 = 2.0f * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0f * (k * k - 1.0f) * norm;
    f.a2 = (1.0f - k / q + k * k) * norm;
    return f;
}

void peak_window_init(PeakWindow& w, std::uint32_t sample_rate)
{
    w = PeakWindow{};
    const auto span = static_cast<std::uint32_t>(std::lround(level_span_seconds * static_cast<float>(sample_rate)));
    w.span = span < 2 ? 2 : span;
}

// Denormals would slow every later sample to a crawl after a long
// silence; a state this small is silence anyway.
inline float flush(float v)
{
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}

}  // namespace

void channel_front_init(ChannelFront& f, std::uint32_t sample_rate)
{
    f = ChannelFront{};
    const float rate = static_cast<float>(sample_rate > 0 ? sample_rate : 1);
    f.dc_r = std::exp(-2.0f * pi * dc_cutoff_hz / rate);
    f.click_max = sample_rate >= click_min_rate
                      ? static_cast<std::uint32_t>(std::lround(click_max_seconds * rate))
                      : 0;
    peak_window_init(f.level, sample_rate);
}

void run_channel_front(ChannelFront& f, const float* in, std::size_t count, float* out)
{
    float x1 = f.dc_x1;
    float y1 = f.dc_y1;
    const float r = f.dc_r;
    const std::uint32_t click_max = f.click_max;
    std::uint32_t held = f.held;
    float last = f.last;
    PeakWindow w = f.level;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = in[i];
        // Flushed at once: in the silence between blocks the filters'
        // states decay towards denormals, which would slow every sample.
        const float y = flush(x - x1 + r * y1);
        x1 = x;
        y1 = y;
        float v = y;
        const float level = w.current > w.previous ? w.current : w.previous;
        if (std::fabs(y) > click_ratio * level && held < click_max) {
            // Far above every cycle around it: a click, held at the value
            // before it. A real rise of the level passes after click_max
            // samples.
            v = last;
            ++held;
        } else {
            held = 0;
        }
        last = v;
        const float magnitude = std::fabs(v);
        w.current = magnitude > w.current ? magnitude : w.current;
        if (++w.fill == w.span) {
            w.previous = w.current;
            w.current = 0.0f;
            w.fill = 0;
        }
        out[i] = v;
    }
    f.dc_x1 = x1;
    f.dc_y1 = flush(y1);
    f.held = held;
    f.last = flush(last);
    w.previous = flush(w.previous);
    f.level = w;
}

void path_filter_init(PathFilter& p, std::uint32_t sample_rate, float cutoff_hz)
{
    p = PathFilter{};
    const float rate = static_cast<float>(sample_rate > 0 ? sample_rate : 1);
    if (cutoff_hz <= 0.0f) {
        p.low_pass_on = sample_rate >= low_pass_min_rate;
        cutoff_hz = low_pass_cutoff_hz;
    } else {
        p.low_pass_on = cutoff_hz < 0.45f * rate;
    }
    if (p.low_pass_on) {
        p.low_pass = butterworth_low_pass(cutoff_hz, rate);
    }
}

void run_path_filter(PathFilter& p, const float* in, std::size_t count, float* out)
{
    if (!p.low_pass_on) {
        if (out != in) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = in[i];
            }
        }
        return;
    }
    Biquad f = p.low_pass;
    for (std::size_t i = 0; i < count; ++i) {
        const float y = in[i];
        const float z = flush(f.b0 * y + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2);
        f.x2 = f.x1;
        f.x1 = y;
        f.y2 = f.y1;
        f.y1 = z;
        out[i] = z;
    }
    f.y1 = flush(f.y1);
    f.y2 = flush(f.y2);
    f.x1 = flush(f.x1);
    f.x2 = flush(f.x2);
    p.low_pass = f;
}

namespace {

// A filter that is off passes its input: coefficients that leave it as
// it is, so the loop below has no branch.
Biquad as_run(const PathFilter& p)
{
    if (p.low_pass_on) {
        return p.low_pass;
    }
    Biquad pass{};
    pass.b0 = 1.0f;
    return pass;
}

void keep_state(PathFilter& p, const Biquad& f)
{
    if (p.low_pass_on) {
        p.low_pass.x1 = flush(f.x1);
        p.low_pass.x2 = flush(f.x2);
        p.low_pass.y1 = flush(f.y1);
        p.low_pass.y2 = flush(f.y2);
    }
}

// The states are flushed every this many samples rather than on every
// one, out of the filters' recursions.
constexpr std::size_t flush_every = 64;

}  // namespace

void condition_channel(ChannelFront& f, PathFilter& wide, PathFilter& narrow, const float* in, std::size_t count,
                       float* wide_out, float* narrow_out)
{
    float x1 = f.dc_x1;
    float y1 = f.dc_y1;
    const float r = f.dc_r;
    const std::uint32_t click_max = f.click_max;
    std::uint32_t held = f.held;
    float last = f.last;
    PeakWindow w = f.level;
    Biquad a = as_run(wide);
    Biquad b = as_run(narrow);
    for (std::size_t from = 0; from < count; from += flush_every) {
        const std::size_t to = from + flush_every < count ? from + flush_every : count;
        for (std::size_t i = from; i < to; ++i) {
            const float x = in[i];
            const float y = x - x1 + r * y1;
            x1 = x;
            y1 = y;
            float v = y;
            const float level = w.current > w.previous ? w.current : w.previous;
            if (std::fabs(y) > click_ratio * level && held < click_max) {
                v = last;
                ++held;
            } else {
                held = 0;
            }
            last = v;
            const float magnitude = std::fabs(v);
            w.current = magnitude > w.current ? magnitude : w.current;
            if (++w.fill == w.span) {
                w.previous = w.current;
                w.current = 0.0f;
                w.fill = 0;
            }
            // The feedback of the last output comes last, so each
            // recursion waits on one multiply and one subtraction.
            const float za = (a.b0 * v + a.b1 * a.x1 + a.b2 * a.x2 - a.a2 * a.y2) - a.a1 * a.y1;
            const float zb = (b.b0 * v + b.b1 * b.x1 + b.b2 * b.x2 - b.a2 * b.y2) - b.a1 * b.y1;
            a.x2 = a.x1;
            a.x1 = v;
            a.y2 = a.y1;
            a.y1 = za;
            b.x2 = b.x1;
            b.x1 = v;
            b.y2 = b.y1;
            b.y1 = zb;
            wide_out[i] = za;
            narrow_out[i] = zb;
        }
        y1 = flush(y1);
        last = flush(last);
        a.y1 = flush(a.y1);
        a.y2 = flush(a.y2);
        b.y1 = flush(b.y1);
        b.y2 = flush(b.y2);
    }
    f.dc_x1 = x1;
    f.dc_y1 = y1;
    f.held = held;
    f.last = last;
    w.previous = flush(w.previous);
    f.level = w;
    keep_state(wide, a);
    keep_state(narrow, b);
}

void conditioner_init(Conditioner& c, std::uint32_t sample_rate, float cutoff_hz)
{
    c = Conditioner{};
    c.sample_rate = sample_rate;
    channel_front_init(c.front, sample_rate);
    path_filter_init(c.path, sample_rate, cutoff_hz);
    c.low_pass_on = c.path.low_pass_on;
}

void condition_samples(Conditioner& c, const float* in, std::size_t count, float* out)
{
    run_channel_front(c.front, in, count, out);
    run_path_filter(c.path, out, count, out);
}
