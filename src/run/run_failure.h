// How the program ends a run that failed: the engine's failure arrives here
// as a value, and only here does it become the end of the process.
#pragma once

#include "core/errors.h"

// Stops the sound, releases every resource slot (which deletes the outputs
// still in the making), prints the message in red after two line breaks on
// standard error with the detail lines under it, and puts the console back.
// Returns the code, the run's exit status.
int report_failure(const EngineFailure& failure);
