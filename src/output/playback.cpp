#include "output/playback.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/platform.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"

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

    if (read_file_into_slots(run_state.wav_path, 1, std::numeric_limits<long>::max()) != FileReadStep::done) {
        playback_failed();
    }
    const std::size_t size = slots.input_buffer_size;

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
