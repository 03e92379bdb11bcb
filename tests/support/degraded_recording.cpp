/*
 * Builds tapes as float samples in memory and then spoils them step by step. A generator yields a
 * Recording, the faults change it in place, and the steps that alter its length or rate return a
 * new one; to_wav turns the result into bytes. Calls share nothing but the Recording, so their
 * order counts: several faults scale to the peak or power they find when called, which includes
 * whatever earlier faults added. The random ones start their own generator from the seed, so one
 * call does not disturb another.
 */
#include "support/degraded_recording.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <random>

#include "signal/wav_reader.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Appends `count` sine cycles at 0.8 of full scale. phase_error belongs to the caller and has to
// be passed on from call to call, or the rounding would start afresh with every bit and the tape
// would drift from its nominal speed.
void cycles(std::vector<float>& out, double samples_per_cycle, int count, bool inverted, double& phase_error)
{
    for (int c = 0; c < count; ++c) {
        // Whole samples per cycle, with the remainder carried so the tone
        // keeps its frequency on average.
        const double exact = samples_per_cycle + phase_error;
        // At 18.375 samples per cycle the first cycle gets 18 and carries 0.375, the second sees
        // 18.75, gets 19 and carries -0.25, the third sees 18.125 and gets 18 again.
        const int n = static_cast<int>(std::lround(exact));
        phase_error = exact - n;
        for (int k = 0; k < n; ++k) {
            // Low half first, as this program's own cells.
            const double v = -std::sin(2.0 * pi * (k + 0.5) / n) * 0.8;
            out.push_back(static_cast<float>(inverted ? -v : v));
        }
    }
}

void silence(std::vector<float>& out, std::size_t count)
{
    out.insert(out.end(), count, 0.0f);
}

void quantise_8_bit(std::vector<float>& s)
{
    for (float& v : s) {
        // Steps of 1/128: 0.8 becomes 102.4, then 102, and comes back as 0.797. The positive side
        // ends at 127, so 1.0 comes back as 0.992, while -1.0 is kept exactly.
        const long q = std::lround(v * 128.0) ;
        v = static_cast<float>(std::clamp(q, -128L, 127L)) / 128.0f;
    }
}

// One second-order filter section. It remembers its last two inputs and outputs, so samples have
// to pass through in order, and each pass over a recording needs a fresh section.
struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float run(float x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves first; the other way round, x2 would receive the new input and the
        // sample before it would be lost.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
};

// The two sections of a fourth-order Butterworth filter.
void butterworth4(Recording& r, double hz, bool high)
{
    // The Q of each section. Both use the same corner frequency, and the second filters what the
    // first put out; together they give the flat fourth-order response that neither has alone.
    const double q_values[2] = {0.54119610, 1.3065630};
    for (double q : q_values) {
        // The tangent corrects the corner for the frequency warping of the bilinear transform, so
        // it falls at `hz` itself. `hz` has to stay below half the sample rate, where the tangent
        // runs to infinity.
        const double k = std::tan(pi * hz / r.rate);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        Section s{};
        if (high) {
            s.b0 = norm;
            s.b1 = -2.0 * norm;
            s.b2 = norm;
        } else {
            s.b0 = k * k * norm;
            // b0, b1 and b2 add up to the sum of 1, a1 and a2, so a constant level passes the low
            // pass unchanged. In the high pass they add up to 0, which removes it.
            s.b1 = 2.0 * s.b0;
            s.b2 = s.b0;
        }
        s.a1 = 2.0 * (k * k - 1.0) * norm;
        s.a2 = (1.0 - k / q + k * k) * norm;
        for (float& v : r.samples) {
            v = s.run(v);
        }
    }
}

// Cubic (Catmull-Rom) interpolation at a fractional position.
float sample_at(const std::vector<float>& s, double position)
{
    const auto i = static_cast<long>(std::floor(position));
    const double t = position - static_cast<double>(i);
    // Neighbours beyond either end count as silence, so any position may be asked for, and the
    // curve fades towards zero at the edges of the recording.
    auto at = [&](long k) {
        return k < 0 || k >= static_cast<long>(s.size()) ? 0.0 : static_cast<double>(s[static_cast<std::size_t>(k)]);
    };
    const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    // At a whole position t is 0 and the sample itself comes back. Position 2.25 lies a quarter of
    // the way from sample 2 to sample 3, with samples 1 and 4 shaping the curve.
    const double v =
        p1 + 0.5 * t * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
    return static_cast<float>(v);
}

