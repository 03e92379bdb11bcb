/*
 * Runs one damaged tape at a time through the decoder and sorts the result into exact, covered by
 * doubt, or wrong outside it. sweep_one takes a row and a seed, fetches the clean recording from
 * sweep_source, lets the row's function degrade a copy of it, and has the decoded file compared
 * with sweep_bin. The clean recordings are shared and made once under a lock; the degradations
 * take theirs by value, so damage from one seed does not reach the next. Lengths, places and noise
 * come from the seed, so a failing row can be run again from its name and seed.
 */
#include "support/doubt_sweep.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <random>

#include "decode/decoder.h"
#include "decode/tape_files.h"
#include "support/decode_check.h"
#include "support/memory_tape.h"
#include "support/msx_images.h"

namespace {

// The addresses are inclusive: 0xC000 to 0xC3FF is 0x400 = 1024 bytes, the same as the program
// length passed, so the two must change together. With its 7 leading bytes the image is 1031 long.
const Bytes& sweep_bin()
{
    static const Bytes bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
    return bin;
}

Recording make_source(SweepSource s)
{
    switch (s) {
    // At 1200 baud the tape is 8-bit mono, so its sample bytes can be used directly. The 2400 baud
    // tape below is 16-bit stereo and has to go through tape_recording, which takes one channel.
    case SweepSource::program_1200: {
        const MemoryTape tape = single_tape_in_memory(sweep_bin(), "prog.bin", 1200);
        return from_u8(tape.samples, tape.sample_rate, 4);  // 44100 Hz
    }
    case SweepSource::classic_1200: return classic_tape(classic_bin_file(sweep_bin(), "classc"), 1200, false);
    case SweepSource::classic_2400: return classic_tape(classic_bin_file(sweep_bin(), "classc"), 2400, false);
    case SweepSource::program_2400: return tape_recording(single_tape_in_memory(sweep_bin(), "prog.bin", 2400));
    }
    // Reached only by a value outside the enumeration; the recording is then empty.
    return {};
}

// A gain control's drops, 4 a second, back over 20 to 100 ms, at a place
// of the seed's.
Recording drops(Recording r, double db, unsigned seed)
{
    // The remainder gives 0 to 80, so the length runs from 20 to 100; seed 3 gives 111 % 81 = 30,
    // hence 50 ms, at place 3/97. 81 and 97 share no factor, so a pair of length and place comes
    // back only after 7857 seeds.
    agc_drops(r, db, 4, 20.0 + static_cast<double>(seed * 37 % 81), static_cast<double>(seed % 97) / 97.0);
    return r;
}

Recording steps(Recording r, double fraction, unsigned seed)
{
    // The second figure runs from 200 to 300: seed 2 gives 106 % 101 = 5, hence 205. Each noise
    // seed in this file has its own offset, a multiple of 1000, so for sweep seeds below 1000 no
    // two degradations share a generator seed.
    dc_steps(r, fraction, 200.0 + static_cast<double>(seed * 53 % 101), seed + 1000);
    return r;
}

Recording dips(Recording r, double depth, unsigned seed)
{
    add_dips(r, depth, 10, 60, 4, seed + 2000);
    add_hiss(r, 44, seed + 3000);
    return r;
}

Recording hiss(Recording r, double snr, unsigned seed)
{
    add_white_noise(r, snr, seed + 4000);
    return r;
}

// Hiss 10 dB, a 3.5 kHz head, 8 % fast and 2 % wow at once.
Recording combined(Recording r, unsigned seed)
{
    // Order matters: the noise is added last, so the filter does not dull it and the speed changes
    // do not shift it.
    low_pass(r, 3500);
    r = wow_and_flutter(r, 0.02, 0.5, 0.005, 10);
    r = change_speed(r, 1.08);
    add_white_noise(r, 10, seed + 5000);
    return r;
}

// Clicks of 4 times the peak, 300 a second.
Recording clicks(Recording r, unsigned seed)
{
    add_clicks(r, 4, 300, seed + 6000);
    return r;
}

// Wow of 8 to 12 % at 0.5 to 1.5 Hz, 2 % flutter, hiss 20 dB down.
Recording heavy_wow(Recording r, unsigned seed)
{
    // Depth has five values and rate three, so the pairs repeat after 15 seeds while the hiss goes
    // on changing. Seed 7 gives 0.08 + 2 * 0.01 = 10 % at 0.5 + 1 * 0.5 = 1 Hz.
    r = wow_and_flutter(r, 0.08 + (seed % 5) * 0.01, 0.5 + (seed % 3) * 0.5, 0.02, 10);
    add_white_noise(r, 20, seed + 7000);
    return r;
}

// Mains hum with its harmonics 9 dB above the tone, near 50 Hz.
Recording loud_mains(Recording r, unsigned seed)
{
    // Eleven frequencies from 50.0 to 51.0 Hz; seed 7 gives 50.7.
    add_mains_hum(r, 50 + (seed % 11) * 0.1, 9);
    add_white_noise(r, 30, seed + 8000);
    return r;
}

// Twelve silences of 5 to 50 ms anywhere in the tape.
Recording dropouts(Recording r, unsigned seed)
{
    std::mt19937 generator(seed + 9000);
    const double length = static_cast<double>(r.samples.size()) / r.rate;
    // Places are in seconds and stay half a second from both ends, which needs a recording longer
    // than one second. Silences may overlap, so fewer than twelve separate gaps can result.
    std::uniform_real_distribution<double> at(0.5, length - 0.5), milliseconds(5, 50);
    for (int k = 0; k < 12; ++k) {
        dropout(r, at(generator), milliseconds(generator));
    }
    return r;
}

// A head worn to 2.8 kHz at 2400 baud, hiss 25 dB down.
Recording low_pass_and_hiss(Recording r, unsigned seed)
{
    low_pass(r, 2800);
    add_white_noise(r, 25, seed + 10000);
    return r;
}

}  // namespace

