/*
 * Counts the calls running on each thread, so that the outermost one resets the program state on
 * entry and on exit, while a nested one leaves the outer call's state alone.
 */
#include "api/engine_call.h"

#include <cstdio>

#include "core/program_state.h"
#include "core/resources.h"
#include "signal/signal_state.h"

namespace {
thread_local int calls_running = 0;
}

const char nested_call_detail[] =
    " the library was called from inside one of its own callbacks on the same thread\n";

void set_status(tl_status* status, int code, const char* detail)
{
    if (status == nullptr) {
        return;
    }
    status->code = code;
    // A longer detail is cut to fit, its terminator kept.
    std::snprintf(status->detail, sizeof status->detail, "%s", detail != nullptr ? detail : "");
}

EngineCall::EngineCall() : nested_(calls_running > 0)
{
    ++calls_running;
    if (!nested_) {
        reset_program_state();
    }
}

EngineCall::~EngineCall()
{
    if (!nested_) {
        // Whatever the call left in the slots goes now, not at the next call.
        reset_program_state();
    }
    --calls_running;
}
