#include "run/run_failure.h"

#include "run/console.h"
#include "core/resources.h"
#include "run/interrupted_outputs.h"
#include "platform/platform.h"
#include "run/file_slots.h"

int report_failure(const EngineFailure& failure)
{
    // The sound is stopped first: the playback thread may still be reading
    // the WAV image held in input_buffer.
    platform_sound_stop();
    release_run_resources();
    // An output still in the making is no output: whatever ends the run
    // early (an error as much as a signal) leaves no part of it behind.
    // After the slots, as Windows deletes no file that is still open.
    clean_interrupted_outputs();
    // On standard error, whatever --quiet says: `>log` must not hide why
    // the run ended.
    console_write_to(console_errors, "\n\n");
    console_colour_to(console_errors, colour_bright_red);
    console_write_to(console_errors, failure.what());
    console_colour_to(console_errors, colour_bright_white);
    const std::string& detail = failure.detail();
    if (!detail.empty()) {
        console_write_to(console_errors, detail.c_str());
        if (detail.back() != '\n') {
            console_write_to(console_errors, "\n");
        }
    }
    platform_console_restore();
    return failure.code();
}
