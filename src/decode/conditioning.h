// The first stage of the decoder: one channel's raw samples made fit for
// finding edges. A cassette deck adds a DC offset, hum and hiss, and plays
// back at any level from a whisper to clipping; a sound card's automatic
// gain control makes the level jump; a scratched tape clicks. This stage
// removes the DC and hum (a high-pass well below the MSX's lowest tone of
// 1200 Hz), takes out clicks, cuts the hiss above the highest harmonic
// that still shapes an edge, and follows the level cycle by cycle, so that
// the edge finder can set its threshold as a fraction of the signal rather
// than of full scale.
//
// It runs in two parts: the front (high-pass and clicks) once per channel,
// then a hiss filter and a level follower for each path the channel is
// read on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A biquad section in direct form I, coefficients normalised to a0 = 1.
struct Biquad {
    float b0, b1, b2, a1, a2;
    float x1, x2, y1, y2;
};

// The level of a signal, cycle by cycle: the largest magnitude over the
// current stretch of `span` samples and the one before it, so it falls to
// a new level within two stretches and rises at once.
struct PeakWindow {
    std::uint32_t span;
    std::uint32_t fill;  // samples of the current stretch so far
    float current;
    float previous;
};

// The part of the conditioning a channel runs once.
struct ChannelFront {
    // High-pass: y = x - x1 + r * y1.
    float dc_r;
    float dc_x1, dc_y1;
    // Clicks: a sample far above the level of the last cycles is replaced
    // by the line through the values before it, for at most `click_max`
    // samples.
    std::uint32_t click_max;
    std::uint32_t held;
    float last;   // the last value given
    float slope;  // from the one before it
    PeakWindow level;
    // Samples since the states were last flushed (see flush_every): the
    // flushes fall on the same samples however the recording is cut into
    // chunks, so the decoder's answer does not depend on how it is fed.
    std::uint32_t flush_phase;
};

// The part each path runs: a hiss filter.
struct PathFilter {
    bool low_pass_on;
    Biquad low_pass;
};

struct Conditioner {
    std::uint32_t sample_rate;
    ChannelFront front;
    PathFilter path;
    bool low_pass_on;  // as path.low_pass_on, for callers that ask
};

// The cut-off of the high-pass. The MSX's lowest tone is 1200 Hz (a 0 bit
// at 900 baud: 900 Hz); a first-order filter a decade and a half below
// shifts its crossings by a few hundredths of a cell and cannot ring, so a
// 0 bit's flat half sags but never crosses zero. It takes a DC step of the
// tone's full peak to a quarter of it within 0.7 ms and mains hum at 50 Hz
// down by 16 dB.
inline constexpr float dc_cutoff_hz = 300.0f;
// The hiss filter: above the third harmonic of a 4800 Hz one-bit tone
// would be ideal, but at rates below 30 kHz the Nyquist limit is already
// the best filter, and a second one would smear the pulses of an 11025 Hz
// tape at 2400 baud.
inline constexpr float low_pass_cutoff_hz = 9000.0f;
inline constexpr std::uint32_t low_pass_min_rate = 30000;
// The level the click filter compares with is the largest magnitude over
// the last 0.4 to 0.8 ms: longer than the half cycle of every tone but the
// 900 baud 0 bit's (0.55 ms, of which the peak lies within the window).
inline constexpr float level_span_seconds = 0.0004f;
// A click: a sample this many times above the level of the last cycles,
// lasting no more than 75 us (three samples at 44.1 kHz). Below 22 kHz a
// click and a cycle of the tone are the same few samples, and none is
// taken out.
inline constexpr float click_ratio = 1.6f;
inline constexpr float click_max_seconds = 75e-6f;
inline constexpr std::uint32_t click_min_rate = 22000;

// The hiss filter of a second, narrow path: a tape at 1200 baud has
// nothing above its 2400 Hz tone that an edge needs, and in heavy hiss
// the narrow path finds edges the wide one loses. Faster tapes are read
// on the wide path.
inline constexpr float narrow_cutoff_hz = 3200.0f;
// The narrow path reads no tape whose high tone (twice the baud rate) lies
// above its filter: their leaders are left to the wide path.
inline constexpr double narrow_max_baud = 1.1 * narrow_cutoff_hz / 2.0;
// And the wide path none that the narrow one reads: under hiss its
// readings of a 1200 baud tape, joined with the narrow path's, gave a
// worse block than the narrow path's alone (without them such a tape
// reads 3 dB deeper into the hiss), and its edge finder can then be
// fitted to fast tapes (edges.h).
inline constexpr double wide_min_baud = narrow_max_baud;

void channel_front_init(ChannelFront& f, std::uint32_t sample_rate);
// The high-pass and the click filter over `count` samples (`out` may be
// `in`).
void run_channel_front(ChannelFront& f, const float* in, std::size_t count, float* out);

