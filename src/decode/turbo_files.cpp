/*
 * Rebuilds programs from the numbered turbo blocks that follow a recognised reader program, and
 * compares blocks read back with those written. assemble_turbo_files strips a BIN's header, has
 * turbo_reader_fields match the rest against the reader image, then calls read_turbo_file for each
 * file the fields describe, to collect, trim, unpack and wrap its payload. Failures travel as text
 * in a file's problem, which turbo_part_problem finds by running the same assembly on its own
 * copy. The blocks written are kept in one list per thread, so recording must come before
 * comparing and on the same thread.
 */
#include "decode/turbo_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "loaders/loader_images.h"
#include "tape/input_image.h"
#include "tape/turbo_compress.h"
#include "tape/turbo_tape.h"

namespace {

// The reader's fields, as offsets from its resident part, and their sizes.
struct Field {
    std::size_t offset;
    std::size_t bytes;
};
constexpr Field patched_fields[] = {
    {turbo_kind_offset, 1},          {turbo_flags_offset, 1},         {turbo_blocks_offset, 1},
    {turbo_last_length_offset, 1},   {turbo_bit_threshold_offset, 1}, {turbo_pilot_threshold_offset, 1},
    {turbo_stream_offset, 2},        {turbo_destination_offset, 2},   {turbo_exec_offset, 2},
    {turbo_first_block_offset, 1},   {turbo_more_files_offset, 1},
};

// True when the byte at `at`, counted from the start of the whole program, belongs to a patched
// field and so may differ from the image. The table counts from the resident part, hence the added
// base; a two-byte field covers its offset and the one after.
bool patched(std::size_t at)
{
    for (const Field& f : patched_fields) {
        const std::size_t first = turbo_resident_offset + f.offset;
        if (at >= first && at < first + f.bytes) {
            return true;
        }
    }
    return false;
}

// Low byte first, as the Z80 stores words: 0x00, 0x90 gives 0x9000. The caller must make sure that
// at + 1 is still inside the vector.
std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// "the turbo reader at level N": the report's "behind ..." text, one
// lasting text per level.
const char* reader_text(int level)
{
    thread_local char texts[turbo_level_count + 1][48];
    // Levels outside 1..turbo_level_count share slot 0. A slot is filled on first use and then
    // left alone, so the pointer kept in DecodedFile::loader stays valid until this thread ends.
    const int index = level >= 1 && level <= turbo_level_count ? level : 0;
    if (texts[index][0] == '\0') {
        if (index == 0) {
            std::snprintf(texts[0], sizeof texts[0], "the turbo reader at an unknown level");
        } else {
            std::snprintf(texts[index], sizeof texts[index], "the turbo reader at level %d", index);
        }
    }
    return texts[index];
}

void put_word(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// One file of the turbo part, its blocks numbered from `first_number`,
// from the blocks found between `after` and `before` (in samples).
void read_turbo_file(DecodedFile& file, std::uint8_t kind, int level, const TurboFileFields& fields,
                     std::size_t first_number, const std::vector<FoundTurboBlock>& turbo, double after, double before)
{
    file.loader = reader_text(level);
    // Cleared before any check, because `file` comes in as a copy of the reader's own entry. An
    // early return then leaves a problem with empty content, not the reader's bytes posing as the
    // program.
    file.has_addresses = false;
    file.content.clear();
    if (fields.blocks == 0) {
        file.problem = "the turbo reader names no blocks";
        return;
    }
    // Together with the test for zero blocks this keeps the resize below in range: it can only
    // shorten the gathered stream, and at least one byte remains.
    if (fields.last_length == 0 || fields.last_length > turbo_block_payload_bytes) {
        file.problem = "the turbo reader's last block length is out of range";
        return;
    }
    std::vector<std::uint8_t> stream;
    for (std::size_t k = 0; k < fields.blocks; ++k) {
        const std::size_t number = first_number + k;
        // The time window keeps apart several turbo parts on one tape, whose numbering starts at 0
        // again for each reader. The level must agree as well.
        const auto found = std::find_if(turbo.begin(), turbo.end(), [&](const FoundTurboBlock& b) {
            return b.start > after && b.start < before && b.block.number() == number && b.level == level;
        });
        if (found == turbo.end()) {
            file.problem = "turbo block " + std::to_string(k + 1) + " of " + std::to_string(fields.blocks) +
                           " was not found or failed its check";
            return;
        }
        if (k == 0) {
            // The file's place and speed are its turbo part's first block's.
            file.time = found->start;
            // Average samples per bit over the whole block: its length divided by eight bits for
            // each of its turbo_block_bytes bytes.
            file.cell = (found->end - found->start) / (8.0 * turbo_block_bytes);
            file.falling = found->falling;
        }
        // Byte 0 of the block stays out of the stream; the payload starts at byte 1 and has the
        // same length in every block, the last one included.
        stream.insert(stream.end(), found->block.bytes.begin() + 1,
                      found->block.bytes.begin() + 1 + static_cast<long>(turbo_block_payload_bytes));
    }
    // Cuts the padding off the last block. With 3 blocks and a last length of 10, two full
    // payloads and 10 bytes remain.
    stream.resize((fields.blocks - 1u) * turbo_block_payload_bytes + fields.last_length);
    std::vector<std::uint8_t> program = stream;
    if ((fields.flags & turbo_flag_compressed) != 0) {
        auto unpacked = turbo_decompress(stream, 65536);
        if (!unpacked || unpacked->empty()) {
            file.problem = "the turbo part's compressed stream does not unpack";
            return;
        }
        program = std::move(*unpacked);
    }
    // Taken before the switch, since the ROM case moves `program` away. It is at least 1 here, so
    // the end address below does not fall before the start.
    const auto n = static_cast<std::uint32_t>(program.size());
    switch (static_cast<TurboKind>(kind)) {
    case TurboKind::bin:
    case TurboKind::bin_chain:
        file.kind = DecodedKind::bin;
        file.has_addresses = true;
        file.start = fields.destination;
        // Inclusive and kept to 16 bits: destination 0x8000 with 0x4000 bytes ends at 0xBFFF.
        file.end = static_cast<std::uint16_t>(fields.destination + n - 1);
        file.exec = fields.exec;
        // Puts back the BIN header as a file on disk has it: 0xFE, then start, end and exec, low
        // byte first.
        file.content = {0xFE};
        put_word(file.content, file.start);
        put_word(file.content, file.end);
        put_word(file.content, file.exec);
        file.content.insert(file.content.end(), program.begin(), program.end());
        break;
    case TurboKind::rom:
        file.kind = DecodedKind::rom;
        file.content = std::move(program);
        break;
    case TurboKind::bas:
        file.kind = DecodedKind::bas;
        file.content = {0xFF};
        file.content.insert(file.content.end(), program.begin(), program.end());
        // For BASIC the exec field holds the address just past the program: 0x100 bytes at 0x8001
        // must give 0x8101. On a mismatch the content is kept and only the problem is set.
        if (fields.exec != static_cast<std::uint16_t>(fields.destination + n)) {
            file.problem = "the BASIC program's length differs from the reader's end address";
        }
        break;
    default:
        file.problem = "the turbo reader names a kind of payload this program does not know";
        break;
    }
}

}  // namespace

std::optional<TurboReaderFields> turbo_reader_fields(const std::vector<std::uint8_t>& program)
{
    if (program.size() < turbo_reader_length) {
        return std::nullopt;
    }
    // The size test above makes each index valid. One differing byte outside the patched fields is
    // enough to turn the program down.
    for (std::size_t i = 0; i < turbo_reader_length; ++i) {
        if (!patched(i) && program[i] != turbo_reader_image[i]) {
            return std::nullopt;
        }
    }
    const std::size_t base = turbo_resident_offset;
    const std::size_t more = program[base + turbo_more_files_offset];
    // The record count is bounded first, then the size must match it exactly, so the record reads
    // further down stay inside the program. A first block other than 0 is refused too, as assembly
    // numbers blocks from 0.
    if (more > turbo_chain_max_records || program.size() != turbo_reader_length + more * turbo_chain_record_length ||
        program[base + turbo_first_block_offset] != 0) {
        return std::nullopt;
    }
    TurboReaderFields f{};
    f.kind = program[base + turbo_kind_offset];
    f.level = 0;
    for (const TurboLevel& level : turbo_levels) {
        // Both thresholds must match the same table entry; otherwise the level stays 0.
        if (level.bit_threshold == program[base + turbo_bit_threshold_offset] &&
            level.pilot_threshold == program[base + turbo_pilot_threshold_offset]) {
            f.level = level.number;
        }
    }
    f.files.push_back({program[base + turbo_flags_offset], program[base + turbo_blocks_offset],
                       program[base + turbo_last_length_offset], word(program, base + turbo_stream_offset),
                       word(program, base + turbo_destination_offset), word(program, base + turbo_exec_offset)});
    // A chain's records: flags, blocks, last length, stream, destination, exec.
    for (std::size_t r = 0; r < more; ++r) {
        // Records follow the reader without gaps. The last word starts at byte 7 of a record and
        // so reads bytes 7 and 8.
        const std::size_t at = turbo_reader_length + r * turbo_chain_record_length;
        f.files.push_back({program[at], program[at + 1], program[at + 2], word(program, at + 3), word(program, at + 5),
                           word(program, at + 7)});
    }
    return f;
}

void assemble_turbo_files(std::vector<DecodedFile>& files, const std::vector<FoundTurboBlock>& turbo)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].kind != DecodedKind::bin || files[i].content.size() < bin_header_size) {
            continue;
        }
        // The reader is compared as it lies in memory, so the BIN header goes first; the size test
        // above keeps this range valid.
        const std::vector<std::uint8_t> program(files[i].content.begin() + bin_header_size, files[i].content.end());
        const auto fields = turbo_reader_fields(program);
        if (!fields) {
            continue;
        }
        // The turbo part lies between this reader and the next file (a
        // block of no standard file may lie inside it: a dropout's noise).
        double before = 1e300;
        // With no later standard file the limit stays at 1e300, beyond any sample position, and
        // the turbo part may run to the end of the tape.
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (files[j].kind != DecodedKind::custom) {
                before = files[j].time;
                break;
            }
        }
        const double after = files[i].time;
        const DecodedFile reader = files[i];
        std::vector<DecodedFile> made;
        std::size_t number = 0;
        for (std::size_t k = 0; k < fields->files.size(); ++k) {
            // Starts from the reader's entry to inherit its name. The first file also keeps the
            // reader's blocks, doubts and problem.
            DecodedFile file = reader;
            if (k > 0) {
                // A chain's further file: the reader's tape name; no BIOS
                // block and no doubt of its own.
                file.blocks.clear();
                file.doubts.clear();
                file.problem.clear();
            }
            read_turbo_file(file, fields->kind, fields->level, fields->files[k], number, turbo, after, before);
            if (k == 0) {
                file.time = reader.time;  // where the tape's file begins: its first part
            }
            // Block numbers run on through a chain: files of 3 and 2 blocks use 0..2 and 3..4. The
            // count advances even when a file fails, so the later ones still look for their own
            // numbers.
            number += fields->files[k].blocks;
            made.push_back(std::move(file));
        }
        files[i] = std::move(made[0]);
        files.insert(files.begin() + static_cast<long>(i) + 1, std::make_move_iterator(made.begin() + 1),
                     std::make_move_iterator(made.end()));
        // Steps over the files just made, so that a restored BIN is not examined as a reader
        // itself. A chain of 3 at index 2 fills 2..4, and the loop goes on at 5.
        i += made.size() - 1;
    }
}

