// The invariant a rescue tool lives by, swept over seeds: under every
// degradation at and beyond its tolerance the decoded file is exact, or
// each byte of it that is wrong lies among the offsets the report names
// in doubt. A wrong byte outside them is a wrong file called right.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/degraded_recording.h"

enum class SweepSource { program_1200, classic_1200, classic_2400, program_2400 };

struct SweepRow {
    const char* name;
    SweepSource source;
    // The degradation of `seed`'s variant (noise, the place and length
    // of drops, dips and steps).
    Recording (*degrade)(Recording r, unsigned seed);
};

enum class SweepOutcome { exact, covered, wrong_outside_doubt };

struct SweepResult {
    SweepOutcome outcome;
    std::string summary;
    // Wrong, and no file of the tape in doubt: the run would end with
    // status 0 and "All files have been successfully decoded!".
    bool called_right = false;
};

// The 1024-byte BIN the rows decode, and each source's clean recording of it
// (made once).
const Recording& sweep_source(SweepSource s);

// The rows at and beyond each tolerance.
const std::vector<SweepRow>& sweep_rows();

SweepResult sweep_one(const SweepRow& row, unsigned seed);
