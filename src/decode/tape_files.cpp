#include "decode/tape_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "tape/cartridge.h"
#include "tape/cas_image.h"
#include "tape/input_image.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"

namespace {

constexpr std::size_t header_block_bytes = identification_count + tape_name_length;  // 16

// Parts of a loader image the encoders patch: they differ from tape to
// tape and are left out when a block is compared with the image.
struct Span {
    std::size_t from;
    std::size_t to;
};

constexpr Span stub_words{stub_start_word_offset, stub_checksum_offset + 1};
constexpr Span starter_text{starter_stub_keyboard_text_offset, starter_stub_keyboard_text_offset + keyboard_text_length};
constexpr Span typing_text{typing_stub_keyboard_text_offset, typing_stub_keyboard_text_offset + keyboard_text_length};
constexpr Span announce{chained_bin_stub_announce_offset,
                        chained_bin_stub_announce_offset + chained_bin_stub_announce_length};

enum class Loader : std::uint8_t { none, starter, bin, chained_bin, rom, rom_part1, rom_part2 };

struct LoaderShape {
    Loader loader;
    const char* name;
    const std::uint8_t* image;
    std::size_t length;
    Span patched[3];
};

// Longest first, so a shorter program is never taken for the start of a
// longer one.
const LoaderShape loader_shapes[] = {
    {Loader::rom_part1, "RomPart1Stub", rom_part1_stub_image, rom_part1_stub_length, {stub_words, typing_text, {}}},
    {Loader::chained_bin, "ChainedBinStub", chained_bin_stub_image, chained_bin_stub_length,
     {stub_words, typing_text, announce}},
    {Loader::rom_part2, "RomPart2Stub", rom_part2_stub_image, rom_part2_stub_length, {stub_words, {}, {}}},
    {Loader::rom, "RomStub", rom_stub_image, rom_stub_length, {stub_words, {}, {}}},
    {Loader::bin, "BinStub", bin_stub_image, bin_stub_length, {stub_words, {}, {}}},
    {Loader::starter, "StarterStub", starter_stub_image, starter_stub_length, {starter_text, {}, {}}},
};

bool patched_at(const LoaderShape& shape, std::size_t i)
{
    for (const Span& s : shape.patched) {
        if (i >= s.from && i < s.to) {
            return true;
        }
    }
    return false;
}

const LoaderShape* identify_loader(const std::uint8_t* payload, std::size_t size)
{
    for (const LoaderShape& shape : loader_shapes) {
        if (size < shape.length) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < shape.length && same; ++i) {
            same = patched_at(shape, i) || payload[i] == shape.image[i];
        }
        if (same) {
            return &shape;
        }
    }
    return nullptr;
}

