/*
 * Turns the data bytes of a WAV into one float plane per channel and hands them to the decoder in
 * batches, however the bytes were cut. wav_stream_begin has to run first, as it sizes the buffers
 * and sets the counts; wav_stream_feed may follow many times, and wav_stream_finish collects the
 * blocks. decode_wav_image runs this sequence once over an image in memory.
 */
#include "decode/wav_stream.h"

#include <algorithm>
#include <cstdio>

namespace {

// Frames converted and decoded at a time.
constexpr std::size_t stream_frames = 4096;

// `frames` must not exceed stream_frames, since each channel's plane is a stretch of that length
// in s.floats.
void decode_frames(WavStream& s, const std::uint8_t* bytes, std::size_t frames)
{
    if (s.overflow) {
        return;
    }
    float* planes[8];
    const unsigned channels = s.wav.channels < 8 ? s.wav.channels : 8;
    for (unsigned c = 0; c < channels; ++c) {
        planes[c] = s.floats.data() + static_cast<std::size_t>(c) * stream_frames;
    }
    wav_frames_to_float(s.wav, bytes, frames, planes);
    decoder_feed_frames(s.decoder, planes, frames);
    s.frames_taken += frames;
    // Tested after the batch is decoded, so the limit can be passed by what one batch yields;
    // reaching it exactly is still allowed.
    if (decoder_bytes(s.decoder) > s.byte_limit) {
        s.overflow = true;
    }
}

}  // namespace

const char* decoder_refusal(const WavDescription& wav)
{
    thread_local char text[120];
    if (wav.sample_rate < min_decoder_rate || wav.sample_rate > max_decoder_rate) {
        std::snprintf(text, sizeof text, "sample rate %lu Hz lies outside %lu..%lu Hz",
                      static_cast<unsigned long>(wav.sample_rate), static_cast<unsigned long>(min_decoder_rate),
                      static_cast<unsigned long>(max_decoder_rate));
        return text;
    }
    return nullptr;
}

void wav_stream_begin(WavStream& s, const WavDescription& wav)
{
    s.wav = wav;
    decoder_init(s.decoder, wav.sample_rate, wav.channels);
    s.partial.clear();
    s.floats.assign(stream_frames * (wav.channels < 8 ? wav.channels : 8), 0.0f);
    s.remaining = wav.data_bytes;
    s.frames_taken = 0;
    // Set anew at each start, so a caller that wants a lower limit must set it after this call.
    s.byte_limit = max_decoded_bytes;
    s.overflow = false;
}

void wav_stream_feed(WavStream& s, const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t align = s.wav.block_align;
    // A zero frame size would divide by zero below.
    if (align == 0) {
        return;
    }
    if (count > s.remaining) {
        count = static_cast<std::size_t>(s.remaining);
    }
    s.remaining -= count;
    if (!s.partial.empty()) {
        // With 4-byte frames, 3 bytes waiting and 10 arriving, 1 byte completes the frame, 2 whole
        // frames follow and 1 byte waits again.
        const std::size_t need = std::min(align - s.partial.size(), count);
        s.partial.insert(s.partial.end(), bytes, bytes + need);
        bytes += need;
        count -= need;
        if (s.partial.size() < align) {
            return;
        }
        decode_frames(s, s.partial.data(), 1);
        s.partial.clear();
    }
    while (count >= align) {
        const std::size_t frames = std::min(count / align, stream_frames);
        decode_frames(s, bytes, frames);
        bytes += frames * align;
        count -= frames * align;
    }
    s.partial.assign(bytes, bytes + count);
}

std::vector<DecodedBlock> wav_stream_finish(WavStream& s)
{
    std::vector<DecodedBlock> blocks = decoder_finish(s.decoder);
    // An incomplete last frame is dropped here without being decoded.
    s.partial.clear();
    s.floats.clear();
    s.floats.shrink_to_fit();
    return blocks;
}

WavDecoding decode_wav_image(const std::uint8_t* image, std::size_t size)
{
    WavDecoding result{};
    result.read = read_wav(image, size, size);
    if (result.read.verdict != WavVerdict::ok) {
        return result;
    }
    const WavDescription& wav = result.read.description;
    result.refusal = decoder_refusal(wav);
    if (result.refusal != nullptr) {
        return result;
    }
    WavStream stream;
    wav_stream_begin(stream, wav);
    wav_stream_feed(stream, image + wav.data_offset, static_cast<std::size_t>(wav.data_bytes));
    result.blocks = wav_stream_finish(stream);
    result.overflow = stream.overflow;
    return result;
}
