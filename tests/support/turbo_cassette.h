// Turbo tapes as the MSX's cassette input meets them: the turbo part
// rendered by the real writer into memory, and the same after an MP3 made
// and decoded again by the real LAME.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/msx_cassette_input.h"
#include "tape/turbo_tape.h"

// The turbo part of `tape` as write_turbo_part writes it, left channel.
SampledSignal turbo_part_signal(const TurboTape& tape, bool inverted);

// `signal` encoded by `lame -b kbps` and decoded by `lame --decode`, in a
// scratch directory of its own; no samples and `failure` set when LAME
// fails or is missing.
SampledSignal mp3_round_trip(const SampledSignal& signal, int kbps, std::string* failure);

// Bytes that do not compress: a fixed pseudo-random sequence.
std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed);
