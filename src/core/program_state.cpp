/*
 * Holds each thread's engine record and puts it back to zero.
 */
#include "core/program_state.h"

#include "core/errors.h"

thread_local constinit ProgramState program{};

void reset_core_state()
{
    // Must come first: zeroing the slots would drop their pointers and leak the buffers.
    release_resources();
    program = ProgramState{};
    set_error_detail("");
}
