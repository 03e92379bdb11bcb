// What the engine has to say on the way that is no failure: a note that a
// listing's line ends were put right, the name and kind of each file as a
// multi-file tape is written. The engine hands each to the caller's note
// sink, in the order it arises (so a failure that follows comes after the
// notes before it); with no sink set, as in the library, nothing is said.
#pragma once

#include "core/printf_format.h"

enum class NoteKind : int {
    text,         // an ordinary line of the transcript
    file_format,  // "  [ name ]: File format - kind", shown dimmed
    turbo_plan,   // here the turbo tape's plan is shown (the text is empty)
};

using NoteSink = void (*)(NoteKind kind, const char* text);

// Formats the note and hands it to the sink of the calling thread's record.
[[gnu::format(TONELUX_PRINTF_FORMAT, 2, 3)]] void engine_note(NoteKind kind, const char* format, ...);
