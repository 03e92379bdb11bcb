/*
 * Holds each thread's signal state and resets it with the core's.
 */
#include "signal/signal_state.h"

thread_local constinit SignalState signal_state{};

void reset_program_state()
{
    reset_core_state();
    signal_state = SignalState{};
    signal_state.patterns = stored_bit_patterns;
}
