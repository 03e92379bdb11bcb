/*
 * Compares an inclusive address range with the memory BASIC needs and, on a collision, builds a
 * sentence with the range, the area it reaches and the reason. Both checks decide by comparing
 * addresses alone; the text is built only for a refusal whose caller passed a string for it. One
 * check refuses whatever reaches the stack area or beyond, the other only an overlap with the
 * stack area itself.
 */
#include "loaders/load_limits.h"

#include <cstdio>

#include "core/errors.h"
#include "loaders/msx_memory.h"

namespace {

// What lies from each limit on, lowest first.
struct Zone {
    std::uint32_t first;
    const char* what;
};

// The order counts: check_below_stack keeps the last entry that matches, and both checks rely on
// entry 0 being the stack.
constexpr Zone zones_above_the_tape[] = {
    {basic_stack_floor, "BASIC's stack"},
    {basic_stack_top, "BASIC's string space and file buffers"},
    {msx_work_area, "the MSX's system work area"},
};

std::uint32_t larger(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }

// "BLOAD would load 0x9000 to 0xF26F, which reaches BASIC's stack at
// 0xEFA0" and the reason of the limit behind it.
std::string describe(LoadRange kind, std::uint32_t first, std::uint32_t last, const Zone& zone, bool copier,
                     const char* reason)
{
    char copier_text[64] = "";
    if (copier) {
        std::snprintf(copier_text, sizeof copier_text, " and the loaders' copier at 0x%04X",
                      static_cast<unsigned>(copier_address));
    }
    char text[480];
    // The mask brings a wrapped address back to 16 bits: a last of 0x10010 prints as 0x0010 with
    // the note on the top of memory. The address after "reaches" is the range's own start when
    // that lies inside the zone.
    std::snprintf(text, sizeof text, "%s 0x%04X to 0x%04X%s, which reaches %s at 0x%04X%s: %s",
                  kind == LoadRange::bload ? "BLOAD would load" : "The loader would move the program to",
                  static_cast<unsigned>(first & 0xFFFF), static_cast<unsigned>(last & 0xFFFF),
                  last > 0xFFFF ? " (past the top of memory)" : "", zone.what,
                  static_cast<unsigned>(larger(first, zone.first)), copier_text, reason);
    return text;
}

std::string limit_reason()
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "a tape may fill memory only up to 0x%04X, below BASIC's stack (STKTOP 0x%04X, %u bytes kept "
                  "below it).",
                  static_cast<unsigned>(basic_stack_floor - 1), static_cast<unsigned>(basic_stack_top),
                  static_cast<unsigned>(basic_stack_reserve));
    return text;
}

}  // namespace

int check_below_stack(LoadRange kind, std::uint32_t first, std::uint32_t last, std::string* detail)
{
    // last is inclusive, so a range ending at 0xEF9F passes and one ending at 0xEFA0 is refused.
    if (last < basic_stack_floor) {
        return 0;
    }
    if (detail != nullptr) {
        // The first zone the range enters names the limit it breaks; the
        // copier is named too when the range covers it, since a move over
        // it ends the loader in mid-move.
        const Zone* reached = &zones_above_the_tape[0];
        // A range from 0x9000 is raised to 0xEFA0 and stays with the stack; one from 0xF100 also
        // matches 0xF0A0 but not 0xF380, so it names the string space.
        for (const Zone& zone : zones_above_the_tape) {
            if (zone.first <= larger(first, basic_stack_floor)) {
                reached = &zone;
            }
        }
        // An overlap test of a half-open area with an inclusive range, hence < on one side and >=
        // on the other.
        const bool copier = first < copier_area_end && last >= copier_address;
        *detail = describe(kind, first, last, *reached, copier, limit_reason().c_str());
    }
    return error_input_not_processable;
}

int check_clear_of_stack(std::uint32_t first, std::uint32_t last, std::string* detail)
{
    // Ending at 0xEF9F or starting at 0xF0A0 is clear; 0x9000 to 0xF400 spans the stack and is
    // refused.
    if (last < basic_stack_floor || first >= basic_stack_top) {
        return 0;
    }
    if (detail != nullptr) {
        char reason[200];
        std::snprintf(reason, sizeof reason,
                      "BLOAD runs on that stack itself (STKTOP 0x%04X, %u bytes kept below it), so a program "
                      "may load below 0x%04X or above 0x%04X only.",
                      static_cast<unsigned>(basic_stack_top), static_cast<unsigned>(basic_stack_reserve),
                      static_cast<unsigned>(basic_stack_floor), static_cast<unsigned>(basic_stack_top - 1));
        *detail = describe(LoadRange::bload, first, last, zones_above_the_tape[0], false, reason);
    }
    return error_input_not_processable;
}
