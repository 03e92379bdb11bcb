// The only routines that put samples into the output WAV (through the
// sample sink). They write frames of the form in use (signal_params): 8-bit
// mono bytes or 16-bit stereo frames of 4 bytes. Each returns 0 when
// everything was written and 1 when the sink took fewer bytes than asked;
// callers turn 1 into error 13.
#pragma once

#include <cstddef>
#include <cstdint>

int write_bit_cell(const std::uint8_t* row);
int write_byte_frame(std::uint8_t value);

// The byte frames of `count` bytes in order, as write_byte_frame would
// write them one by one, in a few large writes.
int write_byte_frames(const std::uint8_t* bytes, std::size_t count);

// Builds the frames of all 256 bytes and the blocks of silence and sync
// tone from the cells in use; done by init_signal.
void prepare_frame_table();

// `count` byte frames of the same byte.
int write_repeated_frames(std::uint8_t value, std::size_t count);
// `frames` frames of silence (128, or 0 at 16 bits).
int write_silence_run(std::uint32_t frames);
// `cells` one-bit cells: the sync tone ahead of a block.
int write_sync_run(std::uint32_t cells);

// Fills `frame` (11 cells) with the byte frame of `value`: a start cell
// for 0, the eight data bits from the least significant up, and two stop
// cells for 1.
void assemble_byte_frame(std::uint8_t value, std::uint8_t* frame);
