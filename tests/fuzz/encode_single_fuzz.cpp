// The whole single-file encoding of an arbitrary image, at 1200 baud to the
// 8-bit WAV and at 2400 baud in its 16-bit form, into a file on a memory
// file system. What must hold for every input: the run ends normally or
// with one of the refusals the encoder has; a refused input leaves no WAV
// behind; a written WAV is exactly as long as its header says.
#include <cstddef>
#include <cstdint>

#include "fuzz_harness.h"
#include "core/errors.h"
#include "tape/encode_single.h"

namespace {

constexpr char input_name[] = "game.bin";
constexpr char wav_name[] = "game.wav";
constexpr char temporary_name[] = "game.wav.tmp";

struct Encoding {
    int baud;
    bool wide_output;
};

constexpr Encoding encodings[] = {
    {1200, false},
    {2400, true},
};

void encode(void*)
{
    const char* const words[] = {"/e", input_name};
    fuzz_read_command_line(words, 2);
    encode_single();
}

// The refusals encode_single makes before it creates the WAV; nothing else
// can fail on a file system with room to spare.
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
    for (const Encoding& encoding : encodings) {
        fuzz_reset_state();
        fuzz_remove_file(wav_name);
        fuzz_remove_file(temporary_name);
        fuzz_write_file(input_name, data, size);
        fuzz_prepare_signal(encoding.baud, encoding.wide_output);
        const int code = fuzz_guarded(encode, nullptr);
        if (code == 0) {
            fuzz_check_written_wav(wav_name);
            if (fuzz_file_length(temporary_name) != -1) {
                fuzz_invariant_failed("no temporary file is left beside the WAV", -1,
                                      fuzz_file_length(temporary_name));
            }
        } else if (!refusal_of_an_input(code)) {
            fuzz_invariant_failed("single-file run ended with an error no input can cause", 0, code);
        } else if (fuzz_file_length(wav_name) != -1) {
            fuzz_invariant_failed("a refused input left a WAV behind", -1, fuzz_file_length(wav_name));
        }
    }
    return 0;
}
