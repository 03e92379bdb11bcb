// The fifth stage: the framer's events gathered into blocks, and the
// blocks that several tracks (each channel, each edge direction) read of
// the same stretch of tape joined into one. The track with the most good
// bytes gives the block; a byte it lost is taken from another track that
// read it cleanly (and counted as recovered).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/framing.h"

// A frame's measure (FrameEvent::margin and the skews, in cells) as a
// track keeps it: in steps of 1/8192 cell, two bytes instead of four, since
// a track holds every byte of a block until it is joined.
using FrameMeasureUnits = std::uint16_t;
inline constexpr float measure_steps_per_cell = 8192.0f;

inline FrameMeasureUnits to_measure_units(double cells)
{
    const double steps = cells * measure_steps_per_cell + 0.5;
    return steps <= 0.0 ? 0 : steps >= 65535.0 ? 65535 : static_cast<FrameMeasureUnits>(steps);
}

inline float in_cells(FrameMeasureUnits units)
{
    return static_cast<float>(units) / measure_steps_per_cell;
}

// One block as one track read it.
struct TrackBlock {
    double start;  // first frame's start, in samples
    double end;
    double cell;   // samples per cell measured at its leader
    unsigned channel;
    bool falling;  // cells open with a falling edge (this program's normal waveform)
    // The track's place in the decoder's fixed order (channel, hiss filter,
    // edge direction): blocks that start at the same sample are joined in
    // this order, whatever the pieces the recording came in.
    unsigned track = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> faults;  // ByteFault per byte
    std::vector<double> times;         // frame start per byte
    std::vector<FrameMeasureUnits> margins;      // FrameEvent::margin per byte
    std::vector<FrameMeasureUnits> long_skews;   // FrameEvent::long_skew per byte
    std::vector<FrameMeasureUnits> short_skews;  // FrameEvent::short_skew per byte
    double irregularity;               // FrameEvent::irregularity summed over its good bytes
    bool leader_click = false;         // the framer's click_byte events: the tone of a leader, not a block
    // Its frames broke while the tone went on (the framer's block_close
    // with fault_lost): noise cut it, its rest is lost.
    bool cut_in_tone = false;
};

// A clean byte leaves every cycle of its frame no less room (in cells) to
// the boundaries the framer decides at than the block's usual frame less
// this, and the edge of the other direction no further from the middle of
// each cycle than the usual frame's and this.
inline constexpr double sure_margin_slack = 0.1;
inline constexpr double sure_skew_slack = 0.1;
inline constexpr double sure_short_skew_slack = 0.2;
// Next to a byte in doubt (within `doubt_reach` bytes) a clean byte must
// be read firmly: no less room than the usual frame's less
// `firm_margin_slack`, the edges within the usual frame's and the firm
// skew slacks.
inline constexpr std::size_t doubt_reach = 2;
inline constexpr double firm_margin_slack = 0.05;
inline constexpr double firm_skew_slack = 0.05;
inline constexpr double firm_short_skew_slack = 0.1;
// On a block whose usual frame leaves at least `spread_margin`, the long
// cycles' edges may also lie up to `spread_skew_slack` beyond the upper
// quartile of its frames' (see blocks.cpp).
inline constexpr double spread_margin = 0.15;
inline constexpr double spread_skew_slack = 0.1;
// A track whose usual frame leaves less room than this reads the tape
// ambiguously by nature; where a track with more room read a byte, its
// own reading of it decides nothing.
inline constexpr double narrow_track_margin = 0.06;
// Or whose frames lie this much further (in cells, summed over a frame's
// cycles) from the nominal lengths than those of the tape's own direction.
inline constexpr double spanning_irregularity = 0.5;

// The largest block a track keeps whole: the MSX's whole memory (64 KB)
// and a binary's address header, with room to spare. A longer stream is
// kept as blocks of this size, so that a recording of one endless block
// holds memory bounded like any other.
inline constexpr std::size_t max_block_bytes = (1 << 16) + 64;

struct BlockBuilder {
    bool open;
    TrackBlock block;
    unsigned channel;
    bool falling;
    unsigned track;
};

void block_builder_init(BlockBuilder& b, unsigned channel, bool falling, unsigned track);

// The order blocks are joined in: by start, then by track.
bool starts_before(const TrackBlock& a, const TrackBlock& b);

// Takes the framer's events; appends each block it completes to `done`,
// also one whose every frame broke: a leader followed by noise is
// reported, not passed over.
void build_blocks(BlockBuilder& b, const std::vector<FrameEvent>& events, std::vector<TrackBlock>& done);

enum class ByteStatus : std::uint8_t {
    good,       // every cell of its frame passed
    recovered,  // its frame broke in the chosen track or the tracks disagreed: most clean readings agree
    bad,        // no track read it cleanly, or the clean readings are tied
};

// A block of the tape as the decoder gives it back.
struct DecodedBlock {
    double start;
    double end;
    double cell;
    unsigned channel;
    // Its cells open with a falling edge: the direction of the track, of
    // those that read the block about as well as the best, whose cycles
    // lie closest to half a cell and a whole one.
    bool falling;
    std::vector<std::uint8_t> bytes;
    std::vector<ByteStatus> status;
    std::vector<std::uint8_t> faults;  // as the chosen track saw them
    // Where frames start, in samples (see byte_time): exactly for every
    // byte not good and every `time_anchor_step`th, so that a long tape
    // costs three bytes of memory a byte, not eleven.
    std::vector<std::uint32_t> timed;  // byte indices, rising
    std::vector<double> timed_at;      // their frames' starts
    // Bytes up to the last one read cleanly. The faulty bytes after it are
    // mostly the noise after a block's end, but may be its last bytes lost
    // in a dropout: the files stage knows from a file's structure how long
    // its blocks are and takes what it needs.
    std::size_t sound;
    // No leader was heard before it: the recording starts inside the block,
    // and its first bytes are not in the recording.
    bool before_recording = false;
    // The track that gives it read it as a click inside a leader: the
    // leader's own tone framed after a long cycle (see FrameEventKind).
    bool leader_click = false;
    // The track that gives it saw the tone go on after its frames broke:
    // noise cut the block, and how much of it is lost is not known.
    bool cut_in_tone = false;
};

// Every this many bytes a frame's start is kept, whatever its status.
inline constexpr std::size_t time_anchor_step = 64;

// Keeps the starts of the block's frames (one per byte, in samples):
// those of its bytes not good, of every `time_anchor_step`th byte and of
// its last. Call once its statuses are final.
void keep_byte_times(DecodedBlock& block, const std::vector<double>& times);

// Where the frame of byte `index` starts, in samples: exact for a byte not
// good; between two kept starts the frames lie back to back, and the
// time is the line between them.
double byte_time(const DecodedBlock& block, std::size_t index);

// Keeps the first `length` bytes of a block.
void cut_block(DecodedBlock& block, std::size_t length);

// Joins the blocks of all tracks (in any order) into the tape's blocks,
// in the order they were recorded.
std::vector<DecodedBlock> join_tracks(std::vector<TrackBlock> blocks);
