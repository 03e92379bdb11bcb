// Decoding a long recording (16-bit stereo at 44.1 and 96 kHz) through
// the real decode step (/l: everything but writing the files), side by
// side with reading the same file plainly (cat > /dev/null). Prints, for
// each length, both times (median of several runs), the ratio, the speed
// in times real time on one core, and the decoder's peak resident memory,
// which must not grow with the length. Given another build's program, it
// decodes every recording with that one too (`tonelux2 /l`), in the same
// run, for a before and after. With --one it decodes a recording of
// a minute or more (one whole tape at 44.1 kHz, about 3 minutes) once, in
// its own process, and prints the decoder's status.
//
//   build/decode_bench [--one] [directory [other/tonelux2]]   (default: a fresh directory in /tmp)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "run/decode_run.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "tape/encode_single.h"
#include "tape/single_plan.h"
#include "tape/tape_plan.h"
#include "run/wav_sink.h"
#include "signal/signal_state.h"

namespace {

constexpr int runs = 3;
constexpr std::uint32_t tape_rate = 11025;

// This program's 1200 baud tape of a 16 KB BIN, 8-bit at 11025 Hz.
std::vector<std::uint8_t> tape_samples()
{
    const std::vector<std::uint8_t> image = bench::bin_file(16384);
    const std::size_t size = image.size();
    reset_program_state();
    program.settings.baud = 1200;
    program.settings.amplitude = 100;
    init_signal();
    std::strcpy(program.run.first_name, "bench.bin");
    program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(size));
    std::memcpy(program.slots.input_buffer, image.data(), size);
    program.slots.input_buffer_size = size;
    check_single_image();
    fill_mono_header(&signal_state.header, signal_state.params.sample_rate,
                     plan_data_size(single_tape_plan(tape_type_bin, size, image[3]), current_unit_samples()));
    std::vector<std::uint8_t> wav;
    sink_to_memory(&wav);
    write_single_tape();
    sink_to_wav_file();
    release_resources();
    return std::vector<std::uint8_t>(wav.begin() + wav_header_size, wav.end() - wav_trailer_size);
}

void put32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The tape again and again up to `minutes` at `rate` (each sample held
// for as many frames as fall on it), in both channels at 16 bits, written
// in large blocks.
double write_recording(const std::string& path, const std::vector<std::uint8_t>& tape, double minutes,
                       std::uint32_t rate)
{
    // Whole tapes only, so every block of the recording decodes.
    const std::uint64_t tape_frames = tape.size() * rate / tape_rate;
    const auto wanted = static_cast<std::uint64_t>(minutes * 60 * rate);
    const std::uint64_t frames = (wanted + tape_frames - 1) / tape_frames * tape_frames;
    const std::uint64_t data = frames * 4;
    std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                               16,  0,   0,   0,   1, 0, 2, 0, 0,   0,   0,   0,   0,   0,   0,   0,
                               4,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
    put32(header + 4, static_cast<std::uint32_t>(36 + data));
    put32(header + 24, rate);
    put32(header + 28, rate * 4);
    put32(header + 40, static_cast<std::uint32_t>(data));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header, 1, sizeof header, f);
    std::vector<std::uint8_t> block;
    block.reserve(1 << 20);
    for (std::uint64_t written = 0; written < frames; ++written) {
        const std::size_t at = static_cast<std::size_t>(written % tape_frames * tape_rate / rate);
        const std::int16_t v = tape[at] == 128 ? 0 : tape[at] > 128 ? 32000 : -32000;
        for (int c = 0; c < 2; ++c) {
            block.push_back(static_cast<std::uint8_t>(v));
            block.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        }
        if (block.size() >= (1 << 20) - 16) {
            std::fwrite(block.data(), 1, block.size(), f);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    return static_cast<double>(frames) / rate;
}

// Not inlined, so that an instruction count can be limited to it.
[[gnu::noinline]] int decode_once(const char* name)
{
    reset_program_state();
    std::strcpy(program.run.first_name, name);
    std::strcpy(program.run.first_name_as_typed, name);
    return decode_recording(true);
}

void decode_in_process(const char* name)
{
    std::exit(decode_once(name) == 0 ? 0 : 1);
}

struct Length {
    double minutes;
    std::uint32_t rate;
    int runs;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool one_case = bench::take_one_case_option(argc, argv) != 0;
    const char* other = argc > 2 ? argv[2] : nullptr;
    const bench::WorkDirectory dir = bench::enter_work_directory(argc, argv);
    const std::vector<std::uint8_t> tape = tape_samples();
    if (one_case) {
        const double seconds = write_recording("rec.wav", tape, 1, 44100);
        const int status = decode_once("rec.wav");
        std::printf("%.0f s 44.1k 16-bit stereo: decoder status %d\n", seconds, status);
        std::remove("rec.wav");
        bench::leave_work_directory(dir);
        return status == 0 ? 0 : 1;
    }
    std::printf("%-30s %10s %10s %8s %12s %10s\n", "recording", "decode s", "cat s", "ratio", "x real time",
                "peak MB");
    std::printf("\n");
    for (const Length& length : {Length{10, 44100, runs}, Length{30, 44100, runs}, Length{90, 44100, 1},
                                 Length{10, 96000, runs}}) {
        const std::string name = "rec.wav";
        const double seconds = write_recording(name, tape, length.minutes, length.rate);
        std::vector<double> decode_times, other_times, cat_times;
        long peak_kb = 0, other_peak_kb = 0;
        for (int i = 0; i < length.runs; ++i) {
            long peak = 0;
            decode_times.push_back(bench::run_in_child([&] { decode_in_process(name.c_str()); }, &peak));
            peak_kb = peak > peak_kb ? peak : peak_kb;
            if (other != nullptr) {
                other_times.push_back(bench::run_in_child(
                    [&] {
                        execl(other, other, "/l", name.c_str(), static_cast<char*>(nullptr));
                        _exit(127);
                    },
                    &peak));
                other_peak_kb = peak > other_peak_kb ? peak : other_peak_kb;
            }
            cat_times.push_back(bench::run_in_child(
                [&] {
                    execlp("cat", "cat", name.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                },
                nullptr));
        }
        const double decode = bench::median(decode_times);
        const double cat = bench::median(cat_times);
        char label[64];
        std::snprintf(label, sizeof label, "%.0f min %.1fk 16-bit stereo", length.minutes, length.rate / 1000.0);
        std::printf("%-30s %10.3f %10.3f %8.1f %12.0f %10.1f\n", label, decode, cat, decode / cat, seconds / decode,
                    peak_kb / 1024.0);
        if (other != nullptr) {
            const double before = bench::median(other_times);
            std::printf("%-30s %10.3f %10.3f %8.1f %12.0f %10.1f   (%.2fx as long as this build)\n", "  other build",
                        before, cat, before / cat, seconds / before, other_peak_kb / 1024.0, before / decode);
        }
        std::fflush(stdout);
        std::remove(name.c_str());
    }
    bench::leave_work_directory(dir);
    return 0;
}
