// StarterStub, BinStub and ChainedBinStub running in the emulated MSX: the
// sum check, the error and loading screens, the typed BLOAD command, the
// move and the start. A whole chain runs in chain_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "z80/msx_machine.h"

namespace {

using msx::Bios;
using msx::MsxMachine;
using msx::RunEnd;
using Bytes = std::vector<std::uint8_t>;

const std::string error_text = "[Tonelux2] Loading failed: CRC ERROR!";
const std::string loading_text = "[Tonelux2] Loading file, please wait...";
constexpr std::uint16_t keys_end = msx::keybuf + keyboard_text_length;  // 0xFC0D
// The copier's code fits in the first 256 bytes of BASIC's line buffer.
constexpr std::uint16_t copier_last_address = msx::copier_address + 0xFF;
constexpr std::uint16_t below_work_area = 0xEFFF;

// What a loader carries: which image, and where its payload lands.
struct Carrier {
    const std::uint8_t* image;
    std::size_t length;
    std::uint16_t payload_address;
};
const Carrier bin_stub{bin_stub_image, bin_stub_length, bin_stub_payload_address};
const Carrier chained_bin_stub{chained_bin_stub_image, chained_bin_stub_length, chained_bin_stub_payload_address};

Bytes pattern(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 37 + (i >> 8));
    }
    return bytes;
}

