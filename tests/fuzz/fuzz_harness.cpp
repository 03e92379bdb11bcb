#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "run/command_line.h"
#include "run/questions.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "signal/signal_state.h"
#include "run/program_run.h"

namespace {

// The answer the program gives amplitude: the questions never change it.
constexpr std::int32_t full_amplitude = 100;

void redirect(int fd, int flags)
{
    const int null_device = open("/dev/null", flags);
    if (null_device >= 0) {
        dup2(null_device, fd);
        close(null_device);
    }
}

}  // namespace

void fuzz_setup()
{
    // The console text of millions of runs is of no use to anyone;
    // libFuzzer reports on standard error, which stays. Questions read
    // standard input; none is asked of a tape in memory, and a stray one
    // finds end of input.
    redirect(STDOUT_FILENO, O_WRONLY);
    redirect(STDIN_FILENO, O_RDONLY);
    reset_program_state();
    reset_program_run();
}

void fuzz_reset_state()
{
    reset_program_state();
    reset_program_run();
    program.settings.amplitude = full_amplitude;
}

int fuzz_guarded(void (*body)(void* context), void* context)
{
    int code = 0;
    try {
        body(context);
    } catch (const EngineFailure& failure) {
        code = failure.code();
    }
    release_resources();
    return code;
}

void fuzz_read_command_line(const char* const* words, int count)
{
    // read_command_line lower-cases the names in place, so it gets copies.
    constexpr int max_words = 20;
    static char storage[1 + max_words][name_buffer_size];
    static char* argv[1 + max_words + 1];
    if (count > max_words) {
        count = max_words;
    }
    std::snprintf(storage[0], name_buffer_size, "%s", "tonelux2");
    argv[0] = storage[0];
    for (int i = 0; i < count; ++i) {
        std::snprintf(storage[1 + i], name_buffer_size, "%s", words[i]);
        argv[1 + i] = storage[1 + i];
    }
    argv[1 + count] = nullptr;
    // A refusal ends the run here, as the program does after its banner.
    if (read_command_line(1 + count, argv) == command_line_refused) {
        fail_command_line();
    }
}

void fuzz_prepare_signal(int baud)
{
    program.settings.baud = baud;
    program.settings.wide_output = 0;
    program.settings.inverted = 0;
    program.settings.amplitude = full_amplitude;
    apply_3600_baud_rule();
    init_signal();
}

void fuzz_check_tape(const std::vector<std::uint8_t>& tape)
{
    if (tape.size() < wav_header_size) {
        fuzz_invariant_failed("a finished run leaves a tape with a whole header", static_cast<long>(wav_header_size),
                              static_cast<long>(tape.size()));
    }
    WavHeader header{};
    parse_header(tape.data(), &header);
    if (header.riff_size != header.data_size + riff_size_overhead) {
        fuzz_invariant_failed("RIFF size is data size + 85", static_cast<long>(header.data_size + riff_size_overhead),
                              static_cast<long>(header.riff_size));
    }
    const long expected = static_cast<long>(header.data_size) + static_cast<long>(wav_overhead);
    if (static_cast<long>(tape.size()) != expected) {
        fuzz_invariant_failed("tape length is data size + 93", expected, static_cast<long>(tape.size()));
    }
}

void fuzz_invariant_failed(const char* what, long expected, long found)
{
    std::fprintf(stderr, "tonelux fuzz: %s: expected %ld, found %ld\n", what, expected, found);
    std::abort();
}
