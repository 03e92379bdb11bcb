// Tapes made in the test process: the single-file encoder writes the tape
// of an image through the sample sink into memory, exactly as the program
// writes it to a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/degraded_recording.h"
#include "support/msx_images.h"

struct MemoryTape {
    std::uint32_t sample_rate;
    std::vector<std::uint8_t> wav;      // the whole WAV image: header, samples, trailer
    std::vector<std::uint8_t> samples;  // the sample bytes alone (8-bit mono at 1200 baud)
};

// The tape of `image` named `first_name` (as typed on the command line,
// lower case) at `baud`, in the form the program writes at that speed
// (8-bit mono at 1200 unless `wide`, 16-bit stereo at 2400 and 3600), in
// the polarity asked for, verified on its way to memory as --verify
// verifies it.
MemoryTape single_tape_in_memory(const Bytes& image, const std::string& first_name, int baud, bool wide = false,
                                 bool inverted = false);

// Everything single_tape_in_memory does before the first byte is
// written: the program state reset and set for `baud`, the image checked
// in the input slot and the WAV header planned.
void prepare_single_tape(const Bytes& image, const std::string& first_name, int baud, bool wide = false,
                         bool inverted = false);

// The tape's first channel as the decoder takes it, read back through the
// WAV reader whatever the form.
Recording tape_recording(const MemoryTape& tape);

// 8-bit samples as the decoder takes them: (v - 128) / 128.
std::vector<float> samples_to_float(const std::vector<std::uint8_t>& samples);
