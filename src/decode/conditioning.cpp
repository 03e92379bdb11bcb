#include "decode/conditioning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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
    float slope = f.slope;
    PeakWindow w = f.level;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = in[i];
        // Flushed at once: in the silence between blocks the filters'
        // states decay towards denormals, which would slow every sample.
        float y = flush(x - x1 + r * y1);
        float input = x;
        const float level = w.current > w.previous ? w.current : w.previous;
        if (std::fabs(y) > click_ratio * level && held < click_max) {
            // As in lane_step: a click bridged, the high-pass fed the
            // input that gives the bridged value.
            y = std::clamp(last + slope, -level, level);
            input = x1 + y - r * y1;
            ++held;
        } else {
            held = 0;
            slope = y - last;
        }
        x1 = input;
        y1 = y;
        const float v = y;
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
    f.slope = flush(slope);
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
        p.low_pass.x1 = f.x1;
        p.low_pass.x2 = f.x2;
        p.low_pass.y1 = f.y1;
        p.low_pass.y2 = f.y2;
    }
}

// The states are flushed every this many samples rather than on every
// one, out of the filters' recursions; counted from the stream's start
// (ChannelFront::flush_phase), not from each call's.
constexpr std::size_t flush_every = 64;

}  // namespace

void upsampler_init(Upsampler& u, std::uint32_t sample_rate)
{
    u = Upsampler{};
    u.factor = sample_rate < upsample_below_rate ? upsample_factor : 1;
    if (u.factor == 1) {
        return;
    }
    // A windowed sinc (Kaiser, beta 5: some 50 dB against the images)
    // cut at the input's Nyquist frequency, in polyphase order.
    const std::size_t k_taps = upsample_taps_per_phase;
    const std::size_t length = u.factor * k_taps;
    const double beta = 5.0;
    auto bessel0 = [](double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<double> prototype(length);
    const double middle = (static_cast<double>(length) - 1.0) / 2.0;
    for (std::size_t m = 0; m < length; ++m) {
        const double t = (static_cast<double>(m) - middle) / u.factor;  // in input samples
        const double sinc = t == 0.0 ? 1.0 : std::sin(3.14159265358979 * t) / (3.14159265358979 * t);
        const double ratio = (static_cast<double>(m) - middle) / middle;
        const double window = bessel0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / bessel0(beta);
        prototype[m] = sinc * window;
    }
    u.taps.assign(length, 0.0f);
    for (std::uint32_t p = 0; p < u.factor; ++p) {
        for (std::size_t k = 0; k < k_taps; ++k) {
            u.taps[p * k_taps + k] = static_cast<float>(prototype[p + k * u.factor]);
        }
    }
    u.history.assign(k_taps - 1, 0.0f);
}

void upsample(Upsampler& u, const float* in, std::size_t count, float* out)
{
    if (u.factor == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = in[i];
        }
        return;
    }
    const std::size_t k_taps = upsample_taps_per_phase;
    const std::size_t kept = k_taps - 1;
    u.history.resize(kept);
    u.history.insert(u.history.end(), in, in + count);
    const float* x = u.history.data();
    for (std::size_t j = 0; j < count; ++j) {
        // x[kept + j] is input j; tap k takes input j - k.
        const float* newest = x + kept + j;
        for (std::uint32_t p = 0; p < u.factor; ++p) {
            const float* h = u.taps.data() + p * k_taps;
            float acc = 0.0f;
            for (std::size_t k = 0; k < k_taps; ++k) {
                acc += h[k] * newest[-static_cast<std::ptrdiff_t>(k)];
            }
            out[j * u.factor + p] = acc;
        }
    }
    u.history.erase(u.history.begin(), u.history.end() - static_cast<std::ptrdiff_t>(kept));
}

double upsampler_delay(const Upsampler& u)
{
    if (u.factor == 1) {
        return 0.0;
    }
    const double length = static_cast<double>(u.factor * upsample_taps_per_phase);
    return (length - 1.0) / 2.0 / u.factor;
}

std::uint32_t decimation_factor(std::uint32_t sample_rate, std::uint32_t min_rate)
{
    std::uint32_t factor = 1;
    while (sample_rate / (2 * factor) >= min_rate && factor < 64) {
        factor *= 2;
    }
    return factor;
}

void decimator_init(Decimator& d, std::uint32_t factor)
{
    d = Decimator{};
    d.factor = factor < 1 ? 1 : factor;
}

std::size_t decimate(Decimator& d, const float* in, std::size_t count, float* out)
{
    if (d.factor == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = in[i];
        }
        return count;
    }
    const float scale = 1.0f / static_cast<float>(d.factor);
    std::size_t written = 0;
    std::uint32_t fill = d.fill;
    float sum = d.sum;
    for (std::size_t i = 0; i < count; ++i) {
        sum += in[i];
        if (++fill == d.factor) {
            out[written++] = sum * scale;
            sum = 0.0f;
            fill = 0;
        }
    }
    d.fill = fill;
    d.sum = sum;
    return written;
}

