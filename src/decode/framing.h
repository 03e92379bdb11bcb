// The fourth stage: cycles to bytes. The MSX frames every byte as a start
// bit (0), eight data bits from the least significant up, and two stop
// bits (1), each bit one cell long. The framer waits for a leader, takes
// the first long cycle after it as the first start bit, and checks every
// cell of every frame. A frame that breaks is reported with what broke;
// the framer then keeps time (a frame is eleven cells, and the MSX writes
// frames back to back) and picks the tape up again at the next frame
// boundary, so noise costs the bytes it covers and not the rest of the
// block.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/pulses.h"

// What was wrong with a byte; 0 for a byte whose every cell passed.
enum ByteFault : std::uint8_t {
    fault_none = 0,
    fault_data_bit = 1,   // a data cell was neither one long nor two short cycles
    fault_stop_bit = 2,   // a stop cell was not a 1
    fault_lost = 4,       // no start bit where a frame was due: the byte is missing
    // Only the second stop cell broke. On a block's last byte that is the
    // tone ending (in silence or in hiss), and the blocks stage lets it
    // pass there; anywhere else it is a fault like the others.
    fault_second_stop_bit = 8,
    // Every cell passed, but other tracks read the byte cleanly as another
    // value (set when the tracks are joined).
    fault_disputed = 16,
    // Every cell passed, but a cycle lay near a decision boundary or the
    // edge between its halves far from the middle (a 1 whose two cycles
    // merged into one when a dip or a step took a half cycle away), and
    // no track read it better (set when the tracks are joined).
    fault_unsure = 32,
};

// click_byte and click_close: a block that ended with the leader going on
// before it showed it was one, and framed nothing but 0xFF: a click or a
// cycle lost inside a leader framed as a start bit and the leader after
// it. Its bytes and its end come apart from the blocks', so that no block
// stands in the leader (a header would take it for its data); the blocks
// stage passes over a click every track read as one, and one that some
// track kept as a block is reported by the files stage and taken out.
enum class FrameEventKind : std::uint8_t { block_open, byte, block_close, click_byte, click_close };

struct FrameEvent {
    FrameEventKind kind;
    std::uint8_t value;
    std::uint8_t fault;
    double time;  // block_open and byte: start of the frame; block_close: end of the last cycle
    double cell;  // samples per cell at that moment
    // byte: how far the frame's cycles lay from their nominal lengths (half
    // a cell, a cell), summed, in cells. A track of the right edge
    // direction sees every cycle near one of the two; the other direction
    // sees cycles that span a low half of one cell and a high half of the
    // next, off by the difference of the two halves.
    double irregularity;
    // byte: the least room any cycle of the frame left to a decision
    // boundary (a short cycle's 0.28..0.72 cell, a pair's 0.72..1.3, a
    // long one's 0.75..1.35), in cells.
    double margin = 0.0;
    // byte: how far the edge of the other direction lay from the middle of
    // a cycle (Pulse::split - 0.5, unsigned), at most over the frame's long
    // cycles and over its short ones.
    double long_skew = 0.0;
    double short_skew = 0.0;
};

enum class FramerState : std::uint8_t { hunting, leader, bits, between, resync, tail };

struct Framer {
    LeaderDetector leader;
    FramerState state;
    double cell;
    double frame_start;
    double last_frame_start;  // of the frame decoded (or failed) last
    double last_end;          // end of the last cycle taken into the block
    int cells_done;
    unsigned value;
    std::uint8_t fault;
    bool pending_short;
    double pending_length;
    std::uint32_t idle_cycles;
    double resync_target;
    std::uint32_t resync_misses;
    std::uint32_t failed_frames;  // broken or missing frames since the last good one
    double shortest_cell;         // leaders of faster tapes are left to other tracks
    double longest_cell;          // and of slower ones
    double irregularity;          // of the frame being read, as FrameEvent::irregularity
    double margin;                // of the frame being read, as FrameEvent::margin
    double long_skew;             // of the frame being read, as FrameEvent::long_skew
    double short_skew;
    bool tentative;               // the block's first events are held back (see framing.cpp)
    std::vector<FrameEvent> held;
    std::uint32_t clean_run;      // clean bytes in a row among them
    std::uint32_t held_bytes;
    std::uint32_t held_clean;
    bool held_data;               // a clean byte among them is not 0xFF
    // After frame upon frame broke: the cycles that follow, watched before
    // the block is closed (see tail_cycles).
    std::uint32_t tail_pulses;
    std::uint32_t tail_in_shape;
    std::uint32_t tail_long;
    double tail_end;  // the block's end: that of the last cycle taken into it
};

inline constexpr int frame_cells = 11;  // start bit, eight data bits, two stop bits
inline constexpr int data_bits = 8;
// A cycle this many cells long ends the block: the inter-block silence of
// every tape is far longer, a dropout of a worn tape (a few milliseconds)
// far shorter.
inline constexpr double block_gap_cells = 64.0;
// Bits of 1 between two frames that still belong to the block; more are
// the leader of the next block.
inline constexpr std::uint32_t max_idle_cycles = 64;
// Frames the framer keeps time through without finding a start bit before
// it gives the block up, and broken or missing frames in a row that end a
// block: a dropout of 20 ms costs three frames at 1200 baud, while the
// noise after a block's end breaks every frame. The noise frames a block
// takes on before it ends are cut off again by the files stage.
inline constexpr std::uint32_t max_resync_frames = 12;
inline constexpr std::uint32_t max_failed_frames = 8;
// The shape of a good cell, in cells: each short cycle of a 1 near half a
// cell and the two together near one; a 0's cycle near one cell. Wide
// enough for tapes whose cycles alternate between 2 and 3 samples and
// whose 0 after a 1 takes the sample the 1 left over.
inline constexpr double short_min = 0.28;
inline constexpr double short_max = 0.72;
inline constexpr double one_pair_min = 0.72;
inline constexpr double one_pair_max = 1.3;
inline constexpr double zero_max = 1.35;
// A block is taken for one once it holds this many clean bytes in a row,
// or more than this many bytes.
inline constexpr std::uint32_t tentative_clean_run = 4;
inline constexpr std::uint32_t tentative_bytes = 16;
// When frame after frame broke, the cycles after them tell noise from a
// tone: the hiss after a block's end makes cycles of every length, while
// the tape's data going on under noise that breaks every frame makes
// cycles of a cell and of half a cell, some of each. Of this many cycles,
// at least `tail_in_shape_share` in shape and `tail_long_share` of a whole
// cell mean the tone goes on: the block is cut, its rest lost. A leader
// or a silence among them ends the block as it stands.
inline constexpr std::uint32_t tail_cycles = 64;
inline constexpr double tail_in_shape_share = 0.8;
inline constexpr double tail_long_share = 0.125;
// How far from the expected boundary a start bit may begin, in cells.
inline constexpr double resync_window = 0.5;

// `max_baud` 0: every speed a leader may give; otherwise the framer
// takes no leader faster than that (a track behind a filter that would
// cut the tape's high tone). `min_baud` 0: no lower bound; otherwise no
// leader slower than that (a track another path reads those tapes on
// better).
void framer_init(Framer& f, std::uint32_t sample_rate, double max_baud = 0.0, double min_baud = 0.0);

// Takes the next cycle; appends what it completes to `events`.
void framer_feed(Framer& f, const Pulse& pulse, std::vector<FrameEvent>& events);

// The recording has ended: closes an open block.
void framer_finish(Framer& f, std::vector<FrameEvent>& events);
