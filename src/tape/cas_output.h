// The tape an encoder has just written, kept as a CAS image (--cas): the
// blocks the tape record holds, in order, each behind an aligned marker,
// so emulators and tape players that take CAS load what the WAV carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "tape/output_file.h"
#include "tape/tape_record.h"

// The WAV path with .cas for .wav: stem.cas beside the WAV, in the
// output directory when one is given.
void cas_output_path(char* out, std::size_t size);
inline constexpr std::size_t cas_path_size = output_path_size;

// True when --cas is asked for and the run makes a CAS: not for /e of a
// CAS image, whose stem.cas is the input itself and already holds the tape.
bool cas_output_wanted();

// The image of recorded blocks.
std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks);

// Writes the image of the tape record to cas_output_path, as every output
// is written (tape/output_file.h): error 12 when the file cannot be made,
// 13 when it does not take every byte.
void write_cas_output();
