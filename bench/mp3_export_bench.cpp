// The MP3 export of a 60-second tape against the same lame command run
// alone on the same 16-bit WAV. What the export adds is the synthesis of
// the tape's 16-bit form beside the 8-bit WAV and the wait for the encoder; the wait must cost
// nothing beyond the encoder's own time (no blind sleeps, no polling of the
// MP3's size). Prints both times (median of several runs) and the difference.
//
//   build/mp3_export_bench [directory]     (default: a fresh directory in /tmp)
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/program_state.h"
#include "bench_support.h"
#include "output/mp3_export.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"
#include "run/input_files.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"
#include "run/program_run.h"

namespace {

constexpr int runs = 5;
constexpr int bitrate = 192;
constexpr double target_seconds = 60.0;
// What the step may add to the encoder's own time.
constexpr double allowed_overhead_seconds = 0.2;

// At 1200 baud a byte frame is 11 cells of 10 samples at 11025 Hz, and the
// tape's silences and sync runs around one BASIC file take 11 s: this many
// program bytes make a tape of about 60 seconds.
constexpr std::size_t program_bytes = 4900;

std::vector<unsigned char> basic_input()
{
    std::vector<unsigned char> image(program_bytes);
    image[0] = 0xFF;  // the marker of a tokenized BASIC file
    for (std::size_t i = 1; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 37);
    return image;
}

long file_size(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

void set_up_run(const char* wav_path)
{
    reset_program_state();
    reset_program_run();
    use_file_inputs();
    std::strcpy(program.run.first_name, "bench.bas");
    std::strcpy(program.run.first_name_as_typed, "bench.bas");
    std::strcpy(program_run.base_name, "bench");
    std::strcpy(program.run.wav_path, wav_path);
    program.settings.baud = 1200;
    program.settings.amplitude = 100;
    program.settings.wide_output = 0;
    program_run.mp3_wanted = 1;
    program_run.mp3_bitrate = bitrate;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::WorkDirectory work = bench::enter_work_directory(argc, argv);

    bench::write_whole("bench.bas", basic_input());
    bench::run_in_child(
        [] {
            set_up_run("bench.wav");
            init_signal();
            encode_single();
            // The encoder leaves the 8-bit WAV open for the run to close.
            release_run_resources();
        },
        nullptr);
    std::rename("bench.wav", "source.wav");
    const long eight_bit_size = file_size("source.wav");
    const double tape_seconds = static_cast<double>(eight_bit_size - 93) / 11025.0;

    // The file lame is given by the export: the 16-bit form of the tape.
    bench::run_in_child(
        [] {
            set_up_run("alone.wav");
            program.settings.wide_output = 1;
            init_signal();
            encode_single();
            release_run_resources();
        },
        nullptr);

    std::vector<double> export_times;
    std::vector<double> alone_times;
    for (int i = 0; i < runs; ++i) {
        std::system("cp source.wav bench.wav");
        std::remove("bench.mp3");
        export_times.push_back(bench::run_in_child(
            [] {
                // The run as the export meets it: the input loaded and
                // checked by the encoder.
                set_up_run("bench.wav");
                program.run.mode = run_mode_encode_single;
                prepare_single_input();
                export_mp3();
            },
            nullptr));
        if (file_size("bench.mp3") <= 0 || file_size("bench.wav") != eight_bit_size) {
            std::fprintf(stderr, "the export did not leave the MP3 and the 8-bit WAV\n");
            return 1;
        }

        std::remove("alone.mp3");
        alone_times.push_back(bench::run_in_child(
            [] {
                const char* const arguments[] = {
                    "lame", "--silent", "-q", "0", "-b", "192", "-k", "-m", "m", "--cbr", "--noath", "--id3v2-latin1",
                    "--tt", "Tonelux2: Bench (MSX 1200 baud) 192 kbps", "--tc",
                    "This MP3 file was produced by Tonelux2", "alone.wav", "alone.mp3", nullptr,
                };
                // Its warnings on standard error belong to neither side.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDERR_FILENO);
                execvp("lame", const_cast<char* const*>(arguments));
                _exit(127);
            },
            nullptr));
    }

    const double step = bench::median(export_times);
    const double alone = bench::median(alone_times);
    std::printf("MP3 export of a %.1f s tape (target %.0f s), 8-bit WAV, %d kbps\n", tape_seconds, target_seconds,
                bitrate);
    std::printf("  whole export step  %7.1f ms\n", step * 1000);
    std::printf("  lame alone         %7.1f ms\n", alone * 1000);
    std::printf("  step adds          %7.1f ms  (allowed %.0f ms)%s\n", (step - alone) * 1000,
                allowed_overhead_seconds * 1000, step - alone <= allowed_overhead_seconds ? "" : "  OVER");

    bench::leave_work_directory(work);
    return 0;
}
