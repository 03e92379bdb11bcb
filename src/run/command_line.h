// Reading the command line: the key (or its option form), the options that
// answer the questions, the names and what is derived from them (first
// name, base name, WAV path, file list).
#pragma once

// Outcome of reading the command line.
enum CommandLineOutcome {
    command_line_help_hint,  // no arguments: print the hint and end
    command_line_usage,      // "/?": print the usage text after the banner and end
    command_line_help,       // -h, --help: the usage text alone, and end
    command_line_version,    // --version: one line, and end
    command_line_refused,    // an error to report after the banner: fail_command_line()
    command_line_run,        // run_state.mode is set
};

// Checks the command line and fills run_state, its given answers and the
// output directory. Prints nothing and ends nothing: a refusal is kept
// (code and detail line) for fail_command_line(), so that the banner can
// come first, as it always has, while --help and --version show none.
// The arguments may be reordered (options first), as getopt_long does.
CommandLineOutcome read_command_line(int argument_count, char** arguments);

// Ends the run with the refusal read_command_line() kept.
[[noreturn]] void fail_command_line();

// The argument count that the multi-file encoder expects: program and key
// plus one per name, as if the names stood right after the key.
int names_argument_count();

// Multi-file mode: the names after the fifteenth, which do not fit on the
// tape. Prints a yellow warning listing them; nothing when there are none.
void warn_of_left_out_names();

// The version line: "tonelux2 2.1", and the build's revision when known.
const char* version_line();
