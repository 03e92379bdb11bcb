// The size plan of a single-file tape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tape/input_image.h"
#include "tape/tape_plan.h"

// F, S and B of the tape for one input of `size` bytes of the given kind
// (for ROM inputs `init_high`, byte 3 of the image, picks the kind).
TapePlan single_tape_plan(TapeFileType type, std::uint32_t size, std::uint8_t init_high = 0);

// The plan of a checked image of any kind: a CAS image's blocks, or the
// plan above.
TapePlan image_tape_plan(TapeFileType type, const std::uint8_t* image, std::size_t size);
