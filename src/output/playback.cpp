#include "output/playback.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "run/console.h"
#include "run/errors.h"
#include "run/resources.h"
#include "run/settings.h"

namespace {

constexpr char playback_started_text[] = "\n Playback started... Press any key to stop playback and return to OS...\n";

[[noreturn]] void playback_failed()
{
    fatal_error(error_play_wav);
}

}  // namespace

void play_wav()
{
    // Closes the WAV wherever an earlier step left it open, so that the file
    // is complete on disk before it is read.
    release_resources();

    slots.input_file = std::fopen(run_state.wav_path, "rb");
    if (slots.input_file == nullptr) {
        playback_failed();
    }
    if (std::fseek(slots.input_file, 0, SEEK_END) != 0) {
        playback_failed();
    }
    const long length = std::ftell(slots.input_file);
    if (length <= 0 || std::fseek(slots.input_file, 0, SEEK_SET) != 0) {
        playback_failed();
    }
    const std::size_t size = static_cast<std::size_t>(length);
    slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(size));
    if (slots.input_buffer == nullptr) {
        playback_failed();
    }
    slots.input_buffer_size = size;
    if (std::fread(slots.input_buffer, 1, size, slots.input_file) != size) {
        playback_failed();
    }

    platform_sound_stop();
    if (!platform_sound_start(slots.input_buffer, size)) {
        playback_failed();
    }
    console_write(playback_started_text);
    console_read_key();
    // The buffer stays in its slot, released at the end of the run, after
    // this stop has made sure the sound no longer reads it.
    platform_sound_stop();
}
