// The decoder of recordings: samples in, the tape's blocks out. Each
// channel runs the same pipeline (conditioning, edges) on two paths, a
// wide and a narrow hiss filter, and each edge direction of each path is
// a track of its own (cycles, framing, blocks): the direction in which a tape's cells open is not known in
// advance (it depends on the deck's wiring and on the writer), and on
// tapes whose cells are not symmetric only one direction measures whole
// cells. The tracks' blocks are joined at the end. Memory holds a few
// thousand samples per channel and the decoded bytes, never the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/blocks.h"
#include "decode/conditioning.h"
#include "decode/edges.h"
#include "decode/framing.h"
#include "decode/lone_leaders.h"
#include "decode/tape_start.h"
#include "decode/turbo_blocks.h"

struct DecoderTrack {
    bool has_edge;
    double last_edge;
    double other_edge;  // the last edge of the other direction
    Framer framer;
    BlockBuilder builder;
    StartProbe start;  // the bytes before the first leader, if the recording starts inside a block
    LeaderWatch leaders;  // every leader, so that one no block follows is reported
};

// One filter of a channel and the two tracks of its edges.
struct DecoderPath {
    PathFilter filter;
    // Its edges' times in the recording's samples: the path works on the
    // means of `factor` samples, each centred half a mean's span in.
    double factor;
    double offset;
    EdgeFinder edge_finder;
    DecoderTrack tracks[2];  // [0] rising edges, [1] falling edges
};

inline constexpr int decoder_path_count = 2;  // wide and narrow hiss filter

struct DecoderChannel {
    Upsampler upsampler;    // below 16 kHz
    Decimator input_step;   // to the wide path's rate
    Decimator narrow_step;  // from there to the narrow path's
    StepFinder steps;       // ahead of the front
    ChannelFront front;
    DecoderPath paths[decoder_path_count];
};

struct Decoder {
    std::uint32_t sample_rate;
    std::vector<DecoderChannel> channels;
    std::vector<TrackBlock> done;      // blocks of single tracks not joined yet
    std::vector<DecodedBlock> joined;  // the tape's blocks so far
    double position;                   // samples fed to every channel
    // Scratch of one chunk.
    // The chunk at the wide path's rate, and each path's conditioned signal.
    std::vector<float> upsampled;
    std::vector<float> input;
    // One of each for every channel conditioned in one pass.
    std::vector<float> wide[condition_lanes];
    std::vector<float> narrow[condition_lanes];
    std::vector<Edge> edges;
    std::vector<FrameEvent> events;
    std::uint64_t decoded_bytes;
    // The turbo signal's blocks, read from the wide path's edges; after
    // decoder_finish, in turbo_blocks.
    TurboBlockReader turbo;
    std::vector<FoundTurboBlock> turbo_blocks;
};

// Samples are handed over in chunks of at most this many per call of the
// stages; a longer run is cut.
inline constexpr std::size_t decoder_chunk = 4096;

void decoder_init(Decoder& d, std::uint32_t sample_rate, unsigned channel_count);

// The next `count` samples of `channel`, as floats in [-1, 1]. Channels
// may be fed in any interleaving of calls.
void decoder_feed(Decoder& d, unsigned channel, const float* samples, std::size_t count);

// The next `count` samples of every channel at once (`channels[c]`
// holds channel c's).
void decoder_feed_frames(Decoder& d, const float* const* channels, std::size_t count);

// Ends the recording and returns its blocks in tape order. The decoder is
// left empty.
std::vector<DecodedBlock> decoder_finish(Decoder& d);

// Bytes decoded so far by all tracks: a guard for callers that bound the
// memory a hostile recording can make them spend. The tracks' blocks are
// joined as soon as no track can add to them, so memory holds the tape's
// bytes once, not once per track.
std::uint64_t decoder_bytes(const Decoder& d);