std::uint16_t word(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void put_word(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void add_block(DecodedFile& file, const std::vector<DecodedBlock>& blocks, std::size_t index)
{
    const DecodedBlock& b = blocks[index];
    if (file.blocks.empty()) {
        file.time = b.start;
        file.cell = b.cell;
        file.falling = b.falling;
    }
    file.blocks.push_back(index);
    for (std::size_t i = 0; i < b.status.size(); ++i) {
        if (b.status[i] != ByteStatus::good) {
            file.doubts.push_back(
                {index, i, byte_time(b, i), b.status[i] == ByteStatus::recovered, b.faults[i], outside_file});
        }
    }
}

// Where the bytes of block `index` from `first` on stand in the file:
// from offset `at`. Bytes before `first` (a loader program's code) and
// beyond the content (end marks taken off) are none of it.
void place_block(DecodedFile& file, std::size_t index, std::size_t first, std::size_t at)
{
    for (ByteDoubt& d : file.doubts) {
        if (d.block != index || d.index < first) {
            continue;
        }
        const std::size_t offset = at + (d.index - first);
        d.offset = offset < file.content.size() ? offset : outside_file;
    }
}

// The file ends before its structure says: `missing` bytes of it were
// never read, cut off by the end of the recording or a gap in the tape.
void set_missing(DecodedFile& file, const DecodedBlock& last, std::size_t missing)
{
    file.missing += missing;
    file.cut_time = last.end;
}

DecodedFile new_file(DecodedKind kind)
{
    DecodedFile f{};
    f.kind = kind;
    f.loader = nullptr;
    f.missing = 0;
    f.cut_time = 0.0;
    return f;
}

void set_problem(DecodedFile& file, const char* problem)
{
    if (file.problem.empty()) {
        file.problem = problem;
    }
}

// The program bytes behind a BinStub or ChainedBinStub, given back as
// the BIN file the user encoded: the stub's words are its start, its end
// plus one and its exec address.
void bin_behind_stub(DecodedFile& file, const std::uint8_t* stub, const std::uint8_t* program, std::size_t size)
{
    file.kind = DecodedKind::bin;
    file.has_addresses = true;
    file.start = word(stub + stub_start_word_offset);
    file.end = static_cast<std::uint16_t>(word(stub + stub_end_word_offset) - 1);
    file.exec = word(stub + stub_exec_word_offset);
    file.content = {bin_marker};
    put_word(file.content, file.start);
    put_word(file.content, file.end);
    put_word(file.content, file.exec);
    file.content.insert(file.content.end(), program, program + size);
    const std::size_t range = static_cast<std::size_t>(file.end - file.start) + 1;
    if (range > size) {
        set_problem(file, "the program is shorter than its loader says");
    } else if (payload_checksum(program, range) != stub[stub_checksum_offset]) {
        set_problem(file, "the program's sum is not the one its loader checks");
        const std::size_t first = 1 + address_header_bytes;  // the program follows the BIN's header
        file.spans_in_doubt.emplace_back(first, first + range - 1);
    }
}

// The BIN's address header comes from the stub's words: a word's byte in
// doubt puts the header's bytes it gives in doubt. `stub` is the stub's
// first byte in block `index`.
void place_stub_words(DecodedFile& file, std::size_t index, std::size_t stub)
{
    const std::size_t words[3] = {stub_start_word_offset, stub_end_word_offset, stub_exec_word_offset};
    for (ByteDoubt& d : file.doubts) {
        for (std::size_t w = 0; w < 3; ++w) {
            if (d.block == index && d.index >= stub + words[w] && d.index <= stub + words[w] + 1 &&
                d.offset == outside_file) {
                const std::size_t low = 1 + 2 * w;
                d.offset = low + (d.index - stub - words[w]);
                // The header's end is the stub's end word less one: a
                // doubted low byte can borrow from the high byte, so a
                // doubt in either byte puts the header's whole word in doubt.
                if (!d.recovered) {
                    file.spans_in_doubt.emplace_back(low, low + 1);
                }
            }
        }
    }
}

void check_rom_sum(DecodedFile& file, const std::uint8_t* stub, const std::uint8_t* part, std::size_t size)
{
    const std::size_t count = static_cast<std::uint16_t>(word(stub + stub_end_word_offset) -
                                                         word(stub + stub_start_word_offset));
    if (count > size) {
        set_problem(file, "the image is shorter than its loader says");
    } else if (payload_checksum(part, count) != stub[stub_checksum_offset]) {
        set_problem(file, "the image's sum is not the one its loader checks");
        if (count > 0) {
            file.spans_in_doubt.emplace_back(0, count - 1);
        }
    }
}

struct Assembler {
    std::vector<DecodedBlock>& blocks;
    std::vector<DecodedFile> files;
    bool after_starter = false;
    long part1 = -1;  // index into files of a cartridge's first part waiting for its second
};

// A binary's data block is as long as its address header says (six bytes
// and the range), or as far as it was read cleanly if that is further:
// bytes beyond the range are the file's too (but see without_cas_padding).
std::size_t binary_length(const DecodedBlock& b)
{
    if (b.bytes.size() < address_header_bytes) {
        return b.sound;
    }
    const std::uint16_t start = word(b.bytes.data());
    const std::uint16_t end = word(b.bytes.data() + 2);
    if (end < start) {
        return b.sound;
    }
    const std::size_t need = address_header_bytes + static_cast<std::size_t>(end - start) + 1u;
    return std::max(b.sound, std::min(need, b.bytes.size()));
}

// Fewer than eight zero bytes beyond a binary's range that bring its
// block to a multiple of eight bytes are the padding of the CAS image the
// tape was made from: the block keeps them (the CAS of the tape is the
// image again), the file ends at its range. Returns the file's share of
// the block.
std::size_t without_cas_padding(const std::vector<std::uint8_t>& d)
{
    if (d.size() < address_header_bytes || d.size() % cas_alignment != 0) {
        return d.size();
    }
    const std::uint16_t start = word(d.data());
    const std::uint16_t end = word(d.data() + 2);
    if (end < start) {
        return d.size();
    }
    const std::size_t need = address_header_bytes + static_cast<std::size_t>(end - start) + 1u;
    if (need >= d.size() || d.size() - need >= cas_alignment) {
        return d.size();
    }
    for (std::size_t i = need; i < d.size(); ++i) {
        if (d[i] != 0x00) {
            return d.size();
        }
    }
    return need;
}

// A binary's data block is whole when it holds the six bytes of its
// address header and the range they name; the bytes it lacks are missing.
// A loader's block is a binary too (its range covers the loader program
// and the payload behind it).
std::size_t binary_shortfall(const std::vector<std::uint8_t>& d)
{
    if (d.size() < address_header_bytes) {
        return 0;  // the range is not known
    }
    const std::uint16_t start = word(d.data());
    const std::uint16_t end = word(d.data() + 2);
    if (end < start) {
        return 0;
    }
    const std::size_t need = address_header_bytes + static_cast<std::size_t>(end - start) + 1;
    return need > d.size() ? need - d.size() : 0;
}

void read_binary(Assembler& a, DecodedFile& file, const DecodedBlock& block)
{
    const std::vector<std::uint8_t>& d = block.bytes;
    const std::size_t index = file.blocks.back();
    const bool after_starter = a.after_starter;
    a.after_starter = false;
    file.kind = DecodedKind::bin;
    if (d.size() < address_header_bytes) {
        file.content = {bin_marker};
        file.content.insert(file.content.end(), d.begin(), d.end());
        set_problem(file, "the data block is shorter than its address header");
        file.cut_time = block.end;
        place_block(file, index, 0, 1);
        return;
    }
    const std::size_t shortfall = binary_shortfall(d);
    if (shortfall > 0) {
        set_missing(file, block, shortfall);
    }
    const std::uint16_t start = word(d.data());
    const std::uint16_t end = word(d.data() + 2);
    const std::uint16_t exec = word(d.data() + 4);
    const std::uint8_t* payload = d.data() + address_header_bytes;
    const std::size_t payload_size = d.size() - address_header_bytes;
    if (start == loader_load_address && exec == loader_load_address) {
        const LoaderShape* shape = identify_loader(payload, payload_size);
        if (shape != nullptr) {
            file.loader = shape->name;
            const std::uint8_t* rest = payload + shape->length;
            const std::size_t rest_size = payload_size - shape->length;
            const std::size_t behind = address_header_bytes + shape->length;
            switch (shape->loader) {
            case Loader::starter:
                file.kind = DecodedKind::loader;
                a.after_starter = true;
                return;
            case Loader::bin:
            case Loader::chained_bin:
                bin_behind_stub(file, payload, rest, rest_size);
                place_block(file, index, behind, 1 + address_header_bytes);
                place_stub_words(file, index, address_header_bytes);
                return;
            case Loader::rom:
                file.kind = DecodedKind::rom;
                file.content.assign(rest, rest + rest_size);
                check_rom_sum(file, payload, rest, rest_size);
                place_block(file, index, behind, 0);
                return;
            case Loader::rom_part1:
                file.kind = DecodedKind::rom;
                file.content.assign(rest, rest + rest_size);
                check_rom_sum(file, payload, rest, rest_size);
                set_problem(file, "the second part of the cartridge image is missing");
                place_block(file, index, behind, 0);
                a.part1 = static_cast<long>(a.files.size());
                return;
            case Loader::rom_part2:
                file.kind = DecodedKind::rom;
                file.content.assign(rest, rest + rest_size);
                check_rom_sum(file, payload, rest, rest_size);
                set_problem(file, "the first part of the cartridge image is missing");
                place_block(file, index, behind, 0);
                return;
            case Loader::none:
                break;
            }
        }
    }
    file.has_addresses = true;
    file.start = start;
    file.end = end;
    file.exec = exec;
    // A cartridge image small enough for one part and started from page 2
    // or above is BLOAD'ed straight to its page behind the StarterStub:
    // its block is the image at the start of INIT's page, started at INIT.
    if (after_starter && payload_size >= 4 && payload[0] == 'A' && payload[1] == 'B' &&
        start == direct_origin(payload[3]) && exec == word(payload + 2) &&
        static_cast<std::size_t>(end - start) + 1 == payload_size) {
        file.kind = DecodedKind::rom;
        file.loader = "BLOAD";
        file.content.assign(payload, payload + payload_size);
        place_block(file, index, address_header_bytes, 0);
        return;
    }
    file.content = {bin_marker};
    file.content.insert(file.content.end(), d.begin(), d.begin() + static_cast<long>(without_cas_padding(d)));
    place_block(file, index, 0, 1);
    if (end < start) {
        set_problem(file, "the end address lies before the start address");
    } else if (shortfall > 0) {
        set_problem(file, "the data block ends before the end address its header names");
    }
}

// Joins a RomPart2Stub file to the first part it follows.
bool join_second_part(Assembler& a, DecodedFile& file)
{
    if (a.part1 < 0 || file.loader == nullptr || std::strcmp(file.loader, "RomPart2Stub") != 0) {
        return false;
    }
    DecodedFile& first = a.files[static_cast<std::size_t>(a.part1)];
    a.part1 = -1;
    if (first.problem == "the second part of the cartridge image is missing") {
        first.problem.clear();
    }
    if (file.problem != "the first part of the cartridge image is missing") {
        set_problem(first, file.problem.c_str());
    }
    const std::size_t shift = first.content.size();
    for (ByteDoubt& d : file.doubts) {
        if (d.offset != outside_file) {
            d.offset += shift;
        }
    }
    first.content.insert(first.content.end(), file.content.begin(), file.content.end());
    first.blocks.insert(first.blocks.end(), file.blocks.begin(), file.blocks.end());
    first.doubts.insert(first.doubts.end(), file.doubts.begin(), file.doubts.end());
    for (const auto& [from, to] : file.spans_in_doubt) {
        first.spans_in_doubt.emplace_back(from + shift, to + shift);
    }
    first.missing += file.missing;
    if (file.missing > 0) {
        first.cut_time = file.cut_time;
    }
    return true;
}

void trim_end_marks(DecodedFile& file, const std::vector<DecodedBlock>& blocks);

// A listing runs over blocks of 256 bytes, and the MSX reads it up to
// the first block that holds its end mark 0x1A. This program ends a
// listing with 256 end marks after the file's last byte, so when the
// last block ends in at least 256 of them, exactly 256 are taken off and
// the file comes back as it was, end marks of its own included;
// otherwise the listing ends before its first end mark.
void read_listing(DecodedFile& file, std::vector<DecodedBlock>& blocks, std::size_t& i)
{
    bool ended = false;
    std::vector<std::size_t> block_offsets;
    while (!ended && i < blocks.size() && !is_header_block(blocks[i].bytes)) {
        cut_block(blocks[i], blocks[i].sound);
        const std::vector<std::uint8_t>& d = blocks[i].bytes;
        add_block(file, blocks, i);
        ++i;
        ended = std::find(d.begin(), d.end(), asc_end_of_file) != d.end();
        block_offsets.push_back(file.content.size());
        file.content.insert(file.content.end(), d.begin(), d.end());
    }
    if (!ended) {
        set_problem(file, "the listing ends without its end mark 0x1A");
        file.cut_time = blocks[file.blocks.back()].end;
    } else {
        trim_end_marks(file, blocks);
    }
    for (std::size_t k = 0; k < block_offsets.size(); ++k) {
        place_block(file, file.blocks[k + 1], 0, block_offsets[k]);
    }
}

void trim_end_marks(DecodedFile& file, const std::vector<DecodedBlock>& blocks)
{
    std::size_t marks = 0;
    while (marks < file.content.size() && file.content[file.content.size() - 1 - marks] == asc_end_of_file) {
        ++marks;
    }
    const std::size_t last_block = blocks[file.blocks.back()].bytes.size();
    if (marks >= asc_end_bytes && marks <= last_block) {
        file.content.resize(file.content.size() - asc_end_bytes);
        return;
    }
    const auto first_mark = std::find(file.content.begin(), file.content.end(), asc_end_of_file);
    file.content.erase(first_mark, file.content.end());
}

// A block that belongs to no file: kept as it is when it is long enough
// to be one, otherwise reported as noise or a broken block. A block the
// recording starts inside is kept and in doubt: its first bytes are lost.
DecodedFile block_of_no_file(const std::vector<DecodedBlock>& blocks, std::size_t index)
{
    const DecodedBlock& b = blocks[index];
    DecodedFile file = new_file(DecodedKind::custom);
    add_block(file, blocks, index);
    file.content = b.bytes;
    place_block(file, index, 0, 0);
    if (b.before_recording) {
        file.problem = "recording starts inside a block: " + std::to_string(b.bytes.size()) + " byte" +
                       (b.bytes.size() == 1 ? "" : "s") + " seen";
        return file;
    }
    if (b.bytes.size() >= min_file_block_bytes) {
        if (b.cut_in_tone) {
            // No file's structure says how long the block was: only that
            // the tape's tone went on where its frames broke.
            file.problem = "the tone goes on where its frames broke: the block is cut short";
            file.cut_time = b.end;
        }
        return file;
    }
    file.kind = DecodedKind::broken;
    if (b.bytes.empty()) {
        file.problem = "noise after a leader: no byte framed";
    } else {
        file.problem = "a broken block: " + std::to_string(b.bytes.size()) + " byte" +
                       (b.bytes.size() == 1 ? "" : "s") + " framed between leaders, fewer than any file's block";
    }
    return file;
}

// A click inside a leader looks like a start bit, and the leader's own
// cycles after it frame as 0xFF bytes until the framer takes them for a
// leader again: a block of a few clean 0xFF and nothing else. No file
// stood there (the leader goes on to the block it leads), so it is
// reported and taken out of the tape. The framer tells one by the leader
// going on after it; the tracks of the other edge direction may read the
// click otherwise (0xFE) and dispute its byte, so the framer's word is
// taken whatever the vote.
bool is_leader_glitch(const DecodedBlock& b)
{
    if (b.before_recording || b.bytes.empty() || b.bytes.size() >= min_file_block_bytes) {
        return false;
    }
    if (b.leader_click) {
        return true;
    }
    for (std::size_t i = 0; i < b.bytes.size(); ++i) {
        if (b.bytes[i] != 0xFF || b.status[i] != ByteStatus::good) {
            return false;
        }
    }
    return true;
}

std::vector<DecodedFile> take_leader_glitches(std::vector<DecodedBlock>& blocks)
{
    std::vector<DecodedFile> glitches;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!is_leader_glitch(blocks[i])) {
            if (kept != i) {
                blocks[kept] = std::move(blocks[i]);
            }
            ++kept;
            continue;
        }
        DecodedFile file = new_file(DecodedKind::broken);
        file.time = blocks[i].start;
        file.cell = blocks[i].cell;
        file.falling = blocks[i].falling;
        file.content = blocks[i].bytes;
        glitches.push_back(std::move(file));
    }
    blocks.resize(kept);
    return glitches;
}