std::string turbo_part_problem(std::vector<DecodedFile> files, const std::vector<FoundTurboBlock>& turbo)
{
    assemble_turbo_files(files, turbo);
    for (const DecodedFile& f : files) {
        // The loader text is what marks a file made by read_turbo_file; 16 is the length of the
        // compared prefix, which the texts of all levels share.
        if (f.loader != nullptr && std::strncmp(f.loader, "the turbo reader", 16) == 0 && !f.problem.empty()) {
            return f.problem;
        }
    }
    return "";
}

namespace {

// How far behind a turbo block, in its own bits, the pilot that follows it
// reaches: its cycles (turbo_tail_pilot_cycles or a next block's
// turbo_block_pilot_cycles) are each two to three bits long.
constexpr double turbo_tail_slack_bits = 3.0 * turbo_block_pilot_cycles;

}  // namespace

void drop_blocks_inside_turbo_parts(std::vector<DecodedBlock>& blocks, const std::vector<FoundTurboBlock>& turbo)
{
    const auto inside = [](const DecodedBlock& b, const FoundTurboBlock& t) {
        // The pilot behind the block counts too: the BIOS framer may take
        // its cycles for a byte, or a run of equal bytes before it (a
        // block's padding) for a leader that no block follows.
        const double bit = (t.end - t.start) / (8.0 * static_cast<double>(std::max<std::size_t>(t.block.bytes.size(), 1)));
        // The reach behind the block scales with its speed: 100 bytes over 8000 samples make 10
        // samples per bit. Only where a block begins counts; one that starts earlier and runs into
        // the turbo part stays.
        return b.start >= t.pilot_start && b.start < t.end + turbo_tail_slack_bits * bit;
    };
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [&](const DecodedBlock& b) {
                                    return std::any_of(turbo.begin(), turbo.end(),
                                                       [&](const FoundTurboBlock& t) { return inside(b, t); });
                                }),
                 blocks.end());
}

