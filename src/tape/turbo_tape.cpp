#include "tape/turbo_tape.h"

#include <algorithm>

#include "loaders/load_limits.h"
#include "loaders/loader_images.h"
#include "loaders/msx_memory.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"
#include "tape/turbo_compress.h"

namespace {

static_assert(turbo_block_payload == turbo_block_payload_bytes, "the reader and the plan disagree on a block");
static_assert(turbo_min_pilot_pairs < 2 * turbo_block_pilot_cycles,
              "the pilot between blocks is too short for the reader to sync");

// The first RAM a BIN or BASIC program may use: page 2 (pages 0 and 1 hold
// the BIOS and BASIC). A cartridge image at 4000h gets RAM in page 1.
constexpr std::uint32_t page_2_address = 0x8000;
constexpr std::uint32_t page_1_address = 0x4000;
constexpr std::uint32_t page_3_address = 0xC000;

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

}  // namespace

std::uint64_t bios_file_frames(SignalForm form, std::size_t data_bytes)
{
    const UnitSamples u = unit_samples(form);
    return std::uint64_t{u.long_silence} + u.long_sync + u.short_silence + u.short_sync +
           std::uint64_t{u.byte_frame} * (header_part_bytes + data_bytes);
}

std::vector<std::uint8_t> patched_turbo_reader(const TurboTape& tape)
{
    std::vector<std::uint8_t> image(turbo_reader_image, turbo_reader_image + turbo_reader_length);
    const TurboLevel& level = turbo_level(tape.level);
    const std::size_t base = turbo_resident_offset;
    std::uint8_t flags = 0;
    if (tape.compressed) {
        flags |= turbo_flag_compressed;
    }
    if (tape.kind == TurboKind::rom && tape.destination < page_2_address) {
        flags |= turbo_flag_map_page_1;
    }
    const std::size_t blocks = tape.blocks.size();
    const std::size_t last = tape.stream_length - (blocks - 1) * turbo_block_payload_bytes;
    image[base + turbo_kind_offset] = static_cast<std::uint8_t>(tape.kind);
    image[base + turbo_flags_offset] = flags;
    image[base + turbo_blocks_offset] = static_cast<std::uint8_t>(blocks);
    image[base + turbo_last_length_offset] = static_cast<std::uint8_t>(last);
    image[base + turbo_bit_threshold_offset] = level.bit_threshold;
    image[base + turbo_pilot_threshold_offset] = level.pilot_threshold;
    put_word(image, base + turbo_stream_offset, tape.stream_address);
    put_word(image, base + turbo_destination_offset, tape.destination);
    put_word(image, base + turbo_exec_offset, tape.exec_address);
    return image;
}

TurboPlan plan_turbo_tape(const TurboPayload& payload, const TurboOptions& options)
{
    if (!is_turbo_level(options.level)) {
        return refuse("there is no turbo level " + std::to_string(options.level) + " (1 to " +
                      std::to_string(turbo_level_count) + ")");
    }
    if (options.first_part_form == SignalForm::eight_bit_1200) {
        return refuse("a turbo tape is written in the 16-bit form");
    }
    if (payload.kind == TurboKind::bin_chain) {
        return refuse("a chain of binaries is not offered on a turbo tape yet");
    }
    const std::size_t n = payload.bytes.size();
    if (n == 0) {
        return refuse("there is nothing to load");
    }
    const std::uint32_t dest = payload.load_address;
    const std::uint32_t dest_end = dest + static_cast<std::uint32_t>(n);  // one past the last byte
    std::uint32_t low_limit = page_2_address;
    std::string detail;
    switch (payload.kind) {
    case TurboKind::rom:
        if (dest != page_1_address && dest != page_2_address) {
            return refuse("a cartridge image on a turbo tape must belong at 4000h or 8000h, not " + hex4(dest));
        }
        if (dest_end > page_3_address) {
            return refuse("a cartridge image of " + std::to_string(n) + " bytes at " + hex4(dest) +
                          " runs past BFFFh");
        }
        if (payload.exec_address < dest || payload.exec_address >= dest_end) {
            return refuse("the cartridge's INIT " + hex4(payload.exec_address) + " lies outside the image");
        }
        low_limit = dest;
        break;
    case TurboKind::bin:
    case TurboKind::bas:
        if (dest < page_2_address) {
            return refuse("the program would load at " + hex4(dest) + ", below the RAM at 8000h");
        }
        if (check_below_stack(LoadRange::destination, dest, dest_end - 1, &detail) != 0) {
            return refuse(detail);
        }
        break;
    case TurboKind::bin_chain:
        break;
    }

    TurboTape tape;
    tape.kind = payload.kind;
    tape.level = options.level;
    tape.first_part_form = options.first_part_form;
    tape.destination = static_cast<std::uint16_t>(dest);
    tape.payload_length = static_cast<std::uint16_t>(n);
    tape.exec_address = payload.kind == TurboKind::bas ? static_cast<std::uint16_t>(dest_end) : payload.exec_address;
    const TurboLevel& level = turbo_level(options.level);

    // Uncompressed, the stream is the program where it belongs.
    std::vector<std::uint8_t> stream = payload.bytes;
    tape.stream_address = tape.destination;
    if (options.compress) {
        const TurboCompressed packed = turbo_compress_in_place(payload.bytes);
        const std::uint32_t c = static_cast<std::uint32_t>(packed.bytes.size());
        std::optional<std::uint32_t> at;
        if (dest_end + c <= basic_stack_floor) {
            at = dest_end;  // behind the program: never touched by the unpacking
        } else if (dest >= low_limit + c) {
            at = dest - c;  // in front of it
        } else if (dest_end + packed.in_place_gap <= basic_stack_floor && dest_end + packed.in_place_gap >= c) {
            at = dest_end + static_cast<std::uint32_t>(packed.in_place_gap) - c;  // at its end, unpacked in place
            if (*at < dest) {
                at.reset();
            }
        }
        if (at && c > 0 && turbo_block_count(c) <= turbo_max_blocks &&
            stream_frames(level, packed.bytes) < stream_frames(level, stream)) {
            stream = packed.bytes;
            tape.compressed = true;
            tape.stream_address = static_cast<std::uint16_t>(*at);
        }
    }
    if (turbo_block_count(stream.size()) > turbo_max_blocks) {
        return refuse("the payload takes more than " + std::to_string(turbo_max_blocks) + " turbo blocks");
    }
    tape.stream_length = static_cast<std::uint16_t>(stream.size());
    tape.blocks = make_turbo_blocks(stream);
    tape.reader = patched_turbo_reader(tape);

    tape.first_part_frames = bios_file_frames(options.first_part_form, address_header_bytes + tape.reader.size());
    tape.turbo_part_frames = turbo_part_frames(level, tape.blocks);
    tape.final_silence_frames = unit_samples(options.first_part_form).final_silence;
    tape.total_frames = tape.first_part_frames + tape.turbo_part_frames + tape.final_silence_frames;
    tape.total_data_bytes = tape.total_frames * turbo_frame_bytes;
    TurboPlan plan;
    plan.tape = std::move(tape);
    return plan;
}
