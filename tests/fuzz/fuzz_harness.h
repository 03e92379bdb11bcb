// What the three fuzz targets share: a private directory in memory for the
// files the program opens and writes, the program-wide state put back as
// a fresh process has it before every input, and a guarded call that turns
// fatal_error's end of the process into a return of its code.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes a private working directory on a memory file system (or under
// TMPDIR when there is none), enters it, and sends the program's console
// text to /dev/null. Called once, from LLVMFuzzerInitialize.
void fuzz_setup();

// Writes `bytes` to `name` in the working directory, replacing it.
void fuzz_write_file(const char* name, const std::uint8_t* bytes, std::size_t size);

// Removes `name` from the working directory if it is there.
void fuzz_remove_file(const char* name);

// Length of a file in the working directory, or -1 when it is not there.
long fuzz_file_length(const char* name);

// Puts settings, run_state, the signal parameters, the bit patterns, the
// WAV header and the resource slots back as a new process starts them.
void fuzz_reset_state();

// Calls `body` with fatal_error turned into a jump back here. Returns 0
// when `body` returned, or the error code it ended with. The resource
// slots are released either way.
int fuzz_guarded(void (*body)(void* context), void* context);

// Reads the command line the way the program does: `words` are the
// `count` arguments after the program name (at most 20).
void fuzz_read_command_line(const char* const* words, int count);

// The answers of the dialogue for one encoding: baud 1200, 2400 or 3600,
// and the 16-bit form. Applies the 3600-baud rule and calls init_signal.
void fuzz_prepare_signal(int baud, bool wide_output);

// The checks every finished run must pass on the WAV it left: a whole
// header, a RIFF size of data size + 85 and a file of data size + 93
// bytes, so the header promises exactly the samples that were written.
void fuzz_check_written_wav(const char* name);

// Ends the fuzzing run with a message when an invariant of the program
// does not hold, so that libFuzzer records the input as a crash.
[[noreturn]] void fuzz_invariant_failed(const char* what, long expected, long found);
