// The multi-file pre-scan and encoding of a list of up to 15 arbitrary
// images, handed over in memory, the tape sent to memory. Threat model:
// every image is any bytes at all. The fuzz input is a list: one byte of
// options (bit 0: 2400 baud instead of 1200; the other bits are not used),
// then each image as a 16-bit little-endian length and its bytes; a length
// beyond the end of the input takes what is left. What must hold for every
// list: the run ends normally or with one of the pre-scan's refusals; a
// refused list writes no byte of tape; a written tape is exactly as long as
// its header says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_harness.h"
#include "multi/encode_multi.h"
#include "core/errors.h"
#include "core/memory_inputs.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "run/encode_runs.h"

namespace {

constexpr std::uint8_t option_2400_baud = 0x01;
constexpr std::size_t length_field_size = 2;

// The first name gives the WAV path game.wav; the others only need to be
// names the command line takes.
const char* const file_names[max_file_count] = {
    "game.bin", "f02.bin", "f03.bin", "f04.bin", "f05.bin", "f06.bin", "f07.bin", "f08.bin",
    "f09.bin", "f10.bin", "f11.bin", "f12.bin", "f13.bin", "f14.bin", "f15.bin",
};

struct MultiRun {
    int file_count;
};

void encode(void* context)
{
    const int file_count = static_cast<MultiRun*>(context)->file_count;
    const char* words[1 + max_file_count] = {"/m"};
    for (int i = 0; i < file_count; ++i) {
        words[1 + i] = file_names[i];
    }
    fuzz_read_command_line(words, 1 + file_count);
    // The entry point's own count: program, key and names.
    encode_multi(2 + file_count);
}

bool refusal_of_a_list(int code)
{
    switch (code) {
    case error_input_not_processable:
    case error_read_input:
    case error_not_supported_multi:
    case error_basic_after_binary:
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
    if (size < 1) {
        return 0;
    }
    const std::uint8_t options = data[0];
    std::size_t at = 1;
    int file_count = 0;
    MemoryInput inputs[max_file_count];
    for (; file_count < max_file_count && at + length_field_size <= size; ++file_count) {
        std::size_t length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
        at += length_field_size;
        if (length > size - at) {
            length = size - at;
        }
        inputs[file_count] = MemoryInput{file_names[file_count], data + at, length};
        at += length;
    }
    // The command line needs two names for a multi-file run.
    if (file_count < 2) {
        return 0;
    }

    static std::vector<std::uint8_t> tape;
    fuzz_reset_state();
    use_memory_inputs(inputs, static_cast<std::size_t>(file_count));
    sink_to_memory(&tape);
    fuzz_prepare_signal((options & option_2400_baud) != 0 ? 2400 : 1200);
    MultiRun run{file_count};
    const int code = fuzz_guarded(encode, &run);
    if (code == 0) {
        fuzz_check_tape(tape);
    } else if (!refusal_of_a_list(code)) {
        fuzz_invariant_failed("multi-file run ended with an error no list can cause", 0, code);
    } else if (!tape.empty()) {
        fuzz_invariant_failed("a refused list wrote tape", 0, static_cast<long>(tape.size()));
    }
    return 0;
}
