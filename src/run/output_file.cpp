#include "run/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/console.h"
#include "core/errors.h"
#include "run/interrupted_outputs.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "signal/sample_sink.h"
#include "signal/wav_header.h"
#include "tape/cas_output.h"
#include "run/cas_file.h"
#include "run/wav_sink.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"
#include "run/program_run.h"

namespace {

constexpr std::size_t wav_stream_buffer_size = 1 << 20;
constexpr char wav_suffix[] = ".wav";
constexpr char mp3_suffix[] = ".mp3";
// Names tried for a temporary file before giving up: the next is tried only
// while a file stands at the name (another run's, or one left by a crash).
constexpr int temporary_name_attempts = 100;

NewOutput wav_output;

// A tape sent to memory (tests, fuzz targets) has no file to ask about,
// create or lose.
bool tape_goes_to_memory()
{
    return signal_state.sink.target == SinkTarget::memory;
}

// The names of the run's inputs as they are opened.
int input_names(const char* names[max_file_count])
{
    if (program.run.mode != run_mode_encode_multi) {
        names[0] = program.run.first_name_as_typed;
        return 1;
    }
    int count = 0;
    for (int i = 0; i < max_file_count; ++i) {
        const char* name = program.run.file_list_as_typed[first_file_position + i];
        if (name[0] != '\0') {
            names[count++] = name;
        }
    }
    return count;
}

// Why a name is no place for an output, or null when it is one.
const char* refusal_of(PlatformFileKind kind)
{
    switch (kind) {
    case PlatformFileKind::symbolic_link:
        // Whoever can write into the directory could aim the link at any
        // file the user may write (for /d the names come from the tape).
        return "a symbolic link; the program writes no file through a link";
    case PlatformFileKind::fifo:
        // Opening it would wait for a reader for ever.
        return "a named pipe (FIFO); the program writes only regular files";
    case PlatformFileKind::device:
        return "a device; the program writes only regular files";
    case PlatformFileKind::other:
        return "not a regular file; the program writes only regular files";
    default:
        return nullptr;
    }
}

// The MP3 is made only when it is wanted and an encoder is there to make it.
bool mp3_output_wanted()
{
    return program_run.mp3_wanted != 0 && platform_encoder_present();
}

}  // namespace

void wav_sibling_path(const char* suffix, char* out, std::size_t size)
{
    // The WAV path holds the output directory and the stem already.
    const std::size_t length = std::strlen(program.run.wav_path);
    const std::size_t suffix_length = sizeof wav_suffix - 1;
    const bool has_suffix =
        length >= suffix_length && std::strcmp(program.run.wav_path + length - suffix_length, wav_suffix) == 0;
    const int kept = static_cast<int>(has_suffix ? length - suffix_length : length);
    std::snprintf(out, size, "%.*s%s", kept, program.run.wav_path, suffix);
}

void refuse_input_as_output(const char* output, const char* const* inputs, int input_count)
{
    // Replacing the output replaces the input under it, which the user
    // needs again (or, for /e and /m, which is still to be read).
    for (int i = 0; i < input_count; ++i) {
        if (platform_same_file(inputs[i], output)) {
            fail_with_detail(error_input_not_processable, " %s: this input is also the output file %s\n",
                               inputs[i], output);
        }
    }
}

bool output_name_taken(const char* output)
{
    const PlatformFileKind kind = platform_file_kind(output);
    const char* why = refusal_of(kind);
    if (why != nullptr) {
        fail_with_detail(error_create_output, " %s: %s\n", output, why);
    }
    return kind == PlatformFileKind::regular;
}

void ask_before_replacing(const char* question, const char* existing)
{
    const char given = program_run.given.overwrite;
    if (given != 0) {
        // --force or --no-clobber answered before the run began.
        console_write_coloured(colour_yellow, question);
        if (given == 'N') {
            fail_with_detail(error_overwrite_canceled, " %s: kept (--no-clobber)\n", existing);
        }
        console_print("%c\n", given);
        return;
    }
    console_write_coloured_to(console_prompts, colour_yellow, question);
    const int key = console_read_key();
    // End of input is no answer, and no answer keeps the files; the
    // reason line names the first of them that exists.
    if (key < 0) {
        fail_with_detail(error_overwrite_canceled,
                           " %s: kept (end of input at the overwrite question: give --force or --no-clobber)\n", existing);
    }
    if (upper_key(key) == 'N') {
        fail_with_detail(error_overwrite_canceled, " %s: kept\n", existing);
    }
    console_print_to(console_prompts, "%c\n", upper_key(key));
}

