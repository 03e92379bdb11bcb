// What the fuzz targets of tapes share: a tape made through the library
// from the fuzz input (files handed over in memory, the tape rendered into
// memory: no file or directory anywhere, no state carried from one input
// to the next), and the checks every rendered tape must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tonelux/tonelux.h"

struct FuzzFile {
    const char* name;
    const std::uint8_t* bytes;
    std::size_t size;
};

// A tape of `files` with `options`, planned and rendered whole (the WAV
// file as tonelux2 writes it) into `wav`: the code of the first call that
// refused (creating, adding a file, planning, rendering), or 0. A file
// refused is checked to be left off the tape (a tape left with no file
// renders nothing), a tape its plan refuses not to render.
struct FuzzTape {
    int code;
    std::string detail;
    std::vector<std::uint8_t> wav;
    tl_tape_facts facts;  // of the tape's own form, when it was planned
};

FuzzTape fuzz_tape(const tl_tape_options& options, const std::vector<FuzzFile>& files);

// tl_tape_options for `baud` and the 8-bit form (16-bit where the speed
// has only that one).
tl_tape_options fuzz_options(int baud);

// The checks every finished tape must pass: a whole header, a RIFF size of
// data size + 85 and a tape of data size + 93 bytes, so the header promises
// exactly the samples that were written; and as long as its plan said.
void fuzz_check_tape(const FuzzTape& tape);

// Ends the fuzzing run with a message when an invariant does not hold, so
// that libFuzzer records the input as a crash.
[[noreturn]] void fuzz_invariant_failed(const char* what, long expected, long found);