float peak_of(const std::vector<float>& s)
{
    float peak = 0.0f;
    for (float v : s) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. put32 builds on this
// and writes its low half first.
void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

void put_id(Bytes& b, const char* id)
{
    for (const char* c = id; *c != '\0'; ++c) {
        b.push_back(static_cast<std::uint8_t>(*c));
    }
}

}  // namespace

Recording classic_tape(const std::vector<ClassicBlock>& blocks, int baud, bool inverted, std::uint32_t rate)
{
    Recording r{rate, {}};
    const double cell = static_cast<double>(rate) / baud;
    // Keeps the leader's duration equal at both speeds: at 43200 Hz, 16000 cycles of 18 samples
    // and 32000 of 9 both make 288000 samples. The division is a whole one, so a baud below 1200
    // would leave no leader at all.
    const int doubling = baud / 1200;
    // One remainder for the whole tape, handed through leaders, bits and blocks alike.
    double error = 0.0;
    silence(r.samples, rate / 2);
    for (const ClassicBlock& block : blocks) {
        silence(r.samples, block.long_leader ? rate * 2 : rate);
        cycles(r.samples, cell / 2.0, (block.long_leader ? 16000 : 4000) * doubling, inverted, error);
        for (std::uint8_t byte : block.bytes) {
            cycles(r.samples, cell, 1, inverted, error);  // start bit
            // Lowest bit first. With the start bit and two stop bits a byte takes 11 cells, which
            // is 396 samples at 1200 baud and 43200 Hz.
            for (int bit = 0; bit < 8; ++bit) {
                if ((byte >> bit) & 1) {
                    cycles(r.samples, cell / 2.0, 2, inverted, error);
                } else {
                    cycles(r.samples, cell, 1, inverted, error);
                }
            }
            cycles(r.samples, cell / 2.0, 4, inverted, error);  // two stop bits
        }
    }
    silence(r.samples, rate);
    // Done last, over the finished tape, so that each sample is rounded once; silence stays
    // exactly 0.
    quantise_8_bit(r.samples);
    return r;
}

Recording cell_tape(const std::vector<ClassicBlock>& blocks, const std::vector<int>& zero,
                    const std::vector<int>& one, std::uint32_t rate, float level, bool inverted,
                    int long_leader_cells, int short_leader_cells)
{
    Recording r{rate, {}};
    const float low = inverted ? level : -level;
    // Even entries of the run list are low and odd ones high. With {8, 12} at level 0.5 a cell is
    // 8 samples at -0.5 and 12 at 0.5, or the reverse signs when inverted. Lengths must not be
    // negative, since they are converted to an unsigned count.
    auto cell = [&](const std::vector<int>& runs) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            r.samples.insert(r.samples.end(), static_cast<std::size_t>(runs[k]), k % 2 == 0 ? low : -low);
        }
    };
    silence(r.samples, rate / 2);
    for (const ClassicBlock& block : blocks) {
        silence(r.samples, block.long_leader ? rate * 2 : rate);
        for (int i = 0; i < (block.long_leader ? long_leader_cells : short_leader_cells); ++i) {
            cell(one);
        }
        for (std::uint8_t byte : block.bytes) {
            cell(zero);
            for (int bit = 0; bit < 8; ++bit) {
                cell((byte >> bit) & 1 ? one : zero);
            }
            cell(one);
            cell(one);
        }
    }
    silence(r.samples, rate);
    return r;
}

Recording from_u8(const std::vector<std::uint8_t>& samples, std::uint32_t rate, unsigned repeat)
{
    // The rate grows with the repeats, so the duration stays: 11025 Hz with each sample four times
    // becomes 44100 Hz. Byte 128 maps to 0, 0 to -1 and 255 to 0.992.
    Recording r{rate * repeat, {}};
    r.samples.reserve(samples.size() * repeat);
    for (std::uint8_t s : samples) {
        const float v = (static_cast<float>(s) - 128.0f) / 128.0f;
        r.samples.insert(r.samples.end(), repeat, v);
    }
    return r;
}

void add_dc(Recording& r, float offset)
{
    for (float& v : r.samples) {
        v += offset;
    }
}

