// The MSX's memory as the loaders on tape meet it, from the loader area up
// to the top, each limit named once. The encoders check every range that
// BLOAD loads and every destination a loader moves bytes to against these
// before anything is written (load_limits.h), so that no tape is made that
// could never load.
//
// An MSX with BASIC and a cassette only (no disk drive, or one started with
// SHIFT held, which keeps the disk system from claiming memory) leaves its
// memory like this after start-up, with page 2 and 3 in RAM:
//
//   0x8000 ..          BASIC's program text (empty while a tape loads)
//   0x9000 ..          LOADAD: every loader is BLOAD'ed here, its payload
//                      right behind it
//   .. 0xEF9F          free for the tape
//   0xEFA0 .. 0xF09F   kept for BASIC's stack, which grows down from STKTOP
//   0xF0A0 .. 0xF37F   BASIC's string space and file buffers, up to HIMEM
//   0xF380 .. 0xFFFF   the system work area of the BIOS and BASIC, with
//                      BASIC's line buffer BUF at 0xF55E and in it the
//                      copier at 0xF560
//
// A disk system puts HIMEM, and so the stack, far lower (some 0xDC00 and
// below, by the number of drives and the DOS kernel): a tape near these
// limits loads there only when the MSX is started with SHIFT held.
#pragma once

#include <cstdint>

#include "loaders/loader_layout.h"

// LOADAD: BLOAD "cas:...",r puts every loader here and starts it.
inline constexpr std::uint16_t loader_load_address = loadad;

// STKTOP: where BASIC's stack begins on a cassette-only MSX after start-up
// (HIMEM 0xF380, less the two file buffers of MAXFILES = 1, less the 200
// bytes of string space of CLEAR 200). BASIC calls a BLOAD'ed program from
// this stack with its return address right below the top. The emulated
// MSX of the loader tests starts programs here too.
inline constexpr std::uint16_t basic_stack_top = 0xF0A0;

// The bytes kept free below STKTOP for the stack BLOAD, the BIOS cassette
// routines, the interrupt handler and the loaders run on while a tape
// loads: the loaders themselves use fewer than 16 (measured in the
// emulated MSX), BLOAD with the BIOS cassette and interrupt routines some
// tens; 256 leaves room for what was not measured. This is a reasoned
// margin, not one found on a real machine.
inline constexpr std::uint16_t basic_stack_reserve = 0x100;

// The first byte no BLOAD'ed range and no move may reach: everything a
// tape puts into memory lies below it.
inline constexpr std::uint16_t basic_stack_floor = basic_stack_top - basic_stack_reserve;  // 0xEFA0

// HIMEM of a cassette-only MSX: the system work area of the BIOS and BASIC
// begins here and runs to the top of memory.
inline constexpr std::uint16_t msx_work_area = 0xF380;

// The copiers run from BASIC's line buffer BUF (0xF55E, 258 bytes), which
// is free once the typed BLOAD command has been read; the area kept for
// them is the first bytes from COPIER on.
inline constexpr std::uint16_t copier_address = copier;  // 0xF560
inline constexpr std::uint32_t copier_area_end = copier_address + copier_area_length;  // one past its last byte

static_assert(basic_stack_floor > loader_load_address && basic_stack_top < msx_work_area &&
                  msx_work_area < copier_address && copier_area_end <= 0xF55E + 258,
              "the memory limits are out of order");

// The turbo reader: its resident part lives from STKTOP up to HIMEM, in
// BASIC's string space and file buffers (unused while a loaded program has
// not yet returned: a turbo tape is read with BASIC waiting in BLOAD), its
// block map in BASIC's crunch buffer KBUF and its block buffer in the line
// buffer BUF. All of them lie at or above basic_stack_top, which no byte a
// tape loads reaches (basic_stack_floor lies below it), so the limits of
// today's loaders keep them safe; the asserts keep them where they are.
inline constexpr std::uint16_t turbo_resident_address = turbo_resident;            // 0xF0A0
inline constexpr std::uint32_t turbo_resident_end = turbo_resident + turbo_resident_length + 1;  // and its one variable
inline constexpr std::uint16_t turbo_block_map_address = turbo_block_map;          // KBUF, 0xF41F
inline constexpr std::uint16_t turbo_block_buffer_address = turbo_block_buffer;    // BUF + 2, 0xF560
inline constexpr std::uint32_t turbo_block_area_bytes = 256;

static_assert(turbo_resident_address == basic_stack_top && turbo_resident_end <= msx_work_area &&
                  turbo_resident_area_end == msx_work_area,
              "the resident turbo reader leaves the string space and file buffers");
static_assert(turbo_block_map_address >= msx_work_area &&
                  turbo_block_map_address + turbo_block_area_bytes <= 0xF41F + 318 &&
                  turbo_block_buffer_address + turbo_block_area_bytes <= 0xF55E + 258,
              "the turbo reader's block map or buffer leaves its BASIC buffer");
