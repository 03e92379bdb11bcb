// A leader promises a block. When what follows it never opens one (the
// framer waits for a start bit and meets a gap or noise first), the
// framer has nothing to report, yet a file could have stood there: the
// leader watch notes every leader of a track, and after decoding each
// leader of the tape that no block follows becomes an empty block, which
// the files stage reports as noise after a leader.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/blocks.h"
#include "decode/pulses.h"

struct LeaderSpan {
    double start;
    double end;   // end of its last cycle, in samples
    double cell;  // the cell its cycles give
};

// Leaders a track notes at most; a recording with more (a leader every few
// tenths of a second for hours) is no tape, and the rest go unnoted.
inline constexpr std::size_t max_leader_spans = 1 << 16;

struct LeaderWatch {
    bool in_leader;
    LeaderSpan current;
    std::vector<LeaderSpan> spans;
};

void leader_watch_init(LeaderWatch& w);

// Takes the track's next cycle and the track's leader detector as that
// cycle left it (the framer's own: no second detector runs).
void leader_watch_feed(LeaderWatch& w, const Pulse& pulse, const LeaderDetector& leader);

// The recording has ended: a leader still sounding is noted.
void leader_watch_finish(LeaderWatch& w);

// The tape's leaders (the spans of every track, joined where they overlap
// or lie closer together than a pause between two blocks) after which no
// block of `blocks` begins, added to `blocks` as empty blocks in time
// order. `sample_rate` gives the pause.
void add_lone_leaders(const std::vector<const LeaderWatch*>& watches, std::uint32_t sample_rate,
                      std::vector<DecodedBlock>& blocks);
