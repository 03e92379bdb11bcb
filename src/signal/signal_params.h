// The constants every sample writer shares, and the two bit cells of the
// signal in use, ready to be copied into the output as they stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "signal/signal_forms.h"

struct SignalParams {
    std::uint32_t sample_rate;            // frames per second: 11025 (8-bit) or 44100 (16-bit)
    std::uint32_t pattern_row;            // the SignalForm in use, as a number
    std::uint8_t cell_length;             // frames per bit cell: 10, 40, 20 or 16
    std::uint8_t sample_bytes;            // bytes per frame: 1, or 4 for 16-bit stereo
    std::uint8_t silence_level;           // 128, the middle of the 8-bit range
    std::uint8_t long_silence_seconds;    // ahead of each file's header block
    std::uint8_t short_silence_seconds;   // between header block and data
    std::uint8_t final_silence_seconds;   // at the end of the tape
    std::uint32_t long_sync_seconds;      // sync tone ahead of a header block
    std::uint32_t short_sync_seconds;     // sync tone ahead of a data block
    // The units of the form in use, in frames and cells.
    std::uint32_t long_silence_frames;
    std::uint32_t short_silence_frames;
    std::uint32_t final_silence_frames;
    std::uint32_t long_sync_cells;
    std::uint32_t short_sync_cells;
};

inline constexpr std::uint32_t signal_sample_rate = 11025;  // of the 8-bit form
inline constexpr std::uint8_t frame_cell_count = 11;   // start bit, 8 data bits, 2 stop bits
inline constexpr std::uint32_t final_silence_extra_samples = 25;

// The longest cell of any form in bytes: 40 frames of 4 bytes.
inline constexpr std::size_t max_cell_bytes = 160;
inline constexpr std::size_t max_byte_frame_bytes = frame_cell_count * max_cell_bytes;  // 1760

// The two cells of the form in use as output bytes (cell_length x
// sample_bytes of each), levelled and with the polarity applied.
struct BitPatternTable {
    std::uint8_t zero_bit[max_cell_bytes];
    std::uint8_t one_bit[max_cell_bytes];
};

// The cells before init_signal has built any: the 8-bit 1200-baud cells at
// full scale, normal polarity.
extern const BitPatternTable stored_bit_patterns;

// Fills signal_params and builds the cells of the form of settings.baud
// (1200, 2400 or 3600) and settings.wide_output, levelled for
// settings.amplitude, swapped when settings.inverted is set; allocates the
// frame_buffer slot (error 4 when it cannot be had).
void init_signal();

// The same for a given form, whatever the settings say about the sample
// form (the MP3 export asks for the 16-bit form of an 8-bit tape).
void init_signal_form(SignalForm form);

// The form in use.
SignalForm current_signal_form();

// The zero-bit and one-bit cells in use.
const std::uint8_t* zero_bit_row();
const std::uint8_t* one_bit_row();

// Bytes of one cell and of one silent frame of the form in use.
std::size_t cell_bytes();
