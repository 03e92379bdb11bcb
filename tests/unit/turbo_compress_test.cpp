// The turbo tapes' compression: every table row packs and unpacks to the
// same bytes, the stream's length and in-place gap are what the decoder
// finds, and streams that are not whole are refused, never read past.
#include <gtest/gtest.h>

#include "support/msx_images.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tape/turbo_compress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeated(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

Bytes pattern(std::size_t count, const Bytes& unit)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(unit[i % unit.size()]);
    }
    return bytes;
}

// Text-like data: words from a small vocabulary, as a BASIC program's
// tokens and strings repeat.
Bytes words(std::size_t count)
{
    const char* vocabulary[] = {"PRINT ", "GOTO ", "A$=", "FOR I=1 TO ", "NEXT ", "\"HELLO\" ", "10 ", "20 "};
    Bytes bytes;
    std::uint32_t seed = 7;
    while (bytes.size() < count) {
        seed = seed * 1103515245u + 12345u;
        const std::string w = vocabulary[(seed >> 16) % 8];
        bytes.insert(bytes.end(), w.begin(), w.end());
    }
    bytes.resize(count);
    return bytes;
}

struct RoundTripRow {
    const char* name;
    // Made by the case that checks it: every test process registers every
    // row, and only one of them runs in it.
    Bytes (*make)();
    std::size_t most_compressed;  // the stream is at most this long
};

std::vector<RoundTripRow> round_trip_rows()
{
    return {
        {"Empty", [] { return Bytes{}; }, 5},
        {"OneByte", [] { return Bytes{0x42}; }, 7},
        {"TwoEqualBytes", [] { return Bytes{7, 7}; }, 8},
        {"RunOf1000Zeros", [] { return repeated(1000, 0x00); }, 12},
        {"RunOf70000Bytes", [] { return repeated(70000, 0xFF); }, 20},  // longer than one match can be
        {"AlternatingPair", [] { return pattern(4096, {0xAA, 0x55}); }, 16},
        {"ShortCycle", [] { return pattern(5000, {1, 2, 3, 4, 5, 6, 7}); }, 24},
        {"Noise1000", [] { return noise(1000, 1); }, 1000 + 1000 / 8 + 6},
        {"Noise65536", [] { return noise(65536, 2); }, 65536 + 65536 / 8 + 6},
        {"Words", [] { return words(20000); }, 20000 / 2},
        {"RepeatBeyond256", [] { return far_repeat(1000); }, 1000 + 1000 / 8 + 40},
        {"RepeatBeyond32K", [] { return far_repeat(40000); }, 40000 + 40000 / 8 + 40},
        {"AllByteValues", [] { return pattern(256, noise(256, 3)); }, 256 + 256 / 8 + 6},
    };
}

class TurboRoundTrip : public testing::TestWithParam<RoundTripRow> {};

TEST_P(TurboRoundTrip, UnpacksToTheSameBytes)
{
    const RoundTripRow& row = GetParam();
    const Bytes data = row.make();
    const Bytes packed = turbo_compress(data);
    EXPECT_LE(packed.size(), row.most_compressed);
    const auto unpacked = turbo_decompress(packed, std::max<std::size_t>(data.size(), 1));
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, data);
    EXPECT_EQ(turbo_compressed_length(packed, data.size() + 1), packed.size());
}

TEST_P(TurboRoundTrip, BytesAfterTheEndMarkAreNotRead)
{
    const RoundTripRow& row = GetParam();
    const Bytes data = row.make();
    Bytes packed = turbo_compress(data);
    const std::size_t length = packed.size();
    packed.insert(packed.end(), {0x00, 0xFF, 0x80});
    EXPECT_EQ(turbo_compressed_length(packed, data.size() + 1), length);
    EXPECT_EQ(turbo_decompress(packed, data.size() + 1), data);
}

