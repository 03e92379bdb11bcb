// Reads a WAV written by tonelux2 back into what is on the tape. The
// signal is made of exact stored patterns, so decoding is matching: runs of
// the silence level, runs of one-bit cells (sync), and 11-cell byte frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedWav {
    bool ok = false;
    std::string problem;           // why it is not ok
    // Header fields.
    std::uint32_t riff_size = 0, sample_rate = 0, byte_rate = 0, data_size = 0;
    std::uint16_t channels = 0, block_align = 0, bits_per_sample = 0, format_tag = 0;
    bool trailer_ok = false;
    // The 8-bit samples: as written, or narrowed back from the 16-bit form.
    std::vector<std::uint8_t> samples;
};

// `stretch` and `inverted` tell how a 16-bit file was widened; they are
// ignored for an 8-bit file. Narrowing checks that every group of `stretch`
// frames holds one value in both channels, and that the values are 0,
// +32767 or -32768.
DecodedWav read_wav(const std::string& path, unsigned stretch = 4, bool inverted = false);

enum class UnitKind { silence, sync, bytes };

struct TapeUnit {
    UnitKind kind;
    std::size_t samples = 0;         // silence: samples; sync: cells
    std::vector<std::uint8_t> data;  // bytes
};

// Splits the samples into units; cell_length 10 (1200 baud) or 5 (2400).
// Returns false with a description when something is not one of the units.
bool decode_units(const std::vector<std::uint8_t>& samples, unsigned cell_length, std::vector<TapeUnit>& units,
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

// Checks the whole layout: every file is 2 s silence, 6 s sync, 16 header
// bytes, 1 s silence, then data blocks each opened by 1 s of sync; the tape
// ends with 1 s and 25 samples of silence.
DecodedTape decode_tape(const std::vector<std::uint8_t>& samples, unsigned cell_length);

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset);
