#include "support/doubt_sweep.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "decode/decoder.h"
#include "decode/tape_files.h"
#include "support/decode_check.h"
#include "support/memory_tape.h"
#include "support/msx_images.h"

namespace {

const Bytes& sweep_bin()
{
    static const Bytes bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
    return bin;
}

Recording make_source(SweepSource s)
{
    switch (s) {
    case SweepSource::program_1200: {
        const MemoryTape tape = single_tape_in_memory(sweep_bin(), "prog.bin", 1200);
        return from_u8(tape.samples, tape.sample_rate, 4);  // 44100 Hz
    }
    case SweepSource::classic_1200: return classic_tape(classic_bin_file(sweep_bin(), "classc"), 1200, false);
    case SweepSource::classic_2400: return classic_tape(classic_bin_file(sweep_bin(), "classc"), 2400, false);
    case SweepSource::program_2400: return tape_recording(single_tape_in_memory(sweep_bin(), "prog.bin", 2400));
    }
    return {};
}

// A gain control's drops, 4 a second, back over 20 to 100 ms, at a place
// of the seed's.
Recording drops(Recording r, double db, unsigned seed)
{
    agc_drops(r, db, 4, 20.0 + static_cast<double>(seed * 37 % 81), static_cast<double>(seed % 97) / 97.0);
    return r;
}

Recording steps(Recording r, double fraction, unsigned seed)
{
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
    low_pass(r, 3500);
    r = wow_and_flutter(r, 0.02, 0.5, 0.005, 10);
    r = change_speed(r, 1.08);
    add_white_noise(r, 10, seed + 5000);
    return r;
}

}  // namespace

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
    };
    return rows;
}

SweepResult sweep_one(const SweepRow& row, unsigned seed)
{
    const DecodeCheck check = decode_and_compare(row.degrade(sweep_source(row.source), seed), sweep_bin());
    if (check.exact) {
        return {SweepOutcome::exact, check.summary};
    }
    if (check.found ? check.wrong_outside_doubt == 0 : check.files_in_doubt > 0) {
        return {SweepOutcome::covered, check.summary};
    }
    return {SweepOutcome::wrong_outside_doubt, check.summary};
}
