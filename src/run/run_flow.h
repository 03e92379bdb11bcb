// The whole run: banner, command line, questions, one worker, MP3 export,
// playback, farewell. Returns the exit status of a normal end (0); every
// failure ends the process through fatal_error instead.
#pragma once

int run_program(int argument_count, char** arguments);

// The decode key's handler: decoding is not available.
void decode_stub();