TEST_P(TurboRoundTrip, EveryCutStreamIsRefused)
{
    const RoundTripRow& row = GetParam();
    const Bytes data = row.make();
    const Bytes packed = turbo_compress(data);
    // Every cut for a short stream; for a long one, cuts spread over it.
    const std::size_t stride = packed.size() > 2000 ? packed.size() / 500 : 1;
    for (std::size_t cut = 0; cut < packed.size(); cut += stride) {
        const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(turbo_decompress(part, data.size() + 1).has_value()) << "cut at " << cut;
    }
}

TEST_P(TurboRoundTrip, InPlaceGapIsWhatTheCompressorReports)
{
    const RoundTripRow& row = GetParam();
    const Bytes data = row.make();
    const TurboCompressed packed = turbo_compress_in_place(data);
    EXPECT_EQ(packed.bytes, turbo_compress(data));
    EXPECT_EQ(turbo_in_place_gap(packed.bytes, data.size() + 1), packed.in_place_gap);
}

INSTANTIATE_TEST_SUITE_P(Table, TurboRoundTrip, testing::ValuesIn(round_trip_rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Data that does not compress is longer packed than unpacked: the stream
// reaches past the output's end by that much and a byte or two. Data that
// packs needs only its end mark's bytes past the output.
TEST(TurboInPlaceGap, NoiseNeedsItsGrowthARunItsEndMark)
{
    const auto noisy = turbo_compress_in_place(noise(4000, 11));
    ASSERT_GT(noisy.bytes.size(), 4000u);
    EXPECT_GE(noisy.in_place_gap, noisy.bytes.size() - 4000);
    EXPECT_LE(noisy.in_place_gap, noisy.bytes.size() - 4000 + 2);
    EXPECT_EQ(turbo_compress_in_place(repeated(4000, 0)).in_place_gap, 4u);
}

TEST(TurboDecompress, RefusesOutputPastTheLimit)
{
    const Bytes data = repeated(1000, 9);
    const Bytes packed = turbo_compress(data);
    EXPECT_FALSE(turbo_decompress(packed, 999).has_value());
    EXPECT_TRUE(turbo_decompress(packed, 1000).has_value());
}

TEST(TurboDecompress, RefusesAMatchBeforeTheFirstByte)
{
    // Flag 1, length gamma 1 ("1"), offset-high gamma 1 ("1"), low byte 0:
    // a match one byte back with nothing written yet.
    const Bytes stream = {0b11100000, 0x00};
    EXPECT_FALSE(turbo_decompress(stream).has_value());
}

// The format pinned: a literal, a two-byte match one back, the end mark.
TEST(TurboCompress, StreamOfAShortRunIsTheDocumentedBits)
{
    // Bit byte: 0 (a literal), 1 (a match), 1 (length - 1 = 1), 1 (offset
    // high + 1 = 1), 1 (the end mark's match flag), then the end mark's 32
    // zeros run on into four more bit bytes. The literal 'A' and the offset's
    // low byte follow the bits that announced them, in the order read.
    const Bytes packed = turbo_compress(Bytes{'A', 'A', 'A'});
    EXPECT_EQ(packed, (Bytes{0b01111000, 'A', 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(turbo_decompress(packed), (Bytes{'A', 'A', 'A'}));
}

// C-BIOS's ROMs: real MSX code and data.
TEST(TurboCompress, EveryCbiosRomRoundTripsAndShrinks)
{
    const std::filesystem::path dir = "/usr/share/cbios";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << "C-BIOS is installed by scripts/setup";
    int roms = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".rom") {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const Bytes rom((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(rom.empty());
        const TurboCompressed packed = turbo_compress_in_place(rom);
        EXPECT_LT(packed.bytes.size(), rom.size() * 9 / 10) << entry.path();
        EXPECT_EQ(turbo_decompress(packed.bytes), rom) << entry.path();
        ++roms;
    }
    EXPECT_GE(roms, 10);
}

}  // namespace
