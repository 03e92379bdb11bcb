// A CAS image on tape: every block in order, each behind the leader the
// MSX expects of it (long before a header or a custom block, short before
// data), with the silences of the tape layout. The image's own headers
// name its files, so no tape name of ours and no loader go with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tape/tape_plan.h"

// 0 when the image holds at least one block to play, else error 8 (a
// marker with nothing behind it).
int check_cas_image(const std::uint8_t* image, std::size_t size);

// The detail line under error 8 for such an image.
void set_cas_refusal_detail(const char* file_name);

// F, S and B of the image's blocks: a header or a custom block counts as a
// file (long silence, long sync, short silence around its bytes), a data
// block as a block.
TapePlan cas_tape_plan(const std::uint8_t* image, std::size_t size);

// Writes the blocks through the tape format.
void write_cas_blocks(const std::uint8_t* image, std::size_t size);
