/*
 * Builds the fixed 44-byte WAV header and moves it between struct and bytes. The fill functions
 * set the fields, serialize_header lays them out little-endian, and parse_header reverses that at
 * the same offsets. The two writers pass bytes to sink_write and return its result. The header
 * comes from the shared signal_state.header, which has to be filled before write_wav_header runs.
 */
#include "signal/wav_header.h"

#include <cstdio>
#include <cstring>

#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

// The 48 characters and the terminating zero fill the array exactly. A change of length must go
// into wav_trailer_size, which also feeds riff_size.
const char wav_trailer[wav_trailer_size] = " *** This WAV file was produced by Tonelux2 *** ";


namespace {

void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t get32(const std::uint8_t* at)
{
    // Widened before shifting, since a top byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace

void fill_mono_header(WavHeader* header, std::uint32_t sample_rate, std::uint32_t data_size)
{
    std::memcpy(header->riff_id, "RIFF", 4);
    std::memcpy(header->wave_id, "WAVE", 4);
    std::memcpy(header->format_chunk_id, "fmt ", 4);
    std::memcpy(header->data_id, "data", 4);
    header->format_chunk_size = 16;
    header->format_tag = 1;
    header->channels = 1;
    header->sample_rate = sample_rate;
    header->bits_per_sample = 8;
    header->block_align = 1;
    header->byte_rate = header->bits_per_sample / 8u * sample_rate * header->channels;
    header->data_size = data_size;
    // With 1000 sample bytes this gives 1085. The sum is 32-bit, so data_size must not exceed
    // 4294967210.
    header->riff_size = data_size + riff_size_overhead;
}

void fill_signal_header(WavHeader* header, std::uint32_t data_size)
{
    fill_mono_header(header, signal_state.params.sample_rate, data_size);
    // Four bytes per frame means two 16-bit channels. Only the fields that depend on the frame
    // change; the sizes count bytes and stand. At 44100 Hz byte_rate becomes 176400.
    if (signal_state.params.sample_bytes == 4) {
        header->channels = 2;
        header->bits_per_sample = 16;
        header->block_align = 4;
        header->byte_rate = signal_state.params.sample_rate * header->block_align;
    }
}

void serialize_header(const WavHeader& header, std::uint8_t out[wav_header_size])
{
    std::memcpy(out + 0, header.riff_id, 4);
    put32(out + 4, header.riff_size);
    std::memcpy(out + 8, header.wave_id, 4);
    std::memcpy(out + 12, header.format_chunk_id, 4);
    put32(out + 16, header.format_chunk_size);
    put16(out + 20, header.format_tag);
    put16(out + 22, header.channels);
    put32(out + 24, header.sample_rate);
    put32(out + 28, header.byte_rate);
    put16(out + 32, header.block_align);
    put16(out + 34, header.bits_per_sample);
    std::memcpy(out + 36, header.data_id, 4);
    put32(out + 40, header.data_size);
}

// Copies fields without checking ids or sizes, so the caller must judge them. The ids have no
// terminating zero.
void parse_header(const std::uint8_t in[wav_header_size], WavHeader* header)
{
    std::memcpy(header->riff_id, in + 0, 4);
    header->riff_size = get32(in + 4);
    std::memcpy(header->wave_id, in + 8, 4);
    std::memcpy(header->format_chunk_id, in + 12, 4);
    header->format_chunk_size = get32(in + 16);
    header->format_tag = get16(in + 20);
    header->channels = get16(in + 22);
    header->sample_rate = get32(in + 24);
    header->byte_rate = get32(in + 28);
    header->block_align = get16(in + 32);
    header->bits_per_sample = get16(in + 34);
    std::memcpy(header->data_id, in + 36, 4);
    header->data_size = get32(in + 40);
}

int write_wav_header()
{
    std::uint8_t image[wav_header_size];
    serialize_header(signal_state.header, image);
    return sink_write(image, wav_header_size);
}

int write_wav_trailer()
{
    // The size includes the zero byte, which riff_size counts too.
    return sink_write(wav_trailer, wav_trailer_size);
}
