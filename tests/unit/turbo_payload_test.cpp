// What a checked input sends on a turbo tape: a BIN's range at its start,
// a cartridge where its INIT belongs, a BASIC program at TXTTAB.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tape/turbo_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The smallest image with a cartridge header: "AB", then the INIT address low byte first, and
// zeros up to the requested size.
Bytes cartridge(std::size_t size, std::uint16_t init)
{
    Bytes rom(size, 0x00);
    rom[0] = 'A';
    rom[1] = 'B';
    rom[2] = static_cast<std::uint8_t>(init);
    rom[3] = static_cast<std::uint8_t>(init >> 8);
    return rom;
}

struct PayloadRow {
    const char* name;
    TapeFileType type;
    Bytes image;
    TurboKind kind;
    std::uint16_t load, exec;
    // Only the length of the payload is compared, not its contents.
    std::size_t bytes;
};

class TurboPayloadOf : public testing::TestWithParam<PayloadRow> {};

TEST_P(TurboPayloadOf, IsWhatTheReaderLoads)
{
    const PayloadRow& row = GetParam();
    const TurboPayload p = turbo_payload_of(row.type, row.image.data(), static_cast<std::uint32_t>(row.image.size()));
    EXPECT_EQ(p.kind, row.kind);
    EXPECT_EQ(p.load_address, row.load);
    EXPECT_EQ(p.exec_address, row.exec);
    EXPECT_EQ(p.bytes.size(), row.bytes);
}

// The end address is inclusive, so 0xC000 to 0xC0FF names 256 bytes. The number of program bytes
// is given separately, which lets a file be longer than the range in its header.
Bytes bin(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes)
{
    Bytes image = {0xFE,
                   static_cast<std::uint8_t>(start),
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(end),
                   static_cast<std::uint8_t>(end >> 8),
                   static_cast<std::uint8_t>(exec),
                   static_cast<std::uint8_t>(exec >> 8)};
    image.resize(image.size() + program_bytes, 0x5A);
    return image;
}

// With 300 program bytes behind a 256-byte range, the last 44 are dropped. A 16K cartridge loads
// at the start of the page its INIT points into: 0x4010 gives 0x4000 and 0x8010 gives 0x8000. The
// 500-byte BASIC file loses its one marker byte, leaving 499, and has no exec address, so 0 is
// expected.
INSTANTIATE_TEST_SUITE_P(
    Table, TurboPayloadOf,
    testing::Values(
        PayloadRow{"BinTheRangeItsHeaderNames", tape_type_bin, bin(0xC000, 0xC0FF, 0xC010, 256), TurboKind::bin,
                   0xC000, 0xC010, 256},
        PayloadRow{"BinBytesPastTheRangeAreNotSent", tape_type_bin, bin(0xC000, 0xC0FF, 0xC000, 300), TurboKind::bin,
                   0xC000, 0xC000, 256},
        PayloadRow{"Rom16KWithInitInPage1", tape_type_rom, cartridge(16384, 0x4010), TurboKind::rom, 0x4000, 0x4010,
                   16384},
        PayloadRow{"Rom16KWithInitInPage2", tape_type_rom, cartridge(16384, 0x8010), TurboKind::rom, 0x8000, 0x8010,
                   16384},
        PayloadRow{"Rom32KAtPage1", tape_type_rom, cartridge(32768, 0x4020), TurboKind::rom, 0x4000, 0x4020, 32768},
        PayloadRow{"Rom8K", tape_type_rom, cartridge(8192, 0x4010), TurboKind::rom, 0x4000, 0x4010, 8192},
        PayloadRow{"BasicWithoutItsMarker", tape_type_bas, Bytes(500, 0xFF), TurboKind::bas, basic_text_address, 0,
                   499}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
