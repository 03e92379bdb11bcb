// The one reader of WAV files: playback, the tests' tape decoder and the
// decoder of recordings all take WAV bytes through it, and nothing else in
// the program parses a WAV. It works on a span of bytes with a checked
// cursor and never reads outside it.
//
// Threat model: the bytes come from outside (a file the user names, or
// one swapped in while the program runs). Every size in them may be a
// lie: chunk sizes past the end, odd sizes, zero channels, a block
// alignment of 0, huge numbers that overflow a sum. The reader answers
// with a description or a reason, never with a read beyond the span.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WavEncoding : std::uint8_t {
    pcm_u8,     // 8-bit unsigned, 128 the middle
    pcm_s16,
    pcm_s24,
    pcm_s32,
    float32,    // IEEE float, nominally -1..1
};

enum class WavVerdict : std::uint8_t {
    ok,
    not_riff_wave,  // no "RIFF"...."WAVE" at the start: not a WAV at all
    unsupported,    // a WAV, but one this program cannot take; `reason` says why
};

struct WavDescription {
    WavEncoding encoding;
    std::uint16_t format_tag;       // 1 PCM, 3 float, or 0xFFFE extensible (the sub-format decides)
    std::uint16_t channels;         // 1..8
    std::uint32_t sample_rate;      // samples per second per channel
    std::uint16_t bits_per_sample;  // container bits: 8, 16, 24 or 32
    std::uint16_t block_align;      // bytes per frame (all channels)
    std::uint64_t data_offset;      // where the samples start, from the first byte of the file
    std::uint64_t data_bytes;       // whole frames' bytes present in the file (<= declared)
    std::uint64_t declared_data_bytes;  // what the data chunk's header says
    bool data_truncated;            // the file ends before the declared data does
    std::uint64_t frame_count;      // data_bytes / block_align
    // As written, for callers that check a writer's header; never used to
    // find anything: streaming writers leave the first 0, and the second
    // is block_align * sample_rate in any WAV that tells the truth.
    std::uint32_t declared_riff_size;  // the RIFF form's length field
    std::uint32_t byte_rate;           // the fmt chunk's bytes per second
};

struct WavReadResult {
    WavVerdict verdict;
    char reason[160];  // for unsupported: a short English sentence without a final full stop
    WavDescription description;
};

// Parses the header of a WAV. `head` holds the first `head_size` bytes of
// the file, `file_size` is the whole file's length (head_size when the whole
// file is in memory; larger when the caller streams the samples itself).
// The `data` chunk's header must lie within `head`; its samples may lie
// beyond it. Chunks may come in any order, odd chunk sizes are padded (a
// missing pad byte at the very end is no fault), and a second `data` or
// `fmt ` chunk is ignored. A `fmt ` chunk after the data is taken when the
// data chunk is complete and the chunk headers after it lie within `head`.
// Data that the file cuts short is reported as data_truncated, with
// data_bytes the whole frames present. The RIFF form's own length is not
// trusted (streaming writers leave it 0 or 0xFFFFFFFF): `file_size` bounds
// everything.
WavReadResult read_wav(const std::uint8_t* head, std::size_t head_size, std::uint64_t file_size);

// Converts `frames` whole frames at `bytes` (data_bytes-relative, so the
// caller points at the samples) of channel `channel` into floats in
// [-1, 1): 8-bit 0..255 -> (v - 128) / 128, signed n-bit v / 2^(n-1),
// float as stored (clamped, NaN as 0).
void wav_channel_to_float(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames,
                          unsigned channel, float* out);

// Every channel of `frames` whole frames at once: channel c into
// `out[c]`, as wav_channel_to_float converts it.
void wav_frames_to_float(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames, float* const* out);
