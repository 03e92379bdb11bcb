// The multi-file tape of a list of up to 15 arbitrary images through the
// library, handed over in memory, the tape rendered into memory. Threat
// model: every image is any bytes at all. The fuzz input is a list: one
// byte of options (bit 0: 2400 baud instead of 1200; the other bits are not
// used), then each image as a 16-bit little-endian length and its bytes; a
// length beyond the end of the input takes what is left. What must hold
// for every list: the tape is made or refused with one of the multi-file
// refusals; a refused list writes no byte of tape; a written tape is
// exactly as long as its header and its plan say.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "fuzz_harness.h"

namespace {

constexpr std::uint8_t option_2400_baud = 0x01;
constexpr std::size_t length_field_size = 2;
constexpr int max_files = 15;

// The first name gives the tape name; the others only need to be names
// the library takes.
const char* const file_names[max_files] = {
    "game.bin", "f02.bin", "f03.bin", "f04.bin", "f05.bin", "f06.bin", "f07.bin", "f08.bin",
    "f09.bin", "f10.bin", "f11.bin", "f12.bin", "f13.bin", "f14.bin", "f15.bin",
};

bool refusal_of_a_list(int code)
{
    switch (code) {
    case TL_ERROR_INPUT_NOT_PROCESSABLE:
    case TL_ERROR_READ_INPUT:
    case TL_ERROR_NOT_SUPPORTED_MULTI:
    case TL_ERROR_BASIC_AFTER_BINARY:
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
    if (size < 1) {
        return 0;
    }
    const std::uint8_t options = data[0];
    std::size_t at = 1;
    std::vector<FuzzFile> files;
    while (files.size() < max_files && at + length_field_size <= size) {
        std::size_t length = static_cast<std::size_t>(data[at] | data[at + 1] << 8);
        at += length_field_size;
        if (length > size - at) {
            length = size - at;
        }
        files.push_back({file_names[files.size()], data + at, length});
        at += length;
    }
    // Two files at least: one is the single-file tape.
    if (files.size() < 2) {
        return 0;
    }
    const FuzzTape tape = fuzz_tape(fuzz_options((options & option_2400_baud) != 0 ? 2400 : 1200), files);
    if (tape.code == 0) {
        fuzz_check_tape(tape);
    } else if (!refusal_of_a_list(tape.code)) {
        std::fprintf(stderr, "%s", tape.detail.c_str());
        fuzz_invariant_failed("multi-file tape refused with an error no list can cause", 0, tape.code);
    } else if (!tape.wav.empty()) {
        fuzz_invariant_failed("a refused list wrote tape", 0, static_cast<long>(tape.wav.size()));
    }
    return 0;
}
