/*
 * Defines the run's shared record and zeroes it for a fresh run.
 */
#include "run/program_run.h"

ProgramRun program_run{};

void reset_program_run()
{
    program_run = ProgramRun{};
}