// `cutoff_hz` 0: the wide path (low_pass_cutoff_hz where the rate allows
// a filter at all); otherwise a low-pass at that frequency, if it lies
// below 0.45 of the rate.
void path_filter_init(PathFilter& p, std::uint32_t sample_rate, float cutoff_hz = 0.0f);
// The hiss filter over the front's output (`out` may be `in`).
void run_path_filter(PathFilter& p, const float* in, std::size_t count, float* out);

// Where the decoder works on fewer samples than the recording holds: the
// wide path needs no more than 32 kHz for the 8.8 kHz tone of the fastest
// tape, the narrow one no more than 16 kHz for its 3.2 kHz filter. Each
// path takes the mean of every `factor` samples (a power of two), which
// also cuts the hiss the filters would otherwise have to.
inline constexpr std::uint32_t wide_min_rate = 32000;
inline constexpr std::uint32_t narrow_min_rate = 16000;
// The factor by which a rate can be divided (by halving) and stay at or
// above `min_rate`.
std::uint32_t decimation_factor(std::uint32_t sample_rate, std::uint32_t min_rate);

// Below this rate a 2400 baud tape's 4800 Hz tone has too few samples a
// cycle for crossings and peaks to be read off the samples themselves
// (2.3 at 11025 Hz: a half cycle may hold one sample near zero); the
// recording is first brought to twice its rate by band-limited
// interpolation, which puts back the tone between the samples.
inline constexpr std::uint32_t upsample_below_rate = 16000;
inline constexpr std::uint32_t upsample_factor = 2;
inline constexpr std::size_t upsample_taps_per_phase = 24;

struct Upsampler {
    std::uint32_t factor;          // 1: samples pass as they are
    std::vector<float> taps;       // factor phases of upsample_taps_per_phase each
    std::vector<float> history;    // the last taps_per_phase - 1 input samples, then a chunk
};
void upsampler_init(Upsampler& u, std::uint32_t sample_rate);
// The interpolated samples of `count` input samples: count * factor of
// them into `out`. The output lags the input by upsampler_delay input
// samples.
void upsample(Upsampler& u, const float* in, std::size_t count, float* out);
// The lag, in input samples.
double upsampler_delay(const Upsampler& u);

// The mean of every `factor` samples.
struct Decimator {
    std::uint32_t factor;
    std::uint32_t fill;
    float sum;
};
void decimator_init(Decimator& d, std::uint32_t factor);
// Returns the number of means written to `out`.
std::size_t decimate(Decimator& d, const float* in, std::size_t count, float* out);

// Steps of the level: a sound card's gain control that drops the level at
// once. The high-pass would turn such a step into a tail as large as the
// new level for about a millisecond (its state still holds the old level),
// and the byte under it would break. The step finder reads the samples
// ahead of the front, and where the signal's range over the 1.2 ms ahead
// of a block boundary is less than step_drop_ratio of the range over the
// 1.2 ms behind it, and the 1.2 ms beyond each of these agree with them
// (within 6 dB: a click changes one window, a step both), it finds the
// sample the step lies at and has the front carry its state over there:
// every state is taken through the same gain as the signal, as if the
// samples before had been at the new level all along, so that no tail is
// made. A level that slides down over a millisecond (a dip's edge) is not
// a step: the range of the 0.4 ms after the sample must be below
// step_sharp_ratio of the 0.4 ms before it (a dip of 24 dB over 1 ms
// falls by 10 dB in 0.4 ms, a step of 20 dB by more than 14 at any phase
// of the tone). The price is a delay of some
// 4 ms, which the samples' positions do not see.
inline constexpr float step_block_seconds = 0.0004f;
inline constexpr int step_window_blocks = 3;
// A step shows in the windows of a boundary or two before it; the
// boundary of the next few where it shows most is taken.
inline constexpr std::size_t step_settle_blocks = 3;
// A step judged at a boundary is placed up to this many blocks before it
// (locate and locate_offset in conditioning.cpp): samples are released
// only once no boundary still to be judged can place a step among them.
inline constexpr std::size_t step_place_reach_blocks = 2;
inline constexpr float step_drop_ratio = 0.2f;    // -14 dB
inline constexpr float step_sharp_ratio = 0.27f;  // -11.4 dB
// Below this range (-74 dBFS) a window is silence, and no step is read.
inline constexpr float step_min_range = 4e-4f;

