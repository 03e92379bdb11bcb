// POSIX sound output through ALSA (libasound), which also reaches PulseAudio
// and PipeWire desktops through their ALSA plugins. The device is opened and
// set up before starting, so that every refusal is reported at once; a
// background thread then feeds the frames while the program waits for a
// key or the end. The frames come described by the WAV reader: nothing here
// parses a WAV. A build without libasound has no sound output at all: every
// start is refused.
#include "platform/platform.h"

#if defined(TONELUX_HAVE_ALSA)

#include <alsa/asoundlib.h>
#include <atomic>
#include <cstdio>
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

snd_pcm_t* device = nullptr;
std::thread feeder;
std::atomic<bool> stop_requested{false};
std::atomic<bool> finished{false};
std::atomic<std::uint64_t> frames_heard{0};
SoundStream playing{};
char error_text[256];

snd_pcm_format_t alsa_format(SoundSampleFormat format)
{
    switch (format) {
    case SoundSampleFormat::u8: return SND_PCM_FORMAT_U8;
    case SoundSampleFormat::s16: return SND_PCM_FORMAT_S16_LE;
    case SoundSampleFormat::s24: return SND_PCM_FORMAT_S24_3LE;
    case SoundSampleFormat::s32: return SND_PCM_FORMAT_S32_LE;
    case SoundSampleFormat::float32: return SND_PCM_FORMAT_FLOAT_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

// libasound prints its own complaints on standard error (a missing card, an
// unknown device); the program reports a refusal with its own error and
// ALSA's reason in the detail line.
void ignore_library_message(const char*, int, const char*, int, const char*, ...)
{
}

void feed_samples()
{
    std::size_t done = 0;
    while (done < playing.frame_count && !stop_requested.load()) {
        const std::size_t left = playing.frame_count - done;
        const std::size_t count = left < frames_per_write ? left : frames_per_write;
        snd_pcm_sframes_t written = snd_pcm_writei(device, playing.frames + done * playing.frame_bytes, count);
        if (written == -EAGAIN) {
            continue;
        }
        if (written < 0) {
            // An underrun (the machine was busy) is mended and the sound goes
            // on; anything else ends it.
            if (snd_pcm_recover(device, static_cast<int>(written), 1) < 0) {
                std::snprintf(error_text, sizeof error_text, "The sound device failed while playing (ALSA \"%s\": %s)",
                              device_name, snd_strerror(static_cast<int>(written)));
                break;
            }
            continue;
        }
        done += static_cast<std::size_t>(written);
        // What the device still holds has not been heard yet.
        snd_pcm_sframes_t held = 0;
        if (snd_pcm_delay(device, &held) < 0 || held < 0) {
            held = 0;
        }
        const std::size_t waiting = static_cast<std::size_t>(held);
        frames_heard.store(done > waiting ? done - waiting : 0);
    }
    if (!stop_requested.load() && done == playing.frame_count) {
        snd_pcm_drain(device);
        frames_heard.store(done);
    }
    finished.store(true);
}

void close_device()
{
    if (device != nullptr) {
        snd_pcm_t* open_device = device;
        device = nullptr;
        snd_pcm_close(open_device);
    }
}

bool refuse(const char* what, int code)
{
    std::snprintf(error_text, sizeof error_text, "%s (ALSA \"%s\": %s)", what, device_name, snd_strerror(code));
    close_device();
    return false;
}

}  // namespace

bool platform_sound_start(const SoundStream& stream)
{
    platform_sound_stop();
    error_text[0] = '\0';
    if (stream.frames == nullptr || stream.frame_count == 0 || stream.frame_bytes == 0) {
        std::snprintf(error_text, sizeof error_text, "No frames to play");
        return false;
    }
    snd_lib_error_set_handler(ignore_library_message);
    int code = snd_pcm_open(&device, device_name, SND_PCM_STREAM_PLAYBACK, 0);
    if (code < 0) {
        device = nullptr;
        return refuse("No sound device", code);
    }
    code = snd_pcm_set_params(device, alsa_format(stream.format), SND_PCM_ACCESS_RW_INTERLEAVED, stream.channels,
                              stream.rate, 1 /* resample in software when the device needs it */, buffer_latency_us);
    if (code < 0) {
        return refuse("The sound device refuses the format of the WAV", code);
    }
    playing = stream;
    stop_requested.store(false);
    finished.store(false);
    frames_heard.store(0);
    try {
        feeder = std::thread(feed_samples);
    } catch (const std::system_error&) {
        std::snprintf(error_text, sizeof error_text, "No thread to feed the sound device");
        close_device();
        return false;
    }
    return true;
}

const char* platform_sound_error()
{
    return error_text;
}

std::uint64_t platform_sound_frames_played()
{
    return frames_heard.load();
}

bool platform_sound_finished()
{
    return finished.load();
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
    playing = SoundStream{};
}

#else  // no libasound

bool platform_sound_start(const SoundStream&)
{
    return false;
}

const char* platform_sound_error()
{
    return "No sound output in this build (made without libasound)";
}

std::uint64_t platform_sound_frames_played()
{
    return 0;
}

bool platform_sound_finished()
{
    return true;
}

void platform_sound_stop()
{
}

#endif
