// A timing model of the MSX BIOS's cassette reading routines, TAPION (find
// the leader and measure it) and TAPIN (read one byte), at T-state
// resolution on a 3.579545 MHz Z80 with one wait state per opcode fetch.
// It reads the cassette bit (msx_cassette_input.h) the way the BIOS polls
// it, so that a tape's signal can be judged before a real MSX meets it.
//
// TAPION times whole cycles, each from a falling edge to the next, in a
// loop of 41 T-states a count. A count of 222 or more, of less than 5, or
// 4 or more away from the count before starts it over; 1111 good cycles in
// a row lock it. The next 256 counts give their mean a: LOWLIM is about
// 1.5a + 4 counts, WINWID about a + 4.7 window samples. After seeing a fall
// the lock loop looks at the input again 78 to 90 us later, the averaging
// loop 56 to 68 us later: a shorter low half is not seen, and the next
// cycle is measured instead.
//
// TAPIN takes the start bit as the first two consecutive half-periods whose
// counts add up to LOWLIM or more (each half counted from 54 to 67 us after
// its edge). From 41 us after the edge that closed them it samples the bit
// WINWID times, once every 62 T-states, and counts the level changes: 0 or
// 1 is a 0 bit, 2 or 3 a 1 bit, 4 or more a read error ("Device I/O
// error"). After an odd number of changes it waits for one more edge, so
// that every bit takes an even number. The stop bits are never looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/msx_cassette_input.h"

// The times the code takes from the poll that sees an edge to its next
// look at the input, in T-states. Each range above is such a fixed time
// plus up to one polling loop (about 11.5 us) by which that poll comes
// after the edge itself; the model polls like the BIOS, so it adds the
// lateness itself and works with the short ends. The caller gap is the time
// the caller spends between two bytes.
struct ReaderTiming {
    double lock_reaction = 279;     // 78 us
    double average_reaction = 200;  // 56 us
    double half_latency = 193;      // 54 us
    double window_delay = 147;      // 41 us
    double caller_gap = 200;
};

inline constexpr double msx_clock_hz = 3579545.0;

enum class ReadFault : std::uint8_t {
    none,
    no_lock,        // TAPION met the end of the tape without locking on a leader
    bit_error,      // TAPIN counted 4 or more changes in a bit's window
    end_of_tape,    // the tape ended inside a block
};

struct BlockRead {
    bool locked = false;
    int lowlim = 0;
    int winwid = 0;
    double mean_count = 0;
    std::vector<std::uint8_t> bytes;
};

struct TapeRead {
    ReadFault fault = ReadFault::none;
    std::size_t fault_block = 0;  // where the first fault came
    std::size_t fault_byte = 0;
    std::vector<BlockRead> blocks;
    std::string describe() const;
};

// Reads blocks of the given sizes one after the other, each behind its own
// leader, as CLOAD and BLOAD read a header block and then the data.
TapeRead read_msx_tape(const CassetteBit& bit, const std::vector<std::size_t>& block_sizes,
                       const ReaderTiming& timing = ReaderTiming{});