// Steps of the offset: a deck or a sound card whose offset jumps, in one
// sample, by up to twice the tone's peak. The high-pass turns such a jump
// into a tail as large as the jump that takes a millisecond to decay, and
// the half cycles under it lose their crossings. The step finder reads the
// middle of the signal's range (the mean of its highest and lowest
// sample: exact for a square or a sine tone, whatever the bits) over the
// three blocks behind each block and the three ahead of it; where the two
// differ by offset_step_min of the tone's level or more while the three
// blocks beyond each agree with their neighbours within offset_drift_max
// of the jump (mains hum and its harmonics, a trend, move every middle in
// turn; a click moves one) and all four ranges agree within
// offset_span_ratio, it places the step to the sample (see locate_offset
// in conditioning.cpp) and has the front shift the high-pass's input state
// by the jump there, so that no tail is made. A smaller jump the decoder
// reads as it is. A sample misplaced by one or two leaves a pulse of the
// jump that long, far shorter than any cycle, where the tail would last a
// millisecond.
inline constexpr float offset_step_min = 0.4f;
inline constexpr float offset_drift_max = 0.25f;
inline constexpr float offset_span_ratio = 1.5f;
// How near (against the tone's level) a sample or a bend counts as like
// one of the tone's own, and the share that counts as none at all.
inline constexpr float offset_place_tolerance = 0.15f;
inline constexpr float offset_bend_floor = 0.02f;
// A step must bear itself out: the tone ahead, taken back by the jump, is
// more like the tone behind than as it stands, by this share of its
// samples (clicks that move the middles of the ranges as a step would
// leave it near none or below),
inline constexpr float offset_shift_min = 0.015f;
// and where it is placed the bends, the jump taken off, become the tone's
// own by this much (a log-likelihood ratio; hiss, dips and hum that only
// looked like a step reach about 2.5), or the slope predictor's errors
// fall by this many times its usual error over the windows (hiss: below
// 2; a sine tone's step gives tens to thousands).
inline constexpr float offset_bend_evidence_min = 2.5f;
inline constexpr float offset_slope_evidence_min = 5.0f;
// The least error the slope predictor is taken to have, against the
// tolerance (a clean sine tone's is all but none).
inline constexpr float offset_slope_floor = 0.05f;

// At `at` (an index into the released samples) the level drops by `gain`,
// or the signal's offset moves by `shift`.
struct LevelStep {
    std::size_t at;
    float gain;
    float shift = 0.0f;
};

struct StepFinder {
    std::uint32_t block;     // samples per block
    std::uint64_t base;      // the index of pending[0] in the stream, a whole number of blocks
    std::uint64_t released;  // the index of the first sample not released
    std::uint64_t next;      // the next block boundary to judge, counted from the start
    std::vector<float> pending;
    std::vector<float> highs, lows;  // of each whole block of pending
    // Of each step_window_blocks whole blocks from each block on.
    std::vector<float> window_highs, window_lows;
    std::vector<LevelStep> found;    // steps not released yet, at indices of the stream
    std::vector<float> out;          // the samples released by the last call
    std::vector<LevelStep> steps;    // and the steps among them
};
void step_finder_init(StepFinder& s, std::uint32_t sample_rate);
// Takes `count` samples and releases into s.out those whose steps are
// known; `final`: the recording has ended, every sample is released.
void find_steps(StepFinder& s, const float* in, std::size_t count, bool final);

// A channel's front and the hiss filters of its two paths in one pass
// over the samples: the filters' recursions are independent, and one loop
// runs them side by side where one loop each would wait on every sample.
// The narrow path takes the mean of every `narrow_step` samples of the
// front; `narrow_out` receives count / narrow_step samples or one more,
// and the number written is returned.
// `steps` (sorted, at indices into `in`) carry the states over to a new
// level.
std::size_t condition_channel(ChannelFront& f, PathFilter& wide, PathFilter& narrow, Decimator& narrow_step,
                              const float* in, std::size_t count, float* wide_out, float* narrow_out,
                              const std::vector<LevelStep>& steps = {});
// Up to this many channels conditioned at once (see condition_channels).
inline constexpr std::size_t condition_lanes = 4;

// The channels of one recording, `lanes` of them (2..condition_lanes),
// through condition_channel each, with the same `count` samples and no
// level step: each channel is a lane of the same vector operations, so
// that their recursions, which each wait on the last sample, wait side by
// side. Every lane's arithmetic is a scalar pass's, operation for
// operation: the samples out are the same to the bit. Returns false, and
// leaves everything as it was, when the channels are not in step (their
// level stretches or narrow means begun at different samples, different
// rates): then each takes condition_channel. `narrow_written` receives
// the count of narrow samples each channel wrote (the same for all).
bool condition_channels(ChannelFront* const* fronts, PathFilter* const* wide, PathFilter* const* narrow,
                        Decimator* const* narrow_steps, std::size_t lanes, const float* const* in,
                        std::size_t count, float* const* wide_out, float* const* narrow_out,
                        std::size_t* narrow_written);
// The whole conditioning of one path, front included.
void conditioner_init(Conditioner& c, std::uint32_t sample_rate, float cutoff_hz = 0.0f);

// Conditions `count` samples into `out` (which may be `in`).
void condition_samples(Conditioner& c, const float* in, std::size_t count, float* out);
