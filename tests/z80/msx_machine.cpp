/*
 * Emulates an MSX around a z80ex CPU and records what a loaded program does to it. run() checks
 * the PC before each instruction for a stop address, a BIOS entry, ROM or an empty slot, and then
 * steps the CPU. The core calls back into the static functions at the end, which lead to cpu_read,
 * cpu_write and the port handlers; these log first and then act on the slot registers and memory.
 * instruction_pc_, set by run(), ties log entries to the instruction behind them. The cassette
 * level is computed from clock_, so the clock must advance with each step.
 */
#include "z80/msx_machine.h"

#include <algorithm>

#include <z80ex/z80ex.h>

namespace msx {

namespace {

constexpr std::size_t page_size = 0x4000;
constexpr std::uint8_t empty_bus = 0xFF;  // an empty slot reads as all ones
constexpr int expanded_slot = 3;
constexpr int bios_slot = 0;

// What the real BIOS routines leave behind in the registers they list as
// changed; a loader that keeps a value there across a call is wrong.
constexpr std::uint16_t scrambled = 0xA5A5;  // in F: zero flag clear

// One flag per register pair that a BIOS routine destroys; index stands for IX and IY together.
struct Changed {
    bool af, bc, de, hl, index;
};

Changed changed_by(Bios entry) {
    switch (entry) {
    case Bios::chgclr: return {true, true, false, true, false};
    case Bios::cls: return {true, true, true, false, false};
    case Bios::posit: return {true, false, false, false, false};
    case Bios::kilbuf: return {false, false, false, true, false};
    case Bios::chput:
    case Bios::callf: return {false, false, false, false, false};
    case Bios::initxt:
    case Bios::beep:
    case Bios::erafnk:
    case Bios::dspfnk: return {true, true, true, true, true};
    }
    // Reached only by a value that is none of the enumerators; it then counts as destroying
    // everything, the strictest assumption for the caller.
    return {true, true, true, true, true};
}

// Any 16-bit address may be cast here because Bios has a fixed underlying type, so a value without
// an enumerator is still valid and falls through to false.
bool is_bios_entry(std::uint16_t address) {
    switch (static_cast<Bios>(address)) {
    case Bios::callf:
    case Bios::chgclr:
    case Bios::initxt:
    case Bios::chput:
    case Bios::beep:
    case Bios::cls:
    case Bios::posit:
    case Bios::erafnk:
    case Bios::dspfnk:
    case Bios::kilbuf: return true;
    }
    return false;
}

}  // namespace

std::string bios_name(Bios entry) {
    switch (entry) {
    case Bios::callf: return "CALLF";
    case Bios::chgclr: return "CHGCLR";
    case Bios::initxt: return "INITXT";
    case Bios::chput: return "CHPUT";
    case Bios::beep: return "BEEP";
    case Bios::cls: return "CLS";
    case Bios::posit: return "POSIT";
    case Bios::erafnk: return "ERAFNK";
    case Bios::dspfnk: return "DSPFNK";
    case Bios::kilbuf: return "KILBUF";
    }
    return "?";
}

std::string run_end_name(RunEnd end) {
    switch (end) {
    case RunEnd::returned_to_basic: return "returned_to_basic";
    case RunEnd::reached_stop_address: return "reached_stop_address";
    case RunEnd::called_far: return "called_far";
    case RunEnd::executed_rom: return "executed_rom";
    case RunEnd::executed_empty_slot: return "executed_empty_slot";
    case RunEnd::step_limit: return "step_limit";
    case RunEnd::tape_ended: return "tape_ended";
    }
    return "?";
}

// The sub-slot is masked to two bits, so 5 selects sub-slot 1 and the shifts below cannot spill
// into a neighbouring page's field.
MsxMachine::MsxMachine(int ram_subslot) : ram_subslot_(ram_subslot & 3) {
    // The core keeps this object's address as the user data of its callbacks, so the machine must
    // stay where it was built; that is why copying is deleted.
    cpu_ = z80ex_create(mread_cb, this, mwrite_cb, this, pread_cb, this, pwrite_cb, this, intread_cb, this);
    ram_.fill(0xFF);
    bios_rom_.fill(0xFF);
    basic_rom_.fill(0xFF);
    // Pages 0 and 1 on the ROMs of slot 0, pages 2 and 3 on the RAM.
    primary_ = static_cast<std::uint8_t>((expanded_slot << 4) | (expanded_slot << 6));
    // With the RAM in sub-slot 2 this gives 0x20 | 0x80 = 0xA0: pages 2 and 3 on sub-slot 2, pages
    // 0 and 1 on sub-slot 0.
    secondary_ = static_cast<std::uint8_t>((ram_subslot_ << 4) | (ram_subslot_ << 6));
    const std::uint16_t empty_buffer = keybuf + 5;
    // The pointers are stored low byte first, as the Z80 reads words: 0xFBF5 becomes 0xF5, then
    // 0xFB.
    ram_[putpnt] = ram_[getpnt] = static_cast<std::uint8_t>(empty_buffer & 0xFF);
    ram_[putpnt + 1] = ram_[getpnt + 1] = static_cast<std::uint8_t>(empty_buffer >> 8);
    ram_[forclr] = ram_[bakclr] = ram_[bdrclr] = 1;
}

MsxMachine::~MsxMachine() { z80ex_destroy(cpu_); }

std::uint16_t MsxMachine::ram_word(std::uint16_t address) const {
    // The cast wraps the second address, so a word at 0xFFFF takes its high byte from 0x0000
    // instead of indexing past the array.
    return static_cast<std::uint16_t>(ram_[address] | (ram_[static_cast<std::uint16_t>(address + 1)] << 8));
}

// Writes straight into the RAM array, past the slot selection, the logs and the secondary slot
// register. Addresses wrap: three bytes loaded at 0xFFFE land at 0xFFFE, 0xFFFF and 0x0000.
void MsxMachine::load_ram(std::uint16_t address, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ram_[static_cast<std::uint16_t>(address + i)] = data[i];
    }
}

