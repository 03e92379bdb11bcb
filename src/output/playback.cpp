#include "output/playback.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/platform.h"
#include "run/console.h"
#include "core/errors.h"
#include "core/resources.h"
#include "run/input_files.h"
#include "core/settings.h"
#include "signal/wav_reader.h"
#include "core/program_state.h"
#include "run/file_slots.h"
#include "run/program_run.h"

namespace {

constexpr char playback_started_text[] = "\n Playback started... Press any key to stop playback and return to OS...\n";

// How often the wait looks at the keyboard and the sound: the end is seen
// within this, and the clock on the progress line never lags a second.
constexpr int poll_interval_ms = 100;

constexpr unsigned seconds_per_minute = 60;

[[noreturn, gnu::format(printf, 1, 2)]] void playback_failed(const char* format, ...)
{
    char detail[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(detail, sizeof detail, format, arguments);
    va_end(arguments);
    set_error_detail(detail);
    fail_with(error_play_wav);
}

SoundSampleFormat sample_format(WavEncoding encoding)
{
    switch (encoding) {
    case WavEncoding::pcm_u8: return SoundSampleFormat::u8;
    case WavEncoding::pcm_s16: return SoundSampleFormat::s16;
    case WavEncoding::pcm_s24: return SoundSampleFormat::s24;
    case WavEncoding::pcm_s32: return SoundSampleFormat::s32;
    case WavEncoding::float32: return SoundSampleFormat::float32;
    }
    return SoundSampleFormat::u8;
}

// Checks the WAV in the input buffer through the one reader and describes
// its frames for the sound output.
SoundStream stream_of_wav()
{
    const std::uint8_t* image = program.slots.input_buffer;
    const std::size_t size = program.slots.input_buffer_size;
    const WavReadResult wav = read_wav(image, size, size);
    if (wav.verdict == WavVerdict::not_riff_wave) {
        playback_failed(" %s: not a WAV file (no RIFF/WAVE header)\n", program.run.wav_path);
    }
    if (wav.verdict != WavVerdict::ok) {
        playback_failed(" %s: %s\n", program.run.wav_path, wav.reason);
    }
    const WavDescription& d = wav.description;
    if (d.frame_count == 0) {
        playback_failed(" %s: no samples to play\n", program.run.wav_path);
    }
    // The reader has checked that the frames lie inside the buffer, so
    // the offset and count fit in its size_t.
    SoundStream stream{};
    stream.format = sample_format(d.encoding);
    stream.channels = d.channels;
    stream.rate = d.sample_rate;
    stream.frame_bytes = d.block_align;
    stream.frames = image + static_cast<std::size_t>(d.data_offset);
    stream.frame_count = static_cast<std::size_t>(d.frame_count);
    return stream;
}

// " 0:12 / 1:40", from the start of the line, so that each one writes
// over the last.
void show_progress(unsigned long long played_seconds, unsigned long long total_seconds)
{
    console_print("\r %llu:%02llu / %llu:%02llu", played_seconds / seconds_per_minute,
                  played_seconds % seconds_per_minute, total_seconds / seconds_per_minute,
                  total_seconds % seconds_per_minute);
}

// Waits for a key or for the end of the sound. End of input means that no
// key can come, so the sound then plays to its end.
void wait_for_key_or_end(const SoundStream& stream)
{
    const bool on_terminal = platform_console_output_is_terminal();
    const unsigned long long total_seconds = stream.frame_count / stream.rate;
    unsigned long long shown = std::numeric_limits<unsigned long long>::max();
    bool input_open = true;
    while (!platform_sound_finished()) {
        if (on_terminal) {
            const unsigned long long played = platform_sound_frames_played() / stream.rate;
            if (played != shown) {
                show_progress(played, total_seconds);
                shown = played;
            }
        }
        if (input_open) {
            const int key = platform_console_read_key_within(poll_interval_ms);
            if (key >= 0) {
                return;
            }
            input_open = key == platform_no_key_yet;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(poll_interval_ms));
        }
    }
    if (on_terminal) {
        show_progress(platform_sound_frames_played() / stream.rate, total_seconds);
    }
}

}  // namespace

void play_wav()
{
    // Closes the WAV wherever an earlier step left it open, so that the file
    // is complete on disk before it is read.
    release_run_resources();

    errno = 0;
    if (read_file_into_slots(program.run.wav_path, 1, std::numeric_limits<long>::max()) != FileReadStep::done) {
        playback_failed(" %s: %s\n", program.run.wav_path, errno != 0 ? std::strerror(errno) : "cannot be read");
    }
    const SoundStream stream = stream_of_wav();

    platform_sound_stop();
    if (!platform_sound_start(stream)) {
        playback_failed(" %s; %s\n", platform_sound_error(),
                        program_run.mp3_wanted != 0 ? "the WAV and MP3 files were kept" : "the WAV file was kept");
    }
    console_write(playback_started_text);
    wait_for_key_or_end(stream);
    if (platform_console_output_is_terminal()) {
        console_write("\n");  // ends the progress line; the farewell keeps its blank line
    }
    if (platform_sound_finished() && platform_sound_error()[0] != '\0') {
        // The device gave up on the way.
        playback_failed(" %s\n", platform_sound_error());
    }
    // The buffer stays in its slot, released at the end of the run, after
    // this stop has made sure the sound no longer reads it.
    platform_sound_stop();
}
