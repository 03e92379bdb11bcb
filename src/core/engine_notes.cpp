/*
 * Formats a note and passes it to the calling thread's sink, returning before any formatting when
 * none is set.
 */
#include "core/engine_notes.h"

#include <cstdarg>
#include <cstdio>

#include "core/program_state.h"

void engine_note(NoteKind kind, const char* format, ...)
{
    if (program.notes == nullptr) {
        return;
    }
    // Longer notes are cut at 1023 characters plus the zero; the sink gets a pointer to this local
    // array, valid only during the call.
    char text[1024];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    program.notes(kind, text);
}
