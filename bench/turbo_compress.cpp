// The turbo compression on real images: for each C-BIOS ROM (and noise,
// which does not pack), the packed size and its ratio, the in-place gap,
// and the packer's and the PC unpacker's time beside the time of copying
// the same bytes, all measured in one run. The Z80's own T-states a byte
// are counted by the z80 tests (tests/z80/turbo_unpack_test.cpp).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tape/turbo_compress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seed is fixed, so each run packs the same bytes and the figures can be compared between
// runs. The generator relies on unsigned arithmetic wrapping modulo 2^32.
Bytes noise(std::size_t count)
{
    Bytes bytes(count);
    std::uint32_t seed = 1;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods (bit 0 just alternates),
        // which a packer could exploit, so the byte is taken from bits 16 to 23.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/usr/share/cbios";
    std::vector<std::pair<std::string, Bytes>> inputs;
    // A missing directory is no error: the noise is then the only row, and with total_in still 0
    // the closing line is skipped.
    if (std::filesystem::is_directory(dir)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".rom") {
                std::ifstream file(entry.path(), std::ios::binary);
                inputs.emplace_back(entry.path().filename().string(),
                                    Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
            }
        }
    }
    // Directory iteration has no specified order; sorting by name keeps the rows comparable
    // between runs, and the noise is appended afterwards to stay last.
    std::sort(inputs.begin(), inputs.end());
    inputs.emplace_back("noise", noise(32768));
    constexpr int rounds = 5;
    std::printf("%-26s %7s %7s %7s %4s %10s %10s %10s\n", "input", "bytes", "packed", "ratio", "gap", "pack ms",
                "unpack ms", "copy ms");
    std::size_t total_in = 0, total_out = 0;
    for (const auto& [name, data] : inputs) {
        TurboCompressed packed;
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            // The last round's result stays in packed for the unpack loop and the table.
            packed = turbo_compress_in_place(data);
        }
        const double pack = seconds_since(start) / rounds;
        start = Clock::now();
        // Summing sizes and copied bytes gives the timed work a use, so that the compiler has less
        // reason to drop it.
        std::size_t check = 0;
        for (int i = 0; i < rounds; ++i) {
            check += turbo_decompress(packed.bytes)->size();
        }
        const double unpack = seconds_since(start) / rounds;
        // Allocated and zero-filled before the clock starts, so the copy time holds no allocation.
        Bytes copy(data.size());
        start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            std::memcpy(copy.data(), data.data(), data.size());
            check += copy[i % (copy.empty() ? 1 : copy.size())];
        }
        const double copied = seconds_since(start) / rounds;
        std::printf("%-26s %7zu %7zu %6.1f%% %4zu %10.3f %10.3f %10.4f\n", name.c_str(), data.size(),
                    packed.bytes.size(), 100.0 * static_cast<double>(packed.bytes.size()) / static_cast<double>(data.size()),
                    packed.in_place_gap, pack * 1e3, unpack * 1e3, copied * 1e3);
        if (check == 0) {
            std::printf("(nothing unpacked)\n");
        }
        // ROM names end in .rom, so none can be mistaken for the generated input, which would
        // spoil the total.
        if (name != "noise") {
            total_in += data.size();
            total_out += packed.bytes.size();
        }
    }
    if (total_in > 0) {
        std::printf("C-BIOS ROMs together: %zu -> %zu bytes (%.1f %%)\n", total_in, total_out,
                    100.0 * static_cast<double>(total_out) / static_cast<double>(total_in));
    }
    return 0;
}