void MsxMachine::load_ram(std::uint16_t address, const std::vector<std::uint8_t>& data) {
    load_ram(address, data.data(), data.size());
}

std::vector<std::uint8_t> MsxMachine::ram_bytes(std::uint16_t address, std::size_t count) const {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = ram_[static_cast<std::uint16_t>(address + i)];
    }
    return bytes;
}

// Depends on the arguments alone, not on the slots selected now. For the RAM sub-slot, address
// 0xFFFF therefore gives the RAM byte beneath the secondary slot register, which read() hides
// while page 3 is on slot 3.
std::uint8_t MsxMachine::slot_byte(int slot, int subslot, std::uint16_t address) const {
    const int page = address >> 14;
    if (slot == bios_slot) {
        if (page == 0) return bios_rom_[address];
        if (page == 1) return basic_rom_[address - page_size];
        return empty_bus;
    }
    if (slot == expanded_slot && subslot == ram_subslot_) return ram_[address];
    return empty_bus;
}

int MsxMachine::subslot_of_page(int page) const {
    if (slot_of_page(page) != expanded_slot) return 0;
    // Two bits per page, page 0 lowest: with 0xA0, page 2 gives (0xA0 >> 4) & 3 = 2.
    return (secondary_ >> (2 * page)) & 3;
}

// Finds the byte behind an address under the current slot selection. It knows nothing of the
// register at 0xFFFF, so read() and store() have to test for that before they call it.
MsxMachine::Mapping MsxMachine::map(std::uint16_t address) const {
    const int page = address >> 14;
    const int slot = slot_of_page(page);
    const int subslot = subslot_of_page(page);
    // Lets the const read() and the writing store() share one lookup; the writable flag, not
    // constness, is what keeps the ROMs from being changed.
    auto self = const_cast<MsxMachine*>(this);
    if (slot == bios_slot) {
        if (page == 0) return {slot, 0, &self->bios_rom_[address], false};
        if (page == 1) return {slot, 0, &self->basic_rom_[address - page_size], false};
        return {slot, 0, nullptr, false};
    }
    if (slot == expanded_slot && subslot == ram_subslot_) return {slot, subslot, &self->ram_[address], true};
    return {slot, subslot, nullptr, false};
}

std::uint8_t MsxMachine::read(std::uint16_t address) const {
    // The register covers the RAM byte at this address while page 3 is on slot 3, whichever
    // sub-slot is selected. A stored 0xA0 reads back as 0x5F.
    if (address == secondary_slot_register_address && slot_of_page(3) == expanded_slot) {
        return static_cast<std::uint8_t>(~secondary_);
    }
    const Mapping m = map(address);
    return m.memory ? *m.memory : empty_bus;
}

std::uint16_t MsxMachine::cpu_word(std::uint16_t address) const {
    // Goes through read() and not cpu_read(), so words the emulation fetches for itself follow the
    // selected slots but never appear in the access log.
    return static_cast<std::uint16_t>(read(address) | (read(static_cast<std::uint16_t>(address + 1)) << 8));
}

