// Recordings made in the tests: tapes in the classic converters' form
// (sine-shaped cycles), and a seeded chain of the faults a cassette and
// its deck add. Every function is deterministic for its arguments, so a
// failing row can be replayed exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "support/msx_images.h"

struct Recording {
    std::uint32_t rate;
    std::vector<float> samples;  // one channel, nominally -1..1
};

struct ClassicBlock {
    bool long_leader;  // before a header or a custom block
    Bytes bytes;
};

// The form of the classic CAS-to-WAV converters: every cycle a sine, a 0
// bit one cycle of the low tone and a 1 bit two of the high, 8-bit mono
// (the samples are quantised to 256 levels), a leader of 16000 cycles
// (long) or 4000 (short) at 1200 baud, twice as many at 2400, with
// silence before each leader. Every cycle starts with its negative half
// (the low half first, as in this program's tapes), or with its positive
// half when `inverted`.
Recording classic_tape(const std::vector<ClassicBlock>& blocks, int baud, bool inverted, std::uint32_t rate = 43200);

// A tape of square cells: `zero` and `one` are the run lengths of a 0 and
// a 1 bit cell in samples, low first and alternating (so {8, 12} is 8
// samples low, then 12 high), at +-`level` of full scale; a leader of
// `leader_cells` 1 bits before each block, silence between blocks.
Recording cell_tape(const std::vector<ClassicBlock>& blocks, const std::vector<int>& zero,
                    const std::vector<int>& one, std::uint32_t rate, float level, bool inverted,
                    int long_leader_cells, int short_leader_cells);

// A program's 8-bit samples at `rate`, each repeated `repeat` times
// (the rate grows by as much).
Recording from_u8(const std::vector<std::uint8_t>& samples, std::uint32_t rate, unsigned repeat = 1);

void add_dc(Recording& r, float offset);
// White noise whose power lies `snr_db` below the power of the tone
// (measured over the samples that are not silent).
void add_white_noise(Recording& r, double snr_db, unsigned seed);
// Mains hum: a sine of `hz` whose peak lies `relative_db` above (below,
// when negative) the peak of the tone.
void add_hum(Recording& r, double hz, double relative_db);
// Scales the recording so that its peak lies at `dbfs`.
void set_level(Recording& r, double dbfs);
// Hard clipping at `limit` after a gain of `gain`.
void clip(Recording& r, float gain, float limit);
// Fourth-order Butterworth filters (two second-order sections).
void low_pass(Recording& r, double hz);
void high_pass(Recording& r, double hz);
// Played `factor` times as fast (1.08: 8 % fast, higher tones, shorter).
Recording change_speed(const Recording& r, double factor);
// Speed that varies: wow (slow) and flutter (fast), each a depth (0.02 =
// +-2 %) and a frequency.
Recording wow_and_flutter(const Recording& r, double wow_depth, double wow_hz, double flutter_depth,
                          double flutter_hz);
// Silence over `milliseconds` from `at_seconds`.
void dropout(Recording& r, double at_seconds, double milliseconds);
// To another sample rate (band-limited when going down).
Recording resample(const Recording& r, std::uint32_t rate);

// The faults of the machines between the tape and the file.
//
// An automatic gain control: `per_second` times a second the gain drops
// at once by `drop_db` and comes back over `recover_ms` (linearly in dB);
// the first drop comes `phase` of a period before the first full period.
void agc_drops(Recording& r, double drop_db, double per_second, double recover_ms, double phase = 0.75);
// DC steps: every `every_ms` the offset jumps to a new level, at random
// within +-`fraction` of the tone's peak.
void dc_steps(Recording& r, double fraction, double every_ms, unsigned seed);
// Clicks: `per_second` isolated spikes of one to three samples, each of
// either sign, `relative` times the tone's peak.
void add_clicks(Recording& r, double relative, double per_second, unsigned seed);
// Mains hum of `hz` with its second to fifth harmonics (at -6, -10, -14
// and -18 dB), the whole hum's peak `relative_db` against the tone's.
void add_mains_hum(Recording& r, double hz, double relative_db);
// Dips: `per_second` times a second the level falls by `depth_db` for a
// time between `min_ms` and `max_ms`, with soft edges of a millisecond.
void add_dips(Recording& r, double depth_db, double min_ms, double max_ms, double per_second, unsigned seed);
// White noise whose power lies `db_below_peak` below the tone's peak
// power (a sine of that peak), whatever the tone did in between: the
// hiss a dip cannot take with it.
void add_hiss(Recording& r, double db_below_peak, unsigned seed);

enum class CycleShape : std::uint8_t { sine, square };

// A tape as a recorder samples it: the tone runs in continuous time
// (cycles of rate / baud and rate / baud / 2 samples, not rounded to whole
// samples) and is sampled at `rate`, at 0.8 of full scale, low half first.
// Leaders of 8000 (long) and 2000 (short) 1 bits.
Recording sampled_tape(const std::vector<ClassicBlock>& blocks, int baud, CycleShape shape, std::uint32_t rate);

// The recording as a WAV of `bits` (8: unsigned) stores it, read back by
// the program's WAV reader.
Recording stored_as(const Recording& r, unsigned bits);

// A WAV image of the recording: 16-bit PCM with `channels` copies of it
// (the second inverted when `invert_second`), or 8-bit when `bits` is 8.
Bytes to_wav(const Recording& r, unsigned bits = 16, unsigned channels = 1, bool invert_second = false);

// A WAV image of several channels, one recording each (all as long as
// the first; a shorter one is padded with silence).
Bytes to_wav_channels(const std::vector<Recording>& channels, unsigned bits = 16);

// The WAV image's samples back as a recording (16-bit mono or stereo:
// first channel).
Recording from_wav16(const Bytes& wav);
