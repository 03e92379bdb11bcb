// The program-wide state in one record: the answers and the run state,
// the resource slots, the signal tables, the WAV header and the sample
// sink. The program, the tests, the fuzz targets and the benchmarks all
// start a run with reset_program_state(), so a field added here is reset
// everywhere at once.
//
// Every thread has a record of its own: the engine's calls in one thread
// never see another's, so tapes and decoders can be made in any number of
// threads at once.
#pragma once

#include "core/engine_notes.h"
#include "core/memory_inputs.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"

struct ProgramState {
    EncodeSettings settings;
    RunState run;
    ResourceSlots slots;
    SignalParams signal;
    BitPatternTable patterns;  // the stored patterns, levelled by init_signal
    WavHeader header;
    SampleSink sink;
    MemoryInputs inputs;  // none: inputs are files
    bool decode_success_suppressed;
    NoteSink notes;  // none: the engine's notes are not said (core/engine_notes.h)
};

extern thread_local constinit ProgramState program;

// Releases every slot, then puts the whole record back to its state at
// start-up: all zero, the bit patterns as stored, the sink on the WAV
// file, no error detail.
void reset_program_state();
