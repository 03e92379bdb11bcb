// What the three fuzz targets share: the program-wide state put back as a
// fresh process has it before every input, the inputs handed over in
// memory and the tape sent to memory (no file or directory anywhere), and a
// guarded call that turns the engine's failure into a return of its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sends the program's console text to /dev/null and reads standard input
// from it. Called once, from LLVMFuzzerInitialize.
void fuzz_setup();

// Puts the whole program state back as a new process starts it (see
// reset_program_state), with the answer the program gives amplitude.
void fuzz_reset_state();

// Calls `body`, catching the failure that ends its step. Returns 0
// when `body` returned, or the error code it ended with. The resource
// slots are released either way.
int fuzz_guarded(void (*body)(void* context), void* context);

// Reads the command line the way the program does: `words` are the
// `count` arguments after the program name (at most 20).
void fuzz_read_command_line(const char* const* words, int count);

// The answers of the dialogue for one encoding at 1200 or 2400 baud to the
// 8-bit WAV. Applies the 3600-baud rule and calls init_signal.
void fuzz_prepare_signal(int baud);

// The checks every finished run must pass on the tape it wrote to memory:
// a whole header, a RIFF size of data size + 85 and a tape of data size +
// 93 bytes, so the header promises exactly the samples that were written.
void fuzz_check_tape(const std::vector<std::uint8_t>& tape);

// Ends the fuzzing run with a message when an invariant of the program
// does not hold, so that libFuzzer records the input as a crash.
[[noreturn]] void fuzz_invariant_failed(const char* what, long expected, long found);
