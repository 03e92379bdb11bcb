// --verify: a tape decoded as it is written, and compared block by block
// with what the tape format meant to write. The verifier is a value fed
// the tape's bytes (the WAV file from its first byte) on their way to
// wherever they go, so nothing is read back from disk and memory holds no
// more than the decoder's own state; finished, it gives the difference in
// words. The program hooks one verifier to its sample sink's tap for the
// run (verify_begin, verify_end); the library feeds one from a render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/wav_stream.h"
#include "signal/turbo_signal.h"
#include "signal/wav_header.h"
#include "tape/tape_record.h"

struct TapeVerifier {
    std::uint8_t head[wav_header_size];
    std::size_t head_bytes;
    bool started;
    bool refused;  // the header did not read as a WAV
    WavStream stream;
};

void tape_verifier_begin(TapeVerifier& v);

// The tape's next bytes: the header the writers write, then the samples.
void tape_verifier_feed(TapeVerifier& v, const std::uint8_t* bytes, std::size_t count);

// After the tape's last byte: "" when the tape decodes to the `recorded`
// blocks (and, for a turbo tape, its turbo part to the `turbo` blocks
// written), else the first difference in words.
std::string tape_verifier_finish(TapeVerifier& v, const std::vector<RecordedBlock>& recorded,
                                 const std::vector<TurboBlock>& turbo);

// The line under error 13 for a difference.
std::string verify_failure_detail(const std::string& difference);

// Before the tape's first byte (the WAV header) goes to the sink: starts
// the tape record and sets the tap. Does nothing unless settings.verify.
void verify_begin();

// After the tape's last byte: takes the tap away, decodes the rest and
// compares. A tape that does not decode to the recorded blocks ends the
// run with error 13 and a detail line saying where it differs. Does
// nothing unless settings.verify.
void verify_end();

// The tap verify_begin sets (tests put a tap of their own in front of it
// to show that a corrupted tape is caught).
void verify_tap(void* context, const std::uint8_t* bytes, std::size_t count);
void* verify_tap_context();

// The comparison itself: "" when `decoded` (the blocks as decoded) equals
// `recorded`, else the first difference in words.
std::string compare_with_record(const std::vector<std::vector<std::uint8_t>>& decoded, bool all_clean,
                                const std::vector<RecordedBlock>& recorded);
