// The decoder fed from the bytes of a WAV's data chunk, in pieces of any
// size: the file read block by block, the encoder's own tape as it goes
// through the sample sink, or a whole image in memory. Only whole frames
// reach the decoder; a frame cut between two pieces waits for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/decoder.h"
#include "signal/wav_reader.h"

// More decoded bytes than this (in all tracks together) are no tape: a
// 90-minute side at 4000 baud holds about 2 MB. A recording that makes
// the decoder produce more is refused rather than let it take memory.
inline constexpr std::uint64_t max_decoded_bytes = std::uint64_t{16} << 20;

// The sample rates the decoder takes: below 8 kHz a 2400 baud tone has
// too few samples per cycle, above 192 kHz no sound card records.
inline constexpr std::uint32_t min_decoder_rate = 8000;
inline constexpr std::uint32_t max_decoder_rate = 192000;

// Why the decoder cannot take a WAV the reader accepted (its rate), as a
// sentence for the detail line; nullptr when it can. The text lives in a
// static buffer.
const char* decoder_refusal(const WavDescription& wav);

struct WavStream {
    WavDescription wav;
    Decoder decoder;
    std::vector<std::uint8_t> partial;  // bytes of a frame cut between pieces
    std::vector<float> floats;
    std::uint64_t remaining;            // data bytes still to take
    std::uint64_t frames_taken;
    std::uint64_t byte_limit;           // max_decoded_bytes (lower in tests of the guard)
    bool overflow;                      // byte_limit was passed: the rest is ignored
};

void wav_stream_begin(WavStream& s, const WavDescription& wav);

// The next `count` bytes of the data chunk; bytes beyond data_bytes are
// ignored.
void wav_stream_feed(WavStream& s, const std::uint8_t* bytes, std::size_t count);

std::vector<DecodedBlock> wav_stream_finish(WavStream& s);

// A whole WAV image in memory through the reader and the decoder.
struct WavDecoding {
    WavReadResult read;
    const char* refusal;  // decoder_refusal's answer
    bool overflow;
    std::vector<DecodedBlock> blocks;
};

WavDecoding decode_wav_image(const std::uint8_t* image, std::size_t size);