namespace {

// The blocks of the turbo part being written, for --verify.
thread_local std::vector<TurboBlock> recorded_turbo_blocks;

}  // namespace

void turbo_record_clear()
{
    recorded_turbo_blocks.clear();
}

void turbo_record_blocks(const std::vector<TurboBlock>& blocks)
{
    // Replaces the earlier record, so a caller must pass all blocks of the turbo part in one call.
    recorded_turbo_blocks = blocks;
}

const std::vector<TurboBlock>& turbo_recorded_blocks()
{
    return recorded_turbo_blocks;
}

// Goes by the written blocks: extra blocks among `found` are ignored, and the first one found with
// a number is the one compared. Messages count from 1, so number 0 is reported as block 1. An
// empty `written` gives "".
std::string compare_with_turbo_blocks(const std::vector<FoundTurboBlock>& found, const std::vector<TurboBlock>& written)
{
    for (const TurboBlock& w : written) {
        const auto read = std::find_if(found.begin(), found.end(), [&](const FoundTurboBlock& b) {
            return b.block.number() == w.number();
        });
        if (read == found.end()) {
            return "turbo block " + std::to_string(w.number() + 1u) + " was not read back";
        }
        if (read->block.bytes != w.bytes) {
            return "turbo block " + std::to_string(w.number() + 1u) + " read back differs from what was written";
        }
    }
    return "";
}

std::string compare_with_turbo_record(const std::vector<FoundTurboBlock>& found)
{
    return compare_with_turbo_blocks(found, recorded_turbo_blocks);
}
