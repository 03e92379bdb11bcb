// An emulated MSX, just enough of one to run the loader programs as BLOAD
// ",r" runs them and to watch what they do. Built on the z80ex Z80 core
// (GPL-2: linked into the test programs only, never into tonelux2).
//
// The machine
//   - 64 KB address space in four 16 KB pages over four primary slots,
//     selected by the primary slot register (I/O port 0xA8, two bits per
//     page, page 0 in bits 0-1).
//   - Slot 0: the BIOS ROM in page 0, the BASIC ROM in page 1, nothing in
//     pages 2 and 3. Slots 1 and 2: empty (cartridge slots; read 0xFF).
//   - Slot 3 is expanded: its secondary slot register at 0xFFFF (visible
//     while page 3 is on slot 3) selects one of four sub-slots per page, and
//     reading it gives the complement of what was written. 64 KB of RAM sit
//     in one sub-slot (the constructor's `ram_subslot`, 0 by default); the
//     other sub-slots are empty.
//   - After start-up, as BASIC leaves it: pages 0 and 1 on slot 0, pages 2
//     and 3 on the RAM (primary 0xF0; secondary: RAM sub-slot in the fields
//     of pages 2 and 3, zero in those of pages 0 and 1). RAM holds 0xFF
//     (RST 38h: code that runs wild ends in the BIOS at once); the keyboard
//     buffer is empty with GETPNT = PUTPNT = keybuf + 5, and the colours are
//     1/1/1, so only a loader's own stores give the colours of its screens.
//   - The BIOS entry points below are traps: when an instruction is about to
//     start at one of them (never inside a prefixed instruction) with page 0
//     on slot 0, the call is recorded with the registers, the interrupt flag
//     and the colours in the work area, its effect is modelled where a loader
//     depends on it (KILBUF empties the keyboard buffer), the registers the
//     real routine changes are scrambled, and it returns to the caller. CALLF
//     is recorded and ends the run (the only far call the loaders make is
//     the restart through slot 0x00, address 0x0000). Code reaching any other
//     address of slot 0 ends the run too.
//   - I/O ports are decoded on their low byte, as the MSX does.
//
// Running a loader
//   MsxMachine msx;                         // or MsxMachine msx(2): RAM in sub-slot 2
//   msx.load_ram(0x9000, image, length);    // the loader and its payload, as BLOAD puts them
//                                           // (or msx.bload_bytes(0x9000, file): refused where
//                                           // the file would run over BLOAD's own stack)
//   msx.add_stop_address(0xC000);           // optional: end the run when this is reached
//   RunResult r = msx.bload_run();          // SP = basic_stack_top with basic_return_address
//                                           // pushed, interrupts enabled, PC = 0x9000
//                                           // (bload_run(0x8F00): BASIC's stack elsewhere)
//   r.lowest_stack: the lowest SP the run reached (the loaders' own stack use)
//   r.end: returned_to_basic (PC reached basic_return_address with page 1 on
//          slot 0), reached_stop_address, called_far (r.callf_slot,
//          r.callf_address), executed_rom / executed_empty_slot (r.pc),
//          step_limit. r.interrupts_enabled and r.registers as they were at
//          the end.
//   A machine can run several programs in turn (a loader chain): the RAM,
//   slots and logs carry over; each bload_run starts a fresh BASIC stack.
//
// Looking at the result
//   bios_calls() / calls_to(Bios::posit)  every trapped call in order
//   typed_keys()                          the keyboard buffer from GETPNT to PUTPNT
//   ram(address), ram_bytes(a, n)         the RAM sub-slot of slot 3, whatever is mapped
//   slot_byte(slot, subslot, address)     the memory of any slot (0xFF where empty)
//   read(address)                         what the CPU would read now
//   primary_slot_register(), secondary_slot_register()   the values last written
//   slot_register_writes()                every write to port 0xA8 or 0xFFFF
//   watch_reads / watch_writes(first, last)   log accesses in [first, last] with the
//                                         address of the instruction making them, the
//                                         interrupt flag and the slot they reached
//   detach_writes(first, last, code_first, code_last)
//                                         log the writes to [first, last] made by code in
//                                         [code_first, code_last] but do not store them (for
//                                         moves that on a real MSX would overwrite the stack,
//                                         the copier or the slot register: the move is seen
//                                         whole and the machine survives it)
//   interrupts_enabled_without_bios()     whether an instruction ever ran with
//                                         interrupts enabled while page 0 was not the BIOS
//   clear_logs()                          forget the calls, accesses and slot writes so far
//                                         (between the files of a chain)
//
// The cassette input (for the turbo reader, which reads the tape itself)
//   msx.insert_cassette(signal)             the level of the cassette input over time
//   PSG register 14 (selected through port 0xA0, read at 0xA2) gives the
//   level in bit 7. The tape moves only while the motor is on (PPI port C
//   bit 4 through port 0xABs bit set/reset, 0 = on), as a player under the
//   MSX's remote control does, and the clock is the Z80's: 3579545 Hz,
//   with the MSX's wait state on every M1 cycle and each trapped BIOS call
//   taking bios_call_tstates. A run ends with tape_ended half a second
//   after the tape's end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct _z80_cpu_context;

