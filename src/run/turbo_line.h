// The dark grey line under a turbo tape's file format.
#pragma once

#include "tape/turbo_tape.h"

// The level, the blocks and whether the payload travels compressed.
void print_turbo_line(const TurboTape& tape);