namespace {

// One channel's state in the loop below, by value, so that the compiler
// keeps it in registers.
struct Lane {
    float x1, y1, r, last, slope, sum;
    std::uint32_t held, fill;
    PeakWindow w;
    Biquad a, b;
};

Lane load_lane(const ChannelFront& f, const PathFilter& wide, const PathFilter& narrow, const Decimator& step)
{
    Lane l{};
    l.x1 = f.dc_x1;
    l.y1 = f.dc_y1;
    l.r = f.dc_r;
    l.held = f.held;
    l.last = f.last;
    l.slope = f.slope;
    l.w = f.level;
    l.a = as_run(wide);
    l.b = as_run(narrow);
    l.fill = step.fill;
    l.sum = step.sum;
    return l;
}

void store_lane(Lane& l, ChannelFront& f, PathFilter& wide, PathFilter& narrow, Decimator& step)
{
    f.dc_x1 = l.x1;
    f.dc_y1 = l.y1;
    f.held = l.held;
    f.last = l.last;
    f.slope = l.slope;
    f.level = l.w;
    step.fill = l.fill;
    step.sum = l.sum;
    keep_state(wide, l.a);
    keep_state(narrow, l.b);
}

// Flushes the recursions' states that can sink into denormals: a Lane's,
// or four lanes' side by side (Lanes). Defined below, beside the vector
// form of flush.
template <class States>
void flush_states(States& l);

// One value through a direct-form-I section (a Biquad, or four of them side
// by side as BiquadLanes). The feedback of the last output comes last, so
// each recursion waits on one multiply and one subtraction.
template <class Section, class Value>
inline Value section_step(Section& s, Value in)
{
    const Value out = (s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a2 * s.y2) - s.a1 * s.y1;
    s.x2 = s.x1;
    s.x1 = in;
    s.y2 = s.y1;
    s.y1 = out;
    return out;
}

// One sample through the front and the wide filter; every `step` samples
// a mean through the narrow one (returns true when it wrote one).
inline bool lane_step(Lane& l, float x, std::uint32_t click_max, std::uint32_t step, float step_scale, float* wide_out,
                      float* narrow_out)
{
    float y = x - l.x1 + l.r * l.y1;
    float input = x;
    const float level = l.w.current > l.w.previous ? l.w.current : l.w.previous;
    if (std::fabs(y) > click_ratio * level && l.held < click_max) {
        // Far above every cycle around it: a click, bridged by the line
        // through the two values before it (kept within the level), and
        // the high-pass made to see the input that gives that value, so
        // that the click's end makes no step of its own. A real rise of
        // the level passes after click_max samples.
        y = std::clamp(l.last + l.slope, -level, level);
        input = l.x1 + y - l.r * l.y1;
        ++l.held;
    } else {
        l.held = 0;
        l.slope = y - l.last;
    }
    l.x1 = input;
    l.y1 = y;
    const float v = y;
    l.last = v;
    const float magnitude = std::fabs(v);
    l.w.current = magnitude > l.w.current ? magnitude : l.w.current;
    if (++l.w.fill == l.w.span) {
        l.w.previous = l.w.current;
        l.w.current = 0.0f;
        l.w.fill = 0;
    }
    *wide_out = section_step(l.a, v);
    l.sum += v;
    if (++l.fill != step) {
        return false;
    }
    const float u = l.sum * step_scale;
    l.sum = 0.0f;
    l.fill = 0;
    *narrow_out = section_step(l.b, u);
    return true;
}

}  // namespace

namespace {

// The states taken through a step of the level, as if the samples before
// it had been at the new level all along.
void carry_over(Lane& l, const LevelStep& step)
{
    const float g = step.gain;
    l.x1 = l.x1 * g + step.shift;
    l.y1 *= g;
    l.last *= g;
    l.slope *= g;
    l.w.current *= g;
    l.w.previous *= g;
    l.sum *= g;
    for (Biquad* b : {&l.a, &l.b}) {
        b->x1 *= g;
        b->x2 *= g;
        b->y1 *= g;
        b->y2 *= g;
    }
}

}  // namespace

