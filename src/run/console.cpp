/*
 * Sends text and colour changes to the platform console by kind: platform_stream() picks standard
 * output, standard error or nothing for a ConsoleStream. The calls without a stream argument write
 * to the transcript, which --quiet silences. Both printing calls format into the one buffer in
 * program_run, so each print overwrites the text of the last.
 */
#include "run/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "core/settings.h"
#include "core/program_state.h"
#include "run/program_run.h"

namespace {

// The platform stream a text of this kind goes to, or -1 for none.
int platform_stream(ConsoleStream stream)
{
    switch (stream) {
    case console_errors: return platform_standard_error;
    case console_prompts: return console_prompt_stream();
    case console_result: return platform_standard_output;
    // Quiet is looked up on every call, so it holds from the moment read_command_line() sets it;
    // errors, prompts and results still come out.
    default: return program_run.given.quiet ? -1 : platform_standard_output;
    }
}

}  // namespace

// With standard output redirected to a file and standard error still a terminal, questions go to
// standard error; with neither a terminal, to standard output.
int console_prompt_stream()
{
    if (platform_console_is_terminal(platform_standard_output)) {
        return platform_standard_output;
    }
    return platform_console_is_terminal(platform_standard_error) ? platform_standard_error
                                                                 : platform_standard_output;
}

void console_write_to(ConsoleStream stream, const char* text)
{
    const int to = platform_stream(stream);
    if (to >= 0) {
        platform_console_write_to(to, text, std::strlen(text));
    }
}

void console_colour_to(ConsoleStream stream, int attribute)
{
    const int to = platform_stream(stream);
    if (to >= 0) {
        platform_console_colour_to(to, attribute);
    }
}

void console_write_coloured_to(ConsoleStream stream, int attribute, const char* text)
{
    console_colour_to(stream, attribute);
    console_write_to(stream, text);
    // The colour ends as bright white, not as whatever was set before.
    console_colour_to(stream, colour_bright_white);
}

void console_print_to(ConsoleStream stream, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to the buffer's size. No argument may point into text_buffer itself, as
    // vsnprintf must not read what it overwrites.
    std::vsnprintf(program_run.text_buffer, sizeof program_run.text_buffer, format, arguments);
    va_end(arguments);
    console_write_to(stream, program_run.text_buffer);
}

void console_write(const char* text)
{
    console_write_to(console_transcript, text);
}

void console_colour(int attribute)
{
    console_colour_to(console_transcript, attribute);
}

void console_write_coloured(int attribute, const char* text)
{
    console_write_coloured_to(console_transcript, attribute, text);
}

void console_print(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(program_run.text_buffer, sizeof program_run.text_buffer, format, arguments);
    va_end(arguments);
    console_write(program_run.text_buffer);
}

void console_warn(const char* text)
{
    console_write_coloured_to(console_errors, colour_yellow, text);
}

// Bypasses platform_stream(), so quiet has no effect, and hands the platform's success or failure
// to the caller.
bool console_write_result(const char* text)
{
    return platform_console_write_to(platform_standard_output, text, std::strlen(text));
}

int console_read_key()
{
    program_run.last_key = platform_console_read_key();
    return program_run.last_key;
}

// Only a to z change: 'y' (121) gives 121 - 97 + 65 = 89, 'Y'.
int upper_key(int key)
{
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

void print_engine_note(NoteKind kind, const char* text)
{
    if (kind == NoteKind::file_format) {
        console_colour(colour_dark_grey);
        console_write(text);
        console_colour(colour_bright_white);
        return;
    }
    console_write(text);
}
