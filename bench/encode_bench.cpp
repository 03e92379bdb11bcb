// Encoding against the cost of the same file-system work done plainly: dd
// writing the same number of bytes to a temporary file that is renamed over
// an existing one (which makes ext4 start writing the new data back at
// once, as it does for the encoder overwriting its WAV). Both sides run in
// the same process, case by case, in turn. Prints one line per case: both
// times (median of several runs), the ratio, and the encoder's peak
// resident memory. The 16-bit tapes are synthesised directly at 44100 Hz;
// the first case's target is a ratio of at most 1.2. With --one it encodes
// the first case once, in its own process, and prints the WAV's size;
// --one=N the Nth.
//
//   build/encode_bench [--one[=N]] [directory]     (default: a fresh directory in /tmp)
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/program_state.h"
#include "bench_support.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"
#include "run/input_files.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"

namespace {

constexpr int runs = 5;
constexpr std::size_t largest_bin_file = 24281;

std::vector<unsigned char> split_rom_input(std::size_t size)
{
    std::vector<unsigned char> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<unsigned char>(i * 17);
    image[0] = 'A';
    image[1] = 'B';
    image[2] = 0x10;
    image[3] = 0x40;
    return image;
}

long file_size(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Not inlined, so that an instruction count can be limited to it.
[[gnu::noinline]] void encode_in_process(const char* name, int baud, int wide)
{
    reset_program_state();
    use_file_inputs();
    std::strcpy(program.run.first_name, name);
    std::strcpy(program.run.first_name_as_typed, name);
    std::strcpy(program.run.wav_path, "bench.wav");
    program.settings.baud = baud;
    program.settings.amplitude = 100;
    program.settings.wide_output = wide;
    init_signal();
    encode_single();
    release_run_resources();
}

struct Case {
    const char* label;
    const char* input_name;
    std::vector<unsigned char> input;
    int baud;
    int wide;
};

// dd writes `bytes` in 256 KB blocks to a temporary file, which is then
// renamed over copy.wav.
void dd_then_rename(long bytes)
{
    char command[256];
    std::snprintf(command, sizeof command,
                  "dd if=/dev/zero of=copy.tmp bs=256K count=%ld iflag=count_bytes status=none && mv copy.tmp copy.wav",
                  bytes);
    if (std::system(command) != 0) {
        std::fprintf(stderr, "dd failed\n");
        std::exit(1);
    }
}

}  // namespace

namespace {

void measure_encoding(const std::string& dir, const Case& c)
{
    const std::string input = dir + "/" + c.input_name;
    bench::write_whole(input, c.input);
    // dd's file is renamed over an existing one; the encoder makes its WAV
    // anew (an existing one would be asked about).
    bench::write_whole(dir + "/copy.wav", {0});
    std::vector<double> encoder_times;
    std::vector<double> dd_times;
    long peak_kb = 0;
    long size = 0;
    for (int i = 0; i < runs; ++i) {
        std::remove((dir + "/bench.wav").c_str());
        encoder_times.push_back(
            bench::run_in_child([&] { encode_in_process(c.input_name, c.baud, c.wide); }, &peak_kb));
        size = file_size(dir + "/bench.wav");
        dd_times.push_back(bench::run_in_child([&] { dd_then_rename(size); }, nullptr));
        if (file_size(dir + "/copy.wav") != size) {
            std::fprintf(stderr, "dd wrote %ld bytes, not %ld\n", file_size(dir + "/copy.wav"), size);
            std::exit(1);
        }
    }
    std::remove((dir + "/copy.wav").c_str());
    std::remove((dir + "/bench.wav").c_str());
    const double encoder = bench::median(encoder_times);
    const double plain = bench::median(dd_times);
    std::printf("%-44s %9ld bytes  encoder %7.1f ms  dd %7.1f ms  ratio %.2f  peak %ld KB\n", c.label, size,
                encoder * 1000, plain * 1000, encoder / plain, peak_kb);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr int case_count = 5;
    const int one_case = bench::take_one_case_option(argc, argv, case_count);
    const bench::WorkDirectory work = bench::enter_work_directory(argc, argv);
    const std::string& dir = work.path;
    const Case cases[] = {
        // 24281 bytes: the largest BIN a tape may carry (its 24274 program
        // bytes end right below BASIC's stack); a 25000-byte one is refused.
        {"/e BIN 24281 bytes, 1200 baud, 16-bit", "prog.bin", bench::bin_file(largest_bin_file), 1200, 1},
        {"/e BIN 24281 bytes, 1200 baud, 8-bit", "prog.bin", bench::bin_file(largest_bin_file), 1200, 0},
        {"/e BIN 24281 bytes, 2400 baud, 16-bit", "prog.bin", bench::bin_file(largest_bin_file), 2400, 1},
        {"/e BIN 24281 bytes, 3600 baud, 16-bit", "prog.bin", bench::bin_file(largest_bin_file), 3600, 1},
        {"/e ROM 33000 bytes split, 1200 baud, 16-bit", "game.rom", split_rom_input(33000), 1200, 1},
    };
    static_assert(sizeof cases / sizeof cases[0] == case_count);
    if (one_case != 0) {
        const Case& c = cases[one_case - 1];
        bench::write_whole(dir + "/" + c.input_name, c.input);
        encode_in_process(c.input_name, c.baud, c.wide);
        std::printf("%-44s %9ld bytes\n", c.label, file_size(dir + "/bench.wav"));
        std::remove((dir + "/bench.wav").c_str());
        std::remove((dir + "/" + c.input_name).c_str());
    } else {
        for (const Case& c : cases) {
            measure_encoding(dir, c);
        }
    }
    bench::leave_work_directory(work);
    return 0;
}
