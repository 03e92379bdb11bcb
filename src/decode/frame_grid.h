// A track's block kept on the tape's frame grid. The MSX writes its
// frames back to back, eleven cells each, so every frame of a block
// starts a whole number of frames after the one before. Where noise or a
// dip broke frames, the framer may have taken a data cell's long cycle for
// a start bit and framed a few bytes off that grid until a real start bit
// took it back: then the bytes it gave between are not the tape's (even
// those whose cells all passed), and their count may be one short or one
// over, which would move every byte after them to the wrong offset.
#pragma once

#include "decode/blocks.h"

// Frames whose start lies further than this (in cells) from a whole
// number of frames after the last frame on the grid are off it.
inline constexpr double grid_tolerance_cells = 1.0;
// The longest stretch (in frames) between two frames on the grid that is
// put back in order; beyond it the cell's own drift blurs the count.
inline constexpr unsigned grid_max_span_frames = 24;

// Between two frames on the grid with a broken frame among those the
// track gave between them (or the first of the two broken), the bytes between become the frames the time
// holds: a frame given on the grid keeps its byte, every other place is a
// lost byte (and the off-grid frames are dropped). Stretches with no
// broken frame are left alone: a pause between two clean bytes is the
// tape's own.
void keep_frames_on_grid(TrackBlock& block);
