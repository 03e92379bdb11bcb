/*
 * Works out how many sample bytes a tape takes before any are written. The frame lengths come from
 * a form's definition or from the signal parameters in use, and both routes fill the same struct.
 * Callers gather files, blocks and byte frames in a plan, and plan_data_size prices it in those
 * units.
 */
#include "tape/tape_plan.h"

#include "signal/signal_params.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

UnitSamples unit_samples(SignalForm form)
{
    const SignalFormDefinition& d = signal_form_definition(form);
    UnitSamples units{};
    units.long_silence = d.long_silence_frames;
    units.short_silence = d.short_silence_frames;
    units.long_sync = d.long_sync_cells * d.cell_frames;
    units.short_sync = d.short_sync_cells * d.cell_frames;
    units.byte_frame = frame_cell_count * d.cell_frames;
    units.final_silence = d.final_silence_frames;
    units.frame_bytes = d.sample_bytes;
    return units;
}

// Reads signal_state, so the parameters must be set up first, and a later change of form makes an
// earlier result stale.
UnitSamples current_unit_samples()
{
    UnitSamples units{};
    const std::uint32_t cell = signal_state.params.cell_length;
    units.long_silence = signal_state.params.long_silence_frames;
    units.short_silence = signal_state.params.short_silence_frames;
    units.long_sync = signal_state.params.long_sync_cells * cell;
    units.short_sync = signal_state.params.short_sync_cells * cell;
    units.byte_frame = frame_cell_count * cell;
    units.final_silence = signal_state.params.final_silence_frames;
    units.frame_bytes = signal_state.params.sample_bytes;
    return units;
}

std::uint32_t plan_data_size(const TapePlan& plan, const UnitSamples& units)
{
    // Silences and long sync are paid once per file, the short sync once per block, and the final
    // silence once per tape.
    const std::uint32_t frames = plan.files * (units.long_silence + units.long_sync + units.short_silence) +
                                 plan.blocks * units.short_sync + plan.byte_frames * units.byte_frame +
                                 units.final_silence;
    return frames * units.frame_bytes;
}

void plan_add_file(TapePlan* plan, std::uint32_t blocks, std::uint32_t data_bytes)
{
    // Only adds, so the caller starts from a zeroed plan. A file with 7 data bytes adds 16 + 7 =
    // 23 byte frames.
    plan->files += 1;
    plan->blocks += blocks;
    plan->byte_frames += header_part_bytes + data_bytes;
}

std::uint32_t asc_block_count(std::uint32_t size)
{
    // Rounds up: 256 bytes give 1 block, 257 give 2, and 0 gives none.
    return (size + asc_block_bytes - 1) / asc_block_bytes;
}
