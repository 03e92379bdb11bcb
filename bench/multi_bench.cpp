// The multi-file encoder against the file-system work it cannot avoid.
// Fifteen 24120-byte BIN files (the largest a chain may carry) as a loader chain at 1200 baud to the 8-bit
// WAV (about 42 MB), one run, against reading the same inputs and writing
// the same number of bytes in large writes to a temporary file renamed over
// an existing one. Each side runs in a child process of its own, so that
// its peak resident memory is its own; the chains of 3 files, in both
// forms, show that the peak does not grow with the number of files (one
// input is held at a time, and the 16-bit tape is written directly, never
// held or read back). With --one it encodes the 3-file chain to the 8-bit
// WAV once, in its own process, and prints the WAV's size.
//
//   build/multi_bench [--one] [directory]     (default: a fresh directory in /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"
#include "core/program_state.h"
#include "multi/encode_multi.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "run/encode_runs.h"
#include "run/input_files.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"

namespace {

constexpr int chain_files = 15;
constexpr int small_chain_files = 3;
// The largest chained BIN a tape may carry: 24113 program bytes end right
// below BASIC's stack.
constexpr std::size_t bin_file_size = 24113 + 7;
constexpr std::size_t baseline_write_block = 1 << 20;

struct Measured {
    double seconds = 0;
    long peak_kilobytes = 0;  // ru_maxrss
    long wav_bytes = 0;
};

std::string input_name(int k)
{
    char name[32];
    std::snprintf(name, sizeof name, "bin%02d.bin", k);
    return name;
}

void write_inputs()
{
    for (int k = 1; k <= chain_files; ++k) {
        std::vector<unsigned char> image(bin_file_size);
        const unsigned start = 0x8000;
        const unsigned end = start + bin_file_size - 7 - 1;
        const unsigned char header[7] = {0xFE, start & 0xFF, start >> 8, end & 0xFF, end >> 8, start & 0xFF, start >> 8};
        std::memcpy(image.data(), header, sizeof header);
        for (std::size_t i = 7; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 31 + k);
        std::FILE* f = std::fopen(input_name(k).c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
}

long file_size(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Runs `work` in a child; the child reports its elapsed seconds through a
// pipe, and wait4 gives its own peak resident memory.
template <typename Work>
Measured in_child(Work work)
{
    int report[2];
    if (pipe(report) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        const auto begin = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        (void)!write(report[1], &seconds, sizeof seconds);
        _exit(0);
    }
    close(report[1]);
    Measured m;
    if (read(report[0], &m.seconds, sizeof m.seconds) != sizeof m.seconds) {
        std::fprintf(stderr, "the child ended without a result\n");
        std::exit(1);
    }
    close(report[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    m.peak_kilobytes = usage.ru_maxrss;
    return m;
}

// Not inlined, so that an instruction count can be limited to it.
[[gnu::noinline]] void encode_chain(int files, int wide)
{
    reset_program_state();
    use_file_inputs();
    program.settings.baud = 1200;
    program.settings.amplitude = 100;
    program.settings.wide_output = wide;
    program.run.mode = run_mode_encode_multi;
    for (int k = 1; k <= files; ++k) {
        const int position = first_file_position + k - 1;
        std::snprintf(program.run.file_list[position], name_buffer_size, "%s", input_name(k).c_str());
        std::snprintf(program.run.file_list_as_typed[position], name_buffer_size, "%s", input_name(k).c_str());
    }
    std::snprintf(program.run.first_name, name_buffer_size, "%s", program.run.file_list[first_file_position]);
    std::snprintf(program.run.first_name_as_typed, name_buffer_size, "%s", program.run.first_name);
    std::snprintf(program.run.wav_path, name_buffer_size, "bin01.wav");
    init_signal();
    encode_multi(first_file_position + files);
    release_run_resources();
}

// What any encoder of this tape must do with the file system: read every
// input, write the WAV's bytes, and put the result in place.
void plain_file_work(int files, long wav_bytes)
{
    std::vector<unsigned char> input(bin_file_size);
    for (int k = 1; k <= files; ++k) {
        std::FILE* f = std::fopen(input_name(k).c_str(), "rb");
        (void)!std::fread(input.data(), 1, input.size(), f);
        std::fclose(f);
    }
    std::vector<unsigned char> block(baseline_write_block, 0x80);
    std::FILE* out = std::fopen("plain.tmp", "wb");
    for (long left = wav_bytes; left > 0;) {
        const std::size_t count = left < static_cast<long>(block.size()) ? static_cast<std::size_t>(left) : block.size();
        std::fwrite(block.data(), 1, count, out);
        left -= static_cast<long>(count);
    }
    std::fclose(out);
    std::rename("plain.tmp", "plain.wav");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool one_case = bench::take_one_case_option(argc, argv) != 0;
    const bench::WorkDirectory work = bench::enter_work_directory(argc, argv);
    write_inputs();
    if (one_case) {
        encode_chain(small_chain_files, 0);
        std::printf("multi-file loader chain, %d x %zu-byte BIN, 1200 baud, 8-bit WAV of %ld bytes\n",
                    small_chain_files, bin_file_size, file_size("bin01.wav"));
        std::remove("bin01.wav");
        for (int k = 1; k <= chain_files; ++k) std::remove(input_name(k).c_str());
        bench::leave_work_directory(work);
        return 0;
    }

    Measured encoder = in_child([] { encode_chain(chain_files, 0); });
    encoder.wav_bytes = file_size("bin01.wav");
    std::remove("bin01.wav");
    Measured small = in_child([] { encode_chain(small_chain_files, 0); });
    small.wav_bytes = file_size("bin01.wav");
    std::remove("bin01.wav");
    Measured wide = in_child([] { encode_chain(chain_files, 1); });
    wide.wav_bytes = file_size("bin01.wav");
    std::remove("bin01.wav");
    Measured small_wide = in_child([] { encode_chain(small_chain_files, 1); });
    small_wide.wav_bytes = file_size("bin01.wav");
    std::remove("bin01.wav");

    std::FILE* existing = std::fopen("plain.wav", "wb");
    std::fclose(existing);
    const long wav_bytes = encoder.wav_bytes;
    const Measured plain = in_child([wav_bytes] { plain_file_work(chain_files, wav_bytes); });
    std::remove("plain.wav");
    for (int k = 1; k <= chain_files; ++k) std::remove(input_name(k).c_str());
    bench::leave_work_directory(work);

    std::printf("multi-file loader chain, %d x %zu-byte BIN, 1200 baud, 8-bit WAV of %ld bytes\n", chain_files,
                bin_file_size, encoder.wav_bytes);
    std::printf("  encoder          %8.3f s   peak RSS %6ld KB\n", encoder.seconds, encoder.peak_kilobytes);
    std::printf("  plain file work  %8.3f s   peak RSS %6ld KB\n", plain.seconds, plain.peak_kilobytes);
    std::printf("  ratio            %8.2f x   (target <= 1.5)\n", encoder.seconds / plain.seconds);
    std::printf("  %d-file chain     %8.3f s   peak RSS %6ld KB   (WAV of %ld bytes)\n", small_chain_files,
                small.seconds, small.peak_kilobytes, small.wav_bytes);
    std::printf("16-bit WAV, 1200 baud:\n");
    std::printf("  %d-file chain    %8.3f s   peak RSS %6ld KB   (WAV of %ld bytes)\n", chain_files, wide.seconds,
                wide.peak_kilobytes, wide.wav_bytes);
    std::printf("  %d-file chain     %8.3f s   peak RSS %6ld KB   (WAV of %ld bytes)\n", small_chain_files,
                small_wide.seconds, small_wide.peak_kilobytes, small_wide.wav_bytes);
    std::printf("  peak grows by    %8ld KB from %d to %d files (flat: one input held at a time)\n",
                wide.peak_kilobytes - small_wide.peak_kilobytes, small_chain_files, chain_files);
    return 0;
}
