// Encoding and widening against the cost of the same file-system work done
// plainly. Prints one line per case: both times (median of several runs),
// the ratio, and the encoder's peak resident memory.
//
//   build/encode_bench [directory]     (default: a fresh directory in /tmp)
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/program_state.h"
#include "bench_support.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "signal/widen.h"
#include "tape/encode_single.h"

namespace {

constexpr int runs = 5;

std::vector<unsigned char> bin_input(std::size_t size)
{
    std::vector<unsigned char> image(size);
    const std::uint16_t start = 0x9000;
    const std::uint16_t end = static_cast<std::uint16_t>(start + size - 7 - 1);
    image[0] = 0xFE;
    image[1] = start & 0xFF;
    image[2] = start >> 8;
    image[3] = end & 0xFF;
    image[4] = end >> 8;
    image[5] = start & 0xFF;
    image[6] = start >> 8;
    for (std::size_t i = 7; i < size; ++i) image[i] = static_cast<unsigned char>(i * 31);
    return image;
}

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

void encode_in_process(const char* name, int wide)
{
    reset_program_state();
    std::strcpy(run_state.first_name, name);
    std::strcpy(run_state.first_name_as_typed, name);
    std::strcpy(run_state.wav_path, "bench.wav");
    settings.baud = 1200;
    settings.amplitude = 100;
    settings.wide_output = wide;
    settings.stretch_factor = 4;
    init_signal();
    encode_single();
}

struct Case {
    const char* label;
    const char* input_name;
    std::vector<unsigned char> input;
    int wide;
};

void measure_encoding(const std::string& dir, const Case& c)
{
    const std::string input = dir + "/" + c.input_name;
    const std::string wav = dir + "/bench.wav";
    bench::write_whole(input, c.input);
    std::vector<double> encoder_times;
    std::vector<double> plain_times;
    long peak_kb = 0;
    long eight_bit_size = 0;
    long final_size = 0;
    for (int i = 0; i < runs; ++i) {
        std::remove(wav.c_str());
        std::remove((wav + ".tmp").c_str());
        encoder_times.push_back(bench::run_in_child([&] { encode_in_process(c.input_name, c.wide); }, &peak_kb));
        final_size = file_size(wav);
        eight_bit_size = c.wide ? (final_size - 93) / 16 + 93 : final_size;
        // The encoder's file-system work: read the input, write the 8-bit
        // WAV; with widening also read it back, write the 16-bit file and
        // rename it over the 8-bit one.
        plain_times.push_back(bench::run_in_child(
            [&] {
                bench::plain_work(input, c.input.size(), wav, static_cast<std::size_t>(eight_bit_size));
                if (c.wide) {
                    bench::plain_work(wav, static_cast<std::size_t>(eight_bit_size), wav,
                                      static_cast<std::size_t>(final_size));
                }
            },
            nullptr));
    }
    const double encoder = bench::median(encoder_times);
    const double plain = bench::median(plain_times);
    std::printf("%-44s %9ld bytes  encoder %7.1f ms  plain %7.1f ms  ratio %.2f  peak %ld KB\n", c.label, final_size,
                encoder * 1000, plain * 1000, encoder / plain, peak_kb);
}

void measure_widening(const std::string& dir)
{
    // A 4 MB 8-bit WAV, as a 32 KB cartridge makes at 1200 baud.
    chdir(dir.c_str());
    const Case split{"", "big.rom", split_rom_input(32768), 0};
    bench::write_whole(dir + "/big.rom", split.input);
    std::remove("bench.wav");
    bench::run_in_child([&] { encode_in_process("big.rom", 0); }, nullptr);
    std::rename("bench.wav", "source.wav");
    const long eight_bit_size = file_size("source.wav");
    const std::size_t wide_size = static_cast<std::size_t>(eight_bit_size - 93) * 16 + 93;

    std::vector<double> widen_times;
    std::vector<double> plain_times;
    long peak_kb = 0;
    for (int i = 0; i < runs; ++i) {
        std::system("cp source.wav bench.wav");
        widen_times.push_back(bench::run_in_child(
            [&] {
                std::strcpy(run_state.wav_path, "bench.wav");
                settings.stretch_factor = 4;
                settings.inverted = 0;
                widen_wav();
            },
            &peak_kb));
        std::system("cp source.wav bench.wav");
        plain_times.push_back(bench::run_in_child(
            [&] { bench::plain_work("bench.wav", static_cast<std::size_t>(eight_bit_size), "bench.wav", wide_size); },
            nullptr));
    }
    const double widen = bench::median(widen_times);
    const double plain = bench::median(plain_times);
    std::printf("%-44s %9zu bytes  widen   %7.1f ms  plain %7.1f ms  ratio %.2f  peak %ld KB\n",
                "widen_wav, 4 MB 8-bit file to 16-bit", wide_size, widen * 1000, plain * 1000, widen / plain, peak_kb);
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::WorkDirectory work = bench::enter_work_directory(argc, argv);
    const std::string& dir = work.path;
    measure_widening(dir);
    const Case cases[] = {
        {"BIN 25000 bytes, 1200 baud, 8-bit", "prog.bin", bin_input(25000), 0},
        {"BIN 25000 bytes, 1200 baud, 16-bit", "prog.bin", bin_input(25000), 1},
        {"ROM 33000 bytes split, 1200 baud, 8-bit", "game.rom", split_rom_input(33000), 0},
        {"ROM 33000 bytes split, 1200 baud, 16-bit", "game.rom", split_rom_input(33000), 1},
    };
    for (const Case& c : cases) {
        measure_encoding(dir, c);
    }
    bench::leave_work_directory(work);
    return 0;
}
