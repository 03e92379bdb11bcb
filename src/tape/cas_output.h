// The tape an encoder has just written, kept as a CAS image (--cas): the
// blocks the tape record holds, in order, each behind an aligned marker,
// so emulators and tape players that take CAS load what the WAV carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tape_record.h"

// stem.cas in the output directory, or in the current one when none is
// given: beside the WAV.
void cas_output_path(char* out, std::size_t size);

// True when --cas is asked for and a file stands at its path already, so
// the overwrite question covers it as it covers the WAV.
bool cas_output_exists();

// The image of recorded blocks.
std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks);

// Writes the image of the tape record to cas_output_path: error 12 when
// the file cannot be made, 13 when it does not take every byte.
void write_cas_output();
