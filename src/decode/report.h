// The last stage: what the decoder found, as the text the user reads. One
// paragraph per file: its position in the recording, its name, kind,
// addresses and length, the speed and polarity measured, then every byte
// that failed a check and every fault of the file as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/tape_files.h"

struct RecordingFacts {
    const char* name;
    std::uint32_t sample_rate;
    unsigned bits;
    unsigned channels;
    std::uint64_t frames;
    bool truncated;  // the file ends before its data chunk says
};

// The name of a kind as the report gives it ("BAS (tokenized Basic
// program)", "loader program", ...).
const char* kind_text(DecodedKind kind);

// 3079 as "3,079".
std::string grouped_number(std::size_t value);

// "mm:ss" of a time in samples.
std::string recording_position(double samples, std::uint32_t sample_rate);

std::string recording_line(const RecordingFacts& facts);

// The paragraph of one file; `name` is its output name ("" when it is not
// written).
std::string file_report(const DecodedFile& file, const std::string& name, std::uint32_t sample_rate);

struct DoubtCount {
    std::size_t files;
    std::size_t bytes;
};

DoubtCount count_doubts(const std::vector<DecodedFile>& files);

// The red closing line of a tape with files in doubt: the files in doubt
// (also the blocks that are no file) and the bytes read that failed or
// are missing.
std::string doubt_line(const DoubtCount& count);
