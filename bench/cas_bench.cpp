// A CAS image of a multi-load game (256 KB: eight binary files of 32 KB)
// to a 16-bit WAV at 1200 baud, against the same file-system work done
// plainly: reading the image and writing a file of the WAV's size, renamed
// over the last one. Both run side by side in this one run; the target is
// a ratio of 1.3 at most. The encoder's peak memory is measured for a 64 KB
// and a 256 KB image: what it needs beyond the image does not grow with it.
// With --one it encodes the 64 KB image to the 16-bit WAV once, in its own
// process, and prints the WAV's size.
//
//   build/cas_bench [--one] [directory]     (default: a fresh directory in /tmp)
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench_support.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "tape/cas_image.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"
#include "run/input_files.h"
#include "signal/signal_state.h"

namespace {

constexpr int runs = 3;
constexpr std::size_t file_bytes = 32768;

// `files` binary files, each a header block and one data block of 32 KB
// (address header and program), the way a converter writes a multi-load
// game.
std::vector<unsigned char> game_image(int files)
{
    std::vector<unsigned char> image;
    for (int f = 0; f < files; ++f) {
        std::vector<unsigned char> header(10, 0xD0);
        const std::string name = "PART" + std::to_string(f) + "  ";
        header.insert(header.end(), name.begin(), name.begin() + 6);
        append_cas_block(image, header.data(), header.size());
        std::vector<unsigned char> data(file_bytes);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31 + f);
        append_cas_block(image, data.data(), data.size());
    }
    return image;
}

long file_size(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Not inlined, so that an instruction count can be limited to it.
[[gnu::noinline]] void encode_in_process(const char* name, int wide)
{
    reset_program_state();
    use_file_inputs();
    program.run.mode = run_mode_encode_single;
    std::strcpy(program.run.first_name, name);
    std::strcpy(program.run.first_name_as_typed, name);
    std::strcpy(program.run.wav_path, "bench.wav");
    program.settings.baud = 1200;
    program.settings.amplitude = 100;
    program.settings.wide_output = wide;
    init_signal();
    encode_single();
}

struct Measured {
    double encoder;
    double plain;
    long wav_size;
    long peak_kb;
};

Measured measure(const std::string& dir, const char* name, const std::vector<unsigned char>& image, int wide,
                 int repeat)
{
    const std::string input = dir + "/" + name;
    const std::string wav = dir + "/bench.wav";
    bench::write_whole(input, image);
    std::vector<double> encoder_times;
    std::vector<double> plain_times;
    Measured m{};
    for (int i = 0; i < repeat; ++i) {
        std::remove(wav.c_str());
        std::remove((wav + ".tmp").c_str());
        encoder_times.push_back(bench::run_in_child([&] { encode_in_process(name, wide); }, &m.peak_kb));
        m.wav_size = file_size(wav);
        plain_times.push_back(bench::run_in_child(
            [&] { bench::plain_work(input, image.size(), wav, static_cast<std::size_t>(m.wav_size)); }, nullptr));
    }
    m.encoder = bench::median(encoder_times);
    m.plain = bench::median(plain_times);
    std::remove(wav.c_str());
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool one_case = bench::take_one_case_option(argc, argv) != 0;
    const bench::WorkDirectory work = bench::enter_work_directory(argc, argv);
    const std::string& dir = work.path;
    if (one_case) {
        bench::write_whole(dir + "/small.cas", game_image(2));
        encode_in_process("small.cas", 1);
        std::printf("%-44s %10ld bytes\n", "CAS 64 KB, 1200 baud, 16-bit", file_size(dir + "/bench.wav"));
        std::remove((dir + "/bench.wav").c_str());
        std::remove((dir + "/small.cas").c_str());
        bench::leave_work_directory(work);
        return 0;
    }

    const std::vector<unsigned char> small = game_image(2);
    const std::vector<unsigned char> large = game_image(8);
    const Measured l = measure(dir, "game.cas", large, 1, runs);
    const Measured small_wide = measure(dir, "small.cas", small, 1, 1);
    const Measured small_narrow = measure(dir, "small.cas", small, 0, 1);
    const Measured large_narrow = measure(dir, "game.cas", large, 0, 1);

    std::printf("%-44s %10ld bytes  encoder %7.1f ms  plain %7.1f ms  ratio %.2f  peak %ld KB\n",
                "CAS 256 KB, 1200 baud, 16-bit", l.wav_size, l.encoder * 1000, l.plain * 1000, l.encoder / l.plain,
                l.peak_kb);
    // Beyond the image the tape needs the same buffers for any image; the
    // widening of an 8-bit WAV into the 16-bit form reads the 8-bit file
    // whole, so there the peak follows the tape's length.
    const auto beyond = [](const Measured& m, const std::vector<unsigned char>& image) {
        return m.peak_kb - static_cast<long>(image.size() / 1024);
    };
    std::printf("%-44s 64 KB image: %ld KB beyond it; 256 KB image: %ld KB beyond it\n",
                "peak memory, 8-bit WAV", beyond(small_narrow, small), beyond(large_narrow, large));
    std::printf("%-44s 64 KB image: %ld KB beyond it; 256 KB image: %ld KB beyond it\n",
                "peak memory, 16-bit WAV", beyond(small_wide, small), beyond(l, large));
    bench::leave_work_directory(work);
    return 0;
}
