// Win32 playback through the multimedia sound service, which plays a whole
// WAV file image from memory. The service is handed a WAV of this file's
// own making, the frames the WAV reader has checked behind a plain header,
// so that it never walks the chunks of a file as it came from outside (it
// is given no length, and would trust every size in them). It plays in a
// thread of its own with SND_SYNC, so that the call returning is the sign
// that the sound has been played to its end.
#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr std::uint16_t format_tag_pcm = 1;
constexpr std::uint16_t format_tag_float = 3;
constexpr std::uint16_t format_tag_extensible = 0xFFFE;
constexpr std::uint32_t plain_format_size = 16;
constexpr std::uint32_t extensible_format_size = 40;
constexpr std::uint16_t extensible_extension_size = 22;
// The sub-format GUID after its first two bytes, which hold the plain tag
// (xxxxxxxx-0000-0010-8000-00AA00389B71).
constexpr std::uint8_t sub_format_guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint64_t largest_riff_body = 0xFFFFFFFFull;

std::vector<std::uint8_t> image;
std::thread player;
std::atomic<bool> finished{true};
ULONGLONG started_ms = 0;
SoundStream playing{};
char error_text[160];

void put16(std::uint16_t value)
{
    image.push_back(static_cast<std::uint8_t>(value));
    image.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::uint32_t value)
{
    put16(static_cast<std::uint16_t>(value));
    put16(static_cast<std::uint16_t>(value >> 16));
}

void put_id(const char* id)
{
    for (int i = 0; i < 4; ++i) {
        image.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

unsigned bits_of(SoundSampleFormat format)
{
    switch (format) {
    case SoundSampleFormat::u8: return 8;
    case SoundSampleFormat::s16: return 16;
    case SoundSampleFormat::s24: return 24;
    case SoundSampleFormat::s32: return 32;
    case SoundSampleFormat::float32: return 32;
    }
    return 0;
}

// The plain form for what every Windows takes as it is (8 or 16 bits, one
// or two channels); the extensible form, which names the channel layout
// and sub-format, for the rest.
bool build_image(const SoundStream& stream)
{
    const bool plain = (stream.format == SoundSampleFormat::u8 || stream.format == SoundSampleFormat::s16) &&
                       stream.channels <= 2;
    const std::uint32_t format_size = plain ? plain_format_size : extensible_format_size;
    const std::uint64_t data_size = static_cast<std::uint64_t>(stream.frame_count) * stream.frame_bytes;
    const std::uint64_t riff_body = 4 + 8 + format_size + 8 + data_size + (data_size & 1);
    if (riff_body > largest_riff_body) {
        std::snprintf(error_text, sizeof error_text, "The WAV is too long for the sound service");
        return false;
    }
    const std::uint16_t tag = stream.format == SoundSampleFormat::float32 ? format_tag_float : format_tag_pcm;
    const unsigned bits = bits_of(stream.format);
    try {
        image.clear();
        image.reserve(static_cast<std::size_t>(riff_body + 8));
        put_id("RIFF");
        put32(static_cast<std::uint32_t>(riff_body));
        put_id("WAVE");
        put_id("fmt ");
        put32(format_size);
        put16(plain ? tag : format_tag_extensible);
        put16(static_cast<std::uint16_t>(stream.channels));
        put32(stream.rate);
        put32(stream.rate * stream.frame_bytes);
        put16(static_cast<std::uint16_t>(stream.frame_bytes));
        put16(static_cast<std::uint16_t>(bits));
        if (!plain) {
            put16(extensible_extension_size);
            put16(static_cast<std::uint16_t>(bits));  // every bit is valid
            put32(0);                                 // no speaker layout: channels in order
            put16(tag);
            image.insert(image.end(), sub_format_guid_tail, sub_format_guid_tail + sizeof sub_format_guid_tail);
        }
        put_id("data");
        put32(static_cast<std::uint32_t>(data_size));
        image.insert(image.end(), stream.frames, stream.frames + data_size);
        if (data_size & 1) {
            image.push_back(0);
        }
    } catch (const std::bad_alloc&) {
        image = std::vector<std::uint8_t>();
        std::snprintf(error_text, sizeof error_text, "No memory for the sound service's copy of the WAV");
        return false;
    }
    return true;
}

void play_to_the_end()
{
    // SND_MEMORY: the pointer is a whole WAV file image, not a name.
    // SND_NODEFAULT: no system beep in its place when it cannot be played.
    // SND_SYNC: returns when the sound has ended or been stopped.
    if (!PlaySoundA(reinterpret_cast<LPCSTR>(image.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_SYNC)) {
        std::snprintf(error_text, sizeof error_text, "The sound service cannot play the WAV (PlaySound failed)");
    }
    finished.store(true);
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
    if (waveOutGetNumDevs() == 0) {
        std::snprintf(error_text, sizeof error_text, "No sound device (the system has no waveform output)");
        return false;
    }
    if (!build_image(stream)) {
        return false;
    }
    playing = stream;
    finished.store(false);
    started_ms = GetTickCount64();
    try {
        player = std::thread(play_to_the_end);
    } catch (const std::system_error&) {
        finished.store(true);
        std::snprintf(error_text, sizeof error_text, "No thread to play the sound in");
        image = std::vector<std::uint8_t>();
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
    // The service tells nothing of its progress; it plays in real time, so
    // the clock since the start stands in for it.
    if (finished.load() && error_text[0] == '\0') {
        return playing.frame_count;
    }
    const std::uint64_t frames = (GetTickCount64() - started_ms) * playing.rate / 1000;
    return frames < playing.frame_count ? frames : playing.frame_count;
}

bool platform_sound_finished()
{
    return finished.load();
}

void platform_sound_stop()
{
    if (player.joinable()) {
        // A null sound stops the one playing, in whichever thread; the
        // player's call then returns and the image is no longer read.
        PlaySoundA(nullptr, nullptr, SND_PURGE | SND_NODEFAULT);
        player.join();
    }
    image = std::vector<std::uint8_t>();
    playing = SoundStream{};
}