bool MsxMachine::interrupts_enabled_now() const { return z80ex_get_reg(cpu_, regIFF1) != 0; }

// Opcode fetches arrive here as well as data reads, so a watch over code logs its execution too.
// The loop stops at the first matching range, which keeps overlapping watches from logging one
// read twice.
std::uint8_t MsxMachine::cpu_read(std::uint16_t address) {
    const std::uint8_t value = read(address);
    for (const Range& r : read_watches_) {
        if (r.contains(address)) {
            const Mapping m = map(address);
            accesses_.push_back({false, instruction_pc_, address, value, m.slot, m.subslot,
                                 interrupts_enabled_now(), true});
            break;
        }
    }
    return value;
}

void MsxMachine::cpu_write(std::uint16_t address, std::uint8_t value) {
    // The mapping is taken before the store, so a write to 0xFFFF is logged with the sub-slot that
    // was selected before it took effect.
    const Mapping m = map(address);
    // Both conditions must hold: the target lies in the range and the writing instruction starts
    // in the code range. Other code can still write to the same addresses.
    const bool detached = std::any_of(detached_.begin(), detached_.end(), [&](const Detached& d) {
        return d.target.contains(address) && d.code.contains(instruction_pc_);
    });
    // A detached write is logged even when no write watch covers it, with stored set to false.
    const bool watched = detached || std::any_of(write_watches_.begin(), write_watches_.end(),
                                                 [&](const Range& r) { return r.contains(address); });
    if (watched) {
        accesses_.push_back({true, instruction_pc_, address, value, m.slot, m.subslot, interrupts_enabled_now(),
                             !detached});
    }
    // Leaving here, before the slot log and the store, means that a detached write to 0xFFFF
    // changes neither secondary_ nor slot_writes_.
    if (detached) return;
    if (address == secondary_slot_register_address && slot_of_page(3) == expanded_slot) {
        slot_writes_.push_back({true, value, instruction_pc_, interrupts_enabled_now()});
    }
    store(address, value);
}

// A write as the memory takes it, outside the logs: the CPU's writes after
// logging, and the ones the BIOS and BASIC make themselves.
void MsxMachine::store(std::uint16_t address, std::uint8_t value) {
    // The register takes the byte in place of memory, so the RAM at 0xFFFF keeps its old content.
    if (address == secondary_slot_register_address && slot_of_page(3) == expanded_slot) {
        secondary_ = value;
        return;
    }
    const Mapping m = map(address);
    // Writes to ROM or to an empty slot are dropped silently.
    if (m.memory && m.writable) *m.memory = value;
}

namespace {
constexpr std::uint8_t psg_address_port = 0xA0;
constexpr std::uint8_t psg_read_port = 0xA2;
constexpr std::uint8_t psg_port_a = 14;
constexpr std::uint8_t ppi_control_port = 0xAB;
// A bit number within port C, not a mask; port_write compares it with the three-bit field of the
// control byte.
constexpr std::uint8_t ppi_motor_bit = 4;
// Port A of the PSG with no joystick pressed and the Japanese keyboard
// bit clear: bits 0-5 high, bit 6 low; bit 7 is the cassette input.
constexpr std::uint8_t psg_port_a_idle = 0x3F;
}  // namespace

// Starts the tape at its beginning with the motor off and the clock at zero. motor_since_ may keep
// an old value, because it is read only while the motor is on and is set when the motor starts.
void MsxMachine::insert_cassette(CassetteSignal signal) {
    cassette_ = std::move(signal);
    cassette_in_ = true;
    cassette_edge_ = 0;
    clock_ = 0;
    tape_tstates_ = 0;
    motor_on_ = false;
}

double MsxMachine::tape_seconds() const {
    // tape_tstates_ holds just the finished stretches of motor time; the one still running is
    // added here. The subtraction is valid because clock_ only grows after the motor starts.
    const std::uint64_t played = tape_tstates_ + (motor_on_ ? clock_ - motor_since_ : 0);
    return static_cast<double>(played) / z80_clock_hz;
}

