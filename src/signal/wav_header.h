// The RIFF/WAVE container: the 44-byte header and the 49-byte trailer that
// every WAV of the program carries.
#pragma once

#include <cstddef>
#include <cstdint>

struct WavHeader {
    char riff_id[4];                  // "RIFF"
    std::uint32_t riff_size;          // file length - 8
    char wave_id[4];                  // "WAVE"
    char format_chunk_id[4];          // "fmt "
    std::uint32_t format_chunk_size;  // 16
    std::uint16_t format_tag;         // 1, PCM
    std::uint16_t channels;
    std::uint32_t sample_rate;
    std::uint32_t byte_rate;
    std::uint16_t block_align;
    std::uint16_t bits_per_sample;
    char data_id[4];                  // "data"
    std::uint32_t data_size;          // sample bytes between header and trailer
};

inline constexpr std::size_t wav_header_size = 44;
inline constexpr std::size_t wav_trailer_size = 49;
// The header's last 36 bytes and the trailer lie inside the RIFF form with
// the samples, so riff_size = data_size + 85.
inline constexpr std::uint32_t riff_size_overhead = 36 + wav_trailer_size;
inline constexpr std::size_t wav_overhead = wav_header_size + wav_trailer_size;  // 93

// 48 characters and a zero byte.
extern const char wav_trailer[wav_trailer_size];


// Fills `header` for the 8-bit mono form at `sample_rate` with `data_size`
// sample bytes.
void fill_mono_header(WavHeader* header, std::uint32_t sample_rate, std::uint32_t data_size);

// Fills `header` for the form in use (signal_params): 8-bit mono, or 16-bit
// stereo with both channels equal.
void fill_signal_header(WavHeader* header, std::uint32_t data_size);

// The little-endian memory image of the header, and back.
void serialize_header(const WavHeader& header, std::uint8_t out[wav_header_size]);
void parse_header(const std::uint8_t in[wav_header_size], WavHeader* header);

// Writes wav_header to the wav_file slot; 0 or 1 like the sample writers.
int write_wav_header();

// Appends the trailer to the wav_file slot; 0 or 1 like the sample writers.
int write_wav_trailer();
