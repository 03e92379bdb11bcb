/*
 * Refuses a tape too long for a WAV file. The plan is summed in 8-bit samples, then converted to
 * the bytes of the chosen output with header and trailer, and compared with the RIFF limit. A tape
 * above it leaves an error detail with its size in MB, rounded down.
 */
#include "tape/wav_size_limit.h"

#include <cstdio>

#include "core/errors.h"
#include "signal/wav_header.h"

std::uint64_t plan_sample_count(const TapePlan& plan, const UnitSamples& units)
{
    // Each count is widened before its multiplication; widening the product would keep a 32-bit
    // wrap.
    return static_cast<std::uint64_t>(plan.files) * (units.long_silence + units.long_sync + units.short_silence) +
           static_cast<std::uint64_t>(plan.blocks) * units.short_sync +
           static_cast<std::uint64_t>(plan.byte_frames) * units.byte_frame + units.final_silence;
}

std::uint64_t planned_riff_size(std::uint64_t samples, bool wide_output, unsigned stretch)
{
    // With stretch 4, one 8-bit sample becomes 4 frames of 4 bytes, so 16 bytes.
    const std::uint64_t data = wide_output ? samples * stretch * wide_frame_size : samples;
    return data + riff_size_overhead;
}

int check_wav_size(const TapePlan& plan, const UnitSamples& units, bool wide_output, unsigned stretch,
                   const char* file_name)
{
    const std::uint64_t riff = planned_riff_size(plan_sample_count(plan, units), wide_output, stretch);
    if (riff <= max_riff_size) {
        return 0;
    }
    char detail[200];
    std::snprintf(detail, sizeof detail, " %s: its tape would take %llu MB, beyond the 4096 MB a WAV file holds\n",
                  file_name, static_cast<unsigned long long>(riff >> 20));
    set_error_detail(detail);
    return error_input_not_processable;
}
