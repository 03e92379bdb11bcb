// The engine's record of a call in one place: the choices and the run's
// names, the resource slots, the memory inputs and the note sink. The
// signal's part of the record (its parameters and cells, the WAV header and
// the sample sink) sits one layer up, in signal/signal_state.h, whose
// reset_program_state() puts both back; the program, the tests, the fuzz
// targets, the benchmarks and the library's calls all start with it, so a
// field added here is reset everywhere at once.
//
// Every thread has a record of its own: the engine's calls in one thread
// never see another's, so tapes and decoders can be made in any number of
// threads at once.
#pragma once

#include "core/engine_notes.h"
#include "core/memory_inputs.h"
#include "core/resources.h"
#include "core/settings.h"

struct ProgramState {
    EncodeSettings settings;
    RunState run;
    ResourceSlots slots;
    MemoryInputs inputs;  // none: inputs are files
    NoteSink notes;  // none: the engine's notes are not said (core/engine_notes.h)
};

// Constant-initialised (all zero), so every access is a plain access of the
// thread's own storage, with no initialisation check.
extern thread_local constinit ProgramState program;

// Releases every slot, then puts this record back to all zero, with no
// error detail.
void reset_core_state();
