// The tape an encoder has just written, kept as a CAS image (--cas): the
// blocks the tape record holds, in order, each behind an aligned marker,
// so emulators and tape players that take CAS load what the WAV carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tape_record.h"

// True when --cas is asked for and the run makes a CAS: not for /e of a
// CAS image, whose stem.cas is the input itself and already holds the tape.
bool cas_output_wanted();

// The image of recorded blocks.
std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks);
