#include "support/memory_tape.h"

#include <cstdlib>
#include <cstring>

#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "decode/tape_verify.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "signal/wav_reader.h"
#include "tape/encode_single.h"
#include "tape/single_plan.h"
#include "tape/tape_plan.h"
#include "run/wav_sink.h"
#include "signal/signal_state.h"

void prepare_single_tape(const Bytes& image, const std::string& first_name, int baud, bool wide, bool inverted)
{
    reset_program_state();
    program.settings.baud = baud;
    program.settings.amplitude = 100;
    program.settings.wide_output = wide ? 1 : 0;
    program.settings.inverted = inverted ? 1 : 0;
    init_signal();
    std::snprintf(program.run.first_name, sizeof program.run.first_name, "%s", first_name.c_str());
    program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(image.size()));
    std::memcpy(program.slots.input_buffer, image.data(), image.size());
    program.slots.input_buffer_size = image.size();
    check_single_image();
    plan_single_tape_header();
}

MemoryTape single_tape_in_memory(const Bytes& image, const std::string& first_name, int baud, bool wide,
                                 bool inverted)
{
    prepare_single_tape(image, first_name, baud, wide, inverted);
    MemoryTape tape;
    tape.sample_rate = signal_state.params.sample_rate;
    sink_to_memory(&tape.wav);
    // Every tape made here is verified as --verify does it: decoded on its
    // way to the sink and compared with the blocks meant (a difference
    // ends the test program with error 13).
    program.settings.verify = 1;
    verify_begin();
    write_single_tape();
    verify_end();
    sink_to_wav_file();
    release_resources();
    tape.samples.assign(tape.wav.begin() + wav_header_size, tape.wav.end() - wav_trailer_size);
    return tape;
}

Recording tape_recording(const MemoryTape& tape)
{
    // Read back through the program's own WAV reader, so the tape is taken
    // in whatever form it was written (8-bit mono, 16-bit stereo).
    const WavReadResult read = read_wav(tape.wav.data(), tape.wav.size(), tape.wav.size());
    Recording r{read.description.sample_rate, {}};
    if (read.verdict != WavVerdict::ok) {
        return r;
    }
    r.samples.resize(static_cast<std::size_t>(read.description.frame_count));
    wav_channel_to_float(read.description, tape.wav.data() + read.description.data_offset, r.samples.size(), 0,
                         r.samples.data());
    return r;
}

std::vector<float> samples_to_float(const std::vector<std::uint8_t>& samples)
{
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = (static_cast<float>(samples[i]) - 128.0f) / 128.0f;
    }
    return out;
}
