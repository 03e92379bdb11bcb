#include "signal/sample_writers.h"

#include <cstdio>
#include <cstring>

#include "run/resources.h"
#include "signal/signal_params.h"

int write_sample(std::uint8_t level)
{
    return std::fputc(level, slots.wav_file) == EOF ? 1 : 0;
}

int write_bit_cell(const std::uint8_t* row)
{
    const std::size_t length = signal_params.cell_length;
    return std::fwrite(row, 1, length, slots.wav_file) == length ? 0 : 1;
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
    return std::fwrite(slots.frame_buffer, 1, frame_length, slots.wav_file) == frame_length ? 0 : 1;
}

int write_silence_run(std::uint32_t samples)
{
    for (std::uint32_t i = 0; i < samples; ++i) {
        if (write_sample(signal_params.silence_level) != 0) {
            return 1;
        }
    }
    return 0;
}

int write_sync_run(std::uint32_t seconds)
{
    // Whole cells only: at 1200 baud one second is 1102 cells (11020
    // samples), not 11025.
    const std::uint32_t cells = seconds * signal_params.sample_rate / signal_params.cell_length;
    for (std::uint32_t i = 0; i < cells; ++i) {
        if (write_bit_cell(one_bit_row()) != 0) {
            return 1;
        }
    }
    return 0;
}