void add_white_noise(Recording& r, double snr_db, unsigned seed)
{
    double power = 0.0;
    std::size_t counted = 0;
    for (float v : r.samples) {
        // Leaves silence out of the mean, or long pauses would lower the measured power and with
        // it the noise. This works only while pauses are near zero, so an offset or noise added
        // beforehand makes them count as tone.
        if (std::fabs(v) > 1e-3f) {
            power += static_cast<double>(v) * v;
            ++counted;
        }
    }
    power = counted > 0 ? power / static_cast<double>(counted) : 0.0;
    // A sine of peak 0.8 has a power of 0.32; at 20 dB the noise gets 0.0032, a sigma of about
    // 0.057. The noise is then laid over the pauses too.
    const double sigma = std::sqrt(power / std::pow(10.0, snr_db / 10.0));
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& v : r.samples) {
        v += static_cast<float>(noise(generator));
    }
}

void add_hum(Recording& r, double hz, double relative_db)
{
    float peak = 0.0f;
    for (float v : r.samples) {
        peak = std::max(peak, std::fabs(v));
    }
    const double amplitude = peak * std::pow(10.0, relative_db / 20.0);
    const double step = 2.0 * std::numbers::pi * hz / r.rate;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] += static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
    }
}

void set_level(Recording& r, double dbfs)
{
    float peak = 0.0f;
    for (float v : r.samples) {
        peak = std::max(peak, std::fabs(v));
    }
    // A silent or empty recording has no peak to scale from, and the gain below would divide by
    // zero.
    if (peak <= 0.0f) {
        return;
    }
    const auto gain = static_cast<float>(std::pow(10.0, dbfs / 20.0) / peak);
    for (float& v : r.samples) {
        v *= gain;
    }
}

void clip(Recording& r, float gain, float limit)
{
    for (float& v : r.samples) {
        // The gain comes before the limit: 0.8 with a gain of 2 is 1.6 and is cut to a limit of 1.
        // `limit` must not be negative, or the bounds of clamp would be reversed.
        v = std::clamp(v * gain, -limit, limit);
    }
}

void low_pass(Recording& r, double hz)
{
    butterworth4(r, hz, false);
}

void high_pass(Recording& r, double hz)
{
    butterworth4(r, hz, true);
}

// Reads the source in steps of `factor` but keeps its rate, which is what shifts the tones: at
// factor 2, 1000 samples become 500 and every tone rises an octave. `factor` has to be above zero.
Recording change_speed(const Recording& r, double factor)
{
    Recording out{r.rate, {}};
    const auto count = static_cast<std::size_t>(static_cast<double>(r.samples.size()) / factor);
    out.samples.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        out.samples.push_back(sample_at(r.samples, static_cast<double>(n) * factor));
    }
    return out;
}

Recording wow_and_flutter(const Recording& r, double wow_depth, double wow_hz, double flutter_depth,
                          double flutter_hz)
{
    Recording out{r.rate, {}};
    out.samples.reserve(r.samples.size());
    double position = 0.0;
    std::size_t n = 0;
    while (position < static_cast<double>(r.samples.size())) {
        out.samples.push_back(sample_at(r.samples, position));
        const double t = static_cast<double>(n) / r.rate;
        // The speed follows output time, and the position adds up the varying steps. The two
        // depths together have to stay below 1, so that each step moves forward and the loop
        // reaches the end. Flutter starts one radian on, so the two swings do not begin together.
        position += 1.0 + wow_depth * std::sin(2.0 * pi * wow_hz * t) +
                    flutter_depth * std::sin(2.0 * pi * flutter_hz * t + 1.0);
        ++n;
    }
    return out;
}

void dropout(Recording& r, double at_seconds, double milliseconds)
{
    // Both values are cut to whole samples: 5 ms at 44100 Hz is 220.5 and silences 220. A start
    // beyond the end changes nothing.
    const auto from = static_cast<std::size_t>(at_seconds * r.rate);
    const auto count = static_cast<std::size_t>(milliseconds / 1000.0 * r.rate);
    for (std::size_t i = from; i < from + count && i < r.samples.size(); ++i) {
        r.samples[i] = 0.0f;
    }
}

