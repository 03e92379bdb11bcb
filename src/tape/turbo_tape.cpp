/*
 * Plans a turbo tape entirely in memory: a payload goes in, and either a complete tape or a line
 * saying why there is none comes out. plan_turbo_tape turns the payload into one or more files,
 * plan_file checks each file's addresses and picks its stream, and the streams are cut into one
 * run of numbered blocks. Patching the reader and counting frames come last, because both depend
 * on the finished file list. write_turbo_tape_part later writes the same blocks that were counted.
 */
#include "tape/turbo_tape.h"

#include <algorithm>

#include "loaders/load_limits.h"
#include "loaders/loader_images.h"
#include "loaders/msx_memory.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"
#include "tape/turbo_compress.h"

namespace {

static_assert(turbo_chain_max_records + 1 == turbo_max_chain_files, "the reader keeps the records of every file but the first");
static_assert(turbo_block_payload == turbo_block_payload_bytes, "the reader and the plan disagree on a block");
static_assert(turbo_min_pilot_pairs < 2 * turbo_block_pilot_cycles,
              "the pilot between blocks is too short for the reader to sync");

// The first RAM a BIN or BASIC program may use: page 2 (pages 0 and 1 hold
// the BIOS and BASIC). A cartridge image at 4000h gets RAM in page 1.
constexpr std::uint32_t page_2_address = 0x8000;
constexpr std::uint32_t page_1_address = 0x4000;
constexpr std::uint32_t page_3_address = 0xC000;

// Stores a word low byte first, the Z80's order: C000h becomes 00 C0. It writes two existing
// elements and never grows the vector, so the caller has to size it first.
void put_word(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value)
{
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The turbo part's frames for a stream, at the tape's level.
std::uint64_t stream_frames(const TurboLevel& level, std::span<const std::uint8_t> stream)
{
    const std::vector<TurboBlock> blocks = make_turbo_blocks(stream);
    return turbo_part_frames(level, blocks);
}

std::string hex4(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0000h";
    for (int i = 3; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = digits[value & 15];
        value >>= 4;
    }
    return text;
}

TurboPlan refuse(std::string why)
{
    TurboPlan plan;
    plan.refusal = std::move(why);
    return plan;
}

// A file's record as the reader takes it: flags, blocks, last block's
// length, then the stream, destination and exec words.
std::vector<std::uint8_t> file_record(const TurboTape& tape, const TurboFilePlan& file)
{
    std::uint8_t flags = 0;
    if (file.compressed) {
        flags |= turbo_flag_compressed;
    }
    if (tape.kind == TurboKind::rom && file.destination < page_2_address) {
        flags |= turbo_flag_map_page_1;
    }
    // Without blocks the count minus one would wrap, hence the 0. A stream that fills its last
    // block gives turbo_block_payload_bytes, not 0; the cast below keeps the low byte.
    const std::size_t last =
        file.block_count == 0 ? 0 : file.stream_length - (file.block_count - 1) * turbo_block_payload_bytes;
    std::vector<std::uint8_t> record = {flags, static_cast<std::uint8_t>(file.block_count),
                                        static_cast<std::uint8_t>(last)};
    // The words are stored by index, so the record gets its full length first. Flags, block count
    // and last length take bytes 0 to 2, the words begin at 3, 5 and 7; patched_turbo_reader
    // splits the record after its third byte.
    record.resize(turbo_chain_record_length);
    put_word(record, 3, file.stream_address);
    put_word(record, 5, file.destination);
    put_word(record, 7, file.exec_address);
    return record;
}

// Where one file's stream goes and whether it is compressed, after the
// checks of its kind; the stream itself into `stream`.
std::optional<TurboFilePlan> plan_file(TurboKind kind, const TurboChainFile& file, bool compress,
                                       const TurboLevel& level, std::vector<std::uint8_t>* stream, std::string* why)
{
    const std::size_t n = file.bytes.size();
    if (n == 0) {
        *why = "there is nothing to load";
        return std::nullopt;
    }
    const std::uint32_t dest = file.load_address;
    // Kept in 32 bits: a program that ends at FFFFh gives 10000h here, where 16 bits would wrap to
    // 0 and slip through the range checks below.
    const std::uint32_t dest_end = dest + static_cast<std::uint32_t>(n);  // one past the last byte
    std::uint32_t low_limit = page_2_address;
    switch (kind) {
    case TurboKind::rom:
        if (dest != page_1_address && dest != page_2_address) {
            *why = "a cartridge image on a turbo tape must belong at 4000h or 8000h, not " + hex4(dest);
            return std::nullopt;
        }
        if (dest_end > page_3_address) {
            *why = "a cartridge image of " + std::to_string(n) + " bytes at " + hex4(dest) + " runs past BFFFh";
            return std::nullopt;
        }
        if (file.exec_address < dest || file.exec_address >= dest_end) {
            *why = "the cartridge's INIT " + hex4(file.exec_address) + " lies outside the image";
            return std::nullopt;
        }
        // With the image itself as the low limit, the test for a place in front of it fails for a
        // stream of one byte or more, so a cartridge's stream never goes below its image.
        low_limit = dest;
        break;
    case TurboKind::bin:
    case TurboKind::bas:
    case TurboKind::bin_chain:
        if (dest < page_2_address) {
            *why = "the program would load at " + hex4(dest) + ", below the RAM at 8000h";
            return std::nullopt;
        }
        if (check_below_stack(LoadRange::destination, dest, dest_end - 1, why) != 0) {
            return std::nullopt;
        }
        break;
    }

    TurboFilePlan plan;
    plan.destination = static_cast<std::uint16_t>(dest);
    plan.payload_length = static_cast<std::uint16_t>(n);
    // BASIC has no exec address, so the field carries the address behind the program: 300 bytes at
    // 8001h give 812Dh.
    plan.exec_address = kind == TurboKind::bas ? static_cast<std::uint16_t>(dest_end) : file.exec_address;
    // Uncompressed, the stream is the program where it belongs.
    *stream = file.bytes;
    plan.stream_address = plan.destination;
    if (compress) {
        const TurboCompressed packed = turbo_compress_in_place(file.bytes);
        const auto c = static_cast<std::uint32_t>(packed.bytes.size());
        const auto gap = static_cast<std::uint32_t>(packed.in_place_gap);
        std::optional<std::uint32_t> at;
        // Three places are tried in order. For 1000h bytes at C000h packed to 800h, the first is
        // D000h, if the stack floor allows, and the second B800h. The third lets stream and
        // program overlap: 5000h bytes at 8000h, packed to 3000h with a gap of 10h, put the stream
        // at A010h, ending 10h past the program. If none fits, the file travels uncompressed.
        if (dest_end + c <= basic_stack_floor) {
            at = dest_end;  // behind the program: never touched by the unpacking
        } else if (dest >= low_limit + c) {
            // Compared as a sum, because dest - c could wrap below zero in unsigned arithmetic.
            at = dest - c;  // in front of it
        } else if (dest_end + gap <= basic_stack_floor && dest_end + gap >= dest + c) {
            at = dest_end + gap - c;  // at its end, unpacked in place
        }
        // Tape time decides, not bytes: the packed stream is taken only for strictly fewer frames,
        // so a tie stays uncompressed.
        if (at && c > 0 && stream_frames(level, packed.bytes) < stream_frames(level, *stream)) {
            *stream = packed.bytes;
            plan.compressed = true;
            plan.stream_address = static_cast<std::uint16_t>(*at);
        }
    }
    plan.stream_length = static_cast<std::uint16_t>(stream->size());
    return plan;
}

}  // namespace

std::uint64_t bios_file_frames(SignalForm form, std::size_t data_bytes)
{
    const UnitSamples u = unit_samples(form);
    return std::uint64_t{u.long_silence} + u.long_sync + u.short_silence + u.short_sync +
           std::uint64_t{u.byte_frame} * (header_part_bytes + data_bytes);
}

// Reads the kind, level and files of the tape, so these must be set before the call. An empty file
// list is taken as one default plan without blocks.
std::vector<std::uint8_t> patched_turbo_reader(const TurboTape& tape)
{
    std::vector<std::uint8_t> image(turbo_reader_image, turbo_reader_image + turbo_reader_length);
    const TurboLevel& level = turbo_level(tape.level);
    const std::size_t base = turbo_resident_offset;
    const TurboFilePlan first = tape.files.empty() ? TurboFilePlan{} : tape.files.front();
    // To the reader a chain is a binary with more files to follow: the kind becomes bin, and the
    // count patched in below tells how many.
    image[base + turbo_kind_offset] =
        static_cast<std::uint8_t>(tape.kind == TurboKind::bin_chain ? TurboKind::bin : tape.kind);
    image[base + turbo_bit_threshold_offset] = level.bit_threshold;
    image[base + turbo_pilot_threshold_offset] = level.pilot_threshold;
    const std::vector<std::uint8_t> record = file_record(tape, first);
    std::copy(record.begin(), record.begin() + 3, image.begin() + static_cast<std::ptrdiff_t>(base + turbo_flags_offset));
    std::copy(record.begin() + 3, record.end(), image.begin() + static_cast<std::ptrdiff_t>(base + turbo_stream_offset));
    image[base + turbo_first_block_offset] = 0;
    image[base + turbo_more_files_offset] = static_cast<std::uint8_t>(tape.files.empty() ? 0 : tape.files.size() - 1);
    return image;
}

// Passes the same level, blocks and file starts that plan_turbo_tape counted, so a change to one
// of the two calls needs the other.
int write_turbo_tape_part(const TurboTape& tape, bool inverted)
{
    return write_turbo_part(turbo_level(tape.level), tape.blocks, inverted, tape.file_starts);
}

TurboPlan plan_turbo_tape(const TurboPayload& payload, const TurboOptions& options)
{
    // Checked first, because turbo_level below is asked for this level's parameters.
    if (!is_turbo_level(options.level)) {
        return refuse("there is no turbo level " + std::to_string(options.level) + " (1 to " +
                      std::to_string(turbo_level_count) + ")");
    }
    if (options.first_part_form == SignalForm::eight_bit_1200) {
        return refuse("a turbo tape is written in the 16-bit form");
    }
    const TurboLevel& level = turbo_level(options.level);
    std::vector<TurboChainFile> files;
    if (payload.kind == TurboKind::bin_chain) {
        files = payload.chain;
        if (files.empty()) {
            return refuse("the chain holds no file");
        }
        if (files.size() > turbo_max_chain_files) {
            return refuse("a chain on a turbo tape holds at most " + std::to_string(turbo_max_chain_files) +
                          " files, not " + std::to_string(files.size()));
        }
    } else {
        // A single program becomes a chain of one, so the loop below serves both.
        files.push_back({payload.bytes, payload.load_address, payload.exec_address});
    }

    TurboTape tape;
    tape.kind = payload.kind;
    tape.level = options.level;
    tape.first_part_form = options.first_part_form;
    for (const TurboChainFile& file : files) {
        std::string why;
        std::vector<std::uint8_t> stream;
        std::optional<TurboFilePlan> plan = plan_file(payload.kind, file, options.compress, level, &stream, &why);
        if (!plan) {
            return refuse(why);
        }
        // The first block's number is the count so far. Files of 3, 2 and 4 blocks get first
        // blocks 0, 3 and 5; file_starts becomes 3 and 5, since the first file is left out there.
        plan->first_block = tape.blocks.size();
        plan->block_count = turbo_block_count(stream.size());
        if (tape.blocks.size() + plan->block_count > turbo_max_blocks) {
            return refuse("the payload takes more than " + std::to_string(turbo_max_blocks) + " turbo blocks");
        }
        if (!tape.files.empty()) {
            tape.file_starts.push_back(tape.blocks.size());
        }
        const std::vector<TurboBlock> blocks = make_turbo_blocks(stream, tape.blocks.size());
        tape.blocks.insert(tape.blocks.end(), blocks.begin(), blocks.end());
        tape.files.push_back(*plan);
    }
    const TurboFilePlan& first = tape.files.front();
    tape.compressed = first.compressed;
    tape.stream_address = first.stream_address;
    tape.stream_length = first.stream_length;
    tape.destination = first.destination;
    tape.payload_length = first.payload_length;
    tape.exec_address = first.exec_address;
    // Made after the loop, because the reader holds the number of further files. Their records
    // follow in chain order, and the frame count below needs the final size of both.
    tape.reader = patched_turbo_reader(tape);
    for (std::size_t i = 1; i < tape.files.size(); ++i) {
        const std::vector<std::uint8_t> record = file_record(tape, tape.files[i]);
        tape.first_part_payload.insert(tape.first_part_payload.end(), record.begin(), record.end());
    }

    tape.first_part_frames = bios_file_frames(
        options.first_part_form, address_header_bytes + tape.reader.size() + tape.first_part_payload.size());
    tape.turbo_part_frames = turbo_part_frames(level, tape.blocks, tape.file_starts);
    tape.final_silence_frames = unit_samples(options.first_part_form).final_silence;
    tape.total_frames = tape.first_part_frames + tape.turbo_part_frames + tape.final_silence_frames;
    tape.total_data_bytes = tape.total_frames * turbo_frame_bytes;
    TurboPlan plan;
    plan.tape = std::move(tape);
    return plan;
}