// The tape file's data: the patched loader and its payload, as BLOAD puts
// it at 0x9000.
Bytes tape_file(const Carrier& carrier, std::uint16_t start, std::uint16_t exec, const Bytes& payload) {
    Bytes file(carrier.image, carrier.image + carrier.length);
    patch_stub_header(file.data(), start, static_cast<std::uint16_t>(start + payload.size()), exec,
                      payload_checksum(payload.data(), payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

void zero_announce(Bytes& file) {
    std::fill_n(file.begin() + chained_bin_stub_announce_offset, chained_bin_stub_announce_length, 0);
}

// Each BIOS call as one line, with what the routine takes from its caller.
std::vector<std::string> bios_trace(const MsxMachine& machine) {
    std::vector<std::string> lines;
    for (const msx::BiosCall& call : machine.bios_calls()) {
        std::string line = msx::bios_name(call.entry);
        switch (call.entry) {
        case Bios::chgclr:
            line += " " + std::to_string(call.forclr) + "/" + std::to_string(call.bakclr) + "/" +
                    std::to_string(call.bdrclr);
            break;
        case Bios::cls: line += call.registers.zero_flag() ? " Z" : " NZ"; break;
        case Bios::posit:
            line += " " + std::to_string(call.registers.h()) + "," + std::to_string(call.registers.l());
            break;
        case Bios::chput: line += std::string(" ") + static_cast<char>(call.registers.a()); break;
        default: break;
        }
        lines.push_back(line);
    }
    return lines;
}

// The message on row 1 from column 1 (where the cleared screen has the
// cursor), the cursor set after each character, then the cursor on column 1
// of row 3.
std::vector<std::string> message_calls(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lines.push_back(std::string("CHPUT ") + text[i]);
        lines.push_back("POSIT " + std::to_string(i + 2) + ",1");
    }
    lines.push_back("POSIT 1,3");
    return lines;
}

std::vector<std::string> error_screen_calls() {
    std::vector<std::string> lines = {"INITXT", "CHGCLR 15/8/8", "CLS Z", "DSPFNK"};
    for (const std::string& line : message_calls(error_text)) lines.push_back(line);
    lines.push_back("BEEP");
    lines.push_back("KILBUF");
    return lines;
}

std::vector<std::string> loading_screen_calls() {
    std::vector<std::string> lines = {"INITXT", "CHGCLR 15/4/4", "CLS Z", "ERAFNK"};
    for (const std::string& line : message_calls(loading_text)) lines.push_back(line);
    lines.push_back("KILBUF");
    return lines;
}

bool every_call_with_interrupts_enabled(const MsxMachine& machine) {
    return std::all_of(machine.bios_calls().begin(), machine.bios_calls().end(),
                       [](const msx::BiosCall& c) { return c.interrupts_enabled; });
}

std::vector<msx::MemoryAccess> writes_to(const MsxMachine& machine, std::uint16_t first, std::size_t count) {
    std::vector<msx::MemoryAccess> writes;
    for (const msx::MemoryAccess& a : machine.accesses()) {
        if (a.write && a.address >= first && static_cast<std::size_t>(a.address - first) < count) writes.push_back(a);
    }
    return writes;
}

std::string typed(const MsxMachine& machine) {
    const Bytes k = machine.typed_keys();
    return std::string(k.begin(), k.end());
}

// ---------------------------------------------------------------------------
// A matching sum: the payload is moved exactly and started.

struct MoveCase {
    const char* name;
    const Carrier* carrier;
    bool last_file;  // ChainedBinStub with offsets 227..314 zeroed
    std::uint16_t start;
    std::uint16_t exec;
    std::size_t payload_length;
    bool downwards;          // highest address first: the destination lies above the payload
    const char* typed_text;  // what the keyboard buffer holds afterwards
};

class MatchingSum : public testing::TestWithParam<MoveCase> {};

TEST_P(MatchingSum, MovesExactlyThePayloadAndStartsTheExecWord) {
    const MoveCase& c = GetParam();
    Bytes payload = pattern(c.payload_length, 0x11);
    Bytes file = tape_file(*c.carrier, c.start, c.exec, payload);
    if (c.last_file) zero_announce(file);
    // Bytes behind the payload on tape are neither summed nor moved.
    file.push_back(0x77);
    file.push_back(0x99);

    MsxMachine machine;
    machine.load_ram(msx::bload_address, file);
    const Bytes keybuf_before = machine.ram_bytes(msx::keybuf, msx::keybuf_size);
    machine.watch_reads(c.carrier->payload_address,
                        static_cast<std::uint16_t>(c.carrier->payload_address + c.payload_length + 1));
    machine.watch_writes(static_cast<std::uint16_t>(c.start - 16),
                         static_cast<std::uint16_t>(c.start + c.payload_length + 15));
    machine.add_stop_address(c.exec);
    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(run_end_name(result.end), "reached_stop_address");
    EXPECT_EQ(result.pc, c.exec);
    EXPECT_TRUE(result.interrupts_enabled);
    // The program finds BASIC's return address on top of the stack.
    EXPECT_EQ(result.registers.sp, msx::basic_stack_top - 2);
    EXPECT_EQ(machine.ram_word(result.registers.sp), msx::basic_return_address);

    EXPECT_EQ(machine.ram_bytes(c.start, c.payload_length), payload);
    const std::vector<msx::MemoryAccess> moved = writes_to(machine, c.start, c.payload_length);
    ASSERT_EQ(moved.size(), c.payload_length) << "every byte written once";
    EXPECT_EQ(moved.front().address, c.downwards ? c.start + c.payload_length - 1 : c.start);
    EXPECT_TRUE(writes_to(machine, static_cast<std::uint16_t>(c.start - 16), 16).empty());
    EXPECT_TRUE(writes_to(machine, static_cast<std::uint16_t>(c.start + c.payload_length), 16).empty());
    for (const msx::MemoryAccess& w : moved) {
        ASSERT_FALSE(w.interrupts_enabled) << "byte to " << w.address;
        ASSERT_GE(w.pc, msx::copier_address) << "the move runs from the copier";
        ASSERT_LE(w.pc, copier_last_address);
    }
    for (const msx::MemoryAccess& r : machine.accesses()) {
        if (r.write) continue;
        ASSERT_FALSE(r.interrupts_enabled) << "payload read at " << r.address;
        ASSERT_LT(r.address, c.carrier->payload_address + c.payload_length) << "read behind the payload";
    }

    if (c.carrier == &bin_stub || c.last_file) {
        EXPECT_TRUE(machine.bios_calls().empty());
        EXPECT_EQ(machine.ram_bytes(msx::keybuf, msx::keybuf_size), keybuf_before);
        EXPECT_EQ(machine.ram_word(msx::getpnt), msx::keybuf + 5);
        EXPECT_EQ(machine.ram_word(msx::putpnt), msx::keybuf + 5);
    } else {
        EXPECT_EQ(bios_trace(machine), loading_screen_calls());
        EXPECT_TRUE(every_call_with_interrupts_enabled(machine));
        EXPECT_EQ(typed(machine), c.typed_text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BinLoaders, MatchingSum,
    testing::Values(
        MoveCase{"bin_stub_program_in_page_3", &bin_stub, false, 0xC000, 0xC010, 300, true, ""},
        MoveCase{"bin_stub_exec_at_start", &bin_stub, false, 0xA000, 0xA000, 1, true, ""},
        // The end address is inclusive: a program may be entered at its
        // last byte (a jump table's tail, a one-byte RET).
        MoveCase{"bin_stub_exec_at_its_last_byte", &bin_stub, false, 0xC000, 0xC0FF, 256, true, ""},
        MoveCase{"chained_stub_last_file_exec_at_its_last_byte", &chained_bin_stub, true, 0xC000, 0xC0FF, 256, true,
                 ""},
        // 0x8F00 + 1000 covers the loader at 0x9000 and the first payload
        // bytes: only a move from outside the page survives that.
        MoveCase{"bin_stub_program_over_its_own_page", &bin_stub, false, 0x8F00, 0x8F00, 1000, false, ""},
        MoveCase{"chained_stub_shows_types_moves_starts", &chained_bin_stub, false, 0xC000, 0xC123, 500, true,
                 "\x1e" "bload\"cas:binrom part 1 \",r\r"},
        MoveCase{"chained_stub_program_over_its_own_page", &chained_bin_stub, false, 0x8E80, 0x8E80, 2000, false,
                 "\x1e" "bload\"cas:binrom part 1 \",r\r"},
        MoveCase{"chained_stub_last_file_only_moves_and_starts", &chained_bin_stub, true, 0xD000, 0xD000, 700,
                 true, ""},
        MoveCase{"chained_stub_last_file_over_its_own_page", &chained_bin_stub, true, 0x8F00, 0x8F01, 800,
                 false, ""},
        // 0xA000 + 8000 bytes overlaps the payload's own end at 0x90CE + 8000:
        // a move upwards would copy bytes it had already overwritten.
        MoveCase{"bin_stub_long_program_above_its_payload", &bin_stub, false, 0xA000, 0xA000, 8000, true, ""},
        MoveCase{"chained_stub_long_program_above_its_payload", &chained_bin_stub, true, 0x9800, 0x9900, 9000,
                 true, ""}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// One changed payload byte: the error screen, nothing moved, back to BASIC.

struct WrongSumCase {
    const char* name;
    const Carrier* carrier;
    bool last_file;
    std::uint16_t start;
    std::uint16_t end;  // end word; the payload is end - start bytes (16-bit)
    std::size_t changed_byte;
};

class WrongSum : public testing::TestWithParam<WrongSumCase> {};

TEST_P(WrongSum, ShowsTheErrorScreenAndMovesNothing) {
    const WrongSumCase& c = GetParam();
    const std::size_t length = static_cast<std::uint16_t>(c.end - c.start);
    Bytes payload = pattern(length, 0x42);
    Bytes file = tape_file(*c.carrier, c.start, c.start, payload);
    if (c.last_file) zero_announce(file);
    file[c.carrier->length + c.changed_byte] ^= 0x01;

    MsxMachine machine;
    machine.load_ram(msx::bload_address, file);
    const Bytes keybuf_before = machine.ram_bytes(msx::keybuf, msx::keybuf_size);
    // The destination, up to the work area, where BASIC's stack and the
    // colours that the error screen sets lie.
    const std::uint16_t last = std::min<std::uint16_t>(static_cast<std::uint16_t>(c.end - 1), below_work_area);
    machine.watch_writes(c.start, last);
    const msx::RunResult result = machine.bload_run();

    ASSERT_EQ(run_end_name(result.end), "returned_to_basic");
    EXPECT_EQ(result.registers.sp, msx::basic_stack_top);
    EXPECT_TRUE(result.interrupts_enabled);
    EXPECT_EQ(bios_trace(machine), error_screen_calls());
    EXPECT_TRUE(every_call_with_interrupts_enabled(machine));
    EXPECT_TRUE(machine.accesses().empty()) << "no byte moved";
    // Nothing typed, the buffer emptied: BASIC shows its prompt and the
    // chain ends here.
    EXPECT_EQ(machine.ram_bytes(msx::keybuf, msx::keybuf_size), keybuf_before);
    EXPECT_EQ(machine.ram_word(msx::getpnt), machine.ram_word(msx::putpnt));
    EXPECT_EQ(typed(machine), "");
}

INSTANTIATE_TEST_SUITE_P(
    BinLoaders, WrongSum,
    testing::Values(WrongSumCase{"bin_stub_first_byte", &bin_stub, false, 0xC000, 0xC100, 0},
                    WrongSumCase{"bin_stub_last_byte", &bin_stub, false, 0xC000, 0xC100, 255},
                    // The count wraps at 16 bits: all 16384 bytes are summed.
                    WrongSumCase{"bin_stub_last_of_16384_wrapped_bytes", &bin_stub, false, 0xC000, 0x0000, 16383},
                    WrongSumCase{"chained_stub_middle_byte", &chained_bin_stub, false, 0xB000, 0xB400, 512},
                    WrongSumCase{"chained_stub_last_of_16384_wrapped_bytes", &chained_bin_stub, false, 0xC000,
                                 0x0000, 16383},
                    WrongSumCase{"chained_stub_last_file_first_byte", &chained_bin_stub, true, 0xB000, 0xB010, 0}),
    [](const testing::TestParamInfo<WrongSumCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The count wraps at 16 bits: start 0xC000 with end word 0x0000 moves 16384
// bytes, up to 0xFFFF (downwards, since the destination lies above the
// payload and overlaps its end). On a real MSX that move would cover the stack, the
// copier and the slot register; the machine keeps BASIC's stack in page 2
// and drops the copier's writes to page 3 after logging them, so the whole
// move can be seen.

struct WrapCase {
    const char* name;
    const Carrier* carrier;
};

class WrappedCount : public testing::TestWithParam<WrapCase> {};

TEST_P(WrappedCount, MovesSixteenKilobytesUpToTheTopOfMemory) {
    const WrapCase& c = GetParam();
    constexpr std::uint16_t start = 0xC000;
    constexpr std::uint16_t stack_in_page_2 = 0x8F00;
    constexpr std::size_t wrapped_length = 16384;
    Bytes payload = pattern(wrapped_length, 0x05);
    Bytes file(c.carrier->image, c.carrier->image + c.carrier->length);
    patch_stub_header(file.data(), start, 0x0000, start, payload_checksum(payload.data(), payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());

    MsxMachine machine;
    machine.load_ram(msx::bload_address, file);
    machine.detach_writes(start, 0xFFFF, msx::copier_address, copier_last_address);
    machine.add_stop_address(start);
    const msx::RunResult result = machine.bload_run(stack_in_page_2);

    ASSERT_EQ(run_end_name(result.end), "reached_stop_address");
    EXPECT_TRUE(result.interrupts_enabled);
    const std::vector<msx::MemoryAccess> moved = writes_to(machine, start, wrapped_length);
    ASSERT_EQ(moved.size(), wrapped_length);
    for (std::size_t i = 0; i < wrapped_length; ++i) {
        const std::size_t byte = wrapped_length - 1 - i;
        ASSERT_EQ(moved[i].address, start + byte) << "highest address first";
        ASSERT_EQ(moved[i].value, payload[byte]) << "byte " << byte;
    }
}

INSTANTIATE_TEST_SUITE_P(BinLoaders, WrappedCount,
                         testing::Values(WrapCase{"bin_stub", &bin_stub},
                                         WrapCase{"chained_stub", &chained_bin_stub}),
                         [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The typed command: exactly 29 keys from KEYBUF, GETPNT at KEYBUF and
// PUTPNT right behind the keys, both pointers set with interrupts disabled.

struct TypingCase {
    const char* name;
    bool starter;         // StarterStub, else ChainedBinStub
    const char* tape_name;
    bool blank_part;      // StarterStub: six blanks over "part 1"
    int advances;         // ChainedBinStub: part number advanced this often from "1 "
    const char* expected_keys;
};

class TypedCommand : public testing::TestWithParam<TypingCase> {};

TEST_P(TypedCommand, LeavesTheBloadCommandInTheKeyboardBuffer) {
    const TypingCase& c = GetParam();
    Bytes file;
    std::uint16_t exec = 0xC000;
    if (c.starter) {
        file.assign(starter_stub_image, starter_stub_image + starter_stub_length);
        patch_tape_name(file.data(), starter_stub_name_offset, c.tape_name);
        if (c.blank_part) std::fill_n(file.begin() + starter_stub_part_text_offset, starter_stub_part_text_length, ' ');
    } else {
        file = tape_file(chained_bin_stub, exec, exec, pattern(64, 0x30));
        patch_tape_name(file.data(), typing_stub_name_offset, c.tape_name);
        for (int i = 0; i < c.advances; ++i) advance_part_number(file.data(), typing_stub_part_number_offset);
    }

    MsxMachine machine;
    machine.load_ram(msx::bload_address, file);
    machine.watch_writes(msx::putpnt, msx::getpnt + 1);
    machine.add_stop_address(exec);
    const msx::RunResult result = machine.bload_run();

    if (c.starter) {
        ASSERT_EQ(run_end_name(result.end), "returned_to_basic");
        EXPECT_EQ(result.registers.sp, msx::basic_stack_top);
    } else {
        ASSERT_EQ(run_end_name(result.end), "reached_stop_address");
    }
    EXPECT_TRUE(result.interrupts_enabled);
    EXPECT_EQ(bios_trace(machine), loading_screen_calls());
    EXPECT_TRUE(every_call_with_interrupts_enabled(machine));

    const std::string expected(c.expected_keys);
    ASSERT_EQ(expected.size(), keyboard_text_length);
    const Bytes in_buffer = machine.ram_bytes(msx::keybuf, keyboard_text_length);
    EXPECT_EQ(std::string(in_buffer.begin(), in_buffer.end()), expected);
    EXPECT_EQ(machine.ram_word(msx::getpnt), msx::keybuf);
    EXPECT_EQ(machine.ram_word(msx::putpnt), keys_end);
    EXPECT_EQ(typed(machine), expected);
    ASSERT_FALSE(machine.accesses().empty());
    for (const msx::MemoryAccess& w : machine.accesses()) {
        EXPECT_FALSE(w.interrupts_enabled) << "pointer write at " << w.address;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BinLoaders, TypedCommand,
    testing::Values(
        TypingCase{"starter_as_stored", true, "binrom", false, 0, "\x1e" "bload\"cas:binrom part 1 \",r\r"},
        TypingCase{"starter_with_tape_name", true, "zaxxon", false, 0, "\x1e" "bload\"cas:zaxxon part 1 \",r\r"},
        // Four letters and two blanks, "part 1" blanked: ten blanks in a row.
        TypingCase{"starter_short_name_part_blanked", true, "game  ", true, 0,
                   "\x1e" "bload\"cas:game          \",r\r"},
        TypingCase{"chained_first_file_types_part_2", false, "chain ", false, 1,
                   "\x1e" "bload\"cas:chain  part 2 \",r\r"},
        TypingCase{"chained_fourth_file_types_part_5", false, "tapes1", false, 4,
                   "\x1e" "bload\"cas:tapes1 part 5 \",r\r"},
        TypingCase{"chained_tenth_file_types_part_11", false, "tapes1", false, 10,
                   "\x1e" "bload\"cas:tapes1 part 11\",r\r"},
        TypingCase{"chained_fifteenth_file_types_part_16", false, "abc   ", false, 15,
                   "\x1e" "bload\"cas:abc    part 16\",r\r"}),
    [](const testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

}  // namespace
