// The sixth stage: the tape's blocks read as MSX files. A header block
// (ten equal identification bytes and a six-character name) opens a
// file; the blocks after it are its data. Tapes made by this program are
// recognised by their loader programs, and what travels behind a loader
// comes back as the file the user encoded: a BIN behind BinStub or
// ChainedBinStub as the .bin, a cartridge image behind RomStub, behind
// RomPart1Stub and RomPart2Stub (joined), or BLOAD'ed directly after a
// StarterStub, as the .rom. A block that belongs to no file is kept as it
// is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decode/blocks.h"

enum class DecodedKind : std::uint8_t {
    bas,     // tokenized BASIC: 0xFF and the program
    asc,     // a BASIC listing up to its end mark
    bin,     // 0xFE, start, end, exec and the program bytes
    rom,     // a cartridge image
    loader,  // one of this program's loader programs: shown, not written
    custom,  // a block of no standard file, kept as it is
    // Not a file: a leader followed by cycles that framed no byte, or by
    // fewer bytes than the smallest block of any MSX file. Reported, kept
    // in the CAS when it holds bytes, not written as a file.
    broken,
};

// Fewer bytes than this in a block of no file are no file: no MSX file
// has a block this short (a BASIC program's end mark alone is seven
// bytes, a binary's address header six and one byte of program).
inline constexpr std::size_t min_file_block_bytes = 7;

// The offset of a byte that is no part of the file written (a header's
// name, a loader program's code).
inline constexpr std::size_t outside_file = static_cast<std::size_t>(-1);

// One byte that failed a check.
struct ByteDoubt {
    std::size_t block;  // index into the tape's blocks
    std::size_t index;  // byte within that block
    double time;        // in samples
    bool recovered;     // another track read it cleanly
    std::uint8_t fault; // ByteFault as the chosen track saw it
    std::size_t offset; // in the file's content, or outside_file
};

struct DecodedFile {
    DecodedKind kind;
    bool has_name;
    char tape_name[6];
    const char* loader;  // the loader program it is or travelled behind, or nullptr
    std::vector<std::uint8_t> content;
    bool has_addresses;
    std::uint16_t start, end, exec;
    double time;   // where its first block begins, in samples
    double cell;   // samples per cell of its first block
    bool falling;  // its cells open with a falling edge
    std::vector<std::size_t> blocks;
    std::vector<ByteDoubt> doubts;
    std::string problem;  // a fault of the file as a whole, or empty
    // Spans of the content (offsets, last included) in doubt as a whole:
    // one whose sum behind a loader is not the one the loader checks (some
    // byte in it is wrong, which one is not known), and an address word of
    // the header a doubted byte of the loader's gives.
    std::vector<std::pair<std::size_t, std::size_t>> spans_in_doubt;
    // Bytes the file lacks where its own structure says how long it is (a
    // binary's address header, a loader's end word): they would follow
    // the content. 0 when it is whole or the count is not known.
    std::size_t missing = 0;
    double cut_time = 0.0;  // where its last block stops, in samples, when it is cut short
};

// True when a 16-byte-or-longer block is a file header.
bool is_header_block(const std::vector<std::uint8_t>& bytes);

// Cuts each block to the length its file gives it (see DecodedBlock::sound),
// so the blocks are then the tape as it was written.
std::vector<DecodedFile> assemble_files(std::vector<DecodedBlock>& blocks);

// A file is in doubt when a byte failed with no track to recover it,
// bytes are missing, or the file as a whole is faulty.
bool file_in_doubt(const DecodedFile& file);
// Bytes read that failed with no track to recover them.
std::size_t unrecovered_bytes(const DecodedFile& file);
// What the verdict counts: the bytes read that failed, those of its spans
// in doubt and the bytes missing.
std::size_t doubtful_bytes(const DecodedFile& file);

struct ByteRange {
    std::size_t first;
    std::size_t last;  // included
};

// The offsets in the file of its unrecovered bytes and of its spans in
// doubt, as runs.
std::vector<ByteRange> doubt_ranges(const DecodedFile& file);