// The lock is held while a recording is made, because the single-file encoder works in the global
// program state and two tapes cannot be built there at once. The reference stays valid after the
// lock is released: map entries do not move when others are added, and none is changed or erased.
const Recording& sweep_source(SweepSource s)
{
    static std::mutex lock;
    static std::map<SweepSource, Recording> made;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(s);
    if (it == made.end()) {
        it = made.emplace(s, make_source(s)).first;
    }
    return it->second;
}

const std::vector<SweepRow>& sweep_rows()
{
    // Each degradation is a plain function pointer, so a lambda here can capture nothing; its
    // strength has to be written in its body.
    static const std::vector<SweepRow> rows = {
        {"program_1200_drops_20_db", SweepSource::program_1200, [](Recording r, unsigned s) { return drops(r, -20, s); }},
        {"program_1200_drops_30_db", SweepSource::program_1200, [](Recording r, unsigned s) { return drops(r, -30, s); }},
        {"classic_2400_drops_20_db", SweepSource::classic_2400, [](Recording r, unsigned s) { return drops(r, -20, s); }},
        {"classic_2400_drops_30_db", SweepSource::classic_2400, [](Recording r, unsigned s) { return drops(r, -30, s); }},
        {"program_2400_drops_20_db", SweepSource::program_2400, [](Recording r, unsigned s) { return drops(r, -20, s); }},
        {"program_2400_drops_30_db", SweepSource::program_2400, [](Recording r, unsigned s) { return drops(r, -30, s); }},
        {"program_1200_dc_steps_1_0", SweepSource::program_1200, [](Recording r, unsigned s) { return steps(r, 1.0, s); }},
        {"program_1200_dc_steps_1_5", SweepSource::program_1200, [](Recording r, unsigned s) { return steps(r, 1.5, s); }},
        {"classic_2400_dc_steps_1_0", SweepSource::classic_2400, [](Recording r, unsigned s) { return steps(r, 1.0, s); }},
        {"classic_2400_dc_steps_1_5", SweepSource::classic_2400, [](Recording r, unsigned s) { return steps(r, 1.5, s); }},
        {"program_2400_dc_steps_1_0", SweepSource::program_2400, [](Recording r, unsigned s) { return steps(r, 1.0, s); }},
        {"classic_2400_dips_24_db", SweepSource::classic_2400, [](Recording r, unsigned s) { return dips(r, -24, s); }},
        {"classic_2400_dips_40_db", SweepSource::classic_2400, [](Recording r, unsigned s) { return dips(r, -40, s); }},
        {"program_2400_dips_24_db", SweepSource::program_2400, [](Recording r, unsigned s) { return dips(r, -24, s); }},
        {"program_2400_dips_40_db", SweepSource::program_2400, [](Recording r, unsigned s) { return dips(r, -40, s); }},
        {"program_1200_hiss_6_db", SweepSource::program_1200, [](Recording r, unsigned s) { return hiss(r, 6, s); }},
        {"classic_1200_hiss_6_db", SweepSource::classic_1200, [](Recording r, unsigned s) { return hiss(r, 6, s); }},
        {"classic_2400_combined", SweepSource::classic_2400, combined},
        // Beyond their tolerances, where the file comes back in doubt.
        {"classic_2400_hiss_8_db", SweepSource::classic_2400, [](Recording r, unsigned s) { return hiss(r, 8, s); }},
        {"program_2400_hiss_8_db", SweepSource::program_2400, [](Recording r, unsigned s) { return hiss(r, 8, s); }},
        {"classic_2400_clicks_4x_300", SweepSource::classic_2400, clicks},
        {"classic_1200_wow_8_to_12_and_hiss", SweepSource::classic_1200, heavy_wow},
        {"program_1200_mains_plus_9_db", SweepSource::program_1200, loud_mains},
        {"classic_1200_dropouts", SweepSource::classic_1200, dropouts},
        {"classic_2400_low_pass_2800_and_hiss", SweepSource::classic_2400, low_pass_and_hiss},
        {"program_1200_drops_36_db_and_hiss", SweepSource::program_1200,
         [](Recording r, unsigned s) { r = drops(r, -36, s); add_white_noise(r, 16, s + 11000); return r; }},
    };
    return rows;
}

SweepResult sweep_one(const SweepRow& row, unsigned seed)
{
    const DecodeCheck check = decode_and_compare(row.degrade(sweep_source(row.source), seed), sweep_bin());
    if (check.exact) {
        return {SweepOutcome::exact, check.summary};
    }
    // A file that was found passes when no wrong byte lies outside the doubtful offsets: 3 wrong
    // bytes, all named, count 0. One that was not found has no bytes to compare, so a file
    // reported in doubt is enough.
    if (check.found ? check.wrong_outside_doubt == 0 : check.files_in_doubt > 0) {
        return {SweepOutcome::covered, check.summary};
    }
    // The last field marks the worse failure, where nothing at all was in doubt. A missing file
    // that gets here has it set, since a doubtful one would have been covered above.
    return {SweepOutcome::wrong_outside_doubt, check.summary, check.files_in_doubt == 0};
}
