// The MSX memory limits proven in the emulated MSX with BASIC's stack where
// BASIC has it (STKTOP 0xF0A0): for every loader, the largest input the
// encoder accepts is BLOAD'ed without touching the stack BLOAD runs on,
// runs with its stack above every byte it loads or moves, and ends where
// it should; one byte more, and the encoder refuses it (or, for a page-1
// cartridge image, sends it in two parts, which load too). The tape files
// are made from the encoder's own images and patches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "loaders/msx_memory.h"
#include "tape/cartridge.h"
#include "tape/input_image.h"
#include "z80/cartridge_support.h"
#include "z80/msx_machine.h"

namespace {

using cartridge_support::Bytes;
using cartridge_support::cartridge_image;
using cartridge_support::slice;

Bytes bin_file_image(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes)
{
    Bytes image = {0xFE,
                   static_cast<std::uint8_t>(start),
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(end),
                   static_cast<std::uint8_t>(end >> 8),
                   static_cast<std::uint8_t>(exec),
                   static_cast<std::uint8_t>(exec >> 8)};
    for (std::size_t i = 0; i < program_bytes; ++i) {
        image.push_back(static_cast<std::uint8_t>((i * 2654435761u) >> 11));
    }
    return image;
}

// The data part of the BIN's tape file as the encoders make it: the loader
// with the program's words and sum, then every program byte of the file.
Bytes loader_tape_data(const std::uint8_t* loader, std::size_t length, const Bytes& bin)
{
    const std::uint16_t start = static_cast<std::uint16_t>(bin[1] | (bin[2] << 8));
    const std::uint16_t end = static_cast<std::uint16_t>(bin[3] | (bin[4] << 8));
    const std::uint16_t exec = static_cast<std::uint16_t>(bin[5] | (bin[6] << 8));
    Bytes data(loader, loader + length);
    patch_stub_header(data.data(), start, static_cast<std::uint16_t>(end + 1), exec,
                      payload_checksum(bin.data() + bin_header_size, static_cast<std::size_t>(end - start) + 1));
    data.insert(data.end(), bin.begin() + bin_header_size, bin.end());
    return data;
}

std::string end_name(const msx::RunResult& r) { return msx::run_end_name(r.end); }

// The emulated MSX is a model of its own; the limits the encoder keeps
// must be the machine it models.
static_assert(msx::basic_stack_top == basic_stack_top && msx::copier_address == copier_address &&
                  msx::bload_address == loader_load_address,
              "the emulated MSX and the encoder's memory limits describe different machines");

// ---------------------------------------------------------------------------
// BIN files behind BinStub and ChainedBinStub: the loaded range and the
// destination.

struct BinLimitRow {
    const char* name;
    bool chained;
    std::uint16_t start, end;
    std::size_t program_bytes;  // the largest accepted; one more is refused
    bool grow_range;            // the next byte more extends the range (a destination limit)
};

class BinLimit : public testing::TestWithParam<BinLimitRow> {};

TEST_P(BinLimit, LargestLoadsAndRunsAndOneByteMoreIsRefused)
{
    const BinLimitRow& row = GetParam();
    const std::uint8_t* loader = row.chained ? chained_bin_stub_image : bin_stub_image;
    const std::size_t length = row.chained ? chained_bin_stub_length : bin_stub_length;
    const std::uint16_t payload = row.chained ? chained_bin_stub_payload_address : bin_stub_payload_address;
    const Bytes bin = bin_file_image(row.start, row.end, row.start, row.program_bytes);
    ASSERT_EQ(check_bin_image(bin.data(), bin.size(), payload), 0);

    msx::MsxMachine machine;
    const Bytes data = loader_tape_data(loader, length, bin);
    ASSERT_TRUE(machine.bload_bytes(msx::bload_address, data)) << "BLOAD ran over its own stack";
    machine.add_stop_address(row.start);
    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(end_name(result), "reached_stop_address");
    const std::size_t range = static_cast<std::size_t>(row.end - row.start) + 1;
    EXPECT_EQ(machine.ram_bytes(row.start, range), slice(bin, bin_header_size, range));
    // The program starts with BASIC's return address on top of the stack,
    // and the loader's stack never came down to a byte it loaded or moved.
    EXPECT_EQ(result.registers.sp, msx::basic_stack_top - 2);
    EXPECT_EQ(machine.ram_word(result.registers.sp), msx::basic_return_address);
    const std::uint32_t highest = std::max<std::uint32_t>(msx::bload_address + data.size() - 1, row.end);
    EXPECT_GT(result.lowest_stack, highest);
    EXPECT_GE(result.lowest_stack, basic_stack_floor) << "the loader needs more than the reserve";
    EXPECT_GE(result.lowest_stack, msx::basic_stack_top - 16) << "the loader's own stack use grew";

    const std::uint16_t longer_end = row.grow_range ? static_cast<std::uint16_t>(row.end + 1) : row.end;
    const Bytes longer = bin_file_image(row.start, longer_end, row.start, row.program_bytes + 1);
    EXPECT_EQ(check_bin_image(longer.data(), longer.size(), payload), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BinLimit,
    testing::Values(
        // BinStub and 24274 program bytes fill 0x9000..0xEF9F.
        BinLimitRow{"bin_stub_load_up_to_ef9f", false, 0x8000, 0x8000 + 24273, 24274, false},
        BinLimitRow{"bin_stub_destination_up_to_ef9f", false, 0xC000, 0xEF9F, 0x2FA0, true},
        // ChainedBinStub and 24113 program bytes fill 0x9000..0xEF9F; its
        // loading screen runs on the stack with the BIOS calls.
        BinLimitRow{"chained_stub_load_up_to_ef9f", true, 0x8000, 0x8000 + 24112, 24113, false},
        BinLimitRow{"chained_stub_destination_up_to_ef9f", true, 0xD000, 0xEF9F, 0x1FA0, true}),
    [](const testing::TestParamInfo<BinLimitRow>& info) { return std::string(info.param.name); });

// A BIN on a plain tape goes to its own addresses: BLOAD may fill memory up
// to the stack it runs on and again from STKTOP on, never the stack.
TEST(PlainBinLimit, BloadLoadsAroundItsStackOnly)
{
    struct Row {
        std::uint16_t start, end;
        int error;
        bool loads;
    };
    for (const Row& r : {Row{0xE000, 0xEF9F, 0, true}, Row{0xE000, 0xEFA0, 8, true}, Row{0xF0A0, 0xF0FF, 0, true},
                         Row{0xF09F, 0xF0FF, 8, false}, Row{0xEF00, 0xF100, 8, false}}) {
        const std::size_t range = static_cast<std::size_t>(r.end - r.start) + 1;
        const Bytes bin = bin_file_image(r.start, r.end, r.start, range);
        EXPECT_EQ(check_bin_image(bin.data(), bin.size(), 0), r.error) << std::hex << r.start << "-" << r.end;
        msx::MsxMachine machine;
        // 0xEFA0 is inside the reserve but below what the emulated BLOAD
        // uses: the limit keeps a margin for the real routines.
        EXPECT_EQ(machine.bload_bytes(r.start, slice(bin, bin_header_size, range)), r.loads)
            << std::hex << r.start << "-" << r.end;
    }
}

// ---------------------------------------------------------------------------
// Cartridge images in one part behind RomStub.

struct RomLimitRow {
    const char* name;
    std::uint16_t init;
    std::uint16_t destination;
    RomKind one_byte_more_kind;
    int one_byte_more_error;
};

class RomStubLimit : public testing::TestWithParam<RomLimitRow> {};

TEST_P(RomStubLimit, LargestOnePartLoadsAndStartsAndOneByteMoreDoesNotGoInOne)
{
    const RomLimitRow& row = GetParam();
    const std::size_t size = largest_one_part_relocated_image;
    const Bytes image = cartridge_image(size, row.init);
    ASSERT_EQ(rom_kind(static_cast<std::uint32_t>(size), image[3]), RomKind::relocated);
    ASSERT_EQ(check_cartridge_image(image.data(), static_cast<std::uint32_t>(size)), 0);

    msx::MsxMachine machine(1);
    const Bytes file = cartridge_support::rom_stub_file(image);
    ASSERT_EQ(msx::bload_address + file.size() - 1, 0xEF9Fu);
    ASSERT_TRUE(machine.bload_bytes(msx::bload_address, file)) << "BLOAD ran over its own stack";
    machine.add_stop_address(row.init);
    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(end_name(result), "reached_stop_address");
    EXPECT_EQ(machine.ram_bytes(row.destination, size), image);
    EXPECT_GT(result.lowest_stack, 0xEF9F);
    EXPECT_GE(result.lowest_stack, basic_stack_floor);
    EXPECT_GE(result.lowest_stack, msx::basic_stack_top - 16) << "the loader's own stack use grew";

    const Bytes longer = cartridge_image(size + 1, row.init);
    EXPECT_EQ(rom_kind(static_cast<std::uint32_t>(size + 1), longer[3]), row.one_byte_more_kind);
    EXPECT_EQ(check_cartridge_image(longer.data(), static_cast<std::uint32_t>(size + 1)), row.one_byte_more_error);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RomStubLimit,
    testing::Values(RomLimitRow{"page_1_image_then_two_parts", 0x4010, 0x4000, RomKind::split, 0},
                    RomLimitRow{"page_0_image_then_refused", 0x0010, 0x0000, RomKind::relocated, 8}),
    [](const testing::TestParamInfo<RomLimitRow>& info) { return std::string(info.param.name); });

// What the encoder used to send in one part: 24999 bytes behind RomStub
// reach 0xF289, and BLOAD runs over BASIC's stack before the loader runs.
TEST(RomStubLimit, The24999ByteImageOfOldCannotBeLoadedInOnePart)
{
    const Bytes image = cartridge_image(24999, 0x4010);
    msx::MsxMachine machine;
    EXPECT_FALSE(machine.bload_bytes(msx::bload_address, cartridge_support::rom_stub_file(image)));
}

// One byte more than one part holds, and the longest image below the
// split size, go in two parts to 0x4000; both parts load below the stack,
// and the whole image stands in RAM from 0x4000 for the restart.
TEST(RomStubLimit, PageOneImagesTooLongForOnePartLoadInTwo)
{
    for (const std::size_t size : {static_cast<std::size_t>(largest_one_part_relocated_image) + 1,
                                   static_cast<std::size_t>(split_rom_threshold) - 1}) {
        SCOPED_TRACE(size);
        const Bytes image = cartridge_image(size, 0x7F10);
        ASSERT_EQ(rom_kind(static_cast<std::uint32_t>(size), image[3]), RomKind::split);
        ASSERT_EQ(split_base(image[3]), 0x4000);
        msx::MsxMachine machine(2);
        ASSERT_TRUE(machine.bload_bytes(msx::bload_address, cartridge_support::rom_part1_stub_file(image, "twopar")));
        const msx::RunResult first = machine.bload_run();
        ASSERT_EQ(end_name(first), "returned_to_basic");
        EXPECT_GE(first.lowest_stack, msx::basic_stack_top - 16);
        machine.ram(msx::getpnt) = machine.ram(msx::putpnt);
        machine.ram(msx::getpnt + 1) = machine.ram(msx::putpnt + 1);
        ASSERT_TRUE(machine.bload_bytes(msx::bload_address, cartridge_support::rom_part2_stub_file(image)));
        const msx::RunResult second = machine.bload_run();
        ASSERT_EQ(end_name(second), "called_far");
        EXPECT_GE(second.lowest_stack, msx::basic_stack_top - 16);
        EXPECT_EQ(machine.ram_bytes(0x4000, size), image);
    }
}

}  // namespace
