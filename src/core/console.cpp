/*
 * Passes text, colours and keys on to the platform layer. Formatted lines all share
 * run_state.text_buffer, so each console_print overwrites the one before, and its arguments must
 * not point into that buffer.
 */
#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "core/settings.h"

void console_write(const char* text)
{
    platform_console_write(text, std::strlen(text));
}

void console_colour(int attribute)
{
    platform_console_colour(attribute);
}

void console_write_coloured(int attribute, const char* text)
{
    console_colour(attribute);
    console_write(text);
    console_colour(colour_bright_white);
}

void console_print(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(run_state.text_buffer, sizeof run_state.text_buffer, format, arguments);
    va_end(arguments);
    console_write(run_state.text_buffer);
}

int console_read_key()
{
    run_state.last_key = platform_console_read_key();
    return run_state.last_key;
}

int upper_key(int key)
{
    // Only 'a' to 'z' change, so -1 for end of input comes through as it is.
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}
