#include "core/program_state.h"

#include "core/errors.h"
#include "core/interrupted_outputs.h"

ProgramState program{};

EncodeSettings& settings = program.settings;
RunState& run_state = program.run;
ResourceSlots& slots = program.slots;
SignalParams& signal_params = program.signal;
BitPatternTable& bit_patterns = program.patterns;
WavHeader& wav_header = program.header;

void reset_program_state()
{
    // Forgotten first: a fresh run deletes nothing of the last one.
    forget_all_interrupted_outputs();
    release_resources();
    program = ProgramState{};
    program.patterns = stored_bit_patterns;
    program.sink.target = SinkTarget::wav_file;
    set_error_detail("");
}
