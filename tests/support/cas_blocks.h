// CAS images made in the tests, and the blocks a tape carries read back
// from its decoded units, so a CAS and a WAV can be compared block for
// block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/msx_images.h"
#include "support/tape_decoder.h"

struct TapeBlock {
    bool long_leader;
    Bytes bytes;
    bool operator==(const TapeBlock&) const = default;
};

// A file header block: ten identification bytes, then the name padded to
// six characters with blanks.
Bytes cas_header(std::uint8_t identification, const std::string& name);

// An image of the given blocks as writers make it (aligned markers).
Bytes cas_of(const std::vector<Bytes>& blocks);
Bytes cas_of(const std::vector<TapeBlock>& blocks);

// The blocks of a decoded tape: each sync run opens one (long when it
// lasts longer than two seconds), and the bytes that follow join it.
// Returns false with a description when bytes come before any sync.
bool tape_blocks(const std::vector<TapeUnit>& units, unsigned cell_length, std::vector<TapeBlock>& blocks,
                 std::string& problem);

// The blocks the WAV at `path` carries; `stretch` as read_wav takes it.
// Fails the calling test (and returns nothing) when the WAV does not read.
std::vector<TapeBlock> wav_blocks(const std::string& path, unsigned cell_length, unsigned stretch = 4,
                                  bool inverted = false);

// The blocks of a CAS image as parse_cas reads them, with the leader each
// is played with.
std::vector<TapeBlock> cas_blocks(const Bytes& image);

std::string describe(const std::vector<TapeBlock>& blocks);
