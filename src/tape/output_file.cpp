#include "tape/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/errors.h"
#include "core/interrupted_outputs.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "signal/sample_sink.h"
#include "signal/wav_header.h"
#include "tape/cas_output.h"

namespace {

constexpr std::size_t wav_stream_buffer_size = 1 << 20;

// A tape sent to memory (tests, fuzz targets) has no file to ask about,
// create or lose.
bool tape_goes_to_memory()
{
    return program.sink.target == SinkTarget::memory;
}

// The names of the run's inputs as they are opened.
int input_names(const char* names[max_file_count])
{
    if (run_state.mode != run_mode_encode_multi) {
        names[0] = run_state.first_name_as_typed;
        return 1;
    }
    int count = 0;
    for (int i = 0; i < max_file_count; ++i) {
        const char* name = run_state.file_list_as_typed[first_file_position + i];
        if (name[0] != '\0') {
            names[count++] = name;
        }
    }
    return count;
}

// Opening the WAV for writing empties the file under its path; when that
// file is one of the inputs (named as the output, or reached through a
// link), the input would be destroyed before it is read again. Refused
// before the overwrite question, so nothing is asked, created or changed.
void refuse_an_input_as_output()
{
    const char* names[max_file_count];
    const int count = input_names(names);
    // The CAS beside the WAV (--cas) is written after every input has been
    // read, yet it would still replace an input the user needs again.
    char cas_path[cas_path_size] = "";
    if (cas_output_wanted()) {
        cas_output_path(cas_path, sizeof cas_path);
    }
    for (int i = 0; i < count; ++i) {
        const char* output = platform_same_file(names[i], run_state.wav_path) ? run_state.wav_path
                             : cas_path[0] != '\0' && platform_same_file(names[i], cas_path) ? cas_path
                                                                                               : nullptr;
        if (output != nullptr) {
            fatal_error_detail(error_input_not_processable, " %s: this input is also the output file %s\n", names[i],
                               output);
        }
    }
}

}  // namespace

void confirm_overwrite(const char* question)
{
    if (tape_goes_to_memory()) {
        return;
    }
    refuse_an_input_as_output();
    if (!platform_file_exists(run_state.wav_path) && !cas_output_exists()) {
        return;
    }
    const char given = run_state.given.overwrite;
    if (given != 0) {
        // --force or --no-clobber answered before the run began.
        console_write_coloured(colour_yellow, question);
        if (given == 'N') {
            fatal_error_detail(error_overwrite_canceled, " %s: kept (--no-clobber)\n", run_state.wav_path);
        }
        console_print("%c\n", given);
        return;
    }
    console_write_coloured_to(console_prompts, colour_yellow, question);
    const int key = console_read_key();
    // The reason line names the file that is kept: the WAV, or the CAS
    // when only that one is there.
    char kept[cas_path_size] = "";
    if (platform_file_exists(run_state.wav_path)) {
        std::snprintf(kept, sizeof kept, "%s", run_state.wav_path);
    } else {
        cas_output_path(kept, sizeof kept);
    }
    if (key < 0) {
        fatal_error_detail(error_overwrite_canceled,
                           " %s: kept (end of input at the overwrite question: give --force or --no-clobber)\n", kept);
    }
    if (upper_key(key) == 'N') {
        fatal_error_detail(error_overwrite_canceled, " %s: kept\n", kept);
    }
    console_print_to(console_prompts, "%c\n", upper_key(key));
}

void create_wav_file()
{
    if (tape_goes_to_memory()) {
        return;
    }
    // A half-written tape under the WAV's name is no tape: an interruption
    // before the tape's end deletes it. Noted before the file is opened,
    // which empties an older one, so that no moment is left uncovered (the
    // user has agreed to lose the older one). Only a regular file: a FIFO or
    // a device the user named through a link is theirs, not a tape of ours.
    note_output_in_progress(run_state.wav_path);
    slots.wav_file = std::fopen(run_state.wav_path, "wb");
    const int open_error = errno;  // before the checks below can change it
    if (!platform_file_exists(run_state.wav_path)) {
        forget_output_in_progress(run_state.wav_path);
    }
    if (slots.wav_file == nullptr) {
        fatal_error_detail(error_create_output, " %s: %s\n", run_state.wav_path, std::strerror(open_error));
    }
    // A large stream buffer: the tape is written in many small units, and
    // the cost of writing a file grows with the number of write calls. The
    // buffer is given, not left to the library: with a null buffer glibc
    // ignores the size and keeps its 4 KB one. It is static because it
    // must outlive the stream, which fatal_error may close at any moment.
    static char wav_stream_buffer[wav_stream_buffer_size];
    std::setvbuf(slots.wav_file, wav_stream_buffer, _IOFBF, sizeof wav_stream_buffer);
    sink_to_wav_file();
}

void wav_file_complete()
{
    forget_output_in_progress(run_state.wav_path);
}
