// Checks of what a tape puts into the MSX's memory against the limits of
// msx_memory.h: the range BLOAD loads and the range a loader moves bytes
// to. Pure: each returns 0 when the range is clear, else error 8 and a
// detail line that names the range and the limit it reaches, for the run
// flow to print under the error.
#pragma once

#include <cstdint>
#include <string>

// What a checked range is, for the detail line.
enum class LoadRange : std::uint8_t {
    bload,        // the bytes BLOAD loads from tape: a loader and its payload
    destination,  // where a loader moves a program to
};

// [first, last], last inclusive and counted past 0xFFFF where a range wraps,
// must end below basic_stack_floor: above it lie BASIC's stack, its string
// space and the work area with the copier. `detail` (when given) receives
// the reason on a refusal.
int check_below_stack(LoadRange kind, std::uint32_t first, std::uint32_t last, std::string* detail);

// A BIN on a plain tape is BLOAD'ed straight to its own addresses, with no
// loader and no copier: only BASIC's stack, which BLOAD itself runs on,
// is out of its reach; above the stack the program may load where it
// likes.
int check_clear_of_stack(std::uint32_t first, std::uint32_t last, std::string* detail);
