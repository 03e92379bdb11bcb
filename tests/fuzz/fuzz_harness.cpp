/*
 * Builds a tape in memory through the library's C calls and holds the rendered bytes against the
 * tape's own plan. fuzz_tape takes options, usually from fuzz_options, and returns the code,
 * detail, facts and bytes together. When the code is 0, that result can go to fuzz_check_tape,
 * which compares header, length and facts. A broken invariant ends the process through
 * fuzz_invariant_failed, so checks after one may rely on it.
 */
#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>

#include "signal/wav_header.h"

namespace {

// Appends to the vector passed as context, so the tape may arrive in any number of pieces.
int into_vector(void* context, const std::uint8_t* bytes, std::size_t count)
{
    auto* wav = static_cast<std::vector<std::uint8_t>*>(context);
    wav->insert(wav->end(), bytes, bytes + count);
    return 0;
}

}  // namespace

FuzzTape fuzz_tape(const tl_tape_options& options, const std::vector<FuzzFile>& files)
{
    FuzzTape result{};
    tl_status status{};
    tl_tape* tape = nullptr;
    result.code = tl_tape_create(&options, &tape, &status);
    // Counts the files taken before the first refusal: if the third of five is refused, the loop
    // stops with 2, and the tape must report 2 files.
    std::size_t accepted = 0;
    for (const FuzzFile& f : files) {
        if (result.code != 0) {
            break;
        }
        result.code = tl_tape_add_file(tape, f.name, f.bytes, f.size, &status);
        accepted += result.code == 0 ? 1 : 0;
    }
    result.detail = status.detail;
    if (tape == nullptr) {
        return result;
    }
    if (result.code == 0) {
        result.code = tl_tape_facts_get(tape, 0, &result.facts, &status);
        // A tape whose plan was refused is still rendered, but without a status, so the detail
        // read afterwards remains that of the refusal.
        if (result.code == 0) {
            result.code = tl_tape_render(tape, 0, 1, into_vector, &result.wav, &status);
        } else if (tl_tape_render(tape, 0, 1, into_vector, &result.wav, nullptr) == 0) {
            fuzz_invariant_failed("a tape its plan refuses renders", result.code, 0);
        }
        result.detail = status.detail;
    } else if (accepted == 0) {
        // A refused file is not on the tape: a tape of none renders nothing.
        if (tl_tape_render(tape, 0, 1, into_vector, &result.wav, nullptr) != TL_ERROR_INSUFFICIENT_INFORMATION) {
            fuzz_invariant_failed("a tape without a file refuses to render", TL_ERROR_INSUFFICIENT_INFORMATION, 0);
        }
    } else {
        // The files taken so far may not make a plannable tape themselves, so the count is
        // compared only when facts can be had.
        tl_tape_facts facts{};
        if (tl_tape_facts_get(tape, 0, &facts, nullptr) == 0 && facts.file_count != accepted) {
            fuzz_invariant_failed("a refused file is not on the tape", static_cast<long>(accepted),
                                  static_cast<long>(facts.file_count));
        }
    }
    tl_tape_destroy(tape);
    return result;
}

tl_tape_options fuzz_options(int baud)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    options.baud = baud;
    options.wide = baud == 1200 ? 0 : 1;
    return options;
}

void fuzz_check_tape(const FuzzTape& tape)
{
    const std::vector<std::uint8_t>& wav = tape.wav;
    // Must come before parse_header, which gets a pointer and no length.
    if (wav.size() < wav_header_size) {
        fuzz_invariant_failed("a finished run leaves a tape with a whole header", static_cast<long>(wav_header_size),
                              static_cast<long>(wav.size()));
    }
    WavHeader header{};
    parse_header(wav.data(), &header);
    if (header.riff_size != header.data_size + riff_size_overhead) {
        fuzz_invariant_failed("RIFF size is data size + 85", static_cast<long>(header.data_size + riff_size_overhead),
                              static_cast<long>(header.riff_size));
    }
    // With 1000 data bytes the RIFF size is 1085 and the file 1093: RIFF does not count its own
    // 8-byte identifier and size field.
    const long expected = static_cast<long>(header.data_size) + static_cast<long>(wav_overhead);
    if (static_cast<long>(wav.size()) != expected) {
        fuzz_invariant_failed("tape length is data size + 93", expected, static_cast<long>(wav.size()));
    }
    if (wav.size() != tape.facts.wav_bytes || header.data_size != tape.facts.data_bytes) {
        fuzz_invariant_failed("the tape is as long as its plan says", static_cast<long>(tape.facts.wav_bytes),
                              static_cast<long>(wav.size()));
    }
}

void fuzz_invariant_failed(const char* what, long expected, long found)
{
    std::fprintf(stderr, "tonelux fuzz: %s: expected %ld, found %ld\n", what, expected, found);
    std::abort();
}
