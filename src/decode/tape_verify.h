// --verify: the encoder's own tape decoded while it is written, and
// compared block by block with what the tape format meant to write. The
// decoder reads the bytes on their way to the file through the sample
// sink's tap, so nothing is read back from disk and memory holds no more
// than the decoder's own state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tape/tape_record.h"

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
