// Reading the command line: the mode, the names and what is derived from
// them (first name, base name, WAV path, file list).
#pragma once

// Outcome of reading the command line when it does not end in an error.
enum CommandLineOutcome {
    command_line_help_hint,  // no arguments: print the hint and end
    command_line_usage,      // "/?": print the usage text and end
    command_line_run,        // run_state.mode is set
};

// Checks the command line in the documented order and fills run_state.
// Errors 1 and 2 end the process through fatal_error. The names in argv
// are lower-cased in place.
CommandLineOutcome read_command_line(int argument_count, char** arguments);
