// The turbo signal: what our own Z80 reader (src/loaders/turbo_reader.asm)
// reads from the cassette input at several times the BIOS's speed, always
// at 44100 Hz, 16-bit stereo.
//
// Cycles, not cells. Every bit is one square cycle, a low half then a high
// half; a 0 is a short cycle, a 1 a long one. The reader times whole
// cycles, from an edge to the next edge of the same direction, so a
// comparator offset (which lengthens every low half and shortens every
// high one by the same amount) leaves its figures unchanged. It counts
// turns of a loop of reader_loop_tstates T-states between those edges and
// compares the count with the level's threshold.
//
// A block on tape:
//   pilot    turbo_block_pilot_cycles pilot cycles (turbo_lead_pilot_cycles
//            before the first block), longer than any data cycle
//   sync     one 1-bit cycle: the first pair of half cycles shorter than
//            the pilot's tells the reader which edge starts a cycle, so it
//            reads both polarities
//   bytes    turbo_block_bytes bytes, most significant bit first:
//            the block number, turbo_block_payload_bytes payload bytes
//            (the last block padded with zeros) and two check bytes
// The check: s1 and s2 start at 0; for every byte b, s1 += b then s2 += s1,
// both mod 256. The two check bytes are chosen so that both sums end at 0
// over the whole block, so the reader only looks at the sums.
//
// The turbo part: turbo_lead_silence_frames of silence (the reader turns
// the motor on and draws its screen), the blocks, turbo_tail_pilot_cycles
// pilot cycles (the last cycle of the last block needs an edge behind it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint32_t turbo_sample_rate = 44100;
inline constexpr std::uint32_t turbo_frame_bytes = 4;  // 16-bit stereo, both channels alike
inline constexpr std::int16_t turbo_signal_level = 32000;

// The MSX's Z80 clock and the T-states of one turn of the reader's edge
// loops (INC B, IN A,(C), JP cc: 4 + 12 + 10, and the MSX's wait state on
// each of the four M1 cycles). One frame at 44100 Hz is 81.2 T-states.
inline constexpr double msx_cpu_hz = 3579545.0;
inline constexpr unsigned reader_loop_tstates = 30;

// Loop turns that the reader counts over `frames` frames.
constexpr double reader_counts(double frames)
{
    return frames * (msx_cpu_hz / turbo_sample_rate) / reader_loop_tstates;
}

struct TurboCycle {
    std::uint8_t low;   // frames of the first half (the low level, normal polarity)
    std::uint8_t high;  // frames of the second half
    constexpr unsigned frames() const { return low + high; }
};

struct TurboLevel {
    std::uint8_t number;  // as --turbo=LEVEL names it, 1 = slowest
    TurboCycle zero;
    TurboCycle one;
    TurboCycle pilot;
    // Thresholds in loop counts, patched into the reader: a cycle counted
    // above bit_threshold is a 1; two half cycles counted above
    // pilot_threshold together are pilot.
    std::uint8_t bit_threshold;
    std::uint8_t pilot_threshold;
    double baud;  // payload bits per second with as many 0s as 1s
    // Loop counts: two half cycles counted above this are no pilot either
    // (the first part's BIOS tones, a silence), and the hunt starts again.
    // The reader works it out from pilot_threshold (turbo_pilot_ceiling).
    std::uint8_t pilot_ceiling;
};

// The counts the reader compares with. Its counts run short of the turns
// elapsed by what its paths between two edges take beyond whole turns: a
// bit's count by 0.4 turn, the hunt's count of a pair of halves by 0.8
// (src/loaders/turbo_resident.asm counts them); a count above the
// threshold is a 1, or pilot, so the threshold sits half a turn below the
// boundary. The bit boundary lies halfway between a 0 and a 1 cycle (edge
// jitter moves both alike); the pilot boundary at the geometric mean of a
// pilot cycle and the shortest pair that must not count as pilot (the last
// pilot half with the sync's first half), so that the playback speed may
// stray as far either way.
inline constexpr double reader_bit_count_shortfall = 0.4;
inline constexpr double reader_pair_count_shortfall = 1.4;


constexpr double turbo_sqrt(double v)
{
    double r = v > 1 ? v : 1;
    for (int i = 0; i < 40; ++i) r = 0.5 * (r + v / r);
    return r;
}
constexpr std::uint8_t turbo_bit_threshold(TurboCycle zero, TurboCycle one)
{
    const double boundary = reader_counts((zero.frames() + one.frames()) / 2.0) - reader_bit_count_shortfall;
    return static_cast<std::uint8_t>(boundary);  // round(boundary - 0.5)
}
constexpr std::uint8_t turbo_pilot_threshold(TurboCycle one, TurboCycle pilot)
{
    const double sync_pair = pilot.high + one.low;
    const double boundary = reader_counts(turbo_sqrt(sync_pair * pilot.frames())) - reader_pair_count_shortfall;
    return static_cast<std::uint8_t>(boundary);
}