Recording resample(const Recording& r, std::uint32_t rate)
{
    Recording source = r;
    if (rate < r.rate) {
        // Tones above half the new rate would fold back as false lower ones. The corner sits a
        // little below that half, 9922.5 Hz for 22050, because the filter falls off gradually. It
        // works on a copy, as `r` belongs to the caller.
        low_pass(source, 0.45 * rate);
    }
    const double step = static_cast<double>(r.rate) / rate;
    Recording out{rate, {}};
    const auto count = static_cast<std::size_t>(static_cast<double>(r.samples.size()) / step);
    out.samples.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        out.samples.push_back(sample_at(source.samples, static_cast<double>(n) * step));
    }
    return out;
}

// `bits` has to be 8 or 16: the header's sizes are computed from it, while any value but 8 writes
// two bytes per sample.
Bytes to_wav(const Recording& r, unsigned bits, unsigned channels, bool invert_second)
{
    const std::uint32_t bytes_per_sample = bits / 8;
    const std::uint32_t data = static_cast<std::uint32_t>(r.samples.size()) * bytes_per_sample * channels;
    Bytes b;
    b.reserve(44 + data);
    put_id(b, "RIFF");
    // Counts everything after this field: the 36 header bytes that remain plus the data.
    put32(b, 36 + data);
    put_id(b, "WAVEfmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, r.rate);
    put32(b, r.rate * bytes_per_sample * channels);
    put16(b, static_cast<std::uint16_t>(bytes_per_sample * channels));
    put16(b, static_cast<std::uint16_t>(bits));
    put_id(b, "data");
    put32(b, data);
    for (float v : r.samples) {
        for (unsigned c = 0; c < channels; ++c) {
            const float s = (c == 1 && invert_second) ? -v : v;
            if (bits == 8) {
                // Unsigned with 128 as the middle: -1 gives 0, 0 gives 128, and 1 would give 256
                // and is held at 255.
                b.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(s * 128.0f) + 128L, 0L, 255L)));
            } else {
                put16(b, static_cast<std::uint16_t>(
                             static_cast<std::int16_t>(std::clamp(std::lround(s * 32768.0f), -32768L, 32767L))));
            }
        }
    }
    return b;
}

Bytes to_wav_channels(const std::vector<Recording>& channels, unsigned bits)
{
    std::vector<Bytes> each;
    for (const Recording& c : channels) {
        each.push_back(to_wav(c, bits, 1));
    }
    // The first recording sets the rate, the header and the number of frames, so a longer one is
    // cut to its length. The list must not be empty.
    Bytes b = to_wav(channels.front(), bits, static_cast<unsigned>(channels.size()));
    const std::size_t width = bits / 8;
    const std::size_t frame = width * channels.size();
    const std::size_t frames = (b.size() - 44) / frame;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < frames && 44 + (i + 1) * width <= each[c].size(); ++i) {
            for (std::size_t k = 0; k < width; ++k) {
                // Interleaves by copying whole samples. In 16-bit stereo, frame 3 of the second
                // channel is read at 44 + 6 = 50 and written at 44 + 12 + 2 = 58.
                b[44 + i * frame + c * width + k] = each[c][44 + i * width + k];
            }
        }
    }
    return b;
}

// Reads fixed offsets and expects the samples at byte 44, the layout to_wav writes. An image
// shorter than that gives a rate of 0 and no samples.
Recording from_wav16(const Bytes& wav)
{
    Recording r{0, {}};
    if (wav.size() < 44) {
        return r;
    }
    r.rate = wav[24] | wav[25] << 8 | wav[26] << 16 | static_cast<std::uint32_t>(wav[27]) << 24;
    const unsigned channels = wav[22] | wav[23] << 8;
    const std::size_t frame = 2u * channels;
    for (std::size_t at = 44; at + frame <= wav.size(); at += frame) {
        // The cast to 16 bits restores the sign: bytes 00 80 make 32768, which becomes -32768 and
        // then -1.0. Stepping by a whole frame skips the other channel.
        r.samples.push_back(static_cast<float>(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8)) / 32768.0f);
    }
    return r;
}

