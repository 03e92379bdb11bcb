#include "output/mp3_export.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "core/file_names.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/interrupted_outputs.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/widen.h"

namespace {

constexpr char encoder_missing_warning[] = "\n WARNING: Lame encoder is not found, MP3 file will not be created...\n";
constexpr char creating_mp3_text[] = " Creating MP3 output, this may take a while. Please wait...\n";
constexpr char progress_start_text[] = " ";
constexpr char progress_dot_text[] = ".";
constexpr char progress_end_text[] = "\n ";

constexpr char backup_suffix[] = ".bak";
constexpr char mp3_suffix[] = ".mp3";
constexpr char title_format[] = "Tonelux2: %s (MSX %d baud) %d kbps";
constexpr char comment_text[] = "This MP3 file was produced by Tonelux2";

// A dot for every interval the encoder is still at work, so the user sees
// that the program is alive.
constexpr int progress_interval_ms = 2000;

// The 3600-baud tape is the 2400-baud signal widened with each sample
// repeated 3 times instead of 4; the title names the speed the MSX hears.
constexpr std::uint8_t stretch_factor_3600_baud = 3;
constexpr int baud_3600 = 3600;

// Room for a name of the WAV path's size with a suffix added, and for that
// with "./" before it.
constexpr std::size_t path_buffer_size = max_path_size + 8;
constexpr std::size_t argument_buffer_size = path_buffer_size + 2;
constexpr std::size_t title_buffer_size = 128;

char backup_path[path_buffer_size];
char mp3_path[path_buffer_size];
// The names as the encoder is given them: a name beginning with "-" would
// be read as an option, so such a name is passed as "./-name".
char wav_argument[argument_buffer_size];
char mp3_argument[argument_buffer_size];
char display_stem[name_buffer_size];
char title[title_buffer_size];

bool keeps_8bit_wav()
{
    return settings.wide_output == 0;
}

void form_names()
{
    std::snprintf(backup_path, sizeof backup_path, "%s%s", run_state.wav_path, backup_suffix);

    // The MP3 goes beside the WAV (in the output directory, if one was
    // given): the WAV path with ".mp3" for its ".wav". File names on POSIX
    // are case-sensitive, so that is the name exactly; the stem of the
    // file's own name, with a capital first letter, goes into the title tag.
    const std::size_t wav_length = std::strlen(run_state.wav_path);
    const std::size_t wav_suffix_length = 4;  // ".wav"
    const bool wav_suffix = wav_length >= wav_suffix_length &&
                            std::strcmp(run_state.wav_path + wav_length - wav_suffix_length, ".wav") == 0;
    const int kept = static_cast<int>(wav_suffix ? wav_length - wav_suffix_length : wav_length);
    std::snprintf(mp3_path, sizeof mp3_path, "%.*s%s", kept, run_state.wav_path, mp3_suffix);
    name_stem(path_file_name(run_state.wav_path), max_name_length, display_stem);
    display_stem[0] = static_cast<char>(upper_key(static_cast<unsigned char>(display_stem[0])));

    const char* wav_prefix = run_state.wav_path[0] == '-' ? "./" : "";
    std::snprintf(wav_argument, sizeof wav_argument, "%s%s", wav_prefix, run_state.wav_path);
    const char* mp3_prefix = mp3_path[0] == '-' ? "./" : "";
    std::snprintf(mp3_argument, sizeof mp3_argument, "%s%s", mp3_prefix, mp3_path);

    const int title_speed = settings.stretch_factor == stretch_factor_3600_baud ? baud_3600 : settings.baud;
    std::snprintf(title, sizeof title, title_format, display_stem, title_speed, settings.mp3_bitrate);
}

// Puts the 8-bit WAV back under its name in one rename over the widened
// file, so there is a complete WAV under the WAV path at every moment.
bool restore_8bit_wav()
{
    return !keeps_8bit_wav() || platform_file_replace(backup_path, run_state.wav_path);
}

[[noreturn]] void export_failed()
{
    // A failed encoder may leave a partial MP3; it is no MP3 of the tape.
    platform_file_delete(mp3_path);
    restore_8bit_wav();
    fatal_error(error_convert_mp3);
}

bool mp3_written()
{
    slots.mp3_file = std::fopen(mp3_path, "rb");
    if (slots.mp3_file == nullptr) {
        return false;
    }
    const bool sized = std::fseek(slots.mp3_file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(slots.mp3_file) : -1;
    close_slot(slots.mp3_file);
    return size > 0;
}

}  // namespace

void export_mp3()
{
    release_resources();

    if (!platform_encoder_present()) {
        console_write_coloured(colour_yellow, encoder_missing_warning);
        return;
    }

    form_names();
    if (keeps_8bit_wav()) {
        // The encoder gets the 44.1 kHz form; the user keeps the 8-bit file.
        note_output_in_progress(backup_path);
        if (!platform_file_copy(run_state.wav_path, backup_path)) {
            platform_file_delete(backup_path);
            fatal_error(error_convert_mp3);
        }
        // Interrupted from here on, the copy goes back under the WAV's name.
        forget_output_in_progress(backup_path);
        note_moved_aside(backup_path, run_state.wav_path);
        widen_wav();
    }

    console_write(creating_mp3_text);

    // An older MP3 of the same name goes first, so that a failed run can
    // never leave it looking like the result.
    if (!platform_file_delete(mp3_path)) {
        export_failed();
    }

    char bitrate[16];
    std::snprintf(bitrate, sizeof bitrate, "%d", settings.mp3_bitrate);
    // Every option the encoder has always been given, in its order, even
    // those LAME 3.100 calls obsolete. --id3v2-latin1 keeps the ID3v2
    // comment frame readable by common players; LAME applies it only when it
    // stands before --tt and --tc.
    const char* const arguments[] = {
        "lame", "--silent", "-q", "0", "-b", bitrate, "-k", "-m", "m", "--cbr", "--noath",
        "--id3v2-latin1", "--tt", title, "--tc", comment_text, wav_argument, mp3_argument, nullptr,
    };

    console_write(progress_start_text);
    // An MP3 cut short by an interruption is no MP3 of the tape.
    note_output_in_progress(mp3_path);
    if (!platform_encoder_start(arguments)) {
        set_error_detail(platform_encoder_output());
        export_failed();
    }
    console_write(progress_dot_text);
    int exit_status = 0;
    while (!platform_encoder_wait(progress_interval_ms, &exit_status)) {
        console_write(progress_dot_text);
    }
    console_write(progress_end_text);

    if (exit_status != 0 || !mp3_written()) {
        set_error_detail(platform_encoder_output());
        export_failed();
    }
    if (!restore_8bit_wav()) {
        fatal_error(error_convert_mp3);
    }
    forget_moved_aside();
    forget_output_in_progress(mp3_path);
}