// Moves cassette_edge_ past the edges already played and derives the level from its parity. With
// initial false and edges at 0.1 and 0.2 s, a read at 0.15 s has passed one edge, so the level is
// high and 0x80 is returned. The index never moves back, so `now` must not decrease between calls;
// insert_cassette resets it.
std::uint8_t MsxMachine::cassette_bit(std::uint64_t now) {
    const std::uint64_t played = tape_tstates_ + (motor_on_ ? now - motor_since_ : 0);
    const double t = static_cast<double>(played) / z80_clock_hz;
    while (cassette_edge_ < cassette_.edges.size() && cassette_.edges[cassette_edge_] <= t) ++cassette_edge_;
    const bool level = (cassette_edge_ % 2 == 0) ? cassette_.initial : !cassette_.initial;
    return level ? 0x80 : 0x00;
}

std::uint8_t MsxMachine::port_read(std::uint16_t port) {
    if ((port & 0xFF) == primary_slot_port) return primary_;
    if ((port & 0xFF) == psg_read_port && psg_register_ == psg_port_a) {
        // run() adds an instruction's T-states to clock_ only after the step, so the part of the
        // current instruction already spent is added here. Without it the level would be sampled
        // as of the instruction's start.
        const std::uint64_t now = clock_ + static_cast<std::uint64_t>(z80ex_op_tstate(cpu_));
        return static_cast<std::uint8_t>(psg_port_a_idle | (cassette_in_ ? cassette_bit(now) : 0));
    }
    return empty_bus;
}

void MsxMachine::port_write(std::uint16_t port, std::uint8_t value) {
    if ((port & 0xFF) == psg_address_port) psg_register_ = value;
    // With bit 7 clear the control byte sets or resets one bit of port C: bits 1-3 choose it and
    // bit 0 is the new value. So 0x08 resets bit 4 and starts the motor, and 0x09 stops it.
    if ((port & 0xFF) == ppi_control_port && (value & 0x80) == 0 && ((value >> 1) & 7) == ppi_motor_bit) {
        const bool on = (value & 1) == 0;
        // Only a change of state counts. Restarting a running motor would lose the time played
        // since it started, and stopping an idle one would add a stale stretch.
        if (on && !motor_on_) motor_since_ = clock_;
        if (!on && motor_on_) tape_tstates_ += clock_ - motor_since_;
        motor_on_ = on;
    }
    if ((port & 0xFF) == primary_slot_port) {
        primary_ = value;
        slot_writes_.push_back({false, value, instruction_pc_, interrupts_enabled_now()});
    }
}

// Both ends are included, so a single address is watched by passing it twice.
void MsxMachine::watch_reads(std::uint16_t first, std::uint16_t last) { read_watches_.push_back({first, last}); }
void MsxMachine::watch_writes(std::uint16_t first, std::uint16_t last) { write_watches_.push_back({first, last}); }
void MsxMachine::detach_writes(std::uint16_t first, std::uint16_t last, std::uint16_t code_first,
                               std::uint16_t code_last) {
    detached_.push_back({{first, last}, {code_first, code_last}});
}

std::vector<BiosCall> MsxMachine::calls_to(Bios entry) const {
    std::vector<BiosCall> calls;
    std::copy_if(bios_calls_.begin(), bios_calls_.end(), std::back_inserter(calls),
                 [&](const BiosCall& c) { return c.entry == entry; });
    return calls;
}

// Reads the RAM directly, so the result does not depend on the slots a program left selected. The
// loop is capped at keybuf_size keys, which ends it even if PUTPNT lies outside the buffer and is
// never met.
std::vector<std::uint8_t> MsxMachine::typed_keys() const {
    std::vector<std::uint8_t> keys;
    std::uint16_t at = ram_word(getpnt);
    const std::uint16_t end = ram_word(putpnt);
    // BASIC reads from GETPNT up to PUTPNT, wrapping at the buffer's end;
    // a pointer outside the buffer would make it read garbage forever.
    for (std::size_t n = 0; at != end && n < keybuf_size; ++n) {
        if (at < keybuf || at >= keybuf + keybuf_size) break;
        keys.push_back(ram_[at]);
        // The ring wraps after its last byte: from 0xFC17 the next position is 0xFBF0.
        at = static_cast<std::uint16_t>(at + 1 == keybuf + keybuf_size ? keybuf : at + 1);
    }
    return keys;
}

// Forgets records only; watches, detached ranges, stop addresses, memory, slots and the clock stay
// as they are.
void MsxMachine::clear_logs() {
    bios_calls_.clear();
    accesses_.clear();
    slot_writes_.clear();
    interrupts_without_bios_ = false;
}

