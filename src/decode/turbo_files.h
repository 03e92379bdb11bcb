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

// What the reader's patched fields say about the turbo part.
struct TurboReaderFields {
    std::uint8_t kind;
    std::uint8_t flags;
    std::uint8_t blocks;
    std::uint8_t last_length;
    int level;  // 0: thresholds of no level
    std::uint16_t stream_address, destination, exec;
};

// The fields, when `program` (the bytes a BIN file loads) is the turbo
// reader; nothing for any other program.
std::optional<TurboReaderFields> turbo_reader_fields(const std::vector<std::uint8_t>& program);

// Drops the blocks the BIOS framer made of the turbo signal: any block
// that begins inside a turbo block or the pilot before it.
void drop_blocks_inside_turbo_parts(std::vector<DecodedBlock>& blocks, const std::vector<FoundTurboBlock>& turbo);

// Replaces each turbo reader's file by the file of its turbo part. A
// turbo part that does not come back whole leaves the file with a problem
// (and so in doubt).
void assemble_turbo_files(std::vector<DecodedFile>& files, const std::vector<FoundTurboBlock>& turbo);

// --verify: "" when every turbo reader among `files` finds its turbo part
// whole (every block, its sums holding, the stream unpacking), else the
// first problem in words.
std::string turbo_part_problem(std::vector<DecodedFile> files, const std::vector<FoundTurboBlock>& turbo);
