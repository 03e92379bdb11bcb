// The decoder's first three stages on small made-up signals: conditioning
// (DC, hiss filter, level), edges (where and in which direction), and the
// cycles read against the speed a leader gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "decode/conditioning.h"
#include "decode/edges.h"
#include "decode/pulses.h"

namespace {

// ---- conditioning -----------------------------------------------------------

TEST(DecodeConditioning, ConstantOffsetIsRemovedWithinTwoMilliseconds)
{
    Conditioner c;
    conditioner_init(c, 44100);
    std::vector<float> in(44100, 0.3f), out(in.size());
    condition_samples(c, in.data(), in.size(), out.data());
    EXPECT_GT(out[5], 0.2f);               // the step passes at first
    EXPECT_LT(std::fabs(out[88]), 0.01f);  // and is gone 2 ms later
}

TEST(DecodeConditioning, AClickIsBridgedAndNeverReachesTheOtherSide)
{
    // A 1200 Hz square wave at 0.5 with a spike of three times its peak in
    // a low half: the spike never reaches the other side.
    Conditioner c;
    conditioner_init(c, 44100);
    std::vector<float> in(4410);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = (i / 18) % 2 == 0 ? -0.5f : 0.5f;
    }
    const std::size_t click = 36 * 50 + 6;  // inside a low half
    in[click] = in[click + 1] = 1.5f;
    std::vector<float> out(in.size());
    condition_samples(c, in.data(), in.size(), out.data());
    EXPECT_LT(out[click], 0.0f);
    EXPECT_LT(out[click + 1], 0.0f);
    EXPECT_LT(out[click + 2], 0.0f);
}

// A 1200 Hz square wave at 0.8 whose level drops by 20 dB at once in
// the middle of a high half, conditioned as the decoder does: the step
// finder ahead of the front, in chunks of 1000 samples.
struct DropResult {
    std::vector<float> out;
    std::size_t steps = 0;
};

DropResult condition_with_drop(bool carry_over_steps)
{
    const std::uint32_t rate = 44100;
    std::vector<float> in(8820);
    const std::size_t drop = 36 * 60 + 9;
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = ((i / 18) % 2 == 0 ? 0.8f : -0.8f) * (i < drop ? 1.0f : 0.1f);
    }
    StepFinder finder;
    step_finder_init(finder, rate);
    ChannelFront front;
    channel_front_init(front, rate);
    PathFilter wide, narrow;
    path_filter_init(wide, rate);
    path_filter_init(narrow, rate, narrow_cutoff_hz);
    Decimator step;
    decimator_init(step, 1);
    DropResult r;
    std::vector<float> wide_out(in.size() + 1000), narrow_out(in.size() + 1000);
    for (std::size_t at = 0; at <= in.size(); at += 1000) {
        const std::size_t n = std::min<std::size_t>(1000, in.size() - std::min(at, in.size()));
        find_steps(finder, in.data() + std::min(at, in.size()), n, at + 1000 > in.size());
        const std::vector<LevelStep> none;
        const std::vector<LevelStep>& steps = carry_over_steps ? finder.steps : none;
        r.steps += finder.steps.size();
        condition_channel(front, wide, narrow, step, finder.out.data(), finder.out.size(), wide_out.data(),
                          narrow_out.data(), steps);
        r.out.insert(r.out.end(), wide_out.begin(), wide_out.begin() + static_cast<long>(finder.out.size()));
    }
    return r;
}

TEST(DecodeConditioning, AnInstantGainDropLeavesNoTail)
{
    const DropResult carried = condition_with_drop(true);
    const DropResult plain = condition_with_drop(false);
    // Every sample comes out, in its place, once.
    ASSERT_EQ(carried.out.size(), 8820u);
    ASSERT_EQ(plain.out.size(), 8820u);
    EXPECT_EQ(carried.steps, 1u);
    // Over the millisecond after the drop the high-pass alone gives a tail
    // beyond the new level (0.08) that keeps the low halves from crossing
    // zero; carried over, the signal stays at its new level.
    const std::size_t drop = 36 * 60 + 9;
    float carried_peak = 0.0f, plain_peak = 0.0f;
    for (std::size_t i = drop; i < drop + 44; ++i) {
        carried_peak = std::max(carried_peak, std::fabs(carried.out[i]));
        plain_peak = std::max(plain_peak, std::fabs(plain.out[i]));
    }
    EXPECT_LT(carried_peak, 0.12f);
    EXPECT_GT(plain_peak, 0.2f);
    // Before the drop both are the same.
    for (std::size_t i = 0; i < drop; ++i) {
        ASSERT_EQ(carried.out[i], plain.out[i]) << i;
    }
}

