// A turbo tape loaded in the emulated MSX: the first part as BLOAD puts it
// at LOADAD, the turbo part played into the cassette input, and what the
// reader left: the run's end, the program's bytes where they belong, the
// text it printed. Shared by the turbo tests and bench/turbo_margins.cpp.
#pragma once

#include <string>
#include <vector>

#include "support/msx_cassette_input.h"
#include "tape/turbo_tape.h"
#include "z80/msx_machine.h"

namespace turbo_load {

inline constexpr std::uint16_t txttab = 0xF676;
inline constexpr std::uint16_t vartab = 0xF6C2;
inline constexpr std::uint16_t arytab = 0xF6C4;
inline constexpr std::uint16_t strend = 0xF6C6;
inline constexpr std::uint16_t basic_program_start = 0x8001;

inline msx::CassetteSignal cassette_signal(const CassetteBit& bit)
{
    return {bit.initial, bit.edges, bit.end};
}

struct Loaded {
    msx::RunEnd end = msx::RunEnd::step_limit;
    std::uint16_t pc = 0;
    bool started = false;      // reached the program's start as its kind starts it
    bool bytes_in_place = false;
    std::string printed;       // every CHPUT, in order
    double tape_seconds = 0;   // tape time the run took
};

// Runs the reader on `signal` in `msx` (fresh or already part-way) and
// checks the result against `payload`.
inline Loaded run_turbo(msx::MsxMachine& msx, const TurboTape& tape, const TurboPayload& payload)
{
    const bool returns = tape.kind == TurboKind::bas;
    if (tape.kind == TurboKind::bin_chain) {
        msx.add_stop_address(payload.chain.back().exec_address);
    } else if (!returns) {
        msx.add_stop_address(tape.exec_address);
    }
    const msx::RunResult r = msx.bload_run(msx::basic_stack_top, 400'000'000);
    Loaded loaded;
    loaded.end = r.end;
    loaded.pc = r.pc;
    loaded.tape_seconds = msx.tape_seconds();
    for (const msx::BiosCall& call : msx.calls_to(msx::Bios::chput)) {
        loaded.printed.push_back(static_cast<char>(call.registers.a()));
    }
    const std::size_t n = payload.bytes.size();
    if (tape.kind == TurboKind::bin_chain) {
        const TurboChainFile& last = payload.chain.back();
        loaded.started = r.end == msx::RunEnd::reached_stop_address && r.pc == last.exec_address &&
                         r.interrupts_enabled && r.registers.sp == msx::basic_stack_top - 2;
        bool same = true;
        for (const TurboChainFile& f : payload.chain) {
            same = same && msx.ram_bytes(f.load_address, f.bytes.size()) == f.bytes;
        }
        loaded.bytes_in_place = same;
    } else if (tape.kind == TurboKind::bas) {
        const std::uint16_t end = static_cast<std::uint16_t>(payload.load_address + n);
        const std::vector<std::uint8_t> keys = msx.typed_keys();
        loaded.started = r.end == msx::RunEnd::returned_to_basic && r.interrupts_enabled &&
                         msx.ram_word(vartab) == end && msx.ram_word(arytab) == end && msx.ram_word(strend) == end &&
                         std::string(keys.begin(), keys.end()) == "RUN\r";
        loaded.bytes_in_place = msx.ram_bytes(payload.load_address, n) == payload.bytes;
    } else {
        loaded.started = r.end == msx::RunEnd::reached_stop_address && r.pc == tape.exec_address &&
                         r.interrupts_enabled && r.registers.sp == msx::basic_stack_top - 2;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            same = msx.read(static_cast<std::uint16_t>(payload.load_address + i)) == payload.bytes[i];
        }
        loaded.bytes_in_place = same;
    }
    return loaded;
}

inline Loaded load_turbo(const TurboTape& tape, const TurboPayload& payload, const CassetteBit& bit,
                         int ram_subslot = 0)
{
    msx::MsxMachine msx(ram_subslot);
    std::vector<std::uint8_t> first_part = tape.reader;
    first_part.insert(first_part.end(), tape.first_part_payload.begin(), tape.first_part_payload.end());
    msx.load_ram(msx::bload_address, first_part);
    msx.insert_cassette(cassette_signal(bit));
    return run_turbo(msx, tape, payload);
}

}  // namespace turbo_load