// The ceiling as the reader computes it: 1.5 times the pilot threshold,
// which lies 13 to 15 % below a pilot pair, so a pilot pair read some 25 %
// long (a tape playing at x0.8) still counts as pilot.
constexpr std::uint8_t turbo_pilot_ceiling(std::uint8_t pilot_threshold)
{
    return static_cast<std::uint8_t>(pilot_threshold + pilot_threshold / 2);
}

inline constexpr int turbo_level_count = 4;

// The levels offered, slowest first. Every one holds the margins of
// docs/decisions/turbo.md at its own speed in the tests' model of the
// cassette input and the reader's loop.
inline constexpr std::array<TurboLevel, turbo_level_count> turbo_levels = {{
    {1, {4, 4}, {6, 6}, {12, 12}, turbo_bit_threshold({4, 4}, {6, 6}), turbo_pilot_threshold({6, 6}, {12, 12}),
     44100.0 / 10, turbo_pilot_ceiling(turbo_pilot_threshold({6, 6}, {12, 12}))},
    {2, {3, 3}, {5, 5}, {10, 10}, turbo_bit_threshold({3, 3}, {5, 5}), turbo_pilot_threshold({5, 5}, {10, 10}),
     44100.0 / 8, turbo_pilot_ceiling(turbo_pilot_threshold({5, 5}, {10, 10}))},
    {3, {2, 3}, {4, 4}, {8, 8}, turbo_bit_threshold({2, 3}, {4, 4}), turbo_pilot_threshold({4, 4}, {8, 8}),
     44100.0 / 6.5, turbo_pilot_ceiling(turbo_pilot_threshold({4, 4}, {8, 8}))},
    {4, {2, 2}, {3, 4}, {7, 7}, turbo_bit_threshold({2, 2}, {3, 4}), turbo_pilot_threshold({3, 4}, {7, 7}),
     44100.0 / 5.5, turbo_pilot_ceiling(turbo_pilot_threshold({3, 4}, {7, 7}))},
}};

// The fastest level that holds every margin.
inline constexpr int default_turbo_level = 4;

bool is_turbo_level(int number);
// The level of that number (1 .. turbo_level_count); the default for any other.
const TurboLevel& turbo_level(int number);

// Block framing.
inline constexpr std::size_t turbo_block_payload_bytes = 253;
inline constexpr std::size_t turbo_block_bytes = 1 + turbo_block_payload_bytes + 2;  // 256: the reader's count wraps to 0
inline constexpr std::size_t turbo_max_blocks = 255;
inline constexpr std::uint32_t turbo_lead_silence_frames = turbo_sample_rate / 10;
inline constexpr std::uint32_t turbo_lead_pilot_cycles = 1500;
inline constexpr std::uint32_t turbo_block_pilot_cycles = 20;
inline constexpr std::uint32_t turbo_tail_pilot_cycles = 8;

// One block as it stands on tape: number, payload, check bytes.
struct TurboBlock {
    std::array<std::uint8_t, turbo_block_bytes> bytes{};
    std::uint8_t number() const { return bytes[0]; }
};

// The blocks of a payload, numbered from 0 (at most turbo_max_blocks of
// them: the caller checks the length first). A payload of n bytes takes
// ceil(n / turbo_block_payload_bytes) blocks.
std::vector<TurboBlock> make_turbo_blocks(std::span<const std::uint8_t> payload);
std::size_t turbo_block_count(std::size_t payload_bytes);

// The same, numbered from `first_number` (the files of a chain number
// their blocks on from one file to the next).
std::vector<TurboBlock> make_turbo_blocks(std::span<const std::uint8_t> payload, std::size_t first_number);

// Whether both sums of a block end at 0, as the reader checks it.
bool turbo_block_sums_hold(const TurboBlock& block);

// Frames of the turbo part of these blocks at this level, exactly as
// write_turbo_part writes them.
std::uint64_t turbo_part_frames(const TurboLevel& level, std::span<const TurboBlock> blocks);

// Writes the turbo part through the sample sink, 16-bit stereo; the
// inverted waveform swaps the levels. 0 when everything was written, 1
// when the sink took less (the caller's write error), as every writer.
int write_turbo_part(const TurboLevel& level, std::span<const TurboBlock> blocks, bool inverted);

// A turbo part of several files (a chain): the blocks whose indices are in
// `file_starts` (increasing, past 0) begin a file, which the reader looks
// for once the file before has run; each gets turbo_file_gap_frames of
// silence and the lead pilot first. With no file starts, the same as above.
inline constexpr std::uint32_t turbo_file_gap_frames = 2 * turbo_sample_rate;
std::uint64_t turbo_part_frames(const TurboLevel& level, std::span<const TurboBlock> blocks,
                                std::span<const std::size_t> file_starts);
int write_turbo_part(const TurboLevel& level, std::span<const TurboBlock> blocks, bool inverted,
                     std::span<const std::size_t> file_starts);

// Where each block's share of the turbo part begins, in frames from the
// part's start: the first block's at 0 (the lead silence is its), a block
// that starts a file at its gap of silence, every other at its pilot.
// Each share runs to the next one's start; the last, to the part's end.
std::vector<std::uint64_t> turbo_block_starts(const TurboLevel& level, std::span<const TurboBlock> blocks,
                                              std::span<const std::size_t> file_starts);