TEST(DecodeConditioning, NoStepIsReadInASteadyToneNorAtADipsSlowEdge)
{
    // A tone whose level slides down by 24 dB over a millisecond, as a
    // worn tape's dip does, is no step.
    const std::uint32_t rate = 44100;
    std::vector<float> in(8820);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double t = (static_cast<double>(i) - 4000.0) / 44.1;  // ms after the dip starts
        const double db = t < 0.0 ? 0.0 : -24.0 * std::min(t, 1.0);
        in[i] = static_cast<float>(0.8 * std::sin(2.0 * 3.14159265 * 2400.0 * i / rate) * std::pow(10.0, db / 20.0));
    }
    StepFinder finder;
    step_finder_init(finder, rate);
    find_steps(finder, in.data(), in.size(), true);
    EXPECT_EQ(finder.out.size(), in.size());
    EXPECT_TRUE(finder.steps.empty());
}

// Steps of the offset, as a deck makes them: the finder places each to its
// sample with its jump, on a square tone (where an edge of the tone may
// fall on the same sample, and make the two together small) and on a sine;
// mains hum with its harmonics at the tone's own peak, and clicks that move
// the middles of the ranges around a boundary as a step would, make none.
struct OffsetCase {
    const char* name;
    float (*signal)(std::size_t i);
    std::size_t steps;  // 0 or 1, at offset_at
    float jump;
};

constexpr std::size_t offset_at = 36 * 60 + 9;
constexpr double two_pi = 2.0 * 3.14159265358979;

float square(std::size_t i)
{
    return (i / 18) % 2 == 0 ? 0.8f : -0.8f;
}

float square_step_in_a_half(std::size_t i)
{
    return square(i) + (i >= offset_at ? 1.2f : 0.0f);
}

float square_step_on_an_edge(std::size_t i)
{
    // The tone falls by 1.6 where the offset rises by 1.2.
    return square(i + 9) + (i >= offset_at ? 1.2f : 0.0f);
}

float sine_step(std::size_t i)
{
    return static_cast<float>(0.8 * std::sin(two_pi * 2400.0 * static_cast<double>(i) / 44100.0)) -
           (i >= offset_at ? 1.0f : 0.0f);
}

float square_with_clicks(std::size_t i)
{
    // Clicks of three times the peak, downwards in the two windows behind
    // the boundary before offset_at and upwards in the two ahead of it:
    // the middles of the four ranges step as an offset's would.
    for (std::size_t at : {offset_at - 90, offset_at - 30}) {
        if (i == at || i == at + 1) {
            return -2.4f;
        }
    }
    for (std::size_t at : {offset_at + 30, offset_at + 90}) {
        if (i == at || i == at + 1) {
            return 2.4f;
        }
    }
    return square(i);
}

float square_step_near_its_span(std::size_t i)
{
    // The offset rises by 1.4 where the tone falls by 1.6.
    return square(i + 9) + (i >= offset_at ? 1.4f : 0.0f);
}

// Mains hum at 60 Hz with its harmonics 2 to 5, as loud as the tone.
template <int tone_hz>
float sine_with_mains(std::size_t i)
{
    const double levels_db[5] = {0.0, -6.0, -10.0, -14.0, -18.0};
    const double t = static_cast<double>(i) / 44100.0;
    double hum = 0.0;
    for (int h = 0; h < 5; ++h) {
        hum += std::pow(10.0, levels_db[h] / 20.0) * std::sin((h + 1) * two_pi * 60.0 * t + h);
    }
    return static_cast<float>(0.8 * std::sin(two_pi * tone_hz * t) + 0.8 * hum);
}

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeOffsetSteps : public testing::TestWithParam<OffsetCase> {};

