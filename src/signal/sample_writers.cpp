#include "signal/sample_writers.h"

#include <cstring>

#include "core/resources.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"

namespace {

// Everything goes out in blocks of about this size: the bytes are the
// same, the number of calls into the sink is not. A frame table per form
// holds all 256 byte frames, so a byte costs one copy.
constexpr std::size_t block_bytes = 256 * 1024;

// Packed at the form's own frame length, so that the 8-bit table stays as
// small as its 28 KB and close in the cache.
std::uint8_t frame_table[256 * max_byte_frame_bytes];
std::uint8_t frame_block[block_bytes + max_byte_frame_bytes];
// Silence and sync tone of the form in use, a whole number of frames and
// cells long.
std::uint8_t silence_block[block_bytes];
std::uint8_t sync_block[block_bytes];
std::size_t sync_block_cells = 0;

std::size_t byte_frame_bytes()
{
    return cell_bytes() * frame_cell_count;
}

}  // namespace

int write_bit_cell(const std::uint8_t* row)
{
    return sink_write(row, cell_bytes());
}

void assemble_byte_frame(std::uint8_t value, std::uint8_t* frame)
{
    const std::size_t length = cell_bytes();
    // Frame bit 0 is the start bit (0), bits 1..8 the data from the least
    // significant bit up, bits 9 and 10 the stop bits (1).
    const unsigned bits = (static_cast<unsigned>(value) << 1) | 0x600u;
    for (unsigned i = 0; i < frame_cell_count; ++i) {
        const std::uint8_t* row = ((bits >> i) & 1u) != 0 ? one_bit_row() : zero_bit_row();
        std::memcpy(frame + i * length, row, length);
    }
}

int write_byte_frame(std::uint8_t value)
{
    assemble_byte_frame(value, slots.frame_buffer);
    return sink_write(slots.frame_buffer, byte_frame_bytes());
}

void prepare_frame_table()
{
    for (unsigned value = 0; value < 256; ++value) {
        assemble_byte_frame(static_cast<std::uint8_t>(value), frame_table + value * byte_frame_bytes());
    }
    // 8-bit silence is the middle of the unsigned range; 16-bit silence is 0.
    std::memset(silence_block, signal_params.sample_bytes == 1 ? signal_params.silence_level : 0,
                sizeof silence_block);
    const std::size_t length = cell_bytes();
    sync_block_cells = sizeof sync_block / length;
    for (std::size_t i = 0; i < sync_block_cells; ++i) {
        std::memcpy(sync_block + i * length, one_bit_row(), length);
    }
}

int write_byte_frames(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t frame_length = byte_frame_bytes();
    const std::size_t frames_per_block = block_bytes / frame_length;
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        std::uint8_t* at = frame_block;
        for (std::size_t i = 0; i < n; ++i, at += frame_length) {
            std::memcpy(at, frame_table + bytes[i] * frame_length, frame_length);
        }
        if (sink_write(frame_block, n * frame_length) != 0) {
            return 1;
        }
        bytes += n;
        count -= n;
    }
    return 0;
}

int write_repeated_frames(std::uint8_t value, std::size_t count)
{
    const std::size_t frame_length = byte_frame_bytes();
    const std::size_t frames_per_block = block_bytes / frame_length;
    const std::size_t fill = count < frames_per_block ? count : frames_per_block;
    for (std::size_t i = 0; i < fill; ++i) {
        std::memcpy(frame_block + i * frame_length, frame_table + value * frame_length, frame_length);
    }
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        if (sink_write(frame_block, n * frame_length) != 0) {
            return 1;
        }
        count -= n;
    }
    return 0;
}

int write_silence_run(std::uint32_t frames)
{
    const std::size_t frames_per_block = sizeof silence_block / signal_params.sample_bytes;
    while (frames > 0) {
        const std::size_t n = frames < frames_per_block ? frames : frames_per_block;
        if (sink_write(silence_block, n * signal_params.sample_bytes) != 0) {
            return 1;
        }
        frames -= static_cast<std::uint32_t>(n);
    }
    return 0;
}

int write_sync_run(std::uint32_t cells)
{
    const std::size_t length = cell_bytes();
    while (cells > 0) {
        const std::size_t n = cells < sync_block_cells ? cells : sync_block_cells;
        if (sink_write(sync_block, n * length) != 0) {
            return 1;
        }
        cells -= static_cast<std::uint32_t>(n);
    }
    return 0;
}
