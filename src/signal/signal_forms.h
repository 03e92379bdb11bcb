// The signals the program writes: one per speed and sample form. Each is a
// fixed pair of bit cells (a zero-bit and a one-bit cell of the same
// length) at one sample rate, with the lengths of its silences and sync
// runs. The cells are written as runs of the low and the high level, every
// cell starting low ("normal"); the inverted waveform swaps the levels.
//
// Why these cells: an MSX reads the cassette bit in its BIOS (TAPION locks
// on the sync tone by timing whole cycles from falling edge to falling
// edge, TAPIN finds each start bit as a pair of half-periods longer than
// 1.5 sync cycles and counts level changes in a window of about one sync
// cycle). A cell must therefore give the sync tone cycles of one length,
// and a one-bit cell exactly two such cycles. The 1200-baud cells are the
// classic ones and read with wide margins. At 2400 and 3600 baud the cells
// were chosen with a timing model of those routines (tests/support) and
// checked against it under speed error, jitter, filtering and comparator
// offset; docs/decisions/signal.md holds the margins measured.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SignalForm : std::uint8_t {
    eight_bit_1200,    // 8-bit mono 11025 Hz
    sixteen_bit_1200,  // 16-bit stereo 44100 Hz: the 8-bit cells, each sample 4 frames
    sixteen_bit_2400,  // 16-bit stereo 44100 Hz, 2205 baud
    sixteen_bit_3600,  // 16-bit stereo 44100 Hz, 2756.25 baud
};

inline constexpr int signal_form_count = 4;

// One run of a level inside a cell.
struct CellRun {
    bool high;
    std::uint8_t frames;
};

inline constexpr int max_cell_runs = 4;

struct CellShape {
    CellRun runs[max_cell_runs];
    std::uint8_t run_count;
};

struct SignalFormDefinition {
    const char* name;
    std::uint32_t sample_rate;     // frames per second
    std::uint8_t sample_bytes;     // bytes per frame: 1 (8-bit mono) or 4 (16-bit stereo)
    std::uint8_t cell_frames;      // frames per bit cell, the same for 0 and 1
    CellShape zero_bit;
    CellShape one_bit;
    // Levels at full amplitude and of silence, as signed values: 8-bit
    // samples are stored as value + 128.
    std::int32_t low_level;
    std::int32_t high_level;
    // The tape's units in frames and cells.
    std::uint32_t long_silence_frames;   // ahead of each file's header block
    std::uint32_t short_silence_frames;  // between a header block and its data
    std::uint32_t final_silence_frames;  // at the end of the tape
    std::uint32_t long_sync_cells;       // ahead of a header block
    std::uint32_t short_sync_cells;      // ahead of a data block
};

const SignalFormDefinition& signal_form_definition(SignalForm form);

// The form a run writes: 2400 and 3600 baud always in 16 bits.
SignalForm signal_form_for(std::int32_t baud, bool wide_output);

// Bit cells per second of a form.
double signal_form_baud(SignalForm form);
