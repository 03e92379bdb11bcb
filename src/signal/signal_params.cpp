/*
 * Turns the definition of one signal form into the state the sample writers work from: timing
 * parameters, the two bit cells as output bytes, the frame table and a buffer for one byte frame.
 * init_signal chooses the form from the settings and leaves the rest to init_signal_form, which
 * can also be called directly to change form. The accessors at the end read that thread's state,
 * so what they return changes with each initialisation.
 */
#include "signal/signal_params.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_writers.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

// Ten samples per cell, 0x00 low and 0xFF high; the remaining 150 bytes of each row are zero.
const BitPatternTable stored_bit_patterns = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
};

namespace {

// The output bytes of one frame at a signed level.
void put_frame(std::uint8_t* at, std::int32_t level, std::uint8_t sample_bytes)
{
    if (sample_bytes == 1) {
        // Maps -128..127 onto 0..255, so level 0 becomes 128.
        at[0] = static_cast<std::uint8_t>(level + 128);
        return;
    }
    // The bits are kept as two's complement and stored low byte first: -32000 is 0x8300, written
    // as 00 83.
    const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(level));
    at[0] = static_cast<std::uint8_t>(value);  // left
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = at[0];                             // right
    at[3] = at[1];
}

// Writes run_count runs one after another without a bounds check; `out` needs room for the whole
// cell, at most 40 frames of 4 bytes, which is max_cell_bytes.
void build_cell(const CellShape& shape, std::int32_t low, std::int32_t high, std::uint8_t sample_bytes,
                std::uint8_t* out)
{
    for (int r = 0; r < shape.run_count; ++r) {
        const std::int32_t level = shape.runs[r].high ? high : low;
        for (int f = 0; f < shape.runs[r].frames; ++f) {
            put_frame(out, level, sample_bytes);
            out += sample_bytes;
        }
    }
}

}  // namespace

void init_signal_form(SignalForm form)
{
    const SignalFormDefinition& d = signal_form_definition(form);
    // These seconds are the same for every form. The frame and cell counts further down hold the
    // form's own lengths: at 3600 baud the long silence is 66150 frames, 1.5 s rather than 2.
    signal_state.params.long_sync_seconds = 6;
    signal_state.params.short_sync_seconds = 1;
    signal_state.params.long_silence_seconds = 2;
    signal_state.params.short_silence_seconds = 1;
    signal_state.params.final_silence_seconds = 1;
    signal_state.params.silence_level = 128;
    signal_state.params.sample_rate = d.sample_rate;
    signal_state.params.pattern_row = static_cast<std::uint32_t>(form);
    signal_state.params.cell_length = d.cell_frames;
    signal_state.params.sample_bytes = d.sample_bytes;
    signal_state.params.long_silence_frames = d.long_silence_frames;
    signal_state.params.short_silence_frames = d.short_silence_frames;
    signal_state.params.final_silence_frames = d.final_silence_frames;
    signal_state.params.long_sync_cells = d.long_sync_cells;
    signal_state.params.short_sync_cells = d.short_sync_cells;

    // Levelling: at 8 bits the low level is 100 - amplitude and the high
    // one amplitude + 155, so amplitude 100 is the full swing around 128;
    // 16-bit levels scale with the amplitude. The amplitude is always 100.
    std::int32_t low = d.low_level;
    std::int32_t high = d.high_level;
    if (d.sample_bytes == 1) {
        // Subtracting 128 gives the signed level that put_frame expects: amplitude 100 yields -128
        // and 127, amplitude 50 yields -78 and 77.
        low = (100 - program.settings.amplitude) - 128;
        high = (program.settings.amplitude + 155) - 128;
    } else if (program.settings.amplitude != 100) {
        low = low * program.settings.amplitude / 100;
        high = high * program.settings.amplitude / 100;
    }
    // The inverted waveform swaps the two levels in every form, so that an
    // input stage that inverts the signal sees it the right way up again.
    if (program.settings.inverted != 0) {
        const std::int32_t swapped = low;
        low = high;
        high = swapped;
    }
    // Clears what a longer cell of an earlier form may have left behind the new one.
    signal_state.patterns = BitPatternTable{};
    build_cell(d.zero_bit, low, high, d.sample_bytes, signal_state.patterns.zero_bit);
    build_cell(d.one_bit, low, high, d.sample_bytes, signal_state.patterns.one_bit);
    // Has to follow build_cell, since the table is made from the finished cells.
    prepare_frame_table();

    // A repeated initialisation replaces the buffer, whose size depends on the form: 110 bytes at
    // 8 bits, 1760 for 1200 baud at 16 bits.
    std::free(program.slots.frame_buffer);
    program.slots.frame_buffer = nullptr;
    const std::size_t frame_buffer_size = cell_bytes() * frame_cell_count;
    program.slots.frame_buffer = static_cast<std::uint8_t*>(std::malloc(frame_buffer_size));
    if (program.slots.frame_buffer == nullptr) {
        fail_with_detail(error_output_buffer_memory, " %zu bytes for the samples of one byte frame\n",
                           frame_buffer_size);
    }
}

void init_signal()
{
    init_signal_form(signal_form_for(program.settings.baud, program.settings.wide_output != 0));
}

SignalForm current_signal_form()
{
    return static_cast<SignalForm>(signal_state.params.pattern_row);
}

const std::uint8_t* zero_bit_row()
{
    return signal_state.patterns.zero_bit;
}

const std::uint8_t* one_bit_row()
{
    return signal_state.patterns.one_bit;
}

std::size_t cell_bytes()
{
    // Gives 0 after a reset, until a form has been initialised.
    return static_cast<std::size_t>(signal_state.params.cell_length) * signal_state.params.sample_bytes;
}