Registers MsxMachine::registers() const {
    Registers r;
    r.af = z80ex_get_reg(cpu_, regAF);
    r.bc = z80ex_get_reg(cpu_, regBC);
    r.de = z80ex_get_reg(cpu_, regDE);
    r.hl = z80ex_get_reg(cpu_, regHL);
    r.ix = z80ex_get_reg(cpu_, regIX);
    r.iy = z80ex_get_reg(cpu_, regIY);
    r.sp = z80ex_get_reg(cpu_, regSP);
    r.pc = z80ex_get_reg(cpu_, regPC);
    return r;
}

// Does what RET would do: takes the return address from the stack and raises SP by two. It reads
// through the current mapping and leaves no trace in the access log.
void MsxMachine::return_from_trap() {
    const std::uint16_t sp = z80ex_get_reg(cpu_, regSP);
    z80ex_set_reg(cpu_, regPC, cpu_word(sp));
    z80ex_set_reg(cpu_, regSP, static_cast<std::uint16_t>(sp + 2));
}

void MsxMachine::scramble(Bios entry) {
    const Changed c = changed_by(entry);
    if (c.af) z80ex_set_reg(cpu_, regAF, scrambled);
    if (c.bc) z80ex_set_reg(cpu_, regBC, scrambled);
    if (c.de) z80ex_set_reg(cpu_, regDE, scrambled);
    if (c.hl) z80ex_set_reg(cpu_, regHL, scrambled);
    if (c.index) {
        z80ex_set_reg(cpu_, regIX, scrambled);
        z80ex_set_reg(cpu_, regIY, scrambled);
    }
}

// Returns true when the trap ends the run (CALLF).
bool MsxMachine::handle_bios_trap(std::uint16_t pc, RunResult& result) {
    const Bios entry = static_cast<Bios>(pc);
    // The call is recorded before anything is changed, so the log shows the registers as the
    // caller passed them, not the scrambled ones.
    BiosCall call;
    call.entry = entry;
    call.registers = registers();
    call.interrupts_enabled = interrupts_enabled_now();
    call.return_address = cpu_word(call.registers.sp);
    call.forclr = read(forclr);
    call.bakclr = read(bakclr);
    call.bdrclr = read(bdrclr);
    bios_calls_.push_back(call);

    if (entry == Bios::callf) {
        // RST 30h is followed by the slot byte and the address to call.
        result.end = RunEnd::called_far;
        // RST pushes the address of the byte after it, so the return address points at the slot
        // byte and the target word starts one further on. The trap does not return, so PC stays at
        // the entry.
        result.callf_slot = read(call.return_address);
        result.callf_address = cpu_word(static_cast<std::uint16_t>(call.return_address + 1));
        return true;
    }
    if (entry == Bios::kilbuf) {
        // The real KILBUF: GETPNT = PUTPNT, nothing left to read.
        const std::uint16_t put = cpu_word(putpnt);
        store(getpnt, static_cast<std::uint8_t>(put & 0xFF));
        store(getpnt + 1, static_cast<std::uint8_t>(put >> 8));
    }
    scramble(entry);
    return_from_trap();
    // No CPU step runs for a trapped routine, so its time is added by hand; otherwise the tape
    // would stand still during the call.
    if (cassette_in_) clock_ += bios_call_tstates;
    return false;
}

bool MsxMachine::bload_bytes(std::uint16_t start, const std::vector<std::uint8_t>& data, std::uint16_t stack_top) {
    // For a stack top of 0xF0A0 the refused area is 0xF060 to 0xF09F, so a file loaded at 0x9000
    // fails at its byte number 0x6060, counted from zero.
    const std::uint32_t stack_low = static_cast<std::uint32_t>(stack_top - bload_stack_depth);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Computed in 32 bits so that running past 0xFFFF is noticed instead of wrapping to
        // address 0.
        const std::uint32_t address = start + static_cast<std::uint32_t>(i);
        if (address > 0xFFFF || (address >= stack_low && address < stack_top)) return false;
        store(static_cast<std::uint16_t>(address), data[i]);
    }
    return true;
}

RunResult MsxMachine::bload_run(std::uint16_t stack_top, std::uint64_t step_limit) {
    // Builds the stack a CALL from BASIC would leave: with the default top, SP is 0xF09E and holds
    // 0x01, 0x46. A final RET then lands on basic_return_address, which run() recognises while
    // page 1 is on slot 0.
    const std::uint16_t sp = static_cast<std::uint16_t>(stack_top - 2);
    store(sp, static_cast<std::uint8_t>(basic_return_address & 0xFF));
    store(static_cast<std::uint16_t>(sp + 1), static_cast<std::uint8_t>(basic_return_address >> 8));
    z80ex_set_reg(cpu_, regSP, sp);
    z80ex_set_reg(cpu_, regIFF1, 1);
    z80ex_set_reg(cpu_, regIFF2, 1);
    z80ex_set_reg(cpu_, regIM, 1);  // the MSX runs in interrupt mode 1
    return run(bload_address, step_limit);
}