std::size_t condition_channel(ChannelFront& f, PathFilter& wide, PathFilter& narrow, Decimator& narrow_step,
                              const float* in, std::size_t count, float* wide_out, float* narrow_out,
                              const std::vector<LevelStep>& steps)
{
    Lane l = load_lane(f, wide, narrow, narrow_step);
    const std::uint32_t click_max = f.click_max;
    const std::uint32_t step = narrow_step.factor;
    const float step_scale = 1.0f / static_cast<float>(step);
    std::size_t written = 0;
    std::size_t next_step = 0;
    std::uint32_t phase = f.flush_phase;
    for (std::size_t from = 0; from < count;) {
        const std::size_t due = flush_every - phase;
        const std::size_t to = due < count - from ? from + due : count;
        std::size_t i = from;
        while (next_step < steps.size() && steps[next_step].at < to) {
            const std::size_t at = steps[next_step].at;
            for (; i < at; ++i) {
                written += lane_step(l, in[i], click_max, step, step_scale, wide_out + i, narrow_out + written) ? 1 : 0;
            }
            carry_over(l, steps[next_step]);
            ++next_step;
        }
        for (; i < to; ++i) {
            written += lane_step(l, in[i], click_max, step, step_scale, wide_out + i, narrow_out + written) ? 1 : 0;
        }
        phase += static_cast<std::uint32_t>(to - from);
        if (phase == flush_every) {
            flush_states(l);
            phase = 0;
        }
        from = to;
    }
    store_lane(l, f, wide, narrow, narrow_step);
    f.flush_phase = phase;
    return written;
}

namespace {

// Four floats (or their bits) worked on at once. Only operations that
// round each lane as the scalar ones do: no fused multiply-add, no
// reordering.
typedef float Floats __attribute__((vector_size(16)));
typedef std::int32_t Masks __attribute__((vector_size(16)));

Floats select(Masks m, Floats a, Floats b)
{
    return reinterpret_cast<Floats>((m & reinterpret_cast<Masks>(a)) | (~m & reinterpret_cast<Masks>(b)));
}

Floats magnitude_of(Floats v)
{
    return reinterpret_cast<Floats>(reinterpret_cast<Masks>(v) & 0x7fffffff);
}

bool any(Masks m)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &m, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

Floats splat(float v)
{
    return Floats{v, v, v, v};
}

Floats flush(Floats v)
{
    return select(magnitude_of(v) < splat(1e-20f), splat(0.0f), v);
}

template <class States>
void flush_states(States& l)
{
    l.y1 = flush(l.y1);
    l.last = flush(l.last);
    l.sum = flush(l.sum);
    l.a.y1 = flush(l.a.y1);
    l.a.y2 = flush(l.a.y2);
    l.b.y1 = flush(l.b.y1);
    l.b.y2 = flush(l.b.y2);
}

// Four biquad sections side by side, one a lane.
struct BiquadLanes {
    Floats b0, b1, b2, a1, a2;
    Floats x1, x2, y1, y2;
};

BiquadLanes pack_sections(const Lane* one, Biquad Lane::*which)
{
    BiquadLanes s;
    auto pack = [&](float Biquad::*field) {
        return Floats{(one[0].*which).*field, (one[1].*which).*field, (one[2].*which).*field,
                      (one[3].*which).*field};
    };
    s.b0 = pack(&Biquad::b0);
    s.b1 = pack(&Biquad::b1);
    s.b2 = pack(&Biquad::b2);
    s.a1 = pack(&Biquad::a1);
    s.a2 = pack(&Biquad::a2);
    s.x1 = pack(&Biquad::x1);
    s.x2 = pack(&Biquad::x2);
    s.y1 = pack(&Biquad::y1);
    s.y2 = pack(&Biquad::y2);
    return s;
}

void unpack_section(const BiquadLanes& s, std::size_t lane, Biquad& to)
{
    to.x1 = s.x1[lane];
    to.x2 = s.x2[lane];
    to.y1 = s.y1[lane];
    to.y2 = s.y2[lane];
}

// Writes each lane's value where that lane's output goes.
inline void put_lanes(float* const* to, const std::size_t* stride, std::size_t i, Floats v)
{
    to[0][i] = v[0];
    to[1][i] = v[1];
    to[2][i * stride[2]] = v[2];
    to[3][i * stride[3]] = v[3];
}

// The states of up to four lanes, a Lane's fields side by side.
struct Lanes {
    Floats x1, y1, r, last, slope, sum;
    Masks held;
    Floats current, previous;
    BiquadLanes a, b;
};

}  // namespace

