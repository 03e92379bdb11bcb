#include "signal/signal_params.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_writers.h"


// At 1200 baud a 0 bit is one square period of 5 low and 5 high samples and
// a 1 bit two periods of 2 low and 3 high: 1102.5 Hz and 2205 Hz at 11025
// samples per second, the MSX's 1200/2400 Hz tones as near as whole samples
// allow. At 2400 baud the cells are half as long.
const BitPatternTable stored_bit_patterns = {
    // zero_bit: row 0 (1200 baud), row 1 (2400 baud)
    {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
    },
    // one_bit
    {
        {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
        {0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0, 0, 0},
    },
};

namespace {

void level_row(std::uint8_t* row, int length, std::int32_t amplitude)
{
    for (int i = 0; i < length; ++i) {
        if (row[i] == 0x00) {
            row[i] = static_cast<std::uint8_t>(100 - amplitude);
        } else if (row[i] == 0xFF) {
            row[i] = static_cast<std::uint8_t>(255 - (100 - amplitude));
        }
    }
}

}  // namespace

void init_signal()
{
    signal_params.long_sync_seconds = 6;
    signal_params.short_sync_seconds = 1;
    signal_params.long_silence_seconds = 2;
    signal_params.short_silence_seconds = 1;
    signal_params.final_silence_seconds = 1;
    signal_params.silence_level = 128;
    signal_params.sample_rate = signal_sample_rate;

    signal_params.pattern_row = static_cast<std::uint32_t>(settings.baud) / 1200u - 1u;
    if (signal_params.pattern_row >= pattern_row_count) {
        signal_params.pattern_row = pattern_row_count - 1;  // only 1200 and 2400 reach here
    }
    signal_params.cell_length = signal_params.pattern_row == 0 ? 10 : 5;

    const int row = static_cast<int>(signal_params.pattern_row);
    bit_patterns = stored_bit_patterns;  // levelled afresh on every call
    level_row(bit_patterns.zero_bit[row], signal_params.cell_length, settings.amplitude);
    level_row(bit_patterns.one_bit[row], signal_params.cell_length, settings.amplitude);
    prepare_frame_table();

    std::free(slots.frame_buffer);
    slots.frame_buffer = nullptr;
    slots.frame_buffer = static_cast<std::uint8_t*>(
        std::malloc(static_cast<std::size_t>(signal_params.cell_length) * frame_cell_count));
    if (slots.frame_buffer == nullptr) {
        fatal_error(error_output_buffer_memory);
    }
}

const std::uint8_t* zero_bit_row()
{
    return bit_patterns.zero_bit[signal_params.pattern_row];
}

const std::uint8_t* one_bit_row()
{
    return bit_patterns.one_bit[signal_params.pattern_row];
}
