// The multi-file pre-scan and encoding of a list of up to 15 arbitrary
// images. The fuzz input is a list: one byte of options (bit 0: 2400 baud
// instead of 1200, bit 1: the 16-bit WAV), then each image as a 16-bit
// little-endian length and its bytes; a length beyond the end of the input
// takes what is left. What must hold for every list: the run ends normally
// or with one of the pre-scan's refusals; a refused list leaves no WAV
// behind; a written WAV is exactly as long as its header says.
#include <cstddef>
#include <cstdint>

#include "fuzz_harness.h"
#include "multi/encode_multi.h"
#include "core/errors.h"
#include "core/settings.h"

namespace {

constexpr char wav_name[] = "game.wav";
constexpr char temporary_name[] = "game.wav.tmp";
constexpr std::uint8_t option_2400_baud = 0x01;
constexpr std::uint8_t option_wide_output = 0x02;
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
    for (; file_count < max_file_count && at + length_field_size <= size; ++file_count) {
        std::size_t length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
        at += length_field_size;
        if (length > size - at) {
            length = size - at;
        }
        fuzz_write_file(file_names[file_count], data + at, length);
        at += length;
    }
    // The command line needs two names for a multi-file run.
    if (file_count < 2) {
        return 0;
    }

    fuzz_reset_state();
    fuzz_remove_file(wav_name);
    fuzz_remove_file(temporary_name);
    fuzz_prepare_signal((options & option_2400_baud) != 0 ? 2400 : 1200, (options & option_wide_output) != 0);
    MultiRun run{file_count};
    const int code = fuzz_guarded(encode, &run);
    if (code == 0) {
        fuzz_check_written_wav(wav_name);
    } else if (!refusal_of_a_list(code)) {
        fuzz_invariant_failed("multi-file run ended with an error no list can cause", 0, code);
    } else if (fuzz_file_length(wav_name) != -1) {
        fuzz_invariant_failed("a refused list left a WAV behind", -1, fuzz_file_length(wav_name));
    }
    return 0;
}