namespace msx {

// BIOS entry points the loaders call, at their MSX addresses.
enum class Bios : std::uint16_t {
    callf = 0x0030,   // RST 30h, inter-slot call: slot byte and address follow the instruction
    chgclr = 0x0062,  // apply FORCLR, BAKCLR, BDRCLR
    initxt = 0x006C,  // 40-column text screen
    chput = 0x00A2,   // print the character in A
    beep = 0x00C0,
    cls = 0x00C3,     // clear the screen, only when the zero flag is set
    posit = 0x00C6,   // cursor to column H, row L
    erafnk = 0x00CC,  // hide the function-key line
    dspfnk = 0x00CF,  // show the function-key line
    kilbuf = 0x0156,  // empty the keyboard buffer
};
std::string bios_name(Bios entry);

// System variables and other MSX addresses.
inline constexpr std::uint16_t forclr = 0xF3E9;
inline constexpr std::uint16_t bakclr = 0xF3EA;
inline constexpr std::uint16_t bdrclr = 0xF3EB;
inline constexpr std::uint16_t putpnt = 0xF3F8;
inline constexpr std::uint16_t getpnt = 0xF3FA;
inline constexpr std::uint16_t keybuf = 0xFBF0;
inline constexpr std::size_t keybuf_size = 40;  // a ring: the pointers wrap from 0xFC18 to 0xFBF0
inline constexpr std::uint16_t copier_address = 0xF560;  // in BASIC's line buffer
inline constexpr std::uint8_t primary_slot_port = 0xA8;
inline constexpr std::uint16_t secondary_slot_register_address = 0xFFFF;
inline constexpr std::uint16_t bload_address = 0x9000;  // where the loaders are loaded and started

// Where BASIC's stack stands when BLOAD ",r" calls a program, and the
// address in the BASIC ROM that the call returns to.
inline constexpr std::uint16_t basic_stack_top = 0xF0A0;
inline constexpr std::uint16_t basic_return_address = 0x4601;

// How deep below BASIC's stack top the emulated BLOAD keeps its own stack
// while it reads a file from tape: its call frames and those of the BIOS
// cassette routines, an estimate (the real routines are not emulated). A
// byte loaded there overwrites a return address of the running BLOAD.
inline constexpr std::uint16_t bload_stack_depth = 64;

inline constexpr std::uint64_t default_step_limit = 5'000'000;

inline constexpr double z80_clock_hz = 3579545.0;
// What a trapped BIOS call costs on the clock while a cassette is in: a
// CHPUT or POSIT of the real BIOS takes about this long (an estimate).
inline constexpr std::uint64_t bios_call_tstates = 4000;

// The cassette input's level over tape time: `initial`, flipped at each
// of `edges` (seconds, increasing), up to `end`.
struct CassetteSignal {
    bool initial = false;
    std::vector<double> edges;
    double end = 0;
};

struct Registers {
    std::uint16_t af = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0, sp = 0, pc = 0;
    std::uint8_t a() const { return static_cast<std::uint8_t>(af >> 8); }
    std::uint8_t h() const { return static_cast<std::uint8_t>(hl >> 8); }
    std::uint8_t l() const { return static_cast<std::uint8_t>(hl & 0xFF); }
    bool zero_flag() const { return (af & 0x40) != 0; }
};

struct BiosCall {
    Bios entry{};
    Registers registers;  // as the caller left them
    bool interrupts_enabled = false;
    std::uint16_t return_address = 0;
    std::uint8_t forclr = 0, bakclr = 0, bdrclr = 0;  // the colours in the work area at the call
};

struct MemoryAccess {
    bool write = false;
    std::uint16_t pc = 0;  // address of the instruction making the access
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    int slot = 0;      // primary slot the address was mapped to
    int subslot = 0;   // sub-slot, for slot 3 (0 otherwise)
    bool interrupts_enabled = false;
    bool stored = true;  // false for a write to a detached range
};

struct SlotRegisterWrite {
    bool secondary = false;  // false: port 0xA8; true: 0xFFFF of slot 3
    std::uint8_t value = 0;
    std::uint16_t pc = 0;
    bool interrupts_enabled = false;
};

enum class RunEnd {
    returned_to_basic,
    reached_stop_address,
    called_far,
    executed_rom,
    executed_empty_slot,
    step_limit,
    tape_ended,
};
std::string run_end_name(RunEnd end);

struct RunResult {
    RunEnd end = RunEnd::step_limit;
    std::uint16_t pc = 0;
    bool interrupts_enabled = false;
    Registers registers;
    std::uint8_t callf_slot = 0;      // for called_far
    std::uint16_t callf_address = 0;  // for called_far
    std::uint64_t steps = 0;
    std::uint16_t lowest_stack = 0xFFFF;  // the lowest SP an instruction or a BIOS call ran with
};

class MsxMachine {
public:
    explicit MsxMachine(int ram_subslot = 0);
    ~MsxMachine();
    MsxMachine(const MsxMachine&) = delete;
    MsxMachine& operator=(const MsxMachine&) = delete;

