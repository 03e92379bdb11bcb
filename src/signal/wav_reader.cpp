#include "signal/wav_reader.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// RIFF/WAVE layout: a 12-byte form header ("RIFF", a length, "WAVE"), then
// chunks, each an 8-byte header (four-character id, little-endian 32-bit
// body length) and a body padded to an even length.
constexpr std::size_t riff_header_size = 12;
constexpr std::size_t chunk_header_size = 8;

// The `fmt ` body: tag, channels, rate, byte rate, block align, bits (16
// bytes); the extensible form adds an extension size, valid bits, a channel
// mask and the 16-byte sub-format GUID (40 bytes in all).
constexpr std::size_t format_body_size = 16;
constexpr std::size_t extensible_body_size = 40;
constexpr std::uint16_t extensible_extension_size = 22;
constexpr std::size_t sub_format_offset = 24;

constexpr std::uint16_t format_tag_pcm = 1;
constexpr std::uint16_t format_tag_float = 3;
constexpr std::uint16_t format_tag_extensible = 0xFFFE;

// The sub-format GUIDs of the extensible form are the old format tag in
// their first two bytes, followed by this fixed tail
// (xxxxxxxx-0000-0010-8000-00AA00389B71).
constexpr std::uint8_t sub_format_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::uint16_t max_channels = 8;

