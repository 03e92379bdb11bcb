// Shared pieces of the benchmarks: timing, peak memory of a child process,
// and the plain file-system work that an encoding is measured against.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `work` in a forked child with standard output on /dev/null; returns
// the child's wall time and stores its peak resident memory in kilobytes.
template <typename Work>
double run_in_child(Work work, long* peak_kb)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const double elapsed = seconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "benchmark child failed (status %d)\n", status);
        std::exit(1);
    }
    if (peak_kb != nullptr) *peak_kb = usage.ru_maxrss;
    return elapsed;
}

// A BIN file of `size` bytes (its 7-byte header included) that loads at
// 0x9000 and starts there; the program is a pattern.
inline std::vector<unsigned char> bin_file(std::size_t size)
{
    std::vector<unsigned char> image(size);
    const std::uint16_t start = 0x9000;
    const auto end = static_cast<std::uint16_t>(start + size - 7 - 1);
    const unsigned char header[7] = {0xFE,
                                     static_cast<unsigned char>(start & 0xFF),
                                     static_cast<unsigned char>(start >> 8),
                                     static_cast<unsigned char>(end & 0xFF),
                                     static_cast<unsigned char>(end >> 8),
                                     static_cast<unsigned char>(start & 0xFF),
                                     static_cast<unsigned char>(start >> 8)};
    std::copy(header, header + 7, image.begin());
    for (std::size_t i = 7; i < size; ++i) image[i] = static_cast<unsigned char>(i * 31);
    return image;
}

inline void write_whole(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The same file-system work done plainly: read `read_bytes` of `input`,
// write `write_bytes` in 256 KB writes to a temporary file, and rename it
// over `target`, which exists (a rename over an existing file makes ext4
// start writing the new data back at once, as it does for the encoder).
inline void plain_work(const std::string& input, std::size_t read_bytes, const std::string& target,
                       std::size_t write_bytes)
{
    static std::vector<unsigned char> block(1 << 18, 0x80);
    if (read_bytes > 0) {
        std::FILE* in = std::fopen(input.c_str(), "rb");
        std::size_t left = read_bytes;
        while (left > 0) {
            const std::size_t got = std::fread(block.data(), 1, left < block.size() ? left : block.size(), in);
            if (got == 0) break;
            left -= got;
        }
        std::fclose(in);
    }
    const std::string temporary = target + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    std::size_t left = write_bytes;
    while (left > 0) {
        const std::size_t count = left < block.size() ? left : block.size();
        std::fwrite(block.data(), 1, count, out);
        left -= count;
    }
    std::fclose(out);
    std::rename(temporary.c_str(), target.c_str());
}

// The directory a benchmark works in: the one named on its command line,
// or a fresh one in /tmp that leave_work_directory removes again.
struct WorkDirectory {
    std::string path;
    bool made_here;
};

inline WorkDirectory enter_work_directory(int argc, char** argv)
{
    WorkDirectory dir{};
    if (argc > 1) {
        dir.path = argv[1];
    } else {
        char pattern[] = "/tmp/tonelux-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir.path = pattern;
        dir.made_here = true;
    }
    if (chdir(dir.path.c_str()) != 0) {
        std::perror(dir.path.c_str());
        std::exit(1);
    }
    return dir;
}

inline void leave_work_directory(const WorkDirectory& dir)
{
    if (dir.made_here) {
        std::error_code ignored;
        std::filesystem::remove_all(dir.path, ignored);
    }
}

// `--one` ahead of the directory: the benchmark runs only its
// representative case, once, in its own process, so that a tool such as
// callgrind counts that case's instructions (a count that repeats where
// wall times on a busy machine do not). `--one=N` picks the Nth of a
// benchmark's `cases` instead of the first. Gives the case's number, or 0
// without the option, which is taken off the command line.
inline int take_one_case_option(int& argc, char**& argv, int cases = 1)
{
    if (argc < 2 || std::strncmp(argv[1], "--one", 5) != 0) return 0;
    int chosen = 0;
    if (argv[1][5] == '\0') {
        chosen = 1;
    } else if (argv[1][5] == '=') {
        char* end = nullptr;
        const long n = std::strtol(argv[1] + 6, &end, 10);
        if (end != argv[1] + 6 && *end == '\0' && n >= 1 && n <= cases) chosen = static_cast<int>(n);
    }
    if (chosen == 0) {
        std::fprintf(stderr, "%s: give --one or --one=N with N from 1 to %d\n", argv[1], cases);
        std::exit(2);
    }
    argv[1] = argv[0];
    ++argv;
    --argc;
    return chosen;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
