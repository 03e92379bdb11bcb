// The size plan of a tape: the WAV header is written first and never
// rewritten, so the exact number of sample bytes is worked out from the
// plan before anything is written. Pure functions of their inputs.
#pragma once

#include <cstdint>

#include "signal/signal_forms.h"

// Frames of each unit of a signal form, and the bytes of one frame.
struct UnitSamples {
    std::uint32_t long_silence;   // 2 s (1.5 s at 3600 baud)
    std::uint32_t short_silence;  // 1 s (0.75 s)
    std::uint32_t long_sync;      // 6 s of whole cells (4.5 s)
    std::uint32_t short_sync;     // 1 s of whole cells (0.75 s)
    std::uint32_t byte_frame;     // 11 cells
    std::uint32_t final_silence;  // 1 s and 25 samples at 11025 Hz (three quarters of it)
    std::uint32_t frame_bytes;    // 1, or 4 for 16-bit stereo
};

UnitSamples unit_samples(SignalForm form);

// The units in use for the current SignalParams.
UnitSamples current_unit_samples();

// F tape files, S data blocks (short sync runs), B byte frames in all.
struct TapePlan {
    std::uint32_t files;
    std::uint32_t blocks;
    std::uint32_t byte_frames;
};

// The sample bytes between the WAV header and its trailer.
std::uint32_t plan_data_size(const TapePlan& plan, const UnitSamples& units);

// Adds one tape file of `blocks` data blocks and `data_bytes` bytes in its
// data part (its 16 header bytes are counted here).
void plan_add_file(TapePlan* plan, std::uint32_t blocks, std::uint32_t data_bytes);

inline constexpr std::uint32_t header_part_bytes = 16;     // 10 identification bytes, 6 of the name
inline constexpr std::uint32_t address_header_bytes = 6;   // start, end, exec
inline constexpr std::uint32_t asc_block_bytes = 256;
inline constexpr std::uint32_t asc_end_bytes = 256;        // 0x1A after the last block
inline constexpr std::uint32_t bas_end_bytes = 7;          // zero bytes after the program

// Data blocks of an ASC file: one per started 256 bytes.
std::uint32_t asc_block_count(std::uint32_t size);
