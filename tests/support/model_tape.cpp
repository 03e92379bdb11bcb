/*
 * Writes a small reference tape into memory with the program's own writers, and supplies the bytes
 * a reader should get back from its two blocks. write_model_tape sets up the global program state,
 * sends header, sync, data and silence through the sink in tape order, and converts the collected
 * bytes to a signal, so nothing else may rely on that state across the call.
 */
#include "support/model_tape.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/sample_writers.h"
#include "signal/signal_params.h"
#include "tape/tape_format.h"
#include "signal/signal_state.h"

std::vector<std::uint8_t> model_header_block()
{
    std::vector<std::uint8_t> b(16, identification_bin);
    // All 16 bytes start as the identification byte; the name then replaces the last six, 10 to
    // 15.
    for (std::size_t i = 0; i < 6; ++i) b[10 + i] = static_cast<std::uint8_t>(model_tape_name[i]);
    return b;
}

std::vector<std::uint8_t> every_byte_value()
{
    std::vector<std::uint8_t> b(256);
    for (int i = 0; i < 256; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return b;
}

bool write_model_tape(int baud, bool wide, bool inverted, SampledSignal& tape)
{
    reset_program_state();
    program.settings.baud = baud;
    program.settings.wide_output = wide ? 1 : 0;
    program.settings.inverted = inverted ? 1 : 0;
    program.settings.amplitude = 100;
    init_signal();
    std::vector<std::uint8_t> bytes;
    sink_to_memory(&bytes);
    write_header_part(identification_bin, model_tape_name);
    write_data_block_sync();
    const std::vector<std::uint8_t> data = every_byte_value();
    write_tape_bytes(data.data(), data.size());
    const bool written = write_silence_run(signal_state.params.final_silence_frames) == 0;
    tape = sampled_signal(bytes, signal_state.params.sample_bytes, signal_state.params.sample_rate);
    reset_program_state();
    return written;
}
