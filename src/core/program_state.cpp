#include "core/program_state.h"

#include "core/errors.h"

// Constant-initialised (all zero), so every access is a plain access of the
// thread's own storage, with no initialisation check.
thread_local constinit ProgramState program{};

void reset_program_state()
{
    release_resources();
    program = ProgramState{};
    program.patterns = stored_bit_patterns;
    set_error_detail("");
}