std::FILE* begin_output(NewOutput& output, const char* path)
{
    std::snprintf(output.path, sizeof output.path, "%s", path);
    output.temporary[0] = '\0';
    // Checked again here, just before the first byte: the name may have
    // changed since the question. The rename at the end replaces whatever
    // entry stands there then, a link included, and never writes through it.
    const PlatformFileKind kind = platform_file_kind(path);
    if (kind == PlatformFileKind::directory) {
        fail_with_detail(error_create_output, " %s: %s\n", path, std::strerror(EISDIR));
    }
    output_name_taken(path);
    // Beside the output, so that the rename stays within one file system
    // and is atomic; a new file, so that it can be no one else's (a name
    // that is taken, even by an input, makes the next name be tried).
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        if (attempt == 0) {
            std::snprintf(output.temporary, sizeof output.temporary, "%s.tmp", path);
        } else {
            std::snprintf(output.temporary, sizeof output.temporary, "%s.%d.tmp", path, attempt);
        }
        // Made and noted for deletion in one step: an interruption between
        // the two would leave it.
        platform_hold_interruptions(true);
        errno = 0;
        std::FILE* file = platform_file_create_new(output.temporary);
        const int reason = errno;
        if (file != nullptr) {
            note_output_in_progress(output.temporary);
        }
        platform_hold_interruptions(false);
        if (file != nullptr) {
            return file;
        }
        if (reason != EEXIST) {
            output.temporary[0] = '\0';
            fail_with_detail(error_create_output, " %s: %s\n", path, std::strerror(reason));
        }
    }
    output.temporary[0] = '\0';
    fail_with_detail(error_create_output, " %s: %s\n", path, std::strerror(EEXIST));
}

void complete_output(NewOutput& output, std::FILE*& slot)
{
    std::FILE* file = slot;
    slot = nullptr;
    // A stream that could not be opened (null) keeps the reason its opening
    // left in errno.
    bool done = file != nullptr;
    if (done) {
        errno = 0;
        done = platform_file_commit(file);
    }
    if (done) {
        errno = 0;
        done = platform_file_replace(output.temporary, output.path);
    }
    const int reason = errno;
    if (!done) {
        platform_file_delete(output.temporary);
        forget_output_in_progress(output.temporary);
        fail_with_detail(error_write_output, " %s: %s\n", output.path,
                           reason != 0 ? std::strerror(reason) : "the write failed");
    }
    forget_output_in_progress(output.temporary);
}

void confirm_overwrite(const char* question)
{
    if (tape_goes_to_memory()) {
        return;
    }
    char cas_path[output_path_size] = "";
    if (cas_output_wanted()) {
        cas_output_path(cas_path, sizeof cas_path);
    }
    char mp3_path[output_path_size] = "";
    if (mp3_output_wanted()) {
        wav_sibling_path(mp3_suffix, mp3_path, sizeof mp3_path);
    }
    const char* outputs[] = {program.run.wav_path, cas_path, mp3_path};

    // Refused before the overwrite question, so nothing is asked, created
    // or changed.
    const char* names[max_file_count];
    const int count = input_names(names);
    for (const char* output : outputs) {
        if (output[0] != '\0') {
            refuse_input_as_output(output, names, count);
        }
    }
    const char* existing = nullptr;
    for (const char* output : outputs) {
        if (output[0] != '\0' && output_name_taken(output) && existing == nullptr) {
            existing = output;
        }
    }
    if (existing != nullptr) {
        ask_before_replacing(question, existing);
    }
}

void create_wav_file()
{
    if (tape_goes_to_memory()) {
        return;
    }
    file_slots.wav_file = begin_output(wav_output, program.run.wav_path);
    // A large stream buffer: the tape is written in many small units, and
    // the cost of writing a file grows with the number of write calls. The
    // buffer is given, not left to the library: with a null buffer glibc
    // ignores the size and keeps its 4 KB one. It is static because it
    // must outlive the stream, which fail_with may close at any moment.
    static char wav_stream_buffer[wav_stream_buffer_size];
    std::setvbuf(file_slots.wav_file, wav_stream_buffer, _IOFBF, sizeof wav_stream_buffer);
    sink_to_wav_file();
}

void wav_file_complete()
{
    if (tape_goes_to_memory()) {
        return;
    }
    complete_output(wav_output, file_slots.wav_file);
}
