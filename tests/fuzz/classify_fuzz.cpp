// Classification and checking of one input image through the library: the
// steps that decide whether a file is taken and as what, before anything
// is written, for a single-file tape and as a file of a multi-file tape.
// Threat model: the image is any bytes at all, of any length, handed over
// in memory under a name of no telling extension. Every outcome must be
// one of the refusals the program has, or an accepted kind whose tape can
// be planned in both forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "tape/cas_image.h"
#include "tape/input_image.h"

namespace {

constexpr char input_name[] = "game.bin";

bool a_kind(int kind)
{
    switch (kind) {
    case TL_KIND_BAS:
    case TL_KIND_BIN:
    case TL_KIND_ROM:
    case TL_KIND_ASC:
    case TL_KIND_CAS:
        return true;
    default:
        return false;
    }
}

// Adds the image (after `first`, when given) to a new tape and plans it;
// the first refusal's code, or 0.
int classify(const std::uint8_t* first, std::size_t first_size, const std::uint8_t* data, std::size_t size,
             std::string* detail = nullptr)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    tl_tape* tape = nullptr;
    tl_status status{};
    int code = tl_tape_create(&options, &tape, &status);
    if (code == 0 && first != nullptr) {
        code = tl_tape_add_file(tape, "first.bas", first, first_size, &status);
    }
    if (code == 0) {
        code = tl_tape_add_file(tape, input_name, data, size, &status);
    }
    if (code == 0) {
        code = tl_tape_plan(tape, &status);
    }
    if (code == 0) {
        tl_file_info info{};
        tl_tape_file(tape, first != nullptr ? 1 : 0, &info, &status);
        if (!a_kind(info.kind)) {
            fuzz_invariant_failed("an accepted image has a kind", TL_KIND_BAS, info.kind);
        }
        for (const int wide : {0, 1}) {
            tl_tape_facts facts{};
            if (tl_tape_facts_get(tape, wide, &facts, &status) != 0 || facts.frames == 0) {
                fuzz_invariant_failed("a planned tape has facts in both forms", 0, status.code);
            }
        }
    }
    if (detail != nullptr) {
        *detail = status.detail;
    }
    tl_tape_destroy(tape);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string detail;
    const int code = classify(nullptr, 0, data, size, &detail);
    // A CAS image may be larger than an MSX file. The size is refused
    // first, in words of its own.
    const bool size_refused = size < min_input_size || (size > max_input_size && !is_cas_image(data, size));
    const bool refused_for_size =
        code == TL_ERROR_INPUT_NOT_PROCESSABLE && detail.find(" bytes; an input holds ") != std::string::npos;
    if (size_refused != refused_for_size) {
        fuzz_invariant_failed("loading: error 8 exactly for sizes outside 5..33000 (a CAS image: from 5)",
                              size_refused ? 8 : 0, code);
    }
    // The multi-file decision: behind itself, and behind a BASIC program.
    static const std::uint8_t basic[] = {0xFF, 0x01, 0x80, 0x0A, 0x00, 0x91, 0x00, 0x00, 0x00};
    (void)classify(data, size, data, size);
    (void)classify(basic, sizeof basic, data, size);
    return 0;
}
