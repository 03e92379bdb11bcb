// What only the program's run holds: the answers given by options, the
// last key read, the console's line buffer, the output directory and the
// WAV's stem, the MP3 answers, and what the decode step said. The engine's
// record (core/program_state.h) holds what the tape needs; this is the
// rest. The program is one thread, so this is the process's.
#pragma once

#include <cstdint>

#include "core/settings.h"

// Answers given by options. Each holds the key that the option stands
// for ('1', 'Y', ...), or 0 when the question is to be asked; a question
// with a given key prints itself and its echo as if the key were typed, so
// a transcript reads the same.
struct GivenAnswers {
    char speed;      // '1' 1200, '2' 2400, '3' 3600 (--baud)
    char sampling;   // '1' 8 bit, '2' 16 bit (--bits)
    char waveform;   // '1' normal, '2' inverted (--normal, --inverted)
    char mp3;        // 'Y' or 'N' (--mp3, --no-mp3)
    char bitrate;    // '1' 192, '2' 256, '3' 320 (--mp3=N)
    char playback;   // 'Y' or 'N' (--play, --no-play)
    char overwrite;  // 'Y' overwrite (--force), 'N' keep, error 11 (--no-clobber)
    bool quiet;      // --quiet: no banner, description or farewell, and no
                     // question lines for the answers given
};

struct ProgramRun {
    GivenAnswers given;
    int last_key;
    char text_buffer[text_buffer_size];
    char base_name[name_buffer_size];  // stem of the first name, at most 8 characters
    // Where output files go (--output); empty: the current directory.
    char output_directory[4096];
    std::int32_t mp3_wanted;
    std::int32_t mp3_bitrate;  // kbit/s, 0 when no MP3 is wanted
    bool decode_success_suppressed;
};

extern ProgramRun program_run;

// All zero, as a run starts.
void reset_program_run();