void agc_drops(Recording& r, double drop_db, double per_second, double recover_ms, double phase)
{
    const double period = r.rate / per_second;
    const double recover = recover_ms / 1000.0 * r.rate;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // Since the last drop; the first comes a quarter period in.
        const double since = std::fmod(static_cast<double>(i) + phase * period, period);
        // The gain is 10^(db/20), so a drop takes a negative `drop_db`: -12 multiplies by 0.25 at
        // the drop and by 0.5 halfway through the recovery. After that the factor is 1 until the
        // next drop.
        const double db = since < recover ? drop_db * (1.0 - since / recover) : 0.0;
        r.samples[i] *= static_cast<float>(std::pow(10.0, db / 20.0));
    }
}

void dc_steps(Recording& r, double fraction, double every_ms, unsigned seed)
{
    const double peak = peak_of(r.samples);
    const auto every = static_cast<std::size_t>(every_ms / 1000.0 * r.rate);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> level(-fraction * peak, fraction * peak);
    float offset = 0.0f;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // An interval shorter than one sample comes out as 0; the test then avoids a division by
        // zero and the offset stays 0. Otherwise the first level applies from sample 0.
        if (every > 0 && i % every == 0) {
            offset = static_cast<float>(level(generator));
        }
        r.samples[i] += offset;
    }
}

void add_clicks(Recording& r, double relative, double per_second, unsigned seed)
{
    const double peak = peak_of(r.samples);
    std::mt19937 generator(seed);
    const double mean_gap = r.rate / per_second;
    std::uniform_real_distribution<double> gap(0.5 * mean_gap, 1.5 * mean_gap);
    std::uniform_int_distribution<int> width(1, 3);
    std::uniform_int_distribution<int> sign(0, 1);
    // Gaps vary between half and one and a half times the mean: 10 per second at 44100 Hz gives
    // 2205 to 6615 samples. Gap, sign and width draw from one generator, so changing their order
    // changes the recording a seed produces.
    for (double at = gap(generator); at < static_cast<double>(r.samples.size()); at += gap(generator)) {
        const auto i = static_cast<std::size_t>(at);
        const float height = static_cast<float>((sign(generator) != 0 ? 1.0 : -1.0) * relative * peak);
        const int w = width(generator);
        for (int k = 0; k < w && i + static_cast<std::size_t>(k) < r.samples.size(); ++k) {
            // The click replaces the tone instead of adding to it, so its height does not depend
            // on the sample it hits.
            r.samples[i + static_cast<std::size_t>(k)] = height;
        }
    }
}

void add_mains_hum(Recording& r, double hz, double relative_db)
{
    const double levels_db[5] = {0.0, -6.0, -10.0, -14.0, -18.0};
    const double step = 2.0 * pi * hz / r.rate;
    auto hum = [&](std::size_t i) {
        double v = 0.0;
        for (int h = 0; h < 5; ++h) {
            // Each harmonic starts h radians on, so they do not all cross zero together at the
            // first sample.
            v += std::pow(10.0, levels_db[h] / 20.0) * std::sin((h + 1) * step * static_cast<double>(i) + h);
        }
        return v;
    };
    // The peak of one period of the hum.
    double hum_peak = 0.0;
    // The harmonics peak at different moments, so the peak of their sum has to be searched for.
    // One period of the lowest tone holds whole periods of the others and is enough: 883 samples
    // for 50 Hz at 44100.
    for (std::size_t i = 0; i < static_cast<std::size_t>(r.rate / hz) + 1; ++i) {
        hum_peak = std::max(hum_peak, std::fabs(hum(i)));
    }
    const double gain = peak_of(r.samples) * std::pow(10.0, relative_db / 20.0) / hum_peak;
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] += static_cast<float>(gain * hum(i));
    }
}

void add_dips(Recording& r, double depth_db, double min_ms, double max_ms, double per_second, unsigned seed)
{
    std::mt19937 generator(seed);
    const double mean_gap = r.rate / per_second;
    std::uniform_real_distribution<double> gap(0.5 * mean_gap, 1.5 * mean_gap);
    std::uniform_real_distribution<double> length(min_ms / 1000.0 * r.rate, max_ms / 1000.0 * r.rate);
    const double edge = 0.001 * r.rate;
    // A negative `depth_db` lowers the level: -12 gives a factor of about 0.25.
    const double floor = std::pow(10.0, depth_db / 20.0);
    for (double at = gap(generator); at < static_cast<double>(r.samples.size()); at += gap(generator)) {
        const double span = length(generator);
        for (double t = 0.0; t < span + 2.0 * edge; t += 1.0) {
            const auto i = static_cast<std::size_t>(at + t);
            if (i >= r.samples.size()) {
                break;
            }
            // Down over one edge, flat, up over the other, in dB.
            const double into = std::min({t / edge, (span + 2.0 * edge - t) / edge, 1.0});
            // Raising the factor to `into` makes the edges straight in dB: 0 leaves the sample
            // alone, 1 applies the full depth, and 0.5 applies half of it, -6 dB for a depth of
            // -12.
            r.samples[i] *= static_cast<float>(std::pow(floor, into));
        }
        // The next gap is counted from the end of this dip, so dips do not overlap and no sample
        // is lowered twice.
        at += span + 2.0 * edge;
    }
}

