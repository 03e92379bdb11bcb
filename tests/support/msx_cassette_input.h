// What the MSX's cassette input makes of a signal: the one bit the BIOS
// reads (PSG port A, bit 7), as a level and the times it changes. Two ways
// there: the direct path (a threshold at the midpoint, the bit changing on
// sample boundaries, as an ideal player and input stage would), and an
// analog path (band-limited reconstruction of the samples as a DAC gives
// them, first-order high-pass and low-pass filters for the coupling and the
// cable, then a comparator with an offset and hysteresis).
#pragma once

#include <cstdint>
#include <vector>

// A signal as numbers in [-1, 1] at a sample rate.
struct SampledSignal {
    std::vector<float> samples;
    double sample_rate = 0;
};

// The samples of a tape as the writers put them out: 8-bit mono bytes
// (128 the middle) or 16-bit stereo frames (the left channel is taken).
SampledSignal sampled_signal(const std::vector<std::uint8_t>& bytes, unsigned frame_bytes, double sample_rate);

struct CassetteBit {
    bool initial = false;        // the level before the first change
    std::vector<double> edges;   // seconds, increasing: each one flips the level
    double end = 0;              // seconds: where the signal ends
};

struct DirectPath {
    double speed = 1.0;      // playback speed: 1.02 plays 2% fast
    bool invert = false;     // an input stage that inverts
    double jitter_us = 0;    // each edge moved by up to this much, either way
    std::uint32_t seed = 1;
};

CassetteBit direct_path(const SampledSignal& signal, const DirectPath& path);

struct AnalogPath {
    double speed = 1.0;
    bool invert = false;
    double reconstruction_cutoff = 0.8;  // of the Nyquist frequency
    double high_pass_hz = 0;             // 0: none
    double low_pass_hz = 0;              // 0: none
    double offset = 0;                   // comparator threshold, in full scale
    double hysteresis = 0;               // comparator window, in full scale
};

CassetteBit analog_path(const SampledSignal& signal, const AnalogPath& path);
