// The signal's part of the engine's record (core/program_state.h has the
// rest): the parameters and the two cells of the form in use, the WAV
// header, and the sample sink. One per thread, as the rest.
#pragma once

#include "core/program_state.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"

struct SignalState {
    SignalParams params;
    BitPatternTable patterns;  // the stored patterns, levelled by init_signal
    WavHeader header;
    SampleSink sink;
};

extern thread_local constinit SignalState signal_state;

// Puts the thread's whole engine record back to its state at start-up: the
// core's part (reset_core_state: every slot released, all zero) and the
// signal's (all zero, the bit patterns as stored, the sink nowhere).
void reset_program_state();
