// The largest tape a WAV file can hold. RIFF keeps its sizes in 32 bits,
// so the form's size (the samples and 85 bytes of header and trailer) must
// stay below 4 GB; a CAS image of a few megabytes already reaches that in
// the 16-bit form. The plan is summed in 64 bits here, so a tape that
// would pass the limit is refused before anything is written instead of
// getting a header whose sizes have wrapped around.
#pragma once

#include <cstdint>

#include "tape/tape_plan.h"

// Bytes of one 16-bit stereo frame.
inline constexpr std::uint32_t wide_frame_size = 4;
inline constexpr std::uint64_t max_riff_size = 0xFFFFFFFFu;

// The 8-bit sample count of a plan, without the 32-bit wrap of
// plan_data_size.
std::uint64_t plan_sample_count(const TapePlan& plan, const UnitSamples& units);

// The RIFF size of the WAV the run writes for `samples` 8-bit samples: the
// 8-bit form, or the 16-bit stereo form with each sample `stretch` times.
std::uint64_t planned_riff_size(std::uint64_t samples, bool wide_output, unsigned stretch);

// 0 when the tape fits, else error 8 with a detail line naming the file.
int check_wav_size(const TapePlan& plan, const UnitSamples& units, bool wide_output, unsigned stretch,
                   const char* file_name);