TEST_P(DecodeOffsetSteps, AreFoundToTheSampleAndNothingElseIs)
{
    const OffsetCase& c = GetParam();
    std::vector<float> in(44100);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = c.signal(i);
    }
    StepFinder finder;
    step_finder_init(finder, 44100);
    std::vector<LevelStep> found;
    for (std::size_t at = 0; at < in.size(); at += 1000) {
        const std::size_t n = std::min<std::size_t>(1000, in.size() - at);
        const std::size_t released = finder.released;
        find_steps(finder, in.data() + at, n, at + n == in.size());
        for (LevelStep s : finder.steps) {
            s.at += released;
            found.push_back(s);
        }
    }
    ASSERT_EQ(found.size(), c.steps);
    if (c.steps == 1) {
        EXPECT_EQ(found[0].at, offset_at);
        EXPECT_EQ(found[0].gain, 1.0f);
        EXPECT_NEAR(found[0].shift, c.jump, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeOffsetSteps,
                         testing::Values(OffsetCase{"square_step_in_a_half", square_step_in_a_half, 1, 1.2f},
                                         OffsetCase{"square_step_on_an_edge", square_step_on_an_edge, 1, 1.2f},
                                         OffsetCase{"sine_step", sine_step, 1, -1.0f},
                                         OffsetCase{"square_with_clicks", square_with_clicks, 0, 0.0f},
                                         OffsetCase{"square_step_near_its_span", square_step_near_its_span, 1, 1.4f},
                                         OffsetCase{"sine_1200_with_mains_60_hz_at_its_peak", sine_with_mains<1200>, 0, 0.0f},
                                         OffsetCase{"sine_2400_with_mains_60_hz_at_its_peak", sine_with_mains<2400>, 0, 0.0f}),
                         [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

struct LevelCase {
    const char* name;
    float amplitude;
    std::uint32_t rate;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeEnvelope : public testing::TestWithParam<LevelCase> {};

TEST_P(DecodeEnvelope, EveryCycleMakesEdgesAtAnyLevel)
{
    const LevelCase& c = GetParam();
    Conditioner cond;
    conditioner_init(cond, c.rate);
    std::vector<float> in(c.rate / 2), out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = c.amplitude * static_cast<float>(std::sin(2.0 * 3.14159265 * 1200.0 * i / c.rate));
    }
    condition_samples(cond, in.data(), in.size(), out.data());
    EdgeFinder f;
    edge_finder_init(f, c.rate);
    std::vector<Edge> edges;
    find_edges(f, out.data(), out.size(), edges);
    flush_edges(f, edges);
    // 600 cycles in half a second: two edges each.
    EXPECT_NEAR(static_cast<double>(edges.size()), 1200.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeEnvelope,
                         testing::Values(LevelCase{"full_scale_44k", 0.99f, 44100},
                                         LevelCase{"minus_40_dbfs_44k", 0.01f, 44100},
                                         LevelCase{"minus_40_dbfs_11k", 0.01f, 11025},
                                         LevelCase{"half_scale_8k", 0.5f, 8000}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// 2400 baud cells 0 1 0 1 ... at 43.2 kHz on a deck 6 % fast: a 0 one
// cycle of 2540 Hz at full level, a 1 two cycles of 5080 Hz 14 dB below
// it, as a worn head plays them.
std::vector<float> worn_head_cells(std::size_t pairs)
{
    const std::size_t cell = 17;
    std::vector<float> in;
    for (std::size_t p = 0; p < pairs; ++p) {
        for (std::size_t i = 0; i < cell; ++i) {
            in.push_back(static_cast<float>(std::sin(2.0 * 3.14159265 * static_cast<double>(i) / cell)));
        }
        for (std::size_t i = 0; i < cell; ++i) {
            in.push_back(static_cast<float>(0.2 * std::sin(4.0 * 3.14159265 * static_cast<double>(i) / cell)));
        }
    }
    return in;
}

TEST(DecodeEdges, AWornHeadsWeakCyclesBetweenLoudOnesMakeEdgesOnTheWidePath)
{
    const std::uint32_t rate = 43200;
    const std::size_t pairs = 200;
    const std::vector<float> in = worn_head_cells(pairs);
    const auto edge_count = [&](std::uint32_t reach) {
        EdgeFinder f;
        edge_finder_init(f, rate, edge_threshold_fraction, reach);
        std::vector<Edge> edges;
        find_edges(f, in.data(), in.size(), edges);
        flush_edges(f, edges);
        return static_cast<double>(edges.size());
    };
    // Three cycles a pair, two edges each.
    EXPECT_NEAR(edge_count(wide_edge_reach_stretches), 6.0 * pairs, 2.0);
    // Read over 0.3 ms on each side, the loud cycles set the threshold of
    // the weak ones between them.
    EXPECT_LT(edge_count(edge_lookahead_stretches), 5.5 * pairs);
}

TEST(DecodeEdges, TheWidePathsEdgesAreTheSameInAnyPieces)
{
    const std::vector<float> in = worn_head_cells(100);
    std::vector<Edge> whole, pieces;
    EdgeFinder f;
    edge_finder_init(f, 43200, edge_threshold_fraction, wide_edge_reach_stretches);
    find_edges(f, in.data(), in.size(), whole);
    flush_edges(f, whole);
    edge_finder_init(f, 43200, edge_threshold_fraction, wide_edge_reach_stretches);
    std::size_t at = 0;
    for (std::size_t n = 1; at < in.size(); n = n % 37 + 1) {
        const std::size_t take = std::min(n, in.size() - at);
        find_edges(f, in.data() + at, take, pieces);
        at += take;
    }
    flush_edges(f, pieces);
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(pieces[i].time, whole[i].time) << i;
        EXPECT_EQ(pieces[i].rising, whole[i].rising) << i;
    }
}

TEST(DecodeConditioning, NoHissFilterBelowThirtyKilohertz)
{
    // One-sample pulses of an 11025 Hz tape at 2400 baud keep their sign.
    Conditioner c;
    conditioner_init(c, 11025);
    EXPECT_FALSE(c.low_pass_on);
    // The same object is set up again for each case, so initialising must also overwrite the
    // filter switch left by the call before.
    conditioner_init(c, 44100);
    EXPECT_TRUE(c.low_pass_on);
    conditioner_init(c, 11025, narrow_cutoff_hz);
    EXPECT_TRUE(c.low_pass_on);  // 3200 Hz lies below 0.45 of 11025
    // Here 0.45 of the rate is 2700 Hz, below the 3200 Hz cutoff, so even the narrow filter stays
    // off.
    conditioner_init(c, 6000, narrow_cutoff_hz);
    EXPECT_FALSE(c.low_pass_on);
}

// One channel's conditioning state, as the decoder keeps it.
struct FrontState {
    ChannelFront front;
    PathFilter wide, narrow;
    Decimator step;
};

FrontState front_state(std::uint32_t rate, std::uint32_t narrow_factor)
{
    FrontState s;
    channel_front_init(s.front, rate);
    path_filter_init(s.wide, rate);
    path_filter_init(s.narrow, rate / narrow_factor, narrow_cutoff_hz);
    decimator_init(s.step, narrow_factor);
    return s;
}

bool same_bits(float a, float b)
{
    std::uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

// Channel c's samples: a tone whose level and offset differ per channel,
// with clicks of 3x its peak, a gain drop, and a silence long enough for
// the states to fall below what is flushed to zero.
std::vector<float> lane_signal(std::size_t c, std::size_t n)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float level = (0.2f + 0.15f * static_cast<float>(c)) * (i > n / 3 && i < n / 2 ? 0.05f : 1.0f);
        const float tone = static_cast<float>(std::sin(0.31 * static_cast<double>(i) * (1.0 + 0.2 * c)));
        x[i] = i > 2 * n / 3 && i < 2 * n / 3 + 30000 ? 0.0f : level * tone + 0.1f * static_cast<float>(c);
        if (i % (997 + 31 * c) == 5) x[i] = 3.0f * level;
        if (i % (1499 + 17 * c) == 9) x[i] = -3.0f * level;
    }
    return x;
}

TEST(DecodeConditioning, ChannelsInOnePassGiveEachChannelsOwnSamplesToTheBit)
{
    struct Row {
        std::size_t lanes;
        std::uint32_t rate;
        std::uint32_t narrow_factor;
    };
    for (const Row& row : {Row{2, 44100, 2}, Row{3, 48000, 2}, Row{4, 44100, 2}, Row{2, 22050, 1},
                           Row{2, 32000, 2}}) {
        const std::size_t n = 120000;
        std::vector<FrontState> one, many;
        std::vector<std::vector<float>> in;
        for (std::size_t c = 0; c < row.lanes; ++c) {
            one.push_back(front_state(row.rate, row.narrow_factor));
            many.push_back(front_state(row.rate, row.narrow_factor));
            in.push_back(lane_signal(c, n));
        }
        std::vector<std::vector<float>> wide_one(row.lanes, std::vector<float>(n)), narrow_one = wide_one;
        std::vector<std::vector<float>> wide_many = wide_one, narrow_many = wide_one;
        // Chunks of uneven lengths, so that the level stretches and the
        // narrow means run across the calls.
        std::size_t at = 0;
        for (std::size_t k = 0; at < n; ++k) {
            const std::size_t count = std::min<std::size_t>(n - at, 777 + 391 * (k % 5));
            std::size_t written_one = 0;
            for (std::size_t c = 0; c < row.lanes; ++c) {
                written_one = condition_channel(one[c].front, one[c].wide, one[c].narrow, one[c].step,
                                                in[c].data() + at, count, wide_one[c].data() + at,
                                                narrow_one[c].data() + at / row.narrow_factor);
            }
            ChannelFront* fronts[condition_lanes];
            PathFilter* wide[condition_lanes];
            PathFilter* narrow[condition_lanes];
            Decimator* steps[condition_lanes];
            const float* from[condition_lanes];
            float* wide_to[condition_lanes];
            float* narrow_to[condition_lanes];
            for (std::size_t c = 0; c < row.lanes; ++c) {
                fronts[c] = &many[c].front;
                wide[c] = &many[c].wide;
                narrow[c] = &many[c].narrow;
                steps[c] = &many[c].step;
                from[c] = in[c].data() + at;
                wide_to[c] = wide_many[c].data() + at;
                narrow_to[c] = narrow_many[c].data() + at / row.narrow_factor;
            }
            std::size_t written_many = 0;
            ASSERT_TRUE(condition_channels(fronts, wide, narrow, steps, row.lanes, from, count, wide_to, narrow_to,
                                           &written_many));
            ASSERT_EQ(written_many, written_one) << "at " << at;
            at += count;
        }
        std::size_t differing = 0, nonzero = 0;
        for (std::size_t c = 0; c < row.lanes; ++c) {
            for (std::size_t i = 0; i < n; ++i) {
                differing += same_bits(wide_one[c][i], wide_many[c][i]) ? 0 : 1;
                differing += same_bits(narrow_one[c][i], narrow_many[c][i]) ? 0 : 1;
                nonzero += wide_one[c][i] != 0.0f ? 1 : 0;
            }
            EXPECT_TRUE(same_bits(one[c].front.dc_y1, many[c].front.dc_y1));
            EXPECT_EQ(one[c].front.held, many[c].front.held);
            EXPECT_TRUE(same_bits(one[c].front.slope, many[c].front.slope));
        }
        EXPECT_EQ(differing, 0u) << row.lanes << " lanes at " << row.rate << " Hz";
        EXPECT_GT(nonzero, n / 2);
    }
}

TEST(DecodeConditioning, ChannelsOutOfStepAreLeftAsTheyWere)
{
    std::vector<FrontState> s = {front_state(44100, 2), front_state(44100, 2)};
    // One channel's level stretch has begun a sample before the other's.
    const std::vector<float> in = lane_signal(0, 1000);
    std::vector<float> out(1000);
    condition_channel(s[0].front, s[0].wide, s[0].narrow, s[0].step, in.data(), 1, out.data(), out.data());
    const FrontState kept = s[1];
    ChannelFront* fronts[] = {&s[0].front, &s[1].front};
    PathFilter* wide[] = {&s[0].wide, &s[1].wide};
    PathFilter* narrow[] = {&s[0].narrow, &s[1].narrow};
    Decimator* steps[] = {&s[0].step, &s[1].step};
    const float* from[] = {in.data(), in.data()};
    std::vector<float> a(1000, 7.0f), b(1000, 7.0f);
    float* to[] = {a.data(), b.data()};
    std::size_t written = 0;
    EXPECT_FALSE(condition_channels(fronts, wide, narrow, steps, 2, from, 1000, to, to, &written));
    EXPECT_EQ(s[1].front.level.fill, kept.front.level.fill);
    EXPECT_TRUE(same_bits(s[1].front.dc_y1, kept.front.dc_y1));
    EXPECT_EQ(std::count(a.begin(), a.end(), 7.0f), 1000);
}

// ---- edges ------------------------------------------------------------------

// The edge finder at a rate where a stretch is three samples: the level
// is taken over the nine samples on either side.
std::vector<Edge> edges_of(const std::vector<float>& signal)
{
    EdgeFinder f;
    edge_finder_init(f, 30000);
    std::vector<Edge> edges;
    find_edges(f, signal.data(), signal.size(), edges);
    flush_edges(f, edges);
    return edges;
}

TEST(DecodeEdges, SquareWaveEdgesLieHalfwayBetweenTheSamples)
{
    const std::vector<float> s = {-1, -1, -1, 1, 1, 1, 1, -1, -1};
    const std::vector<Edge> e = edges_of(s);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_DOUBLE_EQ(e[0].time, 2.5);
    EXPECT_TRUE(e[0].rising);
    EXPECT_DOUBLE_EQ(e[1].time, 6.5);
    EXPECT_FALSE(e[1].rising);
}

TEST(DecodeEdges, CrossingIsInterpolated)
{
    // From -0.2 to 0.6: zero is a quarter of the way.
    const std::vector<float> s = {-0.8f, -0.2f, 0.6f, 0.8f};
    const std::vector<Edge> e = edges_of(s);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(e[0].time, 1.25);
}

TEST(DecodeEdges, RipplesInsideTheThresholdMakeNoEdge)
{
    // Around zero, but never past a quarter of the level around them.
    const std::vector<float> s = {-0.9f, 0.9f, 0.9f, 0.1f, -0.2f, 0.15f, -0.1f, 0.9f, 0.9f, -0.9f};
    const std::vector<Edge> e = edges_of(s);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].rising);
    EXPECT_NEAR(e[0].time, 0.5, 1e-9);
    EXPECT_FALSE(e[1].rising);
    EXPECT_NEAR(e[1].time, 8.5, 1e-9);
}

TEST(DecodeEdges, EdgesKeepTheirTimeAcrossChunks)
{
    EdgeFinder f;
    edge_finder_init(f, 10000);
    const std::vector<float> a = {-1, -1, -1}, b = {1, 1, -1};
    std::vector<Edge> edges;
    find_edges(f, a.data(), 3, edges);
    find_edges(f, b.data(), 3, edges);
    flush_edges(f, edges);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_DOUBLE_EQ(edges[0].time, 2.5);
    EXPECT_DOUBLE_EQ(edges[1].time, 4.5);
}

// ---- cycles -----------------------------------------------------------------

struct ClassifyCase {
    const char* name;
    double length;
    PulseKind kind;
};

void PrintTo(const ClassifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeClassify : public testing::TestWithParam<ClassifyCase> {};

// With a cell of 10 samples the limits are 2, 7.5 and 16, and a length exactly on a limit belongs
// to the longer kind. The rows come in pairs around each limit to hold that rule.
TEST_P(DecodeClassify, AgainstACellOfTenSamples)
{
    EXPECT_EQ(classify_pulse(GetParam().length, 10.0), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeClassify,
                         testing::Values(ClassifyCase{"glitch", 1.9, PulseKind::runt},
                                         ClassifyCase{"shortest_short", 2.0, PulseKind::short_cycle},
                                         ClassifyCase{"half_cell", 5.0, PulseKind::short_cycle},
                                         ClassifyCase{"just_short", 7.49, PulseKind::short_cycle},
                                         ClassifyCase{"three_quarters_is_long", 7.5, PulseKind::long_cycle},
                                         ClassifyCase{"whole_cell", 10.0, PulseKind::long_cycle},
                                         ClassifyCase{"just_long", 15.99, PulseKind::long_cycle},
                                         ClassifyCase{"gap", 16.0, PulseKind::gap}),
                         [](const testing::TestParamInfo<ClassifyCase>& info) {
                             return std::string(info.param.name);
                         });

struct LeaderCase {
    const char* name;
    std::uint32_t rate;
    std::vector<double> pattern;  // repeated
    int cycles;
    std::uint32_t expected_run;
    double expected_cell;  // 0: not checked
};

void PrintTo(const LeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeLeader : public testing::TestWithParam<LeaderCase> {};

// A leader cycle is half a bit cell, so the expected cell is twice the mean length: 5, 4, 5, 5, 4
// averages 4.6 and gives 9.2. That mean is why lengths alternating between 2 and 3 samples still
// yield a steady 5.0.
TEST_P(DecodeLeader, RunAndSpeed)
{
    const LeaderCase& c = GetParam();
    LeaderDetector d;
    leader_detector_init(d, c.rate);
    std::uint32_t run = 0;
    double t = 0;
    for (int i = 0; i < c.cycles; ++i) {
        const double length = c.pattern[static_cast<std::size_t>(i) % c.pattern.size()];
        run = leader_feed(d, Pulse{t, length});
        t += length;
    }
    EXPECT_EQ(run, c.expected_run);
    if (c.expected_cell > 0) {
        EXPECT_NEAR(leader_cell(d), c.expected_cell, 0.05);
    }
}

// In the outlier row the tenth and last cycle is 35 samples long, too slow for a leader, so the
// run ends at 0. Cycles of 40 samples mean a cell of 80, about 551 baud, and cycles of 4 mean
// about 5512, both outside the accepted speeds.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeLeader,
    testing::Values(LeaderCase{"steady_1200_baud_at_11025", 11025, {5.0, 4.0, 5.0, 5.0, 4.0}, 300, 300, 9.2},
                    LeaderCase{"two_and_three_samples_alternate", 11025, {2.0, 3.0}, 300, 300, 5.0},
                    LeaderCase{"classic_2400_hz_at_43200", 43200, {18.0}, 250, 250, 36.0},
                    LeaderCase{"outlier_restarts_the_run", 44100, {20.0, 20.0, 20.0, 20.0, 35.0}, 10, 0, 0},
                    LeaderCase{"slower_than_900_baud_is_none", 44100, {40.0}, 300, 0, 0},
                    LeaderCase{"faster_than_4000_baud_is_none", 44100, {4.0}, 300, 0, 0}),
    [](const testing::TestParamInfo<LeaderCase>& info) { return std::string(info.param.name); });

TEST(DecodeLeader, OutlierRestartsTheRunAtOne)
{
    // An outlier that could itself belong to a leader counts as the first cycle of a new run, so
    // the result is 1, not 0. The 20 that follows is about 26 % off 27 and is still accepted.
    LeaderDetector d;
    leader_detector_init(d, 44100);
    for (int i = 0; i < 50; ++i) {
        leader_feed(d, Pulse{0, 20.0});
    }
    // 27 is in range for a leader, but 35 % off the run's mean.
    EXPECT_EQ(leader_feed(d, Pulse{0, 27.0}), 1u);
    // The new run's first cycles are let through widely.
    EXPECT_EQ(leader_feed(d, Pulse{0, 20.0}), 2u);
}

TEST(DecodeSpeedTracking, FollowsASixteenthAndIgnoresWhatIsNoBit)
{
    // A bit of 11.6 is 1.6 off, and a sixteenth of that moves the cell by 0.1, so one uneven bit
    // barely shifts the speed. Lengths 35 % and 40 % off leave the cell as it was.
    EXPECT_DOUBLE_EQ(track_cell(10.0, 11.6), 10.1);
    EXPECT_DOUBLE_EQ(track_cell(10.0, 8.4), 9.9);
    EXPECT_DOUBLE_EQ(track_cell(10.0, 13.5), 10.0);
    EXPECT_DOUBLE_EQ(track_cell(10.0, 6.0), 10.0);
}

}  // namespace
