// Rewrites the finished 8-bit mono 11025 Hz WAV at the WAV path into
// 16-bit stereo 44100 Hz, each sample repeated stretch_factor times (4, or
// 3 for the 3600-baud mode). Every failure ends the run with error 18.
#pragma once

#include <cstddef>
#include <cstdint>

int widen_wav();

// The 16-bit value of one 8-bit sample: only its side of 128 counts, so the
// widened signal is always at full scale.
std::int16_t widened_level(std::uint8_t sample, bool inverted);

// Converts `count` 8-bit samples into stereo frames, each repeated `stretch`
// times, as little-endian bytes into `out` (count x stretch x 4 bytes).
void widen_samples(const std::uint8_t* samples, std::size_t count, unsigned stretch, bool inverted,
                   std::uint8_t* out);