std::vector<DecodedFile> merge_in_time(std::vector<DecodedFile> files, std::vector<DecodedFile> glitches)
{
    if (glitches.empty()) {
        return files;
    }
    std::vector<DecodedFile> all;
    all.reserve(files.size() + glitches.size());
    std::size_t g = 0;
    for (DecodedFile& f : files) {
        while (g < glitches.size() && glitches[g].time < f.time) {
            all.push_back(std::move(glitches[g++]));
        }
        all.push_back(std::move(f));
    }
    while (g < glitches.size()) {
        all.push_back(std::move(glitches[g++]));
    }
    return all;
}

}  // namespace

bool is_header_block(const std::vector<std::uint8_t>& bytes)
{
    // The rule a CAS image's blocks are told by: the same blocks, kept.
    return is_cas_header(bytes.data(), bytes.size());
}

std::vector<DecodedFile> assemble_files(std::vector<DecodedBlock>& blocks)
{
    std::vector<DecodedFile> glitches = take_leader_glitches(blocks);
    Assembler a{blocks, {}};
    std::size_t i = 0;
    while (i < blocks.size()) {
        const std::vector<std::uint8_t>& head = blocks[i].bytes;
        if (blocks[i].before_recording || !is_header_block(head)) {
            cut_block(blocks[i], blocks[i].sound);
            a.files.push_back(block_of_no_file(blocks, i));
            a.after_starter = false;
            ++i;
            continue;
        }
        // Bytes read cleanly after the name (some writers leave one) stay
        // with the block.
        cut_block(blocks[i], std::max(header_block_bytes, blocks[i].sound));
        const std::uint8_t id = head[0];
        DecodedFile file = new_file(id == identification_bas ? DecodedKind::bas
                                    : id == identification_asc ? DecodedKind::asc
                                                               : DecodedKind::bin);
        file.has_name = true;
        std::memcpy(file.tape_name, head.data() + identification_count, tape_name_length);
        add_block(file, blocks, i);
        ++i;
        const bool has_data = i < blocks.size() && !is_header_block(blocks[i].bytes) && !blocks[i].before_recording;
        if (!has_data) {
            set_problem(file, "the header has no data block after it");
            a.files.push_back(std::move(file));
            a.after_starter = false;
            continue;
        }
        if (blocks[i].sound == 0) {
            set_problem(file, "its data block is noise: no byte framed");
        }
        if (id == identification_asc) {
            read_listing(file, blocks, i);
            a.after_starter = false;
        } else if (id == identification_bas) {
            cut_block(blocks[i], blocks[i].sound);
            const DecodedBlock& block = blocks[i];
            const std::vector<std::uint8_t>& d = block.bytes;
            add_block(file, blocks, i);
            ++i;
            // The tape holds the program without the 0xFF that marks a
            // BASIC file on disk, and seven zero bytes after it: a block
            // without them was cut short, and what is lost of it is not
            // known.
            file.content = {bas_marker};
            std::size_t size = d.size();
            bool zeros = size >= bas_end_bytes;
            for (std::size_t k = 0; zeros && k < bas_end_bytes; ++k) {
                zeros = d[size - 1 - k] == 0x00;
            }
            if (zeros) {
                size -= bas_end_bytes;
            } else {
                set_problem(file, "the program ends without its end mark (seven zero bytes): the block is cut short");
                file.cut_time = block.end;
            }
            file.content.insert(file.content.end(), d.begin(), d.begin() + static_cast<long>(size));
            place_block(file, file.blocks.back(), 0, 1);
            a.after_starter = false;
        } else {
            cut_block(blocks[i], binary_length(blocks[i]));
            add_block(file, blocks, i);
            ++i;
            read_binary(a, file, blocks[file.blocks.back()]);
            if (join_second_part(a, file)) {
                continue;
            }
        }
        a.files.push_back(std::move(file));
    }
    return merge_in_time(std::move(a.files), std::move(glitches));
}

