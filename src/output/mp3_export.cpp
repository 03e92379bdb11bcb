#include "output/mp3_export.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "core/file_names.h"
#include "run/console.h"
#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "output/encoder_input.h"
#include "signal/sample_sink.h"
#include "run/wide_form_notice.h"
#include "run/output_file.h"
#include "core/program_state.h"
#include "run/file_slots.h"
#include "run/program_run.h"

namespace {

// How long a broken feed waits for an interruption to end the run first.
constexpr int interruption_grace_ms = 300;

}  // namespace

namespace {

constexpr char encoder_missing_warning[] = "\n WARNING: Lame encoder is not found, MP3 file will not be created...\n";
constexpr char creating_mp3_text[] = " Creating MP3 output, this may take a while. Please wait...\n";
constexpr char progress_start_text[] = " ";
constexpr char progress_dot_text[] = ".";
constexpr char progress_end_text[] = "\n ";

// The encoder's name for its standard input, which the 16-bit form of an
// 8-bit tape is fed through.
constexpr char standard_input_argument[] = "-";
constexpr char mp3_suffix[] = ".mp3";
constexpr char title_format[] = "Tonelux2: %s (MSX %d baud) %d kbps";
constexpr char comment_text[] = "This MP3 file was produced by Tonelux2";

// A dot for every interval the encoder is still at work, so the user sees
// that the program is alive.
constexpr int progress_interval_ms = 2000;

// Room for an output path, and for that with "./" before it.
constexpr std::size_t argument_buffer_size = output_path_size + 2;
constexpr std::size_t title_buffer_size = 128;

char mp3_path[output_path_size];
NewOutput mp3_output;
// The names as the encoder is given them: a name beginning with "-" would
// be read as an option, so such a name is passed as "./-name".
char wav_argument[argument_buffer_size];
char mp3_argument[argument_buffer_size];
char display_stem[name_buffer_size];
char title[title_buffer_size];

// An 8-bit tape is given to the encoder in its own 16-bit form, made from
// the tape's cells at 44100 Hz like every 16-bit tape and fed through a
// pipe, so that no second tape is written to the disk; the 8-bit WAV is
// never touched. A 16-bit tape is read from its WAV.
bool keeps_8bit_wav()
{
    return program.settings.wide_output == 0;
}

void as_argument(const char* name, char* argument, std::size_t size)
{
    std::snprintf(argument, size, "%s%s", name[0] == '-' ? "./" : "", name);
}

void form_names()
{
    // The MP3 goes beside the WAV (in the output directory, if one was
    // given): the WAV path with ".mp3" for its ".wav". File names on POSIX
    // are case-sensitive, so that is the name exactly; the stem of the
    // file's own name, with a capital first letter, goes into the title tag.
    wav_sibling_path(mp3_suffix, mp3_path, sizeof mp3_path);
    name_stem(path_file_name(program.run.wav_path), max_name_length, display_stem);
    display_stem[0] = static_cast<char>(upper_key(static_cast<unsigned char>(display_stem[0])));
    if (keeps_8bit_wav()) {
        std::snprintf(wav_argument, sizeof wav_argument, "%s", standard_input_argument);
    } else {
        as_argument(program.run.wav_path, wav_argument, sizeof wav_argument);
    }
    std::snprintf(title, sizeof title, title_format, display_stem, program.settings.baud, program_run.mp3_bitrate);
}

// Ends the run; the MP3's temporary file goes with it (release_resources),
// and an older MP3 stays as it was.
[[noreturn]] void export_failed()
{
    set_error_detail(platform_encoder_output());
    fail_with(error_convert_mp3);
}

bool mp3_written()
{
    file_slots.mp3_file = std::fopen(mp3_output.temporary, "rb");
    if (file_slots.mp3_file == nullptr) {
        return false;
    }
    std::uint64_t size = 0;
    const bool sized = platform_file_size(file_slots.mp3_file, &size);
    close_slot(file_slots.mp3_file);
    return sized && size > 0;
}

// While the tape is fed to the encoder, the dots go on as they do while
// it is waited for: the feed lasts as long as the encoding.
std::chrono::steady_clock::time_point next_dot;

void progress_tap(void*, const std::uint8_t*, std::size_t)
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_dot) {
        console_write(progress_dot_text);
        next_dot = now + std::chrono::milliseconds(progress_interval_ms);
    }
}

}  // namespace

void export_mp3()
{
    // The tape's file is complete on disk; the input stays loaded, since
    // the 16-bit form of an 8-bit tape is made from it.
    close_slot(file_slots.wav_file);

    if (!platform_encoder_present()) {
        console_warn(encoder_missing_warning);
        return;
    }

    form_names();
    if (keeps_8bit_wav()) {
        // The encoder gets the 44.1 kHz form, with the robust signal of
        // the 16-bit tape; the user keeps the 8-bit file as it is.
        announce_wide_form();
    }

    console_write(creating_mp3_text);

    // The encoder writes the MP3 under a new name of its own beside it; it
    // takes the MP3's name only once it is whole, so a failed or
    // interrupted run leaves an older MP3 as it was and no part of a new one.
    file_slots.mp3_file = begin_output(mp3_output, mp3_path);
    close_slot(file_slots.mp3_file);
    as_argument(mp3_output.temporary, mp3_argument, sizeof mp3_argument);

    char bitrate[16];
    std::snprintf(bitrate, sizeof bitrate, "%d", program_run.mp3_bitrate);
    // Every option the encoder has always been given, in its order, even
    // those LAME 3.100 calls obsolete. --id3v2-latin1 keeps the ID3v2
    // comment frame readable by common players; LAME applies it only when it
    // stands before --tt and --tc.
    const char* const arguments[] = {
        "lame", "--silent", "-q", "0", "-b", bitrate, "-k", "-m", "m", "--cbr", "--noath",
        "--id3v2-latin1", "--tt", title, "--tc", comment_text, wav_argument, mp3_argument, nullptr,
    };

    console_write(progress_start_text);
    std::FILE* feed = nullptr;
    if (!platform_encoder_start(arguments, keeps_8bit_wav() ? &feed : nullptr)) {
        export_failed();
    }
    console_write(progress_dot_text);
    if (feed != nullptr) {
        next_dot = std::chrono::steady_clock::now() + std::chrono::milliseconds(progress_interval_ms);
        sink_set_tap(progress_tap, nullptr);
        try {
            write_encoder_input(feed);
        } catch (const EngineFailure&) {
            // The encoder stopped taking the tape. A Ctrl-C reaches the
            // encoder and the program together (one console, one process
            // group), and the encoder may be the first to end: the
            // program's own handler then ends the run as interrupted, and
            // a moment's wait lets it, rather than the broken pipe be told
            // as a failed write.
            int ignored = 0;
            for (int i = 0; i < 20 && !platform_encoder_wait(50, &ignored); ++i) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(interruption_grace_ms));
            throw;
        }
        sink_set_tap(nullptr, nullptr);
    }
    int exit_status = 0;
    while (!platform_encoder_wait(progress_interval_ms, &exit_status)) {
        console_write(progress_dot_text);
    }
    console_write(progress_end_text);

    if (exit_status != 0 || !mp3_written()) {
        export_failed();
    }
    // The encoder has closed the file; it goes onto the disk and under its
    // name.
    errno = 0;
    file_slots.mp3_file = std::fopen(mp3_output.temporary, "ab");
    complete_output(mp3_output, file_slots.mp3_file);
}
