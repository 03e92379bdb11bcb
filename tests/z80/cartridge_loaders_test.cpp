// The cartridge loaders running in the emulated MSX, loaded at 0x9000 with
// their payload behind them as BLOAD ",r" loads them, patched the way the
// encoder patches them: the checksum check and the error screen, the slot
// mapping, RomStub's move and jump, RomPart1Stub's loading screen, typed
// command and move, RomPart2Stub's move and restart, and a whole two-part
// load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "z80/cartridge_support.h"
#include "z80/msx_machine.h"

namespace {

using cartridge_support::Bytes;
using cartridge_support::cartridge_image;
using cartridge_support::rom_part1_stub_file;
using cartridge_support::rom_part2_stub_file;
using cartridge_support::rom_stub_file;
using cartridge_support::screen_transcript;
using cartridge_support::slice;
using cartridge_support::slot_write_transcript;
using cartridge_support::split_part1_size;
using cartridge_support::watched_writes_reached_ram_with_interrupts_disabled;
using cartridge_support::writer_of_watched_range;

// Names each test case after its row. gtest stops at registration when two rows of a suite share a
// name, or when a name holds anything but letters, digits and underscores, so new rows must keep
// to that.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Counts writes only, skipping entries of the access log that are reads. The move tests compare
// the count with the block length: together with the byte comparison this shows a block written
// once, since a byte stored twice would push the count above the length.
std::size_t watched_write_count(const msx::MsxMachine& machine) {
    std::size_t count = 0;
    for (const msx::MemoryAccess& access : machine.accesses()) count += access.write ? 1 : 0;
    return count;
}

// What BASIC leaves after reading the keys a loader typed: nothing left.
void basic_reads_the_typed_keys(msx::MsxMachine& machine) {
    // The key buffer is empty when the get and put pointers are equal, so the 16-bit put pointer
    // is copied byte by byte onto the get pointer. Without this the command typed by the first
    // loader would still be pending when the second one runs.
    machine.ram(msx::getpnt) = machine.ram(msx::putpnt);
    machine.ram(msx::getpnt + 1) = machine.ram(msx::putpnt + 1);
}

// The calls in the order screen_transcript reports them; the three CHGCLR numbers are foreground,
// background and border. The TEXT line stands for a POSIT and then one CHPUT and POSIT per
// character. No line carries " (DI)" and CLS lacks "(no Z)", so each call must be made with
// interrupts enabled, and CLS with the zero flag set.
const char* const error_screen =
    "INITXT\n"
    "CHGCLR 15/8/8\n"
    "CLS\n"
    "DSPFNK\n"
    "TEXT 1,1 \"[Tonelux2] Loading failed: CRC ERROR!\"\n"
    "POSIT 1,3\n"
    "BEEP\n"
    "KILBUF\n";

// It ends with KILBUF, which empties the key buffer on an MSX. RomPart1Stub therefore has to type
// its command after this whole sequence, or the command would be lost.
const char* const loading_screen =
    "INITXT\n"
    "CHGCLR 15/4/4\n"
    "CLS\n"
    "ERAFNK\n"
    "TEXT 1,1 \"[Tonelux2] Loading file, please wait...\"\n"
    "POSIT 1,3\n"
    "KILBUF\n";

// ---------------------------------------------------------------------------
// The checksum check: a matching sum lets the loader go on, one changed
// payload byte gives the error screen and BASIC, with nothing moved, typed
// or switched.

enum class Loader { rom_stub, rom_part1_stub, rom_part2_stub };

// One run of one loader, with its payload either intact or with a single byte flipped. A failing
// row expects the error screen together with empty typed keys, no slot writes and expected_moved
// false.
struct ChecksumRow {
    const char* name;
    Loader loader;
    std::size_t image_size;
    std::uint16_t init;
    // An index into the payload, not into the file or the whole image. For the 32768-byte image,
    // index 16383 of RomPart2Stub's payload is therefore image byte 32767.
    int changed_payload_byte;  // -1: the payload as the encoder wrote it
    msx::RunEnd expected_end;
    const char* expected_screen;
    // The expected command starts with the character 0x1E, written as a string literal of its own.
    // Joined to the next one, "\x1Eb" would be read as a longer hex escape, because b is a hex
    // digit.
    const char* expected_typed;
    // Two bits per page, page 0 lowest. With RAM in sub-slot 2, "secondary A8" is 10 10 10 00:
    // pages 3, 2 and 1 use sub-slot 2 and page 0 uses 0. "primary FC" is 11 11 11 00: slot 3 in
    // pages 1 to 3, slot 0 in page 0.
    const char* expected_slot_writes;
    bool expected_moved;
};

class CartridgeLoaderChecksum : public testing::TestWithParam<ChecksumRow> {};

// Builds the tape file for the row's loader, flips a payload byte if asked, runs it from 0x9000
// and compares how the run ended with what was shown, typed, switched and moved.
TEST_P(CartridgeLoaderChecksum, MatchingSumGoesOnAndAnyChangedByteShowsTheErrorScreen) {
    const ChecksumRow& row = GetParam();
    const Bytes image = cartridge_image(row.image_size, row.init);
    Bytes file;
    std::size_t stub_length = 0;
    std::uint16_t destination = 0;
    // The destinations are constants because each row uses INIT 0x4010. That puts RomStub's image
    // and the first part at 0x4000, and the second part 16384 bytes higher, at 0x8000. A row with
    // INIT below 0x4000 would need other values here.
    switch (row.loader) {
    case Loader::rom_stub:
        file = rom_stub_file(image);
        stub_length = rom_stub_length;
        destination = 0x4000;
        break;
    case Loader::rom_part1_stub:
        file = rom_part1_stub_file(image, "ckname");
        stub_length = rom_part1_stub_length;
        destination = 0x4000;
        break;
    case Loader::rom_part2_stub:
        file = rom_part2_stub_file(image);
        stub_length = rom_part2_stub_length;
        destination = 0x8000;
        break;
    }
    if (row.changed_payload_byte >= 0) {
        file = cartridge_support::with_payload_byte_changed(file, stub_length,
                                                            static_cast<std::size_t>(row.changed_payload_byte));
    }
    msx::MsxMachine machine(2);
    machine.load_ram(msx::bload_address, file);
    // This ends a good RomStub run, which jumps to INIT. The other two loaders are expected to
    // finish by returning to BASIC or through CALLF instead.
    machine.add_stop_address(row.init);

    const msx::RunResult result = machine.bload_run();

    EXPECT_EQ(msx::run_end_name(result.end), msx::run_end_name(row.expected_end));
    EXPECT_EQ(screen_transcript(machine), row.expected_screen);
    EXPECT_EQ(as_text(machine.typed_keys()), row.expected_typed);
    EXPECT_EQ(slot_write_transcript(machine), row.expected_slot_writes);
    // RomPart2Stub's payload starts at image byte 16384, so its destination is compared with image
    // bytes 16384 to 16399. The other loaders start with image byte 0.
    const std::size_t first_payload_byte = row.loader == Loader::rom_part2_stub ? split_part1_size : 0;
    EXPECT_EQ(machine.ram_bytes(destination, 16) == slice(image, first_payload_byte, 16), row.expected_moved);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CartridgeLoaderChecksum,
    testing::Values(
        ChecksumRow{"rom_stub_matching_sum_starts_the_image", Loader::rom_stub, 16384, 0x4010, -1,
                    msx::RunEnd::reached_stop_address, "", "", "secondary A8\nprimary FC\n", true},
        ChecksumRow{"rom_stub_first_byte_changed", Loader::rom_stub, 16384, 0x4010, 0, msx::RunEnd::returned_to_basic,
                    error_screen, "", "", false},
        ChecksumRow{"rom_stub_last_byte_changed", Loader::rom_stub, 16384, 0x4010, 16383,
                    msx::RunEnd::returned_to_basic, error_screen, "", "", false},
        ChecksumRow{"rom_part1_stub_matching_sum_types_part_2", Loader::rom_part1_stub, 32768, 0x4010, -1,
                    msx::RunEnd::returned_to_basic, loading_screen, "\x1E" "bload\"cas:ckname part 2 \",r\r",
                    "secondary AA\nprimary FF\nprimary F0\nsecondary A0\n", true},
        ChecksumRow{"rom_part1_stub_middle_byte_changed", Loader::rom_part1_stub, 32768, 0x4010, 8000,
                    msx::RunEnd::returned_to_basic, error_screen, "", "", false},
        ChecksumRow{"rom_part2_stub_matching_sum_restarts", Loader::rom_part2_stub, 32768, 0x4010, -1,
                    msx::RunEnd::called_far, "CALLF (DI)\n", "",
                    "secondary AA\nprimary FF\nprimary F0\nsecondary A0\n", true},
        ChecksumRow{"rom_part2_stub_last_byte_changed", Loader::rom_part2_stub, 32768, 0x4010, 16383,
                    msx::RunEnd::returned_to_basic, error_screen, "", "", false}),
    row_name<ChecksumRow>);

// ---------------------------------------------------------------------------
// RomStub: RAM where the image belongs, the image moved there from the
// copier at 0xF560, and the jump to INIT with interrupts enabled.

struct RomStubRow {
    const char* name;
    std::size_t image_size;
    std::uint16_t init;
    int ram_subslot;
    // The loader must change only the fields of the pages it maps. From 0xA5 (10 10 01 01),
    // copying page 3's sub-slot 2 into page 1 gives 0xA9 (10 10 10 01), with page 0 still at
    // sub-slot 1.
    std::uint8_t secondary_before;
    std::uint16_t stack_top;
    // Either 0x0000 or 0x4000, not simply the start word in the file. INIT 0x2345 gives the start
    // word 0x2000, yet the image is expected at 0x0000.
    std::uint16_t expected_destination;
    const char* expected_slot_writes;
    int expected_page_0_slot, expected_page_1_slot;
};

class RomStubMove : public testing::TestWithParam<RomStubRow> {};

// Starts from a chosen secondary slot register and stack top, stops at INIT, then checks both the
// moved image and the way it was moved: who wrote it, how often, into which slot and with
// interrupts in which state.
TEST_P(RomStubMove, MapsRamMovesTheImageAndJumpsToInit) {
    const RomStubRow& row = GetParam();
    const Bytes image = cartridge_image(row.image_size, row.init);
    msx::MsxMachine machine(row.ram_subslot);
    machine.set_secondary_slot_register(row.secondary_before);
    machine.load_ram(msx::bload_address, rom_stub_file(image));
    machine.add_stop_address(row.init);
    // The end address is inclusive, hence the - 1. For 24253 bytes at 0x4000 the range is 0x4000
    // to 0x9EBC, which runs over the loader itself at 0x9000.
    machine.watch_writes(row.expected_destination,
                         static_cast<std::uint16_t>(row.expected_destination + row.image_size - 1));

    const msx::RunResult result = machine.bload_run(row.stack_top);

    // The remaining checks describe the state at the jump to INIT, so they mean nothing if the run
    // ended elsewhere.
    ASSERT_EQ(msx::run_end_name(result.end), "reached_stop_address");
    EXPECT_EQ(result.pc, row.init);
    // Interrupts are off for the move, as checked below, and must be on again by the time INIT is
    // reached.
    EXPECT_TRUE(result.interrupts_enabled);
    EXPECT_EQ(machine.ram_bytes(row.expected_destination, row.image_size), image);
    EXPECT_EQ(watched_write_count(machine), row.image_size);
    // The copier is expected for small images too, not just for those that reach 0x9000. Code
    // running at 0xF560 lies above the largest image, so the move cannot overwrite it.
    EXPECT_EQ(writer_of_watched_range(machine, rom_stub_length), "copier");
    EXPECT_TRUE(watched_writes_reached_ram_with_interrupts_disabled(machine));
    EXPECT_EQ(slot_write_transcript(machine), row.expected_slot_writes);
    EXPECT_EQ(machine.slot_of_page(0), row.expected_page_0_slot);
    EXPECT_EQ(machine.slot_of_page(1), row.expected_page_1_slot);
    EXPECT_EQ(machine.subslot_of_page(1), row.ram_subslot);
    EXPECT_EQ(screen_transcript(machine), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RomStubMove,
    testing::Values(
        // Page 1 gets the slot and sub-slot of page 3; page 0 keeps the BIOS.
        RomStubRow{"init_4010_16k_page_1_gets_the_ram_of_page_3", 16384, 0x4010, 0, 0x00, msx::basic_stack_top,
                   0x4000, "secondary 00\nprimary FC\n", 0, 3},
        RomStubRow{"init_4123_8k_ram_in_subslot_2", 8192, 0x4123, 2, 0xA0, msx::basic_stack_top, 0x4000,
                   "secondary A8\nprimary FC\n", 0, 3},
        RomStubRow{"page_0_subslot_field_is_kept", 8192, 0x4123, 2, 0xA5, msx::basic_stack_top, 0x4000,
                   "secondary A9\nprimary FC\n", 0, 3},
        // INIT in page 0: pages 0 and 1 get the RAM of pages 2 and 3.
        RomStubRow{"init_0010_16k_maps_pages_0_and_1_to_0000", 16384, 0x0010, 1, 0x50, msx::basic_stack_top,
                   0x0000, "secondary 55\nprimary FF\n", 3, 3},
        RomStubRow{"start_word_only_counts_init_2345_goes_to_0000", 4096, 0x2345, 3, 0xF0, msx::basic_stack_top,
                   0x0000, "secondary FF\nprimary FF\n", 3, 3},
        // More than 20480 bytes: the image reaches 0x9000, the loader's own code.
        RomStubRow{"image_of_24000_bytes_reaches_the_loader", 24000, 0x4010, 0, 0x00, msx::basic_stack_top, 0x4000,
                   "secondary 00\nprimary FC\n", 0, 3},
        // The largest image sent in one part: with RomStub it fills 0x9000
        // to 0xEF9F, below BASIC's stack where BASIC has it.
        RomStubRow{"largest_relocated_image_24253_bytes", 24253, 0x4010, 1, 0x50, msx::basic_stack_top, 0x4000,
                   "secondary 54\nprimary FC\n", 0, 3}),
    row_name<RomStubRow>);

// ---------------------------------------------------------------------------
// RomPart1Stub: loading screen, the "part 2" command with the tape name,
// the first 16384 bytes moved to the base with RAM in pages 0 and 1, and
// back to BASIC with the slots as they were and interrupts enabled.

struct Part1Row {
    const char* name;
    std::size_t image_size;
    std::uint16_t init;
    // Six characters, padded with spaces. "ab    " keeps its four spaces in the typed command,
    // which adds one more before "part 2".
    const char* tape_name;
    int ram_subslot;
    // INIT's high byte decides: 0x12 is below 0x40 and gives 0x0000, while 0x40 and 0x9A give
    // 0x4000.
    std::uint16_t expected_base;
    const char* expected_typed;
    const char* expected_slot_writes;
};

class RomPart1StubRun : public testing::TestWithParam<Part1Row> {};

// Records the slot registers, runs the first loader until BASIC has control again, then checks the
// screen, the queued command, the moved 16 KB and that both registers have their old values.
TEST_P(RomPart1StubRun, TypesPart2MovesTheFirst16KAndReturnsToBasic) {
    const Part1Row& row = GetParam();
    const Bytes image = cartridge_image(row.image_size, row.init);
    msx::MsxMachine machine(row.ram_subslot);
    const std::uint8_t primary_before = machine.primary_slot_register();
    const std::uint8_t secondary_before = machine.secondary_slot_register();
    machine.load_ram(msx::bload_address, rom_part1_stub_file(image, row.tape_name));
    machine.watch_writes(row.expected_base, static_cast<std::uint16_t>(row.expected_base + split_part1_size - 1));

    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(msx::run_end_name(result.end), "returned_to_basic");
    EXPECT_TRUE(result.interrupts_enabled);
    EXPECT_EQ(screen_transcript(machine), loading_screen);
    EXPECT_EQ(as_text(machine.typed_keys()), row.expected_typed);
    EXPECT_EQ(machine.ram_word(msx::getpnt), 0xFBF0);
    // The command is 29 characters long: 0x1E, ten for bload"cas:, six for the name, eight for "
    // part 2 ", three for ",r and the carriage return. 0xFBF0 + 29 is 0xFC0D, so a name of another
    // length would move this pointer.
    EXPECT_EQ(machine.ram_word(msx::putpnt), 0xFC0D);
    EXPECT_EQ(machine.ram_bytes(row.expected_base, split_part1_size), slice(image, 0, split_part1_size));
    EXPECT_EQ(watched_write_count(machine), split_part1_size);
    // No copier is needed here: the first 16 KB end at 0x3FFF or 0x7FFF, below the loader at
    // 0x9000, so it can move them without overwriting itself.
    EXPECT_EQ(writer_of_watched_range(machine, rom_part1_stub_length), "loader");
    EXPECT_TRUE(watched_writes_reached_ram_with_interrupts_disabled(machine));
    EXPECT_EQ(slot_write_transcript(machine), row.expected_slot_writes);
    EXPECT_EQ(machine.primary_slot_register(), primary_before);
    EXPECT_EQ(machine.secondary_slot_register(), secondary_before);
    // While the primary register holds FF, page 0 shows RAM instead of the BIOS. A mode 1
    // interrupt would then jump to 0x0038 in RAM, where no BIOS handler stands.
    EXPECT_FALSE(machine.interrupts_enabled_without_bios());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RomPart1StubRun,
    testing::Values(
        Part1Row{"base_4000_for_init_4010", 32768, 0x4010, "gamexy", 2, 0x4000,
                 "\x1E" "bload\"cas:gamexy part 2 \",r\r", "secondary AA\nprimary FF\nprimary F0\nsecondary A0\n"},
        Part1Row{"base_0000_for_byte_3_12_short_name", 25000, 0x1234, "ab    ", 1, 0x0000,
                 "\x1E" "bload\"cas:ab     part 2 \",r\r", "secondary 55\nprimary FF\nprimary F0\nsecondary 50\n"},
        Part1Row{"base_4000_for_byte_3_9a", 33000, 0x9A10, "zz1234", 0, 0x4000,
                 "\x1E" "bload\"cas:zz1234 part 2 \",r\r", "secondary 00\nprimary FF\nprimary F0\nsecondary 00\n"}),
    row_name<Part1Row>);

// ---------------------------------------------------------------------------
// RomPart2Stub: the rest moved to its start word (from the copier when that
// lies in the loader's own 0x8000-0x8FFF, in place otherwise), the slots
// restored, and the restart through CALLF to slot 0x00, address 0x0000 with
// interrupts still disabled.

struct Part2Row {
    const char* name;
    std::size_t image_size;
    std::uint16_t init;
    int ram_subslot;
    // The base plus 0x4000: 0x8000 for base 0x4000, and 0x4000 for base 0x0000.
    std::uint16_t expected_start;
    // At 0x8000 a rest of 16384 bytes covers 0x9000, so the loader would overwrite its own code
    // and the copier has to do the move. The 8616 bytes from 0x4000 end at 0x61A7, well below it.
    const char* expected_writer;
    bool expected_line_buffer_changed;  // the copier copied to 0xF560
    const char* expected_slot_writes;
};

class RomPart2StubRun : public testing::TestWithParam<Part2Row> {};

// Runs the second loader on its own, with no first part in RAM, up to its CALLF. The moved rest,
// the code that wrote it and the restored slot registers are checked at that point.
TEST_P(RomPart2StubRun, MovesTheRestRestoresTheSlotsAndRestarts) {
    const Part2Row& row = GetParam();
    const Bytes image = cartridge_image(row.image_size, row.init);
    const std::size_t rest = row.image_size - split_part1_size;
    msx::MsxMachine machine(row.ram_subslot);
    const std::uint8_t primary_before = machine.primary_slot_register();
    const std::uint8_t secondary_before = machine.secondary_slot_register();
    machine.load_ram(msx::bload_address, rom_part2_stub_file(image));
    // For the 33000-byte image the rest is 16616 bytes, so the range is 0x8000 to 0xC0E7 and
    // crosses from page 2 into page 3.
    machine.watch_writes(row.expected_start, static_cast<std::uint16_t>(row.expected_start + rest - 1));
    // Taken before the run so that a change shows whether the copier was placed there, even if it
    // left the watched range alone.
    const Bytes line_buffer_before = machine.ram_bytes(msx::copier_address, 32);

    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(msx::run_end_name(result.end), "called_far");
    EXPECT_EQ(result.callf_slot, 0x00);
    EXPECT_EQ(result.callf_address, 0x0000);
    // Unlike the other two loaders, this one hands over with interrupts still disabled, which is
    // why the expected transcript line reads "CALLF (DI)".
    EXPECT_FALSE(result.interrupts_enabled);
    EXPECT_FALSE(machine.interrupts_enabled_without_bios());
    EXPECT_EQ(screen_transcript(machine), "CALLF (DI)\n");
    EXPECT_EQ(machine.ram_bytes(row.expected_start, rest), slice(image, split_part1_size, rest));
    EXPECT_EQ(watched_write_count(machine), rest);
    EXPECT_EQ(writer_of_watched_range(machine, rom_part2_stub_length), row.expected_writer);
    EXPECT_EQ(machine.ram_bytes(msx::copier_address, 32) != line_buffer_before, row.expected_line_buffer_changed);
    EXPECT_TRUE(watched_writes_reached_ram_with_interrupts_disabled(machine));
    EXPECT_EQ(slot_write_transcript(machine), row.expected_slot_writes);
    // The loader undoes its mapping in reverse order, primary first and then secondary, so the
    // last two slot writes must bring back these saved values.
    EXPECT_EQ(machine.primary_slot_register(), primary_before);
    EXPECT_EQ(machine.secondary_slot_register(), secondary_before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RomPart2StubRun,
    testing::Values(
        Part2Row{"start_8000_moves_from_the_copier", 32768, 0x4010, 2, 0x8000, "copier", true,
                 "secondary AA\nprimary FF\nprimary F0\nsecondary A0\n"},
        Part2Row{"start_8000_largest_rest_16616_bytes", 33000, 0x9A10, 3, 0x8000, "copier", true,
                 "secondary FF\nprimary FF\nprimary F0\nsecondary F0\n"},
        Part2Row{"start_4000_moves_in_place", 25000, 0x1234, 1, 0x4000, "loader", false,
                 "secondary 55\nprimary FF\nprimary F0\nsecondary 50\n"}),
    row_name<Part2Row>);

// ---------------------------------------------------------------------------
// A whole two-part load: RomPart1Stub, BASIC running the typed command,
// RomPart2Stub; then RAM from the base holds the whole image, which starts
// with the cartridge header "AB", and the slots are as BASIC had them.

struct TwoPartRow {
    const char* name;
    std::size_t image_size;
    std::uint16_t init;
    int ram_subslot;
    std::uint16_t expected_base;
};

class TwoPartLoad : public testing::TestWithParam<TwoPartRow> {};

// Both loaders run on the same machine, so the second run starts with the RAM and slots the first
// one left. This shows that loading and running part 2 does not damage part 1.
TEST_P(TwoPartLoad, LeavesTheWholeImageInRamFromItsBase) {
    const TwoPartRow& row = GetParam();
    const Bytes image = cartridge_image(row.image_size, row.init);
    msx::MsxMachine machine(row.ram_subslot);
    const std::uint8_t primary_before = machine.primary_slot_register();
    const std::uint8_t secondary_before = machine.secondary_slot_register();

    machine.load_ram(msx::bload_address, rom_part1_stub_file(image, "twopar"));
    const msx::RunResult first = machine.bload_run();
    ASSERT_EQ(msx::run_end_name(first.end), "returned_to_basic");
    // Stops here if the command is wrong, since the test itself then takes BASIC's place by
    // loading the second file.
    ASSERT_EQ(as_text(machine.typed_keys()), "\x1E" "bload\"cas:twopar part 2 \",r\r");
    basic_reads_the_typed_keys(machine);

    // The second file goes to 0x9000, over the first loader. The part already moved lies at 0x0000
    // to 0x3FFF or 0x4000 to 0x7FFF, so this load does not touch it.
    machine.load_ram(msx::bload_address, rom_part2_stub_file(image));
    const msx::RunResult second = machine.bload_run();
    ASSERT_EQ(msx::run_end_name(second.end), "called_far");

    // One comparison across the seam between the parts. With 33000 bytes from 0x4000, the first
    // loader supplies the bytes up to 0x7FFF and the second those from 0x8000 to 0xC0E7.
    EXPECT_EQ(machine.ram_bytes(row.expected_base, row.image_size), image);
    EXPECT_EQ(as_text(machine.ram_bytes(row.expected_base, 2)), "AB");
    EXPECT_EQ(machine.primary_slot_register(), primary_before);
    EXPECT_EQ(machine.secondary_slot_register(), secondary_before);
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoPartLoad,
                         testing::Values(TwoPartRow{"init_4010_32k_from_4000", 32768, 0x4010, 0, 0x4000},
                                         TwoPartRow{"byte_3_12_25000_bytes_from_0000", 25000, 0x1234, 2, 0x0000},
                                         TwoPartRow{"byte_3_9a_33000_bytes_from_4000", 33000, 0x9A10, 3, 0x4000}),
                         row_name<TwoPartRow>);

}  // namespace
