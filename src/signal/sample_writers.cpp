#include "signal/sample_writers.h"

#include <cstdio>
#include <cstring>

#include "core/resources.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"

namespace {

// Runs are written in blocks rather than sample by sample: the bytes are
// the same, the number of calls into the file stream is not.
constexpr std::size_t run_block_samples = 4000;  // a whole number of 10- and 5-sample cells

int write_block(const std::uint8_t* block, std::size_t count)
{
    return sink_write(block, count);
}

}  // namespace

int write_sample(std::uint8_t level)
{
    return sink_write(&level, 1);
}

int write_bit_cell(const std::uint8_t* row)
{
    const std::size_t length = signal_params.cell_length;
    return sink_write(row, length);
}

void assemble_byte_frame(std::uint8_t value, std::uint8_t* frame)
{
    const std::size_t length = signal_params.cell_length;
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
    const std::size_t frame_length = static_cast<std::size_t>(signal_params.cell_length) * frame_cell_count;
    assemble_byte_frame(value, slots.frame_buffer);
    return sink_write(slots.frame_buffer, frame_length);
}

namespace {

// Frames of many bytes are copied from a table of all 256 frames, built
// by init_signal from the levelled patterns, into a block that goes out in
// one write.
constexpr std::size_t max_frame_length = frame_cell_count * pattern_row_length;  // 110
std::uint8_t frame_table[256][max_frame_length];
constexpr std::size_t frames_per_block = 600;
std::uint8_t frame_block[frames_per_block * max_frame_length];

}  // namespace

void prepare_frame_table()
{
    for (unsigned value = 0; value < 256; ++value) {
        assemble_byte_frame(static_cast<std::uint8_t>(value), frame_table[value]);
    }
}

int write_byte_frames(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t frame_length = static_cast<std::size_t>(signal_params.cell_length) * frame_cell_count;
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(frame_block + i * frame_length, frame_table[bytes[i]], frame_length);
        }
        if (write_block(frame_block, n * frame_length) != 0) {
            return 1;
        }
        bytes += n;
        count -= n;
    }
    return 0;
}

int write_repeated_frames(std::uint8_t value, std::size_t count)
{
    const std::size_t frame_length = static_cast<std::size_t>(signal_params.cell_length) * frame_cell_count;
    const std::size_t fill = count < frames_per_block ? count : frames_per_block;
    for (std::size_t i = 0; i < fill; ++i) {
        std::memcpy(frame_block + i * frame_length, frame_table[value], frame_length);
    }
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        if (write_block(frame_block, n * frame_length) != 0) {
            return 1;
        }
        count -= n;
    }
    return 0;
}

int write_silence_run(std::uint32_t samples)
{
    std::uint8_t block[run_block_samples];
    std::memset(block, signal_params.silence_level, sizeof block);
    while (samples > 0) {
        const std::size_t count = samples < run_block_samples ? samples : run_block_samples;
        if (write_block(block, count) != 0) {
            return 1;
        }
        samples -= static_cast<std::uint32_t>(count);
    }
    return 0;
}

int write_sync_run(std::uint32_t seconds)
{
    // Whole cells only: at 1200 baud one second is 1102 cells (11020
    // samples), not 11025.
    const std::size_t length = signal_params.cell_length;
    std::uint32_t cells = seconds * signal_params.sample_rate / signal_params.cell_length;
    const std::size_t cells_per_block = run_block_samples / length;
    std::uint8_t block[run_block_samples];
    for (std::size_t i = 0; i < cells_per_block; ++i) {
        std::memcpy(block + i * length, one_bit_row(), length);
    }
    while (cells > 0) {
        const std::size_t count = cells < cells_per_block ? cells : cells_per_block;
        if (write_block(block, count * length) != 0) {
            return 1;
        }
        cells -= static_cast<std::uint32_t>(count);
    }
    return 0;
}