bool condition_channels(ChannelFront* const* fronts, PathFilter* const* wide, PathFilter* const* narrow,
                        Decimator* const* narrow_steps, std::size_t lanes, const float* const* in,
                        std::size_t count, float* const* wide_out, float* const* narrow_out,
                        std::size_t* narrow_written)
{
    if (lanes < 2 || lanes > condition_lanes) {
        return false;
    }
    Lane one[condition_lanes];
    for (std::size_t c = 0; c < lanes; ++c) {
        one[c] = load_lane(*fronts[c], *wide[c], *narrow[c], *narrow_steps[c]);
        const bool in_step = fronts[c]->click_max == fronts[0]->click_max && one[c].w.span == one[0].w.span &&
                             one[c].w.fill == one[0].w.fill && one[c].fill == one[0].fill &&
                             narrow_steps[c]->factor == narrow_steps[0]->factor &&
                             fronts[c]->flush_phase == fronts[0]->flush_phase;
        if (!in_step) {
            return false;
        }
    }
    // Lanes beyond the channels run on a copy of the first.
    for (std::size_t c = lanes; c < condition_lanes; ++c) {
        one[c] = one[0];
    }
    Lanes l;
    auto pack = [&](auto field) { return Floats{field(one[0]), field(one[1]), field(one[2]), field(one[3])}; };
    l.x1 = pack([](const Lane& o) { return o.x1; });
    l.y1 = pack([](const Lane& o) { return o.y1; });
    l.r = pack([](const Lane& o) { return o.r; });
    l.last = pack([](const Lane& o) { return o.last; });
    l.slope = pack([](const Lane& o) { return o.slope; });
    l.sum = pack([](const Lane& o) { return o.sum; });
    l.held = Masks{static_cast<std::int32_t>(one[0].held), static_cast<std::int32_t>(one[1].held),
                   static_cast<std::int32_t>(one[2].held), static_cast<std::int32_t>(one[3].held)};
    l.current = pack([](const Lane& o) { return o.w.current; });
    l.previous = pack([](const Lane& o) { return o.w.previous; });
    l.a = pack_sections(one, &Lane::a);
    l.b = pack_sections(one, &Lane::b);
    const Masks click_max = Masks{1, 1, 1, 1} * static_cast<std::int32_t>(fronts[0]->click_max);
    const std::uint32_t span = one[0].w.span;
    std::uint32_t level_fill = one[0].w.fill;
    const std::uint32_t step = narrow_steps[0]->factor;
    std::uint32_t fill = one[0].fill;
    const Floats step_scale = splat(1.0f / static_cast<float>(step));
    const Floats ratio = splat(click_ratio);
    std::size_t written = 0;
    const float* src[condition_lanes];
    float* wide_to[condition_lanes];
    float* narrow_to[condition_lanes];
    float spare_wide, spare_narrow;
    for (std::size_t c = 0; c < condition_lanes; ++c) {
        src[c] = in[c < lanes ? c : 0];
        wide_to[c] = c < lanes ? wide_out[c] : &spare_wide;
        narrow_to[c] = c < lanes ? narrow_out[c] : &spare_narrow;
    }
    const std::size_t lane_stride[condition_lanes] = {1, 1, lanes > 2 ? 1u : 0u, lanes > 3 ? 1u : 0u};
    std::uint32_t phase = fronts[0]->flush_phase;
    for (std::size_t from = 0; from < count;) {
        const std::size_t due = flush_every - phase;
        const std::size_t to = due < count - from ? from + due : count;
        for (std::size_t i = from; i < to; ++i) {
            const Floats x = Floats{src[0][i], src[1][i], src[2][i], src[3][i]};
            // As lane_step, lane by lane.
            Floats y = x - l.x1 + l.r * l.y1;
            const Floats level = select(l.current > l.previous, l.current, l.previous);
            const Masks click = (magnitude_of(y) > ratio * level) & (l.held < click_max);
            Floats input = x;
            if (__builtin_expect(any(click), 0)) {
                const Floats line = l.last + l.slope;
                const Floats low = -level;
                const Floats raised = select(line < low, low, line);
                const Floats bridged = select(level < raised, level, raised);
                y = select(click, bridged, y);
                input = select(click, l.x1 + y - l.r * l.y1, x);
                l.slope = select(click, l.slope, y - l.last);
                l.held = (l.held + 1) & click;
            } else {
                l.held = Masks{0, 0, 0, 0};
                l.slope = y - l.last;
            }
            l.x1 = input;
            l.y1 = y;
            const Floats v = y;
            l.last = v;
            const Floats magnitude = magnitude_of(v);
            l.current = select(magnitude > l.current, magnitude, l.current);
            if (++level_fill == span) {
                l.previous = l.current;
                l.current = splat(0.0f);
                level_fill = 0;
            }
            put_lanes(wide_to, lane_stride, i, section_step(l.a, v));
            l.sum += v;
            if (++fill != step) {
                continue;
            }
            const Floats u = l.sum * step_scale;
            l.sum = splat(0.0f);
            fill = 0;
            put_lanes(narrow_to, lane_stride, written, section_step(l.b, u));
            ++written;
        }
        phase += static_cast<std::uint32_t>(to - from);
        from = to;
        if (phase != flush_every) {
            continue;
        }
        phase = 0;
        flush_states(l);
    }
    for (std::size_t c = 0; c < lanes; ++c) {
        Lane& o = one[c];
        o.x1 = l.x1[c];
        o.y1 = l.y1[c];
        o.last = l.last[c];
        o.slope = l.slope[c];
        o.sum = l.sum[c];
        o.held = static_cast<std::uint32_t>(l.held[c]);
        o.w.current = l.current[c];
        o.w.previous = l.previous[c];
        o.w.fill = level_fill;
        o.fill = fill;
        unpack_section(l.a, c, o.a);
        unpack_section(l.b, c, o.b);
        store_lane(o, *fronts[c], *wide[c], *narrow[c], *narrow_steps[c]);
        fronts[c]->flush_phase = phase;
    }
    *narrow_written = written;
    return true;
}

