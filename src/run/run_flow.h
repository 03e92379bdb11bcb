// The whole run: banner, command line, questions, one worker, MP3 export,
// playback, farewell. Returns the exit status of a normal end (0, or 23 for a
// decoded tape with bytes in doubt); every
// failure ends the process through fail_with instead.
#pragma once

int run_program(int argument_count, char** arguments);
