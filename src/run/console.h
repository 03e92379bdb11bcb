// Console operations that every subsystem uses: whole texts, colour
// attributes, formatted lines built in text_buffer, and single keys.
//
// Three kinds of text, as the tools of a Unix shell keep them apart: the
// transcript of the run on standard output (silent under --quiet), errors
// and warnings on standard error (always), and the questions that wait for
// a key where a person sees them (always). Each text is written whole and
// unbuffered, so where two streams reach one terminal the lines keep the
// order in which they were written.
#pragma once

#include "core/engine_notes.h"
#include "core/printf_format.h"


enum ConsoleColour : int {
    colour_grey = 7,
    colour_dark_grey = 8,
    colour_bright_green = 10,
    colour_bright_red = 12,
    colour_yellow = 14,
    colour_bright_white = 15,  // the ordinary colour after every coloured text
};

enum ConsoleStream : int {
    console_transcript,  // standard output; nothing under --quiet
    console_errors,      // standard error: errors and warnings
    console_prompts,     // a question that waits for its key, and its echo
    console_result,      // what the run was asked for (a decoder's report): standard output, also under --quiet
};

// The transcript: standard output, nothing at all under --quiet.
void console_write(const char* text);
void console_colour(int attribute);

// Writes `text` in `attribute`, then returns to bright white.
void console_write_coloured(int attribute, const char* text);

// Formats into run_state.text_buffer (cut at its 1024 characters) and
// writes the result.
[[gnu::format(TONELUX_PRINTF_FORMAT, 1, 2)]] void console_print(const char* format, ...);

// The same on a chosen stream.
void console_write_to(ConsoleStream stream, const char* text);
void console_colour_to(ConsoleStream stream, int attribute);
void console_write_coloured_to(ConsoleStream stream, int attribute, const char* text);
[[gnu::format(TONELUX_PRINTF_FORMAT, 2, 3)]] void console_print_to(ConsoleStream stream, const char* format, ...);

// A warning: yellow, on standard error.
void console_warn(const char* text);

// Where a question goes: standard output while that is a terminal (the
// transcript reads as it always has); else standard error when that is one,
// so that `>log` does not hide a question that waits for its key; else
// (both redirected, answers scripted) standard output with the transcript.
// Returns a PlatformStream.
int console_prompt_stream();

// Text that is the run's whole result (--help, --version, the usage screen
// and hint): standard output, also under --quiet. False when standard
// output did not take it all.
bool console_write_result(const char* text);

// One key, no echo, no Enter: the byte, or -1 at end of input. The key is
// also kept as run_state.last_key.
int console_read_key();

// The engine's notes as the transcript shows them (the note sink the
// program gives the engine).
void print_engine_note(NoteKind kind, const char* text);

// The key in upper case when it is a lower-case letter.
int upper_key(int key);