void step_finder_init(StepFinder& s, std::uint32_t sample_rate)
{
    s = StepFinder{};
    const auto block = static_cast<std::uint32_t>(std::lround(step_block_seconds * static_cast<float>(sample_rate)));
    s.block = block < 2 ? 2 : block;
}

namespace {

struct Range {
    float high, low;
    float span() const { return high - low; }
};

// The range of the step_window_blocks blocks from `first` on.
Range blocks_range(const StepFinder& s, std::size_t first)
{
    return Range{s.window_highs[first], s.window_lows[first]};
}

bool near_ratio(float a, float b, float within = 2.0f)
{
    return a < within * b && b < within * a;
}

// Whether the level steps at block boundary j (of pending), and how.
bool judge(const StepFinder& s, std::size_t j, LevelStep& step)
{
    constexpr std::size_t w = step_window_blocks;
    const Range behind2 = blocks_range(s, j - 2 * w);
    const Range behind = blocks_range(s, j - w);
    const Range ahead = blocks_range(s, j);
    const Range ahead2 = blocks_range(s, j + w);
    if (behind.span() < step_min_range || ahead.span() < step_min_range) {
        return false;
    }
    if (!near_ratio(behind.span(), behind2.span()) || !near_ratio(ahead.span(), ahead2.span())) {
        return false;
    }
    if (ahead.span() >= step_drop_ratio * behind.span()) {
        return false;
    }
    step.gain = ahead.span() / behind.span();
    return true;
}

// The range of samples [from, to) of pending.
float samples_range(const StepFinder& s, std::size_t from, std::size_t to)
{
    const auto [low, high] = std::minmax_element(s.pending.begin() + static_cast<std::ptrdiff_t>(from),
                                                 s.pending.begin() + static_cast<std::ptrdiff_t>(to));
    return *high - *low;
}

// The sample the step lies at, within two blocks of boundary j: where the
// signal, taken back through the step, runs on most smoothly from the
// samples before it (over the step's sample and the next, so that a step
// where the tone crosses zero shows in its slope) while as it stands it
// does not. Where the tone crosses zero the step shows in no sample, and
// a sample early or late there costs little.
std::size_t locate(const StepFinder& s, std::size_t j, const LevelStep& step)
{
    const std::size_t b = s.block;
    const float* x = s.pending.data();
    std::size_t best = j * b;
    float best_score = -std::numeric_limits<float>::infinity();
    const float undo = 1.0f / step.gain;
    for (std::size_t n = (j - step_place_reach_blocks) * b; n < (j + 2) * b; ++n) {
        const float predicted = 2.0f * x[n - 1] - x[n - 2];
        const float next_predicted = 2.0f * x[n] - x[n - 1];
        const float back_now = x[n] * undo;
        const float back_next_predicted = 2.0f * back_now - x[n - 1];
        const float raw = std::fabs(x[n] - predicted) + std::fabs(x[n + 1] - next_predicted);
        const float undone = std::fabs(back_now - predicted) + std::fabs(x[n + 1] * undo - back_next_predicted);
        const float value = raw - 2.0f * undone;
        if (value > best_score) {
            best_score = value;
            best = n;
        }
    }
    return best;
}

float middle(const Range& r)
{
    return 0.5f * (r.high + r.low);
}

// Whether the offset steps within block j (of pending): the middle of the
// signal's range over the three blocks ahead of it differs from the
// middle over the three behind by offset_step_min of the tone's level or
// more, while the three blocks beyond each of these agree with them (a
// trend, such as mains hum, moves every middle in turn; a click moves one),
// and the ranges agree (a step of the offset leaves the tone's level as it
// was). `strength` is the jump against the level.
bool judge_offset(const StepFinder& s, std::size_t j, LevelStep& step, float& strength, float& level)
{
    constexpr std::size_t w = step_window_blocks;
    const Range behind = blocks_range(s, j - w);
    const Range ahead = blocks_range(s, j + 1);
    level = 0.5f * std::max(behind.span(), ahead.span());
    if (level < 0.5f * step_min_range) {
        return false;
    }
    const float jump = middle(ahead) - middle(behind);
    const float magnitude = std::fabs(jump);
    if (magnitude < offset_step_min * level) {
        return false;
    }
    const Range behind2 = blocks_range(s, j - 2 * w);
    const Range ahead2 = blocks_range(s, j + 1 + w);
    const float drift_behind = middle(behind) - middle(behind2);
    const float drift_ahead = middle(ahead2) - middle(ahead);
    if (std::fabs(drift_behind) > offset_drift_max * magnitude || std::fabs(drift_ahead) > offset_drift_max * magnitude) {
        return false;
    }
    if (!near_ratio(behind.span(), ahead.span(), offset_span_ratio) ||
        !near_ratio(behind.span(), behind2.span(), offset_span_ratio) ||
        !near_ratio(ahead.span(), ahead2.span(), offset_span_ratio)) {
        return false;
    }
    step.gain = 1.0f;
    step.shift = jump;
    strength = magnitude / level;
    return true;
}

// A predictor of the signal's slope (its differences from sample to
// sample) from the four before it, fitted by least squares over stretches
// of the tone: a sine of either of a tape's two tones, or a mix of both,
// it predicts all but exactly, so that a step, an impulse in the slope,
// stands out of its errors.
struct SlopePredictor {
    static constexpr std::size_t order = 4;
    double a[order] = {};
    double variance = 0.0;  // of its errors over the stretches
};

double slope_at(const float* x, std::size_t i)
{
    return static_cast<double>(x[i]) - static_cast<double>(x[i - 1]);
}

SlopePredictor fit_slopes(const float* const* stretches, std::size_t count, std::size_t length)
{
    constexpr std::size_t p = SlopePredictor::order;
    // The normal equations, the right-hand side in the last column.
    double m[p][p + 1] = {};
    std::size_t rows = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const float* x = stretches[k];
        for (std::size_t i = p + 1; i < length; ++i) {
            double past[p];
            for (std::size_t t = 0; t < p; ++t) {
                past[t] = slope_at(x, i - 1 - t);
            }
            const double now = slope_at(x, i);
            for (std::size_t r = 0; r < p; ++r) {
                for (std::size_t c = 0; c < p; ++c) {
                    m[r][c] += past[r] * past[c];
                }
                m[r][p] += past[r] * now;
            }
            ++rows;
        }
    }
    // A touch of ridge keeps a square tone's (or silence's) equations
    // solvable.
    double trace = 0.0;
    for (std::size_t r = 0; r < p; ++r) {
        trace += m[r][r];
    }
    for (std::size_t r = 0; r < p; ++r) {
        m[r][r] += 1e-6 * trace + 1e-12;
    }
    for (std::size_t c = 0; c < p; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < p; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) {
                pivot = r;
            }
        }
        for (std::size_t k = 0; k <= p; ++k) {
            std::swap(m[c][k], m[pivot][k]);
        }
        for (std::size_t r = 0; r < p; ++r) {
            if (r != c) {
                const double q = m[r][c] / m[c][c];
                for (std::size_t k = c; k <= p; ++k) {
                    m[r][k] -= q * m[c][k];
                }
            }
        }
    }
    SlopePredictor f;
    for (std::size_t r = 0; r < p; ++r) {
        f.a[r] = m[r][p] / m[r][r];
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const float* x = stretches[k];
        for (std::size_t i = p + 1; i < length; ++i) {
            double predicted = 0.0;
            for (std::size_t t = 0; t < p; ++t) {
                predicted += f.a[t] * slope_at(x, i - 1 - t);
            }
            const double e = slope_at(x, i) - predicted;
            sum += e * e;
        }
    }
    f.variance = rows > 0 ? sum / static_cast<double>(rows) : 0.0;
    return f;
}

