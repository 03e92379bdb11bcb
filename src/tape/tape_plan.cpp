#include "tape/tape_plan.h"

#include "signal/signal_params.h"

UnitSamples unit_samples(std::uint32_t sample_rate, std::uint32_t cell_length)
{
    UnitSamples units{};
    units.long_silence = 2 * sample_rate;
    units.short_silence = sample_rate;
    units.long_sync = 6 * sample_rate / cell_length * cell_length;
    units.short_sync = sample_rate / cell_length * cell_length;
    units.byte_frame = frame_cell_count * cell_length;
    units.final_silence = sample_rate + final_silence_extra_samples;
    return units;
}

UnitSamples current_unit_samples()
{
    UnitSamples units{};
    const std::uint32_t rate = signal_params.sample_rate;
    const std::uint32_t cell = signal_params.cell_length;
    units.long_silence = signal_params.long_silence_seconds * rate;
    units.short_silence = signal_params.short_silence_seconds * rate;
    units.long_sync = signal_params.long_sync_seconds * rate / cell * cell;
    units.short_sync = signal_params.short_sync_seconds * rate / cell * cell;
    units.byte_frame = frame_cell_count * cell;
    units.final_silence = signal_params.final_silence_seconds * rate + final_silence_extra_samples;
    return units;
}

std::uint32_t plan_data_size(const TapePlan& plan, const UnitSamples& units)
{
    return plan.files * (units.long_silence + units.long_sync + units.short_silence) +
           plan.blocks * units.short_sync + plan.byte_frames * units.byte_frame + units.final_silence;
}

void plan_add_file(TapePlan* plan, std::uint32_t blocks, std::uint32_t data_bytes)
{
    plan->files += 1;
    plan->blocks += blocks;
    plan->byte_frames += header_part_bytes + data_bytes;
}

std::uint32_t asc_block_count(std::uint32_t size)
{
    return (size + asc_block_bytes - 1) / asc_block_bytes;
}