    // RAM (the RAM sub-slot of slot 3), whatever is mapped now.
    std::uint8_t& ram(std::uint16_t address) { return ram_[address]; }
    std::uint16_t ram_word(std::uint16_t address) const;
    void load_ram(std::uint16_t address, const std::uint8_t* data, std::size_t count);
    void load_ram(std::uint16_t address, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> ram_bytes(std::uint16_t address, std::size_t count) const;
    int ram_subslot() const { return ram_subslot_; }

    // Memory of a given slot (subslot counts for slot 3 only), and memory as
    // the CPU sees it with the slots selected now.
    std::uint8_t slot_byte(int slot, int subslot, std::uint16_t address) const;
    std::uint8_t read(std::uint16_t address) const;

    std::uint8_t primary_slot_register() const { return primary_; }
    std::uint8_t secondary_slot_register() const { return secondary_; }
    void set_primary_slot_register(std::uint8_t value) { primary_ = value; }
    void set_secondary_slot_register(std::uint8_t value) { secondary_ = value; }
    int slot_of_page(int page) const { return (primary_ >> (2 * page)) & 3; }
    int subslot_of_page(int page) const;  // 0 unless the page is on slot 3

    void add_stop_address(std::uint16_t address) { stop_addresses_.insert(address); }
    void watch_reads(std::uint16_t first, std::uint16_t last);
    void watch_writes(std::uint16_t first, std::uint16_t last);
    void detach_writes(std::uint16_t first, std::uint16_t last, std::uint16_t code_first = 0x0000,
                       std::uint16_t code_last = 0xFFFF);

    // What BLOAD "cas:" does with a file's bytes, `start` on, while BASIC's
    // stack stands at `stack_top`: stores them in RAM one by one. Returns
    // false at the first byte that would land on the stack BLOAD itself
    // runs on ([stack_top - bload_stack_depth, stack_top)), or past the top
    // of memory; the bytes before it are stored, as on a real MSX, where
    // BLOAD then crashes.
    bool bload_bytes(std::uint16_t start, const std::vector<std::uint8_t>& data,
                     std::uint16_t stack_top = basic_stack_top);

    // BLOAD ",r": fresh BASIC stack with the return address into BASIC,
    // interrupts enabled, and the program started at bload_address.
    RunResult bload_run(std::uint16_t stack_top = basic_stack_top, std::uint64_t step_limit = default_step_limit);
    // Runs from `entry` with the registers and stack as they are.
    RunResult run(std::uint16_t entry, std::uint64_t step_limit = default_step_limit);

    const std::vector<BiosCall>& bios_calls() const { return bios_calls_; }
    std::vector<BiosCall> calls_to(Bios entry) const;
    const std::vector<MemoryAccess>& accesses() const { return accesses_; }
    const std::vector<SlotRegisterWrite>& slot_register_writes() const { return slot_writes_; }
    std::vector<std::uint8_t> typed_keys() const;
    bool interrupts_enabled_without_bios() const { return interrupts_without_bios_; }
    void clear_logs();

    Registers registers() const;

    void insert_cassette(CassetteSignal signal);
    double tape_seconds() const;        // tape time played so far
    bool motor_on() const { return motor_on_; }
    std::uint64_t tstates() const { return clock_; }

private:
    struct Range {
        std::uint16_t first, last;
        bool contains(std::uint16_t a) const { return a >= first && a <= last; }
    };
    struct Detached {
        Range target, code;
    };
    struct Mapping {
        int slot, subslot;
        std::uint8_t* memory;  // nullptr where the slot is empty
        bool writable;
    };

    Mapping map(std::uint16_t address) const;
    std::uint8_t cpu_read(std::uint16_t address);
    void cpu_write(std::uint16_t address, std::uint8_t value);
    void store(std::uint16_t address, std::uint8_t value);
    std::uint8_t port_read(std::uint16_t port);
    void port_write(std::uint16_t port, std::uint8_t value);
    bool interrupts_enabled_now() const;
    bool handle_bios_trap(std::uint16_t pc, RunResult& result);
    void return_from_trap();
    void scramble(Bios entry);
    std::uint16_t cpu_word(std::uint16_t address) const;

    static std::uint8_t mread_cb(_z80_cpu_context*, std::uint16_t, int, void*);
    static void mwrite_cb(_z80_cpu_context*, std::uint16_t, std::uint8_t, void*);
    static std::uint8_t pread_cb(_z80_cpu_context*, std::uint16_t, void*);
    static void pwrite_cb(_z80_cpu_context*, std::uint16_t, std::uint8_t, void*);
    static std::uint8_t intread_cb(_z80_cpu_context*, void*);

    _z80_cpu_context* cpu_ = nullptr;
    int ram_subslot_;
    std::array<std::uint8_t, 0x10000> ram_{};
    std::array<std::uint8_t, 0x4000> bios_rom_{};
    std::array<std::uint8_t, 0x4000> basic_rom_{};
    std::uint8_t primary_ = 0;
    std::uint8_t secondary_ = 0;
    std::uint16_t instruction_pc_ = 0;
    std::set<std::uint16_t> stop_addresses_;
    std::vector<Range> read_watches_, write_watches_;
    std::vector<Detached> detached_;
    std::vector<BiosCall> bios_calls_;
    std::vector<MemoryAccess> accesses_;
    std::vector<SlotRegisterWrite> slot_writes_;
    bool interrupts_without_bios_ = false;

    bool cassette_in_ = false;
    CassetteSignal cassette_;
    std::size_t cassette_edge_ = 0;  // the first edge not yet passed
    std::uint8_t psg_register_ = 0;
    bool motor_on_ = false;
    std::uint64_t clock_ = 0;         // T-states since the cassette was inserted
    std::uint64_t tape_tstates_ = 0;  // T-states the motor has run
    std::uint64_t motor_since_ = 0;   // clock_ when the motor last started
    std::uint8_t cassette_bit(std::uint64_t now);
};

}  // namespace msx
