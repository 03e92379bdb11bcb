// The constants every sample writer shares, and the two stored bit
// patterns from which every bit cell on tape is copied.
#pragma once

#include <cstdint>

struct SignalParams {
    std::uint32_t sample_rate;            // 11025 samples per second
    std::uint32_t pattern_row;            // 0 at 1200 baud, 1 at 2400 baud
    std::uint8_t cell_length;             // samples per bit cell: 10 or 5
    std::uint8_t silence_level;           // 128, the middle of the 8-bit range
    std::uint8_t long_silence_seconds;    // ahead of each file's header block
    std::uint8_t short_silence_seconds;   // between header block and data
    std::uint8_t final_silence_seconds;   // at the end of the tape
    std::uint32_t long_sync_seconds;      // sync tone ahead of a header block
    std::uint32_t short_sync_seconds;     // sync tone ahead of a data block
};

inline constexpr int pattern_row_count = 2;
inline constexpr int pattern_row_length = 10;
inline constexpr std::uint32_t signal_sample_rate = 11025;
inline constexpr std::uint8_t frame_cell_count = 11;   // start bit, 8 data bits, 2 stop bits
inline constexpr std::uint32_t final_silence_extra_samples = 25;

// Stored with 0x00 for the low and 0xFF for the high level; init_signal
// levels the row in use. Every cell starts low.
struct BitPatternTable {
    std::uint8_t zero_bit[pattern_row_count][pattern_row_length];
    std::uint8_t one_bit[pattern_row_count][pattern_row_length];
};

extern SignalParams& signal_params;  // program.signal
// The patterns as stored, and the levelled copy in use (program.patterns).
extern const BitPatternTable stored_bit_patterns;
extern BitPatternTable& bit_patterns;

// Fills signal_params from settings.baud (1200 or 2400), levels the
// patterns for settings.amplitude and allocates the frame_buffer slot
// (error 4 when it cannot be had).
void init_signal();

// The zero-bit and one-bit rows in use.
const std::uint8_t* zero_bit_row();
const std::uint8_t* one_bit_row();