// A window on the bytes the caller holds. Every take is checked against
// the window's end; the position itself is never moved past it.
class Cursor {
public:
    Cursor(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool has(std::uint64_t at, std::uint64_t count) const { return at <= size_ && count <= size_ - at; }

    bool equals(std::uint64_t at, const char (&text)[5]) const
    {
        return has(at, 4) && std::memcmp(bytes_ + at, text, 4) == 0;
    }

    // The caller has checked has(at, 2) or has(at, 4).
    std::uint16_t u16(std::uint64_t at) const
    {
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t u32(std::uint64_t at) const
    {
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    const std::uint8_t* at(std::uint64_t at) const { return bytes_ + at; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
};

WavReadResult refused(WavVerdict verdict, const char* format, ...) __attribute__((format(printf, 2, 3)));

WavReadResult refused(WavVerdict verdict, const char* format, ...)
{
    WavReadResult result{};
    result.verdict = verdict;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(result.reason, sizeof result.reason, format, arguments);
    va_end(arguments);
    return result;
}

const char* format_tag_name(std::uint16_t tag)
{
    switch (tag) {
    case 2: return "ADPCM";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x31: return "GSM 6.10";
    case 0x50: return "MPEG";
    case 0x55: return "MPEG layer 3";
    default: return nullptr;
    }
}

struct FormatFields {
    std::uint16_t tag;      // as written; for the extensible form, its sub-format's tag
    std::uint16_t written_tag;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint32_t byte_rate;
    std::uint16_t block_align;
    std::uint16_t bits;
};

// Checks the format and fills in the encoding; a refusal otherwise.
WavReadResult check_format(const FormatFields& f, WavDescription* description)
{
    if (f.tag != format_tag_pcm && f.tag != format_tag_float) {
        const char* name = format_tag_name(f.tag);
        const char* kind = f.written_tag == format_tag_extensible ? "sub-format" : "format tag";
        if (name != nullptr) {
            return refused(WavVerdict::unsupported, "%s %u (%s) is not PCM or float", kind, f.tag, name);
        }
        return refused(WavVerdict::unsupported, "%s %u is not PCM or float", kind, f.tag);
    }
    if (f.channels == 0) {
        return refused(WavVerdict::unsupported, "0 channels");
    }
    if (f.channels > max_channels) {
        return refused(WavVerdict::unsupported, "%u channels (at most %u)", f.channels, max_channels);
    }
    if (f.rate == 0) {
        return refused(WavVerdict::unsupported, "sample rate 0");
    }
    WavEncoding encoding;
    if (f.tag == format_tag_float) {
        if (f.bits != 32) {
            return refused(WavVerdict::unsupported, "float samples of %u bits (only 32)", f.bits);
        }
        encoding = WavEncoding::float32;
    } else {
        switch (f.bits) {
        case 8: encoding = WavEncoding::pcm_u8; break;
        case 16: encoding = WavEncoding::pcm_s16; break;
        case 24: encoding = WavEncoding::pcm_s24; break;
        case 32: encoding = WavEncoding::pcm_s32; break;
        default: return refused(WavVerdict::unsupported, "PCM samples of %u bits (only 8, 16, 24 or 32)", f.bits);
        }
    }
    const unsigned frame_bytes = static_cast<unsigned>(f.channels) * (f.bits / 8u);
    if (f.block_align != frame_bytes) {
        return refused(WavVerdict::unsupported, "block align %u, but %u channel(s) of %u bits make frames of %u bytes",
                       f.block_align, f.channels, f.bits, frame_bytes);
    }
    description->encoding = encoding;
    description->format_tag = f.written_tag;
    description->channels = f.channels;
    description->sample_rate = f.rate;
    description->bits_per_sample = f.bits;
    description->block_align = f.block_align;
    description->byte_rate = f.byte_rate;
    WavReadResult ok{};
    ok.verdict = WavVerdict::ok;
    return ok;
}

// Reads the `fmt ` body at `body` (of declared length `size`) into `fields`.
WavReadResult read_format(const Cursor& bytes, std::uint64_t body, std::uint32_t size, FormatFields* fields)
{
    if (size < format_body_size || !bytes.has(body, format_body_size)) {
        return refused(WavVerdict::unsupported, "fmt chunk at offset %llu is cut short (16 bytes needed)",
                       static_cast<unsigned long long>(body - chunk_header_size));
    }
    fields->written_tag = bytes.u16(body);
    fields->tag = fields->written_tag;
    fields->channels = bytes.u16(body + 2);
    fields->rate = bytes.u32(body + 4);
    fields->byte_rate = bytes.u32(body + 8);
    fields->block_align = bytes.u16(body + 12);
    fields->bits = bytes.u16(body + 14);
    if (fields->written_tag == format_tag_extensible) {
        if (size < extensible_body_size || !bytes.has(body, extensible_body_size) ||
            bytes.u16(body + format_body_size) < extensible_extension_size) {
            return refused(WavVerdict::unsupported,
                           "extensible fmt chunk at offset %llu is cut short (40 bytes needed)",
                           static_cast<unsigned long long>(body - chunk_header_size));
        }
        const std::uint64_t guid = body + sub_format_offset;
        if (std::memcmp(bytes.at(guid + 2), sub_format_guid_tail, sizeof sub_format_guid_tail) != 0) {
            return refused(WavVerdict::unsupported, "extensible sub-format is not a format tag GUID");
        }
        fields->tag = bytes.u16(guid);
    }
    WavReadResult ok{};
    ok.verdict = WavVerdict::ok;
    return ok;
}

}  // namespace

WavReadResult read_wav(const std::uint8_t* head, std::size_t head_size, std::uint64_t file_size)
{
    if (head == nullptr) {
        head_size = 0;
    }
    if (head_size > file_size) {
        head_size = static_cast<std::size_t>(file_size);
    }
    const Cursor bytes(head, head_size);
    if (!bytes.equals(0, "RIFF") || !bytes.equals(8, "WAVE")) {
        return refused(WavVerdict::not_riff_wave, "no RIFF/WAVE header");
    }

    // The form's own length is not trusted: writers that stream leave it 0
    // or 0xFFFFFFFF. The file's length bounds the walk.
    bool format_seen = false;
    FormatFields format{};
    bool data_seen = false;
    std::uint64_t data_offset = 0;
    std::uint32_t declared_data = 0;

    std::uint64_t position = riff_header_size;
    while (!(format_seen && data_seen)) {
        if (file_size - position < chunk_header_size) {
            break;  // the end of the file (a last padding byte may be missing)
        }
        if (!bytes.has(position, chunk_header_size)) {
            return refused(WavVerdict::unsupported, "chunk header at offset %llu lies beyond the %llu bytes read",
                           static_cast<unsigned long long>(position), static_cast<unsigned long long>(head_size));
        }
        const std::uint32_t size = bytes.u32(position + 4);
        const std::uint64_t body = position + chunk_header_size;
        const bool complete = size <= file_size - body;
        if (bytes.equals(position, "fmt ")) {
            // A second fmt chunk is ignored like a second data chunk: the
            // first describes the data.
            if (!format_seen) {
                const WavReadResult read = read_format(bytes, body, size, &format);
                if (read.verdict != WavVerdict::ok) {
                    return read;
                }
                format_seen = true;
            }
        } else if (bytes.equals(position, "data") && !data_seen) {
            // The walk goes on past a data chunk until a fmt chunk has been
            // seen, so a fmt chunk after complete data still describes it;
            // after data that runs to the end of the file nothing can follow.
            data_seen = true;
            data_offset = body;
            declared_data = size;
        }
        if (!complete) {
            break;  // nothing can follow a chunk that runs past the end
        }
        // Checked above: body + size <= file_size, so adding 1 cannot wrap.
        position = body + size + (size & 1u);
        if (position > file_size) {
            break;  // an odd chunk that ends the file without its pad byte
        }
    }

    if (!format_seen) {
        if (data_seen) {
            return refused(WavVerdict::unsupported, "no fmt chunk describes the data chunk at offset %llu",
                           static_cast<unsigned long long>(data_offset - chunk_header_size));
        }
        return refused(WavVerdict::unsupported, "no fmt chunk");
    }
    if (!data_seen) {
        return refused(WavVerdict::unsupported, "no data chunk");
    }
    WavDescription d{};
    WavReadResult result = check_format(format, &d);
    if (result.verdict != WavVerdict::ok) {
        return result;
    }
    d.declared_riff_size = bytes.u32(4);  // checked: "WAVE" follows it
    d.data_offset = data_offset;
    d.declared_data_bytes = declared_data;
    const std::uint64_t present_bytes = file_size - data_offset < declared_data ? file_size - data_offset : declared_data;
    d.data_truncated = present_bytes < declared_data;
    d.frame_count = present_bytes / d.block_align;
    d.data_bytes = d.frame_count * d.block_align;
    result.description = d;
    return result;
}

namespace {

// Just below 1: a float sample of exactly 1.0 or more lands where the
// largest positive integer sample would.
constexpr float largest_below_one = 0x1.fffffep-1f;

float sample_u8(const std::uint8_t* at)
{
    return (static_cast<float>(at[0]) - 128.0f) * (1.0f / 128.0f);
}

float sample_s16(const std::uint8_t* at)
{
    return static_cast<float>(static_cast<std::int16_t>(at[0] | at[1] << 8)) * (1.0f / 32768.0f);
}

float sample_s24(const std::uint8_t* at)
{
    // Shifted to the top of 32 bits so that the sign comes along.
    const std::uint32_t raw = static_cast<std::uint32_t>(at[0]) << 8 | static_cast<std::uint32_t>(at[1]) << 16 |
                              static_cast<std::uint32_t>(at[2]) << 24;
    return static_cast<float>(static_cast<std::int32_t>(raw) / 256) / 8388608.0f;
}

float sample_s32(const std::uint8_t* at)
{
    const std::uint32_t raw = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                              static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    const float value = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(raw)) / 2147483648.0);
    return value > largest_below_one ? largest_below_one : value;
}

float sample_float(const std::uint8_t* at)
{
    const std::uint32_t raw = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                              static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    // memcpy rather than std::bit_cast: the WebAssembly toolchain's C++
    // library predates it, and the compilers turn both into one move.
    float value;
    std::memcpy(&value, &raw, sizeof value);
    if (std::isnan(value)) {
        return 0.0f;
    }
    return value < -1.0f ? -1.0f : value > largest_below_one ? largest_below_one : value;
}

// One loop per encoding, the choice made once: 8- and 16-bit samples
// need no clamping (they cannot leave [-1, 1)).
template <float (*convert)(const std::uint8_t*)>
void convert_frames(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames, unsigned first,
                    unsigned count, float* const* out)
{
    const unsigned sample_bytes = wav.bits_per_sample / 8u;
    const std::size_t align = wav.block_align;
    if (count == 2 && first == 0 && align == 4 && sample_bytes == 2) {
        // 16-bit stereo, the commonest recording: a stride the compiler
        // knows, so the loop runs on vectors.
        const std::uint8_t* __restrict at = bytes;
        float* __restrict left = out[0];
        float* __restrict right = out[1];
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = convert(at + 4 * i);
            right[i] = convert(at + 4 * i + 2);
        }
        return;
    }
    if (count == 2 && first == 0) {
        // Stereo, the common case: both channels in one pass.
        const std::uint8_t* at = bytes;
        float* left = out[0];
        float* right = out[1];
        for (std::size_t i = 0; i < frames; ++i, at += align) {
            left[i] = convert(at);
            right[i] = convert(at + sample_bytes);
        }
        return;
    }
    for (unsigned c = 0; c < count; ++c) {
        const std::uint8_t* at = bytes + static_cast<std::size_t>(first + c) * sample_bytes;
        float* o = out[c];
        for (std::size_t i = 0; i < frames; ++i, at += align) {
            o[i] = convert(at);
        }
    }
}

void convert_any(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames, unsigned first,
                 unsigned count, float* const* out)
{
    switch (wav.encoding) {
    case WavEncoding::pcm_u8: convert_frames<sample_u8>(wav, bytes, frames, first, count, out); return;
    case WavEncoding::pcm_s16: convert_frames<sample_s16>(wav, bytes, frames, first, count, out); return;
    case WavEncoding::pcm_s24: convert_frames<sample_s24>(wav, bytes, frames, first, count, out); return;
    case WavEncoding::pcm_s32: convert_frames<sample_s32>(wav, bytes, frames, first, count, out); return;
    case WavEncoding::float32: convert_frames<sample_float>(wav, bytes, frames, first, count, out); return;
    }
}

}  // namespace

void wav_channel_to_float(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames,
                          unsigned channel, float* out)
{
    if (channel >= wav.channels || wav.block_align == 0) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[i] = 0.0f;
        }
        return;
    }
    float* const outs[1] = {out};
    convert_any(wav, bytes, frames, channel, 1, outs);
}

void wav_frames_to_float(const WavDescription& wav, const std::uint8_t* bytes, std::size_t frames, float* const* out)
{
    if (wav.block_align == 0) {
        for (unsigned c = 0; c < wav.channels; ++c) {
            for (std::size_t i = 0; i < frames; ++i) {
                out[c][i] = 0.0f;
            }
        }
        return;
    }
    convert_any(wav, bytes, frames, 0, wav.channels, out);
}
