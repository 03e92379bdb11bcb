// POSIX sound output through ALSA (libasound), which also reaches PulseAudio
// and PipeWire desktops through their ALSA plugins. The WAV image is checked
// and the device opened and set up before starting, so that every refusal is
// reported at once; a background thread then feeds the samples while the
// program waits for a key. A build without libasound has no sound output at
// all: every start is refused.
#include "platform/platform.h"

#if defined(TONELUX_HAVE_ALSA)

#include <alsa/asoundlib.h>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// The device the user's ALSA configuration calls the default output.
constexpr char device_name[] = "default";

// How much sound ALSA holds ahead of the speaker. Stopping waits for at most
// one write of a period into this buffer, and the drain at the natural end
// for at most the whole of it, so it is kept short.
constexpr unsigned buffer_latency_us = 200000;

// Frames handed to ALSA per write, so the stop request is seen between
// writes even when the device blocks.
constexpr std::size_t frames_per_write = 4096;

// RIFF/WAVE layout: a 12-byte form header, then chunks of an 8-byte header
// (four-character id, little-endian length) and a body padded to even length.
constexpr std::size_t riff_header_size = 12;
constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t format_body_min_size = 16;
constexpr std::uint16_t pcm_format_tag = 1;
constexpr std::uint16_t max_channels = 2;

struct PlayableImage {
    snd_pcm_format_t format;
    unsigned channels;
    unsigned rate;
    std::size_t frame_bytes;
    const std::uint8_t* samples;
    std::size_t frame_count;
};

snd_pcm_t* device = nullptr;
std::thread feeder;
std::atomic<bool> stop_requested{false};
PlayableImage playing{};

std::uint32_t little_endian_32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t little_endian_16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Walks the chunks of the image to its format and data. False for anything
// that is not PCM at 8 or 16 bits in one or two channels.
bool parse_image(const std::uint8_t* image, std::size_t size, PlayableImage* result)
{
    if (size < riff_header_size || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool format_seen = false;
    std::size_t position = riff_header_size;
    while (size - position >= chunk_header_size) {
        const std::uint8_t* chunk = image + position;
        const std::size_t body_size = little_endian_32(chunk + 4);
        const std::size_t body = position + chunk_header_size;
        const std::size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (body_size < format_body_min_size || available < format_body_min_size) {
                return false;
            }
            const std::uint8_t* fields = image + body;
            const std::uint16_t format_tag = little_endian_16(fields);
            const std::uint16_t channels = little_endian_16(fields + 2);
            const std::uint32_t rate = little_endian_32(fields + 4);
            const std::uint16_t block_align = little_endian_16(fields + 12);
            const std::uint16_t bits = little_endian_16(fields + 14);
            if (format_tag != pcm_format_tag || channels < 1 || channels > max_channels || rate == 0 ||
                (bits != 8 && bits != 16) || block_align != channels * bits / 8) {
                return false;
            }
            result->format = bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
            result->channels = channels;
            result->rate = rate;
            result->frame_bytes = block_align;
            format_seen = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_seen) {
                return false;
            }
            // A data length beyond the end of the image plays what is there.
            const std::size_t data_bytes = body_size < available ? body_size : available;
            result->samples = image + body;
            result->frame_count = data_bytes / result->frame_bytes;
            return result->frame_count > 0;
        }
        if (body_size > available) {
            return false;
        }
        position = body + body_size + (body_size & 1);
    }
    return false;
}

// libasound prints its own complaints on standard error (a missing card, an
// unknown device); the program reports a refusal with its own error.
void ignore_library_message(const char*, int, const char*, int, const char*, ...)
{
}

void feed_samples()
{
    std::size_t done = 0;
    while (done < playing.frame_count && !stop_requested.load()) {
        const std::size_t left = playing.frame_count - done;
        const std::size_t count = left < frames_per_write ? left : frames_per_write;
        snd_pcm_sframes_t written = snd_pcm_writei(device, playing.samples + done * playing.frame_bytes, count);
        if (written == -EAGAIN) {
            continue;
        }
        if (written < 0) {
            // An underrun (the machine was busy) is mended and the sound goes
            // on; anything else ends it.
            if (snd_pcm_recover(device, static_cast<int>(written), 1) < 0) {
                return;
            }
            continue;
        }
        done += static_cast<std::size_t>(written);
    }
    if (!stop_requested.load()) {
        snd_pcm_drain(device);
    }
}

void close_device()
{
    if (device != nullptr) {
        snd_pcm_t* open_device = device;
        device = nullptr;
        snd_pcm_close(open_device);
    }
}

}  // namespace

bool platform_sound_start(const std::uint8_t* wav_image, std::size_t size)
{
    platform_sound_stop();
    PlayableImage image{};
    if (!parse_image(wav_image, size, &image)) {
        return false;
    }
    snd_lib_error_set_handler(ignore_library_message);
    if (snd_pcm_open(&device, device_name, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        device = nullptr;
        return false;
    }
    if (snd_pcm_set_params(device, image.format, SND_PCM_ACCESS_RW_INTERLEAVED, image.channels, image.rate,
                           1 /* resample in software when the device needs it */, buffer_latency_us) < 0) {
        close_device();
        return false;
    }
    playing = image;
    stop_requested.store(false);
    try {
        feeder = std::thread(feed_samples);
    } catch (const std::system_error&) {
        close_device();
        return false;
    }
    return true;
}

void platform_sound_stop()
{
    stop_requested.store(true);
    if (feeder.joinable()) {
        feeder.join();
    }
    if (device != nullptr) {
        // Whatever is still queued is dropped: the key means silence now.
        snd_pcm_drop(device);
        close_device();
    }
    playing = PlayableImage{};
}

#else  // no libasound

bool platform_sound_start(const std::uint8_t*, std::size_t)
{
    return false;
}

void platform_sound_stop()
{
}

#endif
