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
#include <vector>

#include "decode/blocks.h"

enum class DecodedKind : std::uint8_t {
    bas,     // tokenized BASIC: 0xFF and the program
    asc,     // a BASIC listing up to its end mark
    bin,     // 0xFE, start, end, exec and the program bytes
    rom,     // a cartridge image
    loader,  // one of this program's loader programs: shown, not written
    custom,  // a block of no standard file, kept as it is
};

// One byte that failed a check.
struct ByteDoubt {
    std::size_t block;  // index into the tape's blocks
    std::size_t index;  // byte within that block
    double time;        // in samples
    bool recovered;     // another track read it cleanly
    std::uint8_t fault; // ByteFault as the chosen track saw it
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
};

// True when a 16-byte-or-longer block is a file header.
bool is_header_block(const std::vector<std::uint8_t>& bytes);

// Cuts each block to the length its file gives it (see DecodedBlock::sound),
// so the blocks are then the tape as it was written.
std::vector<DecodedFile> assemble_files(std::vector<DecodedBlock>& blocks);

// A file is in doubt when a byte failed with no track to recover it, or
// the file as a whole is faulty.
bool file_in_doubt(const DecodedFile& file);
std::size_t unrecovered_bytes(const DecodedFile& file);