void add_hiss(Recording& r, double db_below_peak, unsigned seed)
{
    const double peak = peak_of(r.samples);
    // A sine's effective value is its peak divided by the root of 2. For a peak of 0.8 and 40 dB,
    // sigma is 0.566 * 0.01, about 0.0057. Taking the peak keeps the hiss independent of how much
    // of the tape is silent.
    const double sigma = peak / std::sqrt(2.0) * std::pow(10.0, -db_below_peak / 20.0);
    std::mt19937 generator(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& v : r.samples) {
        v += static_cast<float>(noise(generator));
    }
}

Recording sampled_tape(const std::vector<ClassicBlock>& blocks, int baud, CycleShape shape, std::uint32_t rate)
{
    // The tape as a list of cycle lengths in seconds (0: silence of a
    // second), then sampled at the middle of every sample period.
    std::vector<double> cycles_s;
    const double cell = 1.0 / baud;
    // A 1 bit is two cycles of half a cell, hence twice the count.
    auto ones = [&](int count) { cycles_s.insert(cycles_s.end(), static_cast<std::size_t>(2 * count), cell / 2.0); };
    for (const ClassicBlock& block : blocks) {
        // A negative entry stands for a second of silence; cycle lengths are positive, so the
        // sampling loop can tell them apart by sign.
        cycles_s.push_back(-1.0);
        ones(block.long_leader ? 8000 : 2000);
        for (std::uint8_t byte : block.bytes) {
            cycles_s.push_back(cell);
            for (int bit = 0; bit < 8; ++bit) {
                if ((byte >> bit) & 1) {
                    ones(1);
                } else {
                    cycles_s.push_back(cell);
                }
            }
            ones(2);
        }
    }
    cycles_s.push_back(-1.0);
    Recording r{rate, {}};
    silence(r.samples, rate / 2);
    double t0 = 0.0;  // start of the current cycle, in seconds from the first
    // The sample clock runs on through cycles and pauses without being reset, so fractions are
    // never rounded away: at 1200 baud and 44100 Hz a cell lasts 36.75 samples and receives 36 or
    // 37 of them.
    double t = 0.5 / rate;
    for (double c : cycles_s) {
        if (c < 0.0) {
            t0 += 1.0;
            while (t < t0) {
                r.samples.push_back(0.0f);
                t += 1.0 / rate;
            }
            continue;
        }
        // The loop before left t at or past t0, so the phase starts at 0 or above and stays below
        // 1.
        while (t < t0 + c) {
            const double phase = (t - t0) / c;
            double v = -std::sin(2.0 * pi * phase);
            if (shape == CycleShape::square) {
                v = phase < 0.5 ? -1.0 : 1.0;
            }
            r.samples.push_back(static_cast<float>(0.8 * v));
            t += 1.0 / rate;
        }
        t0 += c;
    }
    return r;
}

Recording stored_as(const Recording& r, unsigned bits)
{
    const Bytes wav = to_wav(r, bits, 1);
    const WavReadResult read = read_wav(wav.data(), wav.size(), wav.size());
    Recording out{r.rate, {}};
    // An image the reader refuses gives a recording with the rate but no samples.
    if (read.verdict != WavVerdict::ok) {
        return out;
    }
    // Sized before the conversion, which gets a bare pointer and this length and writes into the
    // vector's own storage.
    out.samples.resize(static_cast<std::size_t>(read.description.frame_count));
    wav_channel_to_float(read.description, wav.data() + read.description.data_offset, out.samples.size(), 0,
                         out.samples.data());
    return out;
}