RunResult MsxMachine::run(std::uint16_t entry, std::uint64_t step_limit) {
    RunResult result;
    z80ex_set_reg(cpu_, regPC, entry);
    // The core executes a prefix byte as a step of its own. While this is set, PC is in the middle
    // of an instruction and must not be tested against stops, traps or slots.
    bool inside_prefix = false;
    for (;;) {
        if (!inside_prefix) {
            const std::uint16_t pc = z80ex_get_reg(cpu_, regPC);
            const std::uint16_t sp = z80ex_get_reg(cpu_, regSP);
            if (sp < result.lowest_stack) result.lowest_stack = sp;
            // Set once per whole instruction and before the step, so accesses made after a prefix
            // are still logged under the address of the first byte.
            instruction_pc_ = pc;
            const int page = pc >> 14;
            // Tested first, so a stop address wins over a BIOS trap or a ROM ending at the same
            // address, whatever slot is selected.
            if (stop_addresses_.count(pc)) {
                result.end = RunEnd::reached_stop_address;
                break;
            }
            if (slot_of_page(page) == bios_slot) {
                if (page == 0 && is_bios_entry(pc)) {
                    if (handle_bios_trap(pc, result)) break;
                    // Starts over without counting a step, so the address returned to gets the
                    // same checks before anything runs there.
                    continue;
                }
                result.end = page == 1 && pc == basic_return_address ? RunEnd::returned_to_basic
                                                                     : RunEnd::executed_rom;
                break;
            }
            if (!map(pc).memory) {
                result.end = RunEnd::executed_empty_slot;
                break;
            }
            // Checked after the endings above, so it is noted only for an instruction that has
            // memory behind it, not for an address where the run ends.
            if (interrupts_enabled_now() && slot_of_page(0) != bios_slot) interrupts_without_bios_ = true;
        }
        // Prefix bytes count as steps, and the limit is also tested inside an instruction, so a
        // run can end between a prefix and its opcode.
        if (result.steps >= step_limit) {
            result.end = RunEnd::step_limit;
            break;
        }
        // Tape time stands still while the motor is off, so a program that has stopped the tape is
        // not ended here, however long it runs on.
        if (cassette_in_ && !inside_prefix && tape_seconds() > cassette_.end + 0.5) {
            result.end = RunEnd::tape_ended;
            break;
        }
        clock_ += static_cast<std::uint64_t>(z80ex_step(cpu_));
        ++result.steps;
        // The core reports zero for a completed instruction and the prefix byte otherwise.
        inside_prefix = z80ex_last_op_type(cpu_) != 0;
    }
    result.registers = registers();
    result.pc = result.registers.pc;
    result.interrupts_enabled = interrupts_enabled_now();
    return result;
}

// The core takes plain function pointers, so these callbacks are static and recover the machine
// from the user data given to z80ex_create.
std::uint8_t MsxMachine::mread_cb(_z80_cpu_context* cpu, std::uint16_t address, int m1_state, void* self) {
    auto* machine = static_cast<MsxMachine*>(self);
    // The MSX adds one wait state to every M1 cycle; only where timing counts.
    if (m1_state && machine->cassette_in_) z80ex_w_states(cpu, 1);
    return machine->cpu_read(address);
}
void MsxMachine::mwrite_cb(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self) {
    static_cast<MsxMachine*>(self)->cpu_write(address, value);
}
std::uint8_t MsxMachine::pread_cb(_z80_cpu_context*, std::uint16_t port, void* self) {
    return static_cast<MsxMachine*>(self)->port_read(port);
}
void MsxMachine::pwrite_cb(_z80_cpu_context*, std::uint16_t port, std::uint8_t value, void* self) {
    static_cast<MsxMachine*>(self)->port_write(port, value);
}
// Supplies the byte on the data bus when an interrupt is acknowledged; interrupt mode 1, which
// bload_run selects, ignores it.
std::uint8_t MsxMachine::intread_cb(_z80_cpu_context*, void*) { return empty_bus; }

}  // namespace msx
