// The margins of every turbo level, and the tape time of turbo tapes.
//
// Each level's turbo part (a BIN of 1200 random bytes) is played into the
// emulated MSX of the tests (tests/z80) through the tests' model of the
// cassette input (tests/support/msx_cassette_input): the real reader code
// runs on the Z80's clock. For each level the sweep reports how far the
// playback speed may stray (both polarities), how much edge jitter, how
// much comparator offset and how low a first-order low-pass it reads
// through, and whether the MP3 at several bit rates, made and decoded by
// the real LAME, reads. Then the tape-time table: seconds of whole tapes
// (first part at 1200 baud, from the first sample to the end) for inputs
// of each kind at each level, from the plan's frame counts.
//
// Run: build-dir/bench/turbo_margins
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/msx_cassette_input.h"
#include "support/turbo_cassette.h"
#include "z80/turbo_load.h"

namespace {

TurboPayload sweep_payload()
{
    TurboPayload p;
    p.kind = TurboKind::bin;
    p.bytes = random_bytes(1200, 7);
    p.load_address = 0xA000;
    p.exec_address = 0xA000;
    return p;
}

bool loads(const TurboTape& tape, const TurboPayload& payload, const CassetteBit& bit)
{
    const turbo_load::Loaded l = turbo_load::load_turbo(tape, payload, bit);
    return l.started && l.bytes_in_place;
}

double reach(double start, double step, double limit, const std::function<bool(double)>& ok)
{
    double last = start;
    for (double v = start + step; (step > 0 ? v <= limit + 1e-9 : v >= limit - 1e-9); v += step) {
        if (!ok(v)) break;
        last = v;
    }
    return last;
}

std::vector<std::uint8_t> file_bytes(const char* path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(bytes.size(), count));
    return bytes;
}

TurboPayload cartridge(std::vector<std::uint8_t> image)
{
    TurboPayload p;
    p.kind = TurboKind::rom;
    image[0] = 'A';
    image[1] = 'B';
    image[2] = 0x10;
    image[3] = 0x40;
    p.bytes = std::move(image);
    p.load_address = 0x4000;
    p.exec_address = 0x4010;
    return p;
}

void margins()
{
    std::printf("Margins (BIN of 1200 random bytes; the reader in the emulated MSX):\n");
    std::printf("%-6s %-8s %-16s %-16s %-9s %-13s %-9s %-9s %s\n", "level", "baud", "speed", "speed lp8k",
                "jitter", "offset", "low-pass", "hp", "MP3 192/128/96/64");
    const TurboPayload payload = sweep_payload();
    for (const TurboLevel& level : turbo_levels) {
        TurboOptions options;
        options.level = level.number;
        const TurboTape tape = *plan_turbo_tape(payload, options).tape;
        const SampledSignal s = turbo_part_signal(tape, false);
        auto direct_ok = [&](double speed, bool invert, double jitter) {
            DirectPath d;
            d.speed = speed;
            d.invert = invert;
            d.jitter_us = jitter;
            return loads(tape, payload, direct_path(s, d));
        };
        auto analog_ok = [&](double speed, double lp, double offset, double hp, bool invert) {
            AnalogPath a;
            a.speed = speed;
            a.low_pass_hz = lp;
            a.offset = offset;
            a.high_pass_hz = hp;
            a.invert = invert;
            return loads(tape, payload, analog_path(s, a));
        };
        const double slow = reach(1.0, -0.01, 0.5, [&](double v) { return direct_ok(v, false, 0) && direct_ok(v, true, 0); });
        const double fast = reach(1.0, 0.01, 1.6, [&](double v) { return direct_ok(v, false, 0) && direct_ok(v, true, 0); });
        const double slow8 = reach(1.0, -0.01, 0.5, [&](double v) { return analog_ok(v, 8000, 0, 0, false); });
        const double fast8 = reach(1.0, 0.01, 1.6, [&](double v) { return analog_ok(v, 8000, 0, 0, false); });
        const double jitter = reach(0.0, 1.0, 40.0, [&](double v) { return direct_ok(1.0, false, v); });
        const double up = reach(0.0, 0.05, 0.95, [&](double v) { return analog_ok(1.0, 0, v, 0, false); });
        const double down = reach(0.0, -0.05, -0.95, [&](double v) { return analog_ok(1.0, 0, v, 0, false); });
        const double lp = -reach(-20000, 250, -1000, [&](double v) { return analog_ok(1.0, -v, 0, 0, false); });
        const double hp = reach(0, 50, 2000, [&](double v) { return analog_ok(1.0, 0, 0, v, false); });
        std::string mp3;
        for (int kbps : {192, 128, 96, 64}) {
            std::string failure;
            const SampledSignal back = mp3_round_trip(s, kbps, &failure);
            AnalogPath a;
            const bool ok = !back.samples.empty() && loads(tape, payload, analog_path(back, a));
            mp3 += std::string(mp3.empty() ? "" : "/") + (ok ? "ok" : "FAIL");
        }
        char speed[32], speed8[32], offset[32];
        std::snprintf(speed, sizeof speed, "x%.2f-%.2f", slow, fast);
        std::snprintf(speed8, sizeof speed8, "x%.2f-%.2f", slow8, fast8);
        std::snprintf(offset, sizeof offset, "%+.2f..%+.2f", down, up);
        std::printf("%-6d %-8.0f %-16s %-16s %4.0f us   %-13s %5.0f Hz  %4.0f Hz  %s\n", level.number, level.baud, speed,
                    speed8, jitter, offset, lp, hp, mp3.c_str());
    }
}

void tape_times()
{
    struct Input {
        const char* name;
        TurboPayload payload;
    };
    TurboPayload bin16;
    bin16.kind = TurboKind::bin;
    bin16.bytes = random_bytes(16384, 1);
    bin16.load_address = 0x8000;
    bin16.exec_address = 0x8000;
    const Input inputs[] = {
        {"BIN 16 KB random", bin16},
        {"ROM 32 KB random", cartridge(random_bytes(32768, 4))},
        {"ROM 32 KB cbios_main_msx1", cartridge(file_bytes("/usr/share/cbios/cbios_main_msx1.rom", 32768))},
        {"ROM 16 KB cbios_basic", cartridge(file_bytes("/usr/share/cbios/cbios_basic.rom", 16384))},
        {"ROM 16 KB cbios_logo_msx1", cartridge(file_bytes("/usr/share/cbios/cbios_logo_msx1.rom", 16384))},
    };
    std::printf("\nTape seconds, first sample to the end (first part at 1200 baud):\n%-28s", "input");
    for (const TurboLevel& level : turbo_levels) std::printf("  level %d", level.number);
    std::printf("  compressed  first part\n");
    for (const Input& input : inputs) {
        std::printf("%-28s", input.name);
        bool compressed = false;
        double first = 0;
        for (const TurboLevel& level : turbo_levels) {
            TurboOptions options;
            options.level = level.number;
            const TurboPlan plan = plan_turbo_tape(input.payload, options);
            if (!plan.tape) {
                std::printf("  %7s", "-");
                continue;
            }
            compressed = plan.tape->compressed;
            first = static_cast<double>(plan.tape->first_part_frames) / turbo_sample_rate;
            std::printf("  %7.1f", plan.tape->seconds());
        }
        std::printf("  %-10s  %.1f s\n", compressed ? "yes" : "no", first);
    }
}

}  // namespace

int main()
{
    tape_times();
    margins();
    return 0;
}