// How much better the slope predictor runs over sample n and the few after
// it with the jump `d` taken off from n on than as the signal stands, in
// units of its own errors (at least `floor`).
float slope_evidence(const SlopePredictor& f, const float* x, std::size_t n, float d, float floor)
{
    constexpr std::size_t p = SlopePredictor::order;
    double raw = 0.0;
    double undone = 0.0;
    for (std::size_t i = n; i <= n + p; ++i) {
        double predicted_raw = 0.0;
        double predicted_undone = 0.0;
        for (std::size_t t = 0; t < p; ++t) {
            const double slope = slope_at(x, i - 1 - t);
            predicted_raw += f.a[t] * slope;
            predicted_undone += f.a[t] * (i - 1 - t == n ? slope - d : slope);
        }
        const double now = slope_at(x, i);
        const double error_raw = now - predicted_raw;
        const double error_undone = (i == n ? now - d : now) - predicted_undone;
        raw += error_raw * error_raw;
        undone += error_undone * error_undone;
    }
    const double variance = f.variance + static_cast<double>(floor) * floor;
    return static_cast<float>((raw - undone) / (2.0 * variance * (p + 1)));
}

// Where an offset step lies, and how surely it is one.
struct OffsetPlace {
    std::size_t at;
    float shifted;  // how much more the tone ahead, taken back by the jump, is like the tone behind than as it is
    float bends;   // how much more the signal's bends there are the tone's own with the jump taken off
    float slopes;  // how much better the slope predictor runs there with the jump taken off
};

