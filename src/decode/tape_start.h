// A recording may start inside a block: the deck was started late, or the
// recording was cut. No leader comes before those bytes, so the framer,
// which learns the cell from a leader, never sees them. The start probe
// watches a track's cycles until its first leader: when they hold two
// lengths of a tone, one twice the other, it learns the cell from them,
// finds where the frames begin (a start bit 0, eight data bits, two stop
// bits 1) and frames the bytes up to the first leader, a gap or noise.
// What it finds is a block the decoder reports and keeps in doubt, since
// its beginning is not in the recording.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/blocks.h"
#include "decode/pulses.h"

// Cycles the probe gathers to learn the cell, about fifteen bytes of data.
inline constexpr std::size_t start_probe_cycles = 192;
// Frames in a row that must pass from the first start bit found before the
// cycles are taken for a block: noise does not frame this many by chance.
inline constexpr std::uint32_t start_probe_frames = 6;

struct StartProbe {
    bool done;
    std::uint32_t sample_rate;
    std::vector<Pulse> head;  // cycles gathered until the cell is learnt
    double cell;
    // Cycles to bits: short cycles pair up after the first long one.
    bool seen_long;
    bool pending_short;
    double pending_start;
    double pending_length;
    // Bits to frames.
    int frame_bits;  // bits of the frame taken so far; 0: waiting for a start bit
    unsigned value;
    std::uint8_t fault;
    double frame_start;
    std::uint32_t failed_frames;
    double last_end;
    TrackBlock block;
};

void start_probe_init(StartProbe& p, std::uint32_t sample_rate, unsigned channel, bool falling, unsigned track);

// Takes the track's next cycle and the track's leader detector as that
// cycle left it (the framer's own); cheap once the probe is done.
void start_probe_feed(StartProbe& p, const Pulse& pulse, const LeaderDetector& leader);

// The recording has ended: appends the block found, if any, to `out`.
void start_probe_finish(StartProbe& p, std::vector<TrackBlock>& out);

// The tracks' blocks joined into the block the recording starts inside
// (marked so); false when no track found one.
bool start_block(std::vector<TrackBlock> blocks, DecodedBlock* out);
