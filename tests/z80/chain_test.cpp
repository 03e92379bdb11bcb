// A loader chain really chains: on the emulated MSX, each file of the tape
// is loaded at 0x9000 as BLOAD ",r" loads it and started; the StarterStub
// types the command for part 1, the ChainedBinStub of input file k types the
// one for part k + 1 and then starts its program, and the last one starts
// its program without a loading screen and types nothing. The stubs are
// patched by the routines the multi-file encoder patches them with.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "msx_machine.h"
#include "multi/chain_stub.h"
#include "tape/tape_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string keyboard_text(const std::string& tape_name, const std::string& part)
{
    return "\x1E" "bload\"cas:" + tape_name + " part " + part + "\",r\r";
}

std::string as_text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// BASIC reads what a loader typed; the next run starts with the buffer
// empty, as it would be once the typed command has been entered.
void basic_reads_the_keys(msx::MsxMachine& machine)
{
    machine.ram(msx::getpnt) = machine.ram(msx::putpnt);
    machine.ram(msx::getpnt + 1) = machine.ram(msx::putpnt + 1);
}

// A small program of input file k: its own number in a few bytes, so that
// every file's move can be told apart.
Bytes program_of(int k)
{
    return Bytes{0x3E, static_cast<std::uint8_t>(k), 0x32, 0x00, 0xD0, 0xC9, static_cast<std::uint8_t>(0xA0 + k)};
}

struct ChainCase {
    const char* name;
    const char* first_name;
    int files;
    std::vector<std::string> typed_parts;  // what input file 1, 2, ... types; "" for nothing
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoaderChain : public testing::TestWithParam<ChainCase> {};

TEST_P(LoaderChain, EachFileTypesTheNextPartAndTheLastTypesNothing)
{
    const ChainCase& c = GetParam();
    char tape_name[tape_name_length];
    make_tape_name(c.first_name, tape_name);
    const std::string name(tape_name, tape_name_length);

    msx::MsxMachine machine;

    // The StarterStub file, as the chain's first file carries it.
    Bytes starter(starter_stub_image, starter_stub_image + starter_stub_length);
    patch_tape_name(starter.data(), starter_stub_name_offset, tape_name);
    machine.load_ram(msx::bload_address, starter);
    const msx::RunResult started = machine.bload_run();
    ASSERT_EQ(started.end, msx::RunEnd::returned_to_basic) << msx::run_end_name(started.end);
    EXPECT_EQ(as_text(machine.typed_keys()), keyboard_text(name, "1 "));
    basic_reads_the_keys(machine);

    Bytes stub(chained_bin_stub_image, chained_bin_stub_image + chained_bin_stub_length);
    for (int k = 1; k <= c.files; ++k) {
        SCOPED_TRACE("input file " + std::to_string(k));
        // Every program goes to its own place in RAM above the loader.
        const auto start = static_cast<std::uint16_t>(0xC000 + 0x100 * k);
        const Bytes program = program_of(k);
        const auto end = static_cast<std::uint16_t>(start + program.size() - 1);
        Bytes bin_image = {0xFE,
                           static_cast<std::uint8_t>(start),
                           static_cast<std::uint8_t>(start >> 8),
                           static_cast<std::uint8_t>(end),
                           static_cast<std::uint8_t>(end >> 8),
                           static_cast<std::uint8_t>(start),
                           static_cast<std::uint8_t>(start >> 8)};
        bin_image.insert(bin_image.end(), program.begin(), program.end());

        advance_chained_stub(stub.data(), tape_name);
        patch_chained_stub_payload(stub.data(), bin_image.data(), k == c.files);

        // BLOAD puts the stub at 0x9000 and the program bytes right behind it.
        Bytes loaded = stub;
        loaded.insert(loaded.end(), program.begin(), program.end());
        machine.clear_logs();
        machine.load_ram(msx::bload_address, loaded);
        machine.add_stop_address(start);
        const msx::RunResult r = machine.bload_run();

        ASSERT_EQ(r.end, msx::RunEnd::reached_stop_address) << msx::run_end_name(r.end) << " at " << r.pc;
        EXPECT_EQ(r.pc, start);
        EXPECT_EQ(machine.ram_bytes(start, program.size()), program);
        const std::string& expected_part = c.typed_parts[static_cast<std::size_t>(k - 1)];
        if (expected_part.empty()) {
            EXPECT_EQ(as_text(machine.typed_keys()), "");
            EXPECT_TRUE(machine.calls_to(msx::Bios::initxt).empty()) << "the last file shows no loading screen";
        } else {
            EXPECT_EQ(as_text(machine.typed_keys()), keyboard_text(name, expected_part));
            EXPECT_EQ(machine.calls_to(msx::Bios::initxt).size(), 1u) << "the loading screen of the next part";
        }
        basic_reads_the_keys(machine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoaderChain,
    testing::Values(
        ChainCase{"one_file_types_nothing", "solo.bin", 1, {""}},
        ChainCase{"three_files_type_parts_2_and_3", "game.bin", 3, {"2 ", "3 ", ""}},
        ChainCase{"fifteen_files_count_to_15", "abcdefgh.bin", 15,
                  {"2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "10", "11", "12", "13", "14", "15", ""}}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

}  // namespace
