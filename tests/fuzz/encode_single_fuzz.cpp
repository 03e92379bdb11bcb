// The whole single-file encoding of an arbitrary image through the
// library, at 1200 baud (the 8-bit form) and at 2400 (its only, 16-bit
// form), the input handed over in memory and the tape rendered into memory.
// Threat model: the image is any bytes at all, of any length, named as the
// one input of `/e`. What must hold for every input: the tape is made or
// refused with one of the refusals the encoder has; a refused input writes
// no byte of tape; a written tape is exactly as long as its header and its
// plan say.
#include <cstddef>
#include <cstdio>
#include <cstdint>

#include "fuzz_harness.h"

namespace {

constexpr char input_name[] = "game.bin";
constexpr int speeds[] = {1200, 2400};

// The refusals the single-file encoder makes before it writes the tape;
// nothing else can fail with the tape in memory.
bool refusal_of_an_input(int code)
{
    switch (code) {
    case TL_ERROR_INPUT_NOT_PROCESSABLE:
    case TL_ERROR_READ_INPUT:
    case TL_ERROR_FORMAT_NOT_SUPPORTED:
    case TL_ERROR_ROM_NOT_SUPPORTED:
    case TL_ERROR_CRLF_SEQUENCE:
    case TL_ERROR_BIN_HEADER_CONFLICT:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const int baud : speeds) {
        const FuzzTape tape = fuzz_tape(fuzz_options(baud), {{input_name, data, size}});
        if (tape.code == 0) {
            fuzz_check_tape(tape);
        } else if (!refusal_of_an_input(tape.code)) {
            std::fprintf(stderr, "%s", tape.detail.c_str());
            fuzz_invariant_failed("single-file tape refused with an error no input can cause", 0, tape.code);
        } else if (!tape.wav.empty()) {
            fuzz_invariant_failed("a refused input wrote tape", 0, static_cast<long>(tape.wav.size()));
        }
    }
    return 0;
}