// The sample an offset step lies at, within block j or one either side,
// judged against the tone in the three blocks that border those on each
// side. The samples before it are like those behind and the samples from
// it on like those ahead (each counts the share of a window's samples
// within `tolerance` of it, nearer ones more): this places a square
// tone's step to the sample, even where an edge of the tone is as large
// as the jump. And the step, taken off, leaves the tone as it runs: the
// bends (second differences) at the sample and the next, where a step
// bends the signal by the jump and back, become like the tone's own
// where as they stand they are not, and the slope predictor runs on
// where as it stands it errs (a sine's values on either side overlap,
// its curve does not).
OffsetPlace locate_offset(const StepFinder& s, std::size_t j, float d, float tolerance)
{
    constexpr std::size_t w = step_window_blocks;
    const std::size_t b = s.block;
    const float* x = s.pending.data();
    const std::size_t lo = (j - 1) * b;
    const std::size_t hi = (j + 2) * b;
    const float* behind = x + (j - 1 - w) * b;
    const float* ahead = x + (j + 2) * b;
    const std::size_t window = w * b;
    const float reach = 1.0f / tolerance;
    auto like = [&](float v, const float* in) {
        float near = 0.0f;
        for (std::size_t k = 0; k < window; ++k) {
            near += std::max(0.0f, 1.0f - std::fabs(in[k] - v) * reach);
        }
        return near / static_cast<float>(window);
    };
    auto like_bend = [&](float v) {
        float near = 0.0f;
        for (const float* in : {behind, ahead}) {
            for (std::size_t k = 2; k < window; ++k) {
                near += std::max(0.0f, 1.0f - std::fabs(in[k] - 2.0f * in[k - 1] + in[k - 2] - v) * reach);
            }
        }
        return near / static_cast<float>(2 * (window - 2)) + offset_bend_floor;
    };
    // total[n - lo]: how much the samples of [lo, n) are like those behind
    // and those of [n, hi) like those ahead.
    std::vector<float> total(hi - lo + 1);
    std::vector<float> like_behind(hi - lo);
    std::vector<float> like_ahead(hi - lo);
    float sum = 0.0f;
    for (std::size_t m = lo; m < hi; ++m) {
        like_behind[m - lo] = like(x[m], behind);
        like_ahead[m - lo] = like(x[m], ahead);
        sum += like_ahead[m - lo];
    }
    total[0] = sum;
    for (std::size_t m = lo; m < hi; ++m) {
        sum += like_behind[m - lo] - like_ahead[m - lo];
        total[m - lo + 1] = sum;
    }
    const float* stretches[2] = {behind, ahead};
    const SlopePredictor predictor = fit_slopes(stretches, 2, window);
    float shifted = 0.0f;
    for (std::size_t k = 0; k < window; ++k) {
        shifted += like(ahead[k] - d, behind) - like(ahead[k], behind) + like(behind[k] + d, ahead) - like(behind[k], ahead);
    }
    shifted /= static_cast<float>(2 * window);
    OffsetPlace best{j * b, shifted, 0.0f, 0.0f};
    float best_score = -std::numeric_limits<float>::infinity();
    for (std::size_t n = lo; n <= hi; ++n) {
        const float e0 = x[n] - 2.0f * x[n - 1] + x[n - 2];
        const float e1 = x[n + 1] - 2.0f * x[n] + x[n - 1];
        const float bends = std::log(like_bend(e0 - d) * like_bend(e1 + d) / (like_bend(e0) * like_bend(e1)));
        const float slopes = slope_evidence(predictor, x, n, d, offset_slope_floor * tolerance);
        const float score = total[n - lo] + bends + slopes;
        if (score > best_score) {
            best_score = score;
            best = OffsetPlace{n, shifted, bends, slopes};
        }
    }
    return best;
}

// An offset step at boundary j or the next where it shows most (j moves
// there), placed to its sample, if the signal there bears it out: a trend
// or hiss whose middles only looked like a step leaves the tone's curve
// as it was.
bool find_offset_step(const StepFinder& s, std::size_t& j, LevelStep& found)
{
    LevelStep step{};
    float strength = 0.0f;
    float level = 0.0f;
    if (!judge_offset(s, j, step, strength, level)) {
        return false;
    }
    std::size_t at = j;
    for (std::size_t k = 1; k < step_settle_blocks; ++k) {
        LevelStep later{};
        float later_strength = 0.0f;
        float later_level = 0.0f;
        if (!judge_offset(s, at + 1, later, later_strength, later_level) || later_strength <= strength) {
            break;
        }
        step = later;
        strength = later_strength;
        level = later_level;
        at += 1;
    }
    const OffsetPlace place = locate_offset(s, at, step.shift, offset_place_tolerance * level);
    if (place.shifted < offset_shift_min || (place.bends < offset_bend_evidence_min && place.slopes < offset_slope_evidence_min)) {
        return false;
    }
    step.at = place.at;
    found = step;
    j = at;
    return true;
}

}  // namespace

