#include "output/encoder_input.h"

#include <cstdio>

#include "core/resources.h"
#include "core/settings.h"
#include "multi/encode_multi.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "tape/encode_single.h"
#include "core/program_state.h"
#include "run/wav_sink.h"
#include "run/file_slots.h"

namespace {

// As for the WAV itself: many small units, so a large stream buffer. It
// is static because it must outlive the stream, which fail_with may close
// at any moment.
constexpr std::size_t stream_buffer_size = 1 << 20;
char stream_buffer[stream_buffer_size];

}  // namespace

void write_encoder_input(std::FILE* stream)
{
    init_signal_form(signal_form_for(program.settings.baud, true));
    const bool multi = program.run.mode == run_mode_encode_multi;
    if (multi) {
        plan_multi_tape_header();
    } else {
        plan_single_tape_header();
    }
    // The output slot holds the stream while the tape goes into it, so that
    // fail_with closes it.
    file_slots.wav_file = stream;
    std::setvbuf(file_slots.wav_file, stream_buffer, _IOFBF, sizeof stream_buffer);
    sink_to_wav_file();
    if (multi) {
        write_multi_tape(false);
    } else {
        write_single_tape();
    }
    // Whatever the encoder did with it, its status tells.
    close_slot(file_slots.wav_file);
}
