// The emulated MSX itself: slot registers, memory of the slots, the BIOS
// traps and the ends of a run, each shown by a few hand-assembled bytes run
// as BLOAD ",r" runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "z80/msx_machine.h"

namespace {

using msx::MsxMachine;

struct MachineCase {
    const char* name;
    int ram_subslot;
    std::vector<std::uint8_t> program;  // run from 0x9000
    const char* end;
    std::uint16_t end_pc;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> ram_after;
    std::uint8_t primary_after;
    std::uint8_t secondary_after;
    bool interrupts_without_bios;
};

class Machine : public testing::TestWithParam<MachineCase> {};

TEST_P(Machine, RunsTheProgramAsAnMsxWould) {
    const MachineCase& c = GetParam();
    MsxMachine machine(c.ram_subslot);
    machine.load_ram(msx::bload_address, c.program);
    const msx::RunResult result = machine.bload_run();

    EXPECT_EQ(run_end_name(result.end), c.end);
    EXPECT_EQ(result.pc, c.end_pc);
    for (const auto& [address, value] : c.ram_after) {
        EXPECT_EQ(machine.ram(address), value) << "at " << address;
    }
    EXPECT_EQ(machine.primary_slot_register(), c.primary_after);
    EXPECT_EQ(machine.secondary_slot_register(), c.secondary_after);
    EXPECT_EQ(machine.interrupts_enabled_without_bios(), c.interrupts_without_bios);
    // The ROMs of slot 0 never change.
    EXPECT_EQ(machine.slot_byte(0, 0, 0x4000), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Machine,
    testing::Values(
        // ld a,05h; ld (0FFFFh),a; ld a,(0FFFFh); ld (0C000h),a; ret
        MachineCase{"secondary_register_reads_back_complemented", 0,
                    {0x3E, 0x05, 0x32, 0xFF, 0xFF, 0x3A, 0xFF, 0xFF, 0x32, 0x00, 0xC0, 0xC9},
                    "returned_to_basic", msx::basic_return_address, {{0xC000, 0xFA}}, 0xF0, 0x05, false},
        // The same with the RAM in sub-slot 2 (pages 2 and 3 keep it).
        MachineCase{"ram_in_subslot_2", 2,
                    {0x3E, 0xA5, 0x32, 0xFF, 0xFF, 0x3A, 0xFF, 0xFF, 0x32, 0x00, 0xC0, 0xC9},
                    "returned_to_basic", msx::basic_return_address, {{0xC000, 0x5A}}, 0xF0, 0xA5, false},
        // ld bc,12A8h; ld a,0FCh; out (c),a (page 1 on the RAM); ld a,77h;
        // ld (4000h),a; in a,(0A8h); ld (0C001h),a; ld a,0F0h; out (0A8h),a; ret
        MachineCase{"primary_port_decoded_on_its_low_byte", 0,
                    {0x01, 0xA8, 0x12, 0x3E, 0xFC, 0xED, 0x79, 0x3E, 0x77, 0x32, 0x00, 0x40, 0xDB, 0xA8, 0x32,
                     0x01, 0xC0, 0x3E, 0xF0, 0xD3, 0xA8, 0xC9},
                    "returned_to_basic", msx::basic_return_address, {{0x4000, 0x77}, {0xC001, 0xFC}}, 0xF0, 0x00,
                    false},
        // ld hl,0203h; ld a,99h; call POSIT; ld (0C002h),hl; ld (0C004h),a; ret
        MachineCase{"bios_call_returns_keeping_what_the_routine_keeps", 0,
                    {0x21, 0x03, 0x02, 0x3E, 0x99, 0xCD, 0xC6, 0x00, 0x22, 0x02, 0xC0, 0x32, 0x04, 0xC0, 0xC9},
                    "returned_to_basic", msx::basic_return_address, {{0xC002, 0x03}, {0xC003, 0x02}, {0xC004, 0xA5}},
                    0xF0, 0x00, false},
        // rst 30h; db 80h; dw 1234h
        MachineCase{"callf_ends_the_run", 0, {0xF7, 0x80, 0x34, 0x12}, "called_far", 0x0030, {}, 0xF0, 0x00, false},
        // jp 0100h: no BIOS routine there
        MachineCase{"untrapped_bios_address_ends_the_run", 0, {0xC3, 0x00, 0x01}, "executed_rom", 0x0100, {}, 0xF0,
                    0x00, false},
        // ld a,0D0h; out (0A8h),a: page 2, with this code, on the empty slot 1
        MachineCase{"code_in_an_empty_slot_ends_the_run", 0, {0x3E, 0xD0, 0xD3, 0xA8}, "executed_empty_slot", 0x9004,
                    {}, 0xD0, 0x00, false},
        // ld a,0F3h; out (0A8h),a (page 0 on the RAM); ei; di; ld a,0F0h; out (0A8h),a; ret
        MachineCase{"interrupts_enabled_while_page_0_is_ram", 0,
                    {0x3E, 0xF3, 0xD3, 0xA8, 0xFB, 0xF3, 0x3E, 0xF0, 0xD3, 0xA8, 0xC9}, "returned_to_basic",
                    msx::basic_return_address, {}, 0xF0, 0x00, true}),
    [](const testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

TEST(Machine, RecordsTheBiosCallAndTheFarCallTarget) {
    MsxMachine machine;
    // ld hl,0203h; xor a; call CLS; call POSIT; rst 30h; db 8Fh; dw 4010h
    machine.load_ram(msx::bload_address, {0x21, 0x03, 0x02, 0xAF, 0xCD, 0xC3, 0x00, 0xCD, 0xC6, 0x00, 0xF7, 0x8F,
                                          0x10, 0x40});
    const msx::RunResult result = machine.bload_run();
    ASSERT_EQ(run_end_name(result.end), "called_far");
    EXPECT_EQ(result.callf_slot, 0x8F);
    EXPECT_EQ(result.callf_address, 0x4010);
    ASSERT_EQ(machine.bios_calls().size(), 3u);
    EXPECT_EQ(machine.bios_calls()[0].entry, msx::Bios::cls);
    EXPECT_TRUE(machine.bios_calls()[0].registers.zero_flag());
    EXPECT_EQ(machine.bios_calls()[0].return_address, 0x9007);
    EXPECT_EQ(machine.bios_calls()[1].entry, msx::Bios::posit);
    // CLS changes BC and DE but keeps HL: POSIT still gets column 2, row 3.
    EXPECT_EQ(machine.bios_calls()[1].registers.h(), 2);
    EXPECT_EQ(machine.bios_calls()[1].registers.l(), 3);
    EXPECT_EQ(machine.bios_calls()[2].entry, msx::Bios::callf);
}

}  // namespace
