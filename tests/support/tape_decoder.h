// Reads a WAV written by tonelux2 back into what is on the tape. The
// signal is made of exact cells, so decoding is matching: runs of silence,
// runs of one-bit cells (sync), and 11-cell byte frames, each cell the
// runs of low and high frames its signal form defines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "signal/signal_forms.h"

struct DecodedWav {
    bool ok = false;
    std::string problem;           // why it is not ok
    // Header fields.
    std::uint32_t riff_size = 0, sample_rate = 0, byte_rate = 0, data_size = 0;
    std::uint16_t channels = 0, block_align = 0, bits_per_sample = 0, format_tag = 0;
    bool trailer_ok = false;
    // One entry per frame: -1 low, 0 silence, +1 high, as the tape reads
    // in normal polarity (an inverted file is turned back).
    std::vector<std::int8_t> levels;
    // The distinct sample values met, low and high (silence excluded).
    std::int32_t low_value = 0, high_value = 0;
};

// `inverted` tells that the file was written with the levels swapped.
// 8-bit samples: 128 is silence, below is low, above is high. 16-bit: both
// channels of a frame must be equal; 0 is silence. Every low (and every
// high) sample must have one and the same value.
DecodedWav read_wav(const std::string& path, bool inverted = false);

enum class UnitKind { silence, sync, bytes };

struct TapeUnit {
    UnitKind kind;
    std::size_t samples = 0;         // silence: frames; sync: cells
    std::vector<std::uint8_t> data;  // bytes
};

// Splits the frames into units of the given form. Returns false with a
// description when something is not one of the units.
bool decode_units(const std::vector<std::int8_t>& levels, SignalForm form, std::vector<TapeUnit>& units,
                  std::string& problem);

struct TapeFile {
    std::vector<std::uint8_t> identification;  // 10 bytes
    std::string name;                          // 6 characters
    // Each data block: the bytes after its short sync run (an ASC file's
    // last block includes the 256 end bytes, which follow with no sync).
    std::vector<std::vector<std::uint8_t>> blocks;
};

struct DecodedTape {
    bool ok = false;
    std::string problem;
    std::vector<TapeFile> files;
};

// Checks the whole layout against the form's units: every file is the
// long silence, the long sync, 16 header bytes and the short silence, then
// data blocks each opened by a short sync; the tape ends with the final
// silence.
DecodedTape decode_tape(const std::vector<std::int8_t>& levels, SignalForm form);
DecodedTape decode_tape(const DecodedWav& wav, SignalForm form);

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset);
