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
    {turbo_kind_offset, 1},          {turbo_flags_offset, 1},       {turbo_blocks_offset, 1},
    {turbo_last_length_offset, 1},   {turbo_bit_threshold_offset, 1}, {turbo_pilot_threshold_offset, 1},
    {turbo_stream_offset, 2},        {turbo_destination_offset, 2}, {turbo_exec_offset, 2},
};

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

std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// "the turbo reader at level N": the report's "behind ..." text, one
// lasting text per level.
const char* reader_text(int level)
{
    static char texts[turbo_level_count + 1][48];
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

// The file of the turbo part behind `reader`, from the blocks found after
// `after` (in samples).
void read_turbo_part(DecodedFile& file, const TurboReaderFields& fields, const std::vector<FoundTurboBlock>& turbo,
                     double after, double before)
{
    file.loader = reader_text(fields.level);
    file.has_addresses = false;
    file.content.clear();
    if (fields.blocks == 0) {
        file.problem = "the turbo reader names no blocks";
        return;
    }
    std::vector<std::uint8_t> stream;
    for (unsigned n = 0; n < fields.blocks; ++n) {
        const auto found = std::find_if(turbo.begin(), turbo.end(), [&](const FoundTurboBlock& b) {
            return b.start > after && b.start < before && b.block.number() == n && b.level == fields.level;
        });
        if (found == turbo.end()) {
            file.problem = "turbo block " + std::to_string(n + 1) + " of " + std::to_string(fields.blocks) +
                           " was not found or failed its check";
            return;
        }
        if (n == 0) {
            // The file's speed is its turbo part's: the first block's bits.
            file.cell = (found->end - found->start) / (8.0 * turbo_block_bytes);
        }
        stream.insert(stream.end(), found->block.bytes.begin() + 1,
                      found->block.bytes.begin() + 1 + static_cast<long>(turbo_block_payload_bytes));
    }
    const std::size_t length = (fields.blocks - 1u) * turbo_block_payload_bytes + fields.last_length;
    if (fields.last_length == 0 || fields.last_length > turbo_block_payload_bytes) {
        file.problem = "the turbo reader's last block length is out of range";
        return;
    }
    stream.resize(length);
    std::vector<std::uint8_t> program = stream;
    if ((fields.flags & turbo_flag_compressed) != 0) {
        auto unpacked = turbo_decompress(stream, 65536);
        if (!unpacked || unpacked->empty()) {
            file.problem = "the turbo part's compressed stream does not unpack";
            return;
        }
        program = std::move(*unpacked);
    }
    const auto n = static_cast<std::uint32_t>(program.size());
    switch (static_cast<TurboKind>(fields.kind)) {
    case TurboKind::bin:
        file.kind = DecodedKind::bin;
        file.has_addresses = true;
        file.start = fields.destination;
        file.end = static_cast<std::uint16_t>(fields.destination + n - 1);
        file.exec = fields.exec;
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
    if (program.size() != turbo_reader_length) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (!patched(i) && program[i] != turbo_reader_image[i]) {
            return std::nullopt;
        }
    }
    const std::size_t base = turbo_resident_offset;
    TurboReaderFields f{};
    f.kind = program[base + turbo_kind_offset];
    f.flags = program[base + turbo_flags_offset];
    f.blocks = program[base + turbo_blocks_offset];
    f.last_length = program[base + turbo_last_length_offset];
    f.stream_address = word(program, base + turbo_stream_offset);
    f.destination = word(program, base + turbo_destination_offset);
    f.exec = word(program, base + turbo_exec_offset);
    f.level = 0;
    for (const TurboLevel& level : turbo_levels) {
        if (level.bit_threshold == program[base + turbo_bit_threshold_offset] &&
            level.pilot_threshold == program[base + turbo_pilot_threshold_offset]) {
            f.level = level.number;
        }
    }
    return f;
}

void assemble_turbo_files(std::vector<DecodedFile>& files, const std::vector<FoundTurboBlock>& turbo)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        DecodedFile& file = files[i];
        if (file.kind != DecodedKind::bin || file.content.size() < bin_header_size) {
            continue;
        }
        const std::vector<std::uint8_t> program(file.content.begin() + bin_header_size, file.content.end());
        const auto fields = turbo_reader_fields(program);
        if (!fields) {
            continue;
        }
        // The turbo part lies between this reader and the next file (a
        // block of no standard file may lie inside it: a dropout's noise).
        double before = 1e300;
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (files[j].kind != DecodedKind::custom) {
                before = files[j].time;
                break;
            }
        }
        read_turbo_part(file, *fields, turbo, file.time, before);
    }
}

std::string turbo_part_problem(std::vector<DecodedFile> files, const std::vector<FoundTurboBlock>& turbo)
{
    assemble_turbo_files(files, turbo);
    for (const DecodedFile& f : files) {
        if (f.loader != nullptr && std::strncmp(f.loader, "the turbo reader", 16) == 0 && !f.problem.empty()) {
            return f.problem;
        }
    }
    return "";
}

void drop_blocks_inside_turbo_parts(std::vector<DecodedBlock>& blocks, const std::vector<FoundTurboBlock>& turbo)
{
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [&](const DecodedBlock& b) {
                                    return std::any_of(turbo.begin(), turbo.end(), [&](const FoundTurboBlock& t) {
                                        return b.start >= t.pilot_start && b.start < t.end;
                                    });
                                }),
                 blocks.end());
}