std::size_t unrecovered_bytes(const DecodedFile& file)
{
    std::size_t count = 0;
    for (const ByteDoubt& d : file.doubts) {
        count += d.recovered ? 0 : 1;
    }
    return count;
}

std::size_t doubtful_bytes(const DecodedFile& file)
{
    std::size_t outside = 0;  // unrecovered bytes of no place in the file (a loader's own)
    for (const ByteDoubt& d : file.doubts) {
        outside += !d.recovered && d.offset == outside_file ? 1 : 0;
    }
    std::size_t inside = 0;
    for (const ByteRange& r : doubt_ranges(file)) {
        inside += r.last - r.first + 1;
    }
    return outside + inside + file.missing;
}

bool file_in_doubt(const DecodedFile& file)
{
    return doubtful_bytes(file) > 0 || !file.problem.empty();
}

std::vector<ByteRange> doubt_ranges(const DecodedFile& file)
{
    std::vector<std::size_t> offsets;
    for (const ByteDoubt& d : file.doubts) {
        if (!d.recovered && d.offset != outside_file) {
            offsets.push_back(d.offset);
        }
    }
    std::vector<ByteRange> spans;
    spans.reserve(offsets.size() + file.spans_in_doubt.size());
    for (std::size_t offset : offsets) {
        spans.push_back({offset, offset});
    }
    for (const auto& [from, to] : file.spans_in_doubt) {
        spans.push_back({from, to});
    }
    std::sort(spans.begin(), spans.end(), [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    std::vector<ByteRange> ranges;
    for (const ByteRange& span : spans) {
        if (!ranges.empty() && span.first <= ranges.back().last + 1) {
            ranges.back().last = std::max(ranges.back().last, span.last);
        } else {
            ranges.push_back(span);
        }
    }
    return ranges;
}
