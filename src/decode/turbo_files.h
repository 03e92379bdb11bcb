// Turbo tapes among the decoded files: a binary file that is our turbo
// reader (its bytes those of the reader this program writes, apart from
// the fields the encoder patches) and the turbo blocks after it become the
// file the user encoded: the BIN (with its start, end and exec), the ROM or
// the tokenized BASIC program, byte for byte, unpacked where it travelled
// compressed. The report names the level (the reader's thresholds are the
// level's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/tape_files.h"
#include "decode/turbo_blocks.h"

// What the reader's patched fields say about one file of the turbo part.
struct TurboFileFields {
    std::uint8_t flags;
    std::uint8_t blocks;
    std::uint8_t last_length;
    std::uint16_t stream_address, destination, exec;
};

// What the reader's patched fields (and, for a chain, the records behind
// it) say about the turbo part: its kind and level, and every file.
struct TurboReaderFields {
    std::uint8_t kind;
    int level;  // 0: thresholds of no level
    std::vector<TurboFileFields> files;
};

// The fields, when `program` (the bytes a BIN file loads) is the turbo
// reader with the records of the chain's further files behind it; nothing
// for any other program.
std::optional<TurboReaderFields> turbo_reader_fields(const std::vector<std::uint8_t>& program);

// Drops the blocks the BIOS framer made of the turbo signal: any block
// that begins inside a turbo block or the pilots before and after it.
void drop_blocks_inside_turbo_parts(std::vector<DecodedBlock>& blocks, const std::vector<FoundTurboBlock>& turbo);

// Replaces each turbo reader's file by the files of its turbo part (one,
// or every file of a chain, in order). A file that does not come back
// whole keeps a problem (and so is in doubt).
void assemble_turbo_files(std::vector<DecodedFile>& files, const std::vector<FoundTurboBlock>& turbo);

// --verify: "" when every turbo reader among `files` finds its turbo part
// whole (every block, its sums holding, the stream unpacking), else the
// first problem in words.
std::string turbo_part_problem(std::vector<DecodedFile> files, const std::vector<FoundTurboBlock>& turbo);

// --verify of a turbo tape: the blocks the encoder wrote, kept while it
// writes them (tape_verify starts with none), and the comparison of the
// blocks read back with them: "" when every block written was read back
// with the same bytes.
void turbo_record_clear();
void turbo_record_blocks(const std::vector<TurboBlock>& blocks);
const std::vector<TurboBlock>& turbo_recorded_blocks();
std::string compare_with_turbo_record(const std::vector<FoundTurboBlock>& found);
// The same comparison with blocks the caller kept.
std::string compare_with_turbo_blocks(const std::vector<FoundTurboBlock>& found, const std::vector<TurboBlock>& written);