void find_steps(StepFinder& s, const float* in, std::size_t count, bool final)
{
    s.pending.insert(s.pending.end(), in, in + count);
    const std::size_t b = s.block;
    const std::size_t whole = s.pending.size() / b;
    // Blocks measured by an earlier call keep their figures.
    const std::size_t measured = s.highs.size();
    s.highs.resize(whole);
    s.lows.resize(whole);
    for (std::size_t k = measured; k < whole; ++k) {
        float high = s.pending[k * b];
        float low = high;
        for (std::size_t i = k * b + 1; i < (k + 1) * b; ++i) {
            high = std::max(high, s.pending[i]);
            low = std::min(low, s.pending[i]);
        }
        s.highs[k] = high;
        s.lows[k] = low;
    }
    // Each window's range once, for the judges of every boundary that
    // looks at it.
    const std::size_t windows = whole >= step_window_blocks ? whole - step_window_blocks + 1 : 0;
    const std::size_t ranged = s.window_highs.size();
    s.window_highs.resize(windows);
    s.window_lows.resize(windows);
    for (std::size_t k = ranged; k < windows; ++k) {
        float high = s.highs[k];
        float low = s.lows[k];
        for (std::size_t i = k + 1; i < k + step_window_blocks; ++i) {
            high = std::max(high, s.highs[i]);
            low = std::min(low, s.lows[i]);
        }
        s.window_highs[k] = high;
        s.window_lows[k] = low;
    }
    constexpr std::size_t w = step_window_blocks;
    const std::uint64_t base_block = s.base / b;
    std::size_t j = static_cast<std::size_t>(s.next - base_block);
    for (; j + 2 * w + step_settle_blocks <= whole; ++j) {
        if (j < 2 * w) {
            continue;
        }
        LevelStep step{};
        if (find_offset_step(s, j, step)) {
            step.at += static_cast<std::size_t>(s.base);
            s.found.push_back(step);
            // The windows around the next boundaries still hold the step.
            j += 2 * w - 1;
            continue;
        }
        if (!judge(s, j, step)) {
            continue;
        }
        // The windows may see a step a boundary before it comes (the range
        // ahead falls once the old level's last peak is behind): the step
        // is at the boundary of the next few where it shows most.
        for (std::size_t k = 1; k <= step_settle_blocks; ++k) {
            LevelStep later{};
            if (!judge(s, j + 1, later) || later.gain >= step.gain) {
                break;
            }
            step = later;
            j += 1;
        }
        step.at = locate(s, j, step);
        // A level that slides down over a millisecond or so (a dip's edge)
        // the high-pass follows as it is; a step drops from one block to
        // the next.
        const float before = samples_range(s, step.at - b, step.at);
        const float after = samples_range(s, step.at, step.at + b);
        if (after < step_sharp_ratio * before) {
            step.at += static_cast<std::size_t>(s.base);
            s.found.push_back(step);
            // The windows around the next boundaries still hold the step.
            j += 2 * w - 1;
        }
    }
    s.next = base_block + j;
    // Samples before the blocks a step judged at the next boundary can be
    // placed in can hold no step any more.
    constexpr std::uint64_t reach = step_place_reach_blocks;
    std::uint64_t until = final ? s.base + s.pending.size() : (s.next > reach ? (s.next - reach) * b : 0);
    until = std::max(until, s.released);
    s.out.assign(s.pending.begin() + static_cast<std::ptrdiff_t>(s.released - s.base),
                 s.pending.begin() + static_cast<std::ptrdiff_t>(until - s.base));
    s.steps.clear();
    std::size_t used = 0;
    while (used < s.found.size() && s.found[used].at < until) {
        LevelStep step = s.found[used++];
        step.at = step.at > s.released ? step.at - static_cast<std::size_t>(s.released) : 0;
        s.steps.push_back(step);
    }
    s.found.erase(s.found.begin(), s.found.begin() + static_cast<std::ptrdiff_t>(used));
    s.released = until;
    // Kept: the blocks the next boundary's windows look back on.
    const std::uint64_t keep_block = s.next > 2 * w ? s.next - 2 * w : 0;
    const std::uint64_t keep = std::min<std::uint64_t>(keep_block * b, s.released);
    const std::uint64_t drop = (keep / b) * b;
    if (drop > s.base) {
        s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(drop - s.base));
        const auto blocks = static_cast<std::ptrdiff_t>((drop - s.base) / b);
        s.highs.erase(s.highs.begin(), s.highs.begin() + blocks);
        s.lows.erase(s.lows.begin(), s.lows.begin() + blocks);
        const auto windows_dropped = std::min<std::ptrdiff_t>(blocks, static_cast<std::ptrdiff_t>(s.window_highs.size()));
        s.window_highs.erase(s.window_highs.begin(), s.window_highs.begin() + windows_dropped);
        s.window_lows.erase(s.window_lows.begin(), s.window_lows.begin() + windows_dropped);
        s.base = drop;
    }
    if (final) {
        s.pending.clear();
        s.highs.clear();
        s.lows.clear();
        s.window_highs.clear();
        s.window_lows.clear();
        s.base = s.released;
        s.next = (s.released + b - 1) / b;
    }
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
