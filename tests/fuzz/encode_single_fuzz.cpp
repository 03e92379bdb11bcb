// The whole single-file encoding of an arbitrary image, at 1200 baud (the
// 8-bit form) and at 2400 (its only, 16-bit form), with the input handed
// over in memory and the tape sent to memory.
// Threat model: the image is any bytes at all, of any length, named as the
// one input of `/e`. What must hold for every input: the run ends normally
// or with one of the refusals the encoder has; a refused input writes no
// byte of tape; a written tape is exactly as long as its header says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_harness.h"
#include "core/errors.h"
#include "core/memory_inputs.h"
#include "signal/sample_sink.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"

namespace {

constexpr char input_name[] = "game.bin";
constexpr int speeds[] = {1200, 2400};

void encode(void*)
{
    const char* const words[] = {"/e", input_name};
    fuzz_read_command_line(words, 2);
    encode_single();
}

// The refusals encode_single makes before it writes the tape; nothing else
// can fail with the tape in memory.
bool refusal_of_an_input(int code)
{
    switch (code) {
    case error_input_not_processable:
    case error_read_input:
    case error_format_not_supported:
    case error_rom_not_supported:
    case error_crlf_sequence:
    case error_bin_header_conflict:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::vector<std::uint8_t> tape;
    const MemoryInput input{input_name, data, size};
    for (const int baud : speeds) {
        fuzz_reset_state();
        use_memory_inputs(&input, 1);
        sink_to_memory(&tape);
        fuzz_prepare_signal(baud);
        const int code = fuzz_guarded(encode, nullptr);
        if (code == 0) {
            fuzz_check_tape(tape);
        } else if (!refusal_of_an_input(code)) {
            fuzz_invariant_failed("single-file run ended with an error no input can cause", 0, code);
        } else if (!tape.empty()) {
            fuzz_invariant_failed("a refused input wrote tape", 0, static_cast<long>(tape.size()));
        }
    }
    return 0;
}
