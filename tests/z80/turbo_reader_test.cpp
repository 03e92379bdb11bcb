// The turbo reader (src/loaders/turbo_reader.asm, turbo_resident.asm) runs
// in the emulated MSX on the turbo part of a tape as the cassette input
// gives it, with the Z80's own clock: every kind loads byte for byte and
// starts at every level, every level holds its margins, and a bad block
// shows the error screen and a replay finishes the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

#include "loaders/msx_memory.h"
#include "support/msx_cassette_input.h"
#include "support/turbo_cassette.h"
#include "z80/turbo_load.h"

namespace {

using turbo_load::Loaded;

// A cartridge image of `size` bytes for `origin`: its header with INIT
// right behind it, the rest `fill`.
TurboPayload cartridge(std::uint16_t origin, std::size_t size, std::vector<std::uint8_t> fill)
{
    TurboPayload p;
    p.kind = TurboKind::rom;
    fill.resize(size);
    fill[0] = 'A';
    fill[1] = 'B';
    const std::uint16_t init = static_cast<std::uint16_t>(origin + 0x10);
    fill[2] = static_cast<std::uint8_t>(init);
    fill[3] = static_cast<std::uint8_t>(init >> 8);
    p.bytes = fill;
    p.load_address = origin;
    p.exec_address = init;
    return p;
}

TurboPayload binary(std::uint16_t start, std::vector<std::uint8_t> bytes, std::uint16_t exec)
{
    TurboPayload p;
    p.kind = TurboKind::bin;
    p.bytes = std::move(bytes);
    p.load_address = start;
    p.exec_address = exec;
    return p;
}

// A tokenized BASIC program of a few lines (10 PRINT"HI":GOTO 10 style),
// linked for TXTTAB = 8001h, with its end link.
TurboPayload basic_program()
{
    std::vector<std::uint8_t> text;
    std::uint16_t at = turbo_load::basic_program_start;
    for (int line = 10; line <= 200; line += 10) {
        const std::vector<std::uint8_t> body = {0x91, '"', 'L', 'I', 'N', 'E', '"', 0x00};  // PRINT"LINE"
        const std::uint16_t next = static_cast<std::uint16_t>(at + 4 + body.size());
        text.push_back(static_cast<std::uint8_t>(next));
        text.push_back(static_cast<std::uint8_t>(next >> 8));
        text.push_back(static_cast<std::uint8_t>(line));
        text.push_back(0);
        text.insert(text.end(), body.begin(), body.end());
        at = next;
    }
    text.push_back(0);
    text.push_back(0);
    TurboPayload p;
    p.kind = TurboKind::bas;
    p.bytes = text;
    p.load_address = turbo_load::basic_program_start;
    return p;
}

std::vector<std::uint8_t> cbios_bytes(const char* name, std::size_t count)
{
    std::ifstream in(std::string("/usr/share/cbios/") + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(bytes.size(), count));
    return bytes;
}

TurboTape plan(const TurboPayload& payload, int level, bool compress = true)
{
    TurboOptions options;
    options.level = level;
    options.compress = compress;
    const TurboPlan p = plan_turbo_tape(payload, options);
    if (!p.tape) {
        ADD_FAILURE() << p.refusal;
        return {};
    }
    return *p.tape;
}

CassetteBit direct(const SampledSignal& s, double speed = 1.0, bool invert = false, double jitter_us = 0)
{
    DirectPath d;
    d.speed = speed;
    d.invert = invert;
    d.jitter_us = jitter_us;
    return direct_path(s, d);
}

// ---------------------------------------------------------------- the clock

// The reader's thresholds assume the MSX's timing: one wait state on every
// M1 cycle. DJNZ taken is 13 T-states plus 1, LD B,n 7 + 1, JP 10 + 1.
TEST(TurboMachine, ClockCountsTheMsxWaitStates)
{
    msx::MsxMachine msx;
    const std::vector<std::uint8_t> program = {0x06, 100, 0x10, 0xFE, 0xC3, 0x00, 0xA0};  // ld b,100; djnz $; jp 0A000h
    msx.load_ram(0x9000, program);
    msx.add_stop_address(0xA000);
    msx.insert_cassette({});
    const msx::RunResult r = msx.bload_run();
    ASSERT_EQ(r.end, msx::RunEnd::reached_stop_address);
    EXPECT_EQ(msx.tstates(), 8u + 99u * 14u + 9u + 11u);
}

// ---------------------------------------------------------------- kinds x levels

struct KindCase {
    const char* name;
    TurboPayload (*make)();
    int ram_subslot;
};

TurboPayload bin_low() { return binary(0x8000, random_bytes(3000, 1), 0x8000); }
TurboPayload bin_high() { return binary(0xE000, random_bytes(0xEFA0 - 0xE000, 2), 0xE123); }
TurboPayload rom_16k_page_1() { return cartridge(0x4000, 16384, random_bytes(16384, 3)); }
TurboPayload rom_32k() { return cartridge(0x4000, 32768, random_bytes(32768, 4)); }
TurboPayload rom_16k_page_2() { return cartridge(0x8000, 16384, random_bytes(16384, 5)); }
TurboPayload rom_cbios_logo() { return cartridge(0x4000, 16384, cbios_bytes("cbios_logo_msx1.rom", 16384)); }
TurboPayload bin_cbios() { return binary(0x8000, cbios_bytes("cbios_main_msx1.rom", 24000), 0x8000); }
TurboPayload bas() { return basic_program(); }

class TurboKinds : public ::testing::TestWithParam<std::tuple<KindCase, int>> {};

TEST_P(TurboKinds, LoadByteForByteAndStart)
{
    const KindCase& k = std::get<0>(GetParam());
    const int level = std::get<1>(GetParam());
    const TurboPayload payload = k.make();
    const TurboTape tape = plan(payload, level);
    const Loaded l = turbo_load::load_turbo(tape, payload, direct(turbo_part_signal(tape, false)), k.ram_subslot);
    EXPECT_TRUE(l.bytes_in_place) << msx::run_end_name(l.end) << " printed: " << l.printed;
    EXPECT_TRUE(l.started) << msx::run_end_name(l.end) << " at " << l.pc;
    EXPECT_EQ(l.printed, "[Tonelux2] Turbo loading...");
}

const KindCase kind_cases[] = {
    {"bin_at_8000", bin_low, 0},
    {"bin_up_to_the_stack_floor", bin_high, 0},
    {"rom_16k_at_4000", rom_16k_page_1, 0},
    {"rom_16k_at_4000_expanded_slot", rom_16k_page_1, 2},
    {"rom_32k", rom_32k, 0},
    {"rom_32k_expanded_slot", rom_32k, 3},
    {"rom_16k_at_8000", rom_16k_page_2, 0},
    {"rom_cbios_logo_compressed", rom_cbios_logo, 0},
    {"bin_cbios_compressed", bin_cbios, 0},
    {"basic_program", bas, 0},
};

INSTANTIATE_TEST_SUITE_P(Levels, TurboKinds, ::testing::Combine(::testing::ValuesIn(kind_cases), ::testing::Range(1, turbo_level_count + 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_level" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(TurboPlanCompression, CompressesOnlyWhereTheTapeGetsShorter)
{
    const TurboTape random = plan(rom_32k(), default_turbo_level);
    const TurboTape logo = plan(rom_cbios_logo(), default_turbo_level);
    EXPECT_FALSE(random.compressed);
    EXPECT_TRUE(logo.compressed);
    EXPECT_LT(logo.stream_length, 16384);
    EXPECT_EQ(logo.destination, 0x4000);
}

// ---------------------------------------------------------------- chains

// The files of a chain: each but the last marks that it ran and returns
// (INC (HL) on a byte of its own at EF00h + i, RET); the reader then reads
// the next file, with the motor stopped while the program ran.
TurboPayload chain(std::size_t files)
{
    TurboPayload p;
    p.kind = TurboKind::bin_chain;
    const std::uint16_t starts[] = {0x8000, 0xA000, 0xC000, 0x9000, 0xB000, 0xD000, 0xE000};
    for (std::size_t i = 0; i < files; ++i) {
        TurboChainFile f;
        f.bytes = random_bytes(600 + 300 * i, static_cast<std::uint32_t>(20 + i));
        const std::uint8_t code[] = {0x21, static_cast<std::uint8_t>(i), 0xEF, 0x34, 0xC9};  // ld hl,EF00h+i; inc (hl); ret
        std::copy(std::begin(code), std::end(code), f.bytes.begin());
        f.load_address = starts[i];
        f.exec_address = starts[i];
        p.chain.push_back(f);
    }
    return p;
}

class TurboChains : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(TurboChains, EveryFileLoadsAndRunsInTurn)
{
    const int files = std::get<0>(GetParam());
    const TurboPayload payload = chain(static_cast<std::size_t>(files));
    const TurboTape tape = plan(payload, std::get<1>(GetParam()));
    ASSERT_EQ(tape.files.size(), static_cast<std::size_t>(files));
    msx::MsxMachine msx;
    std::vector<std::uint8_t> first_part = tape.reader;
    first_part.insert(first_part.end(), tape.first_part_payload.begin(), tape.first_part_payload.end());
    msx.load_ram(msx::bload_address, first_part);
    msx.insert_cassette(turbo_load::cassette_signal(direct(turbo_part_signal(tape, false))));
    const Loaded l = turbo_load::run_turbo(msx, tape, payload);
    EXPECT_TRUE(l.started) << msx::run_end_name(l.end) << " at " << l.pc << " printed " << l.printed;
    EXPECT_TRUE(l.bytes_in_place);
    for (int i = 0; i + 1 < files; ++i) {
        EXPECT_EQ(msx.ram(static_cast<std::uint16_t>(0xEF00 + i)), 0x00) << "file " << i << " did not run once";
    }
    EXPECT_EQ(msx.ram(static_cast<std::uint16_t>(0xEF00 + files - 1)), 0xFF) << "the last file ran before its start";
}

INSTANTIATE_TEST_SUITE_P(Files, TurboChains,
                         ::testing::Combine(::testing::Values(2, 3, 7), ::testing::Values(1, default_turbo_level)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "_files_level" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(TurboChainPlan, EightFilesAreRefused)
{
    const TurboPlan p = plan_turbo_tape(chain(7));
    ASSERT_TRUE(p.tape);
    TurboPayload eight = chain(7);
    eight.chain.push_back(eight.chain.front());
    const TurboPlan refused = plan_turbo_tape(eight);
    EXPECT_FALSE(refused.tape);
    EXPECT_EQ(refused.refusal, "a chain on a turbo tape holds at most 7 files, not 8");
}

// ---------------------------------------------------------------- margins

// Every level offered must read under each of these; the default one too
// (the minimum: speed x0.95-1.05, the 8 kHz low-pass, the MP3).
struct MarginCase {
    const char* name;
    bool analog;
    DirectPath direct;
    AnalogPath path;
    int mp3_kbps;  // 0: no MP3 step
};

// Shown by name: gtest prints every row's parameter when it registers the
// table, in every test process, and a byte dump of this one is slow.
void PrintTo(const MarginCase& m, std::ostream* os)
{
    *os << m.name;
}

AnalogPath analog(double speed = 1.0, double lp = 0, double offset = 0, double hp = 0, double hysteresis = 0,
                  bool invert = false)
{
    AnalogPath a;
    a.speed = speed;
    a.low_pass_hz = lp;
    a.offset = offset;
    a.high_pass_hz = hp;
    a.hysteresis = hysteresis;
    a.invert = invert;
    return a;
}
DirectPath direct_at(double speed, bool invert = false, double jitter = 0)
{
    DirectPath d;
    d.speed = speed;
    d.invert = invert;
    d.jitter_us = jitter;
    return d;
}

const MarginCase margin_cases[] = {
    {"speed_0_95", false, direct_at(0.95), {}, 0},
    {"speed_1_05", false, direct_at(1.05), {}, 0},
    {"inverted", false, direct_at(1.0, true), {}, 0},
    {"inverted_speed_0_95", false, direct_at(0.95, true), {}, 0},
    {"inverted_speed_1_05", false, direct_at(1.05, true), {}, 0},
    {"jitter_5us", false, direct_at(1.0, false, 5.0), {}, 0},
    {"analog", true, {}, analog(), 0},
    {"low_pass_8khz", true, {}, analog(1.0, 8000), 0},
    {"low_pass_8khz_speed_0_95", true, {}, analog(0.95, 8000), 0},
    {"low_pass_8khz_speed_1_05", true, {}, analog(1.05, 8000), 0},
    {"low_pass_8khz_inverted", true, {}, analog(1.0, 8000, 0, 0, 0, true), 0},
    {"high_pass_100hz", true, {}, analog(1.0, 0, 0, 100), 0},
    {"offset_plus_0_3", true, {}, analog(1.0, 0, 0.3), 0},
    {"offset_minus_0_3", true, {}, analog(1.0, 0, -0.3), 0},
    {"offset_0_3_low_pass_8khz", true, {}, analog(1.0, 8000, 0.3), 0},
    {"hysteresis_0_1", true, {}, analog(1.0, 0, 0, 0, 0.1), 0},
    {"mp3_192", true, {}, analog(), 192},
    {"mp3_192_low_pass_8khz", true, {}, analog(1.0, 8000), 192},
    {"mp3_192_inverted", true, {}, analog(1.0, 0, 0, 0, 0, true), 192},
};

class TurboMargins : public ::testing::TestWithParam<std::tuple<MarginCase, int>> {};

TEST_P(TurboMargins, EveryLevelReadsUnder)
{
    const MarginCase& m = std::get<0>(GetParam());
    const int level = std::get<1>(GetParam());
    const TurboPayload payload = binary(0xA000, random_bytes(1200, 7), 0xA000);
    const TurboTape tape = plan(payload, level);
    SampledSignal signal = turbo_part_signal(tape, false);
    if (m.mp3_kbps != 0) {
        std::string failure;
        signal = mp3_round_trip(signal, m.mp3_kbps, &failure);
        ASSERT_FALSE(signal.samples.empty()) << failure;
    }
    const CassetteBit bit = m.analog ? analog_path(signal, m.path) : direct_path(signal, m.direct);
    const Loaded l = turbo_load::load_turbo(tape, payload, bit);
    EXPECT_TRUE(l.bytes_in_place && l.started) << msx::run_end_name(l.end) << " printed: " << l.printed;
}

INSTANTIATE_TEST_SUITE_P(Levels, TurboMargins,
                         ::testing::Combine(::testing::ValuesIn(margin_cases), ::testing::Range(1, turbo_level_count + 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_level" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Past the margins the reader must fail, not load wrong bytes: at double
// speed no level's cycles fall on the right side of its thresholds.
TEST(TurboMargins, FarTooFastFailsWithoutStarting)
{
    const TurboPayload payload = binary(0xA000, random_bytes(600, 8), 0xA000);
    const TurboTape tape = plan(payload, default_turbo_level);
    const Loaded l = turbo_load::load_turbo(tape, payload, direct(turbo_part_signal(tape, false), 1.6));
    EXPECT_FALSE(l.started);
    EXPECT_EQ(l.end, msx::RunEnd::tape_ended);
}

// ---------------------------------------------------------------- bad blocks

// Frames from the start of the turbo part to the pilot of block `k`.
std::size_t block_start_frame(const TurboTape& tape, std::size_t k)
{
    const TurboLevel& level = turbo_level(tape.level);
    const std::span<const TurboBlock> before(tape.blocks.data(), k);
    return static_cast<std::size_t>(turbo_part_frames(level, before) - turbo_tail_pilot_cycles * level.pilot.frames());
}

struct Replay {
    SampledSignal signal;
    std::size_t second_play_at = 0;  // sample where the replay starts
};

// The bad tape played through, half a second of nothing while the user
// rewinds, then the good tape from `from_frame` on.
Replay bad_then_replay(const SampledSignal& bad, const SampledSignal& good, std::size_t from_frame)
{
    Replay r;
    r.signal = bad;
    r.signal.samples.insert(r.signal.samples.end(), 22050, 0.0f);
    r.second_play_at = r.signal.samples.size();
    r.signal.samples.insert(r.signal.samples.end(), good.samples.begin() + static_cast<std::ptrdiff_t>(from_frame),
                            good.samples.end());
    return r;
}

TEST(TurboBadBlock, ShowsTheBlockAndAReplayFromALittleBeforeFinishes)
{
    const TurboPayload payload = binary(0x8000, random_bytes(8 * turbo_block_payload_bytes, 9), 0x8000);
    const TurboTape good = plan(payload, default_turbo_level);
    TurboTape bad = good;
    bad.blocks[5].bytes[100] ^= 0x10;  // a dropout in block 5
    const SampledSignal good_signal = turbo_part_signal(good, false);

    // Played once: the error screen names block 5, nothing starts.
    {
        const Loaded l = turbo_load::load_turbo(bad, payload, direct(turbo_part_signal(bad, false)));
        EXPECT_FALSE(l.started);
        EXPECT_EQ(l.end, msx::RunEnd::tape_ended);
        EXPECT_NE(l.printed.find("Block 005 failed: rewind a little\r\nand press PLAY again."), std::string::npos)
            << l.printed;
    }
    // Rewound to a second before block 5 and played again: the load ends.
    const std::size_t from = block_start_frame(good, 5) - turbo_sample_rate;
    const Replay replay = bad_then_replay(turbo_part_signal(bad, false), good_signal, from);
    const Loaded l = turbo_load::load_turbo(good, payload, direct(replay.signal));
    EXPECT_TRUE(l.bytes_in_place);
    EXPECT_TRUE(l.started) << msx::run_end_name(l.end) << " printed: " << l.printed;
    EXPECT_NE(l.printed.find("Block 005 failed"), std::string::npos);
    EXPECT_GT(l.tape_seconds, static_cast<double>(replay.second_play_at) / turbo_sample_rate);
}

// A block the reader holds already is passed over: rewound to the very
// start, the tape's first block is not moved into memory a second time.
TEST(TurboBadBlock, BlocksHeldAreNotReadAgain)
{
    const TurboPayload payload = binary(0x8000, random_bytes(6 * turbo_block_payload_bytes, 10), 0x8000);
    const TurboTape good = plan(payload, default_turbo_level);
    TurboTape bad = good;
    bad.blocks[4].bytes[7] ^= 0x01;
    const Replay replay = bad_then_replay(turbo_part_signal(bad, false), turbo_part_signal(good, false), 0);
    msx::MsxMachine msx;
    msx.load_ram(msx::bload_address, good.reader);  // one file: nothing behind the reader
    msx.insert_cassette(turbo_load::cassette_signal(direct(replay.signal)));
    msx.watch_writes(0x8000, 0x8000 + turbo_block_payload_bytes - 1);
    const Loaded l = turbo_load::run_turbo(msx, good, payload);
    EXPECT_TRUE(l.started && l.bytes_in_place) << l.printed;
    EXPECT_EQ(msx.accesses().size(), turbo_block_payload_bytes);
}

// A block whose number byte is hit names the first block still missing.
TEST(TurboBadBlock, AWrongNumberNamesTheFirstBlockMissing)
{
    const TurboPayload payload = binary(0x8000, random_bytes(5 * turbo_block_payload_bytes, 11), 0x8000);
    TurboTape bad = plan(payload, default_turbo_level);
    bad.blocks[2].bytes[0] = 0xF0;  // block 2 claims to be block 240
    const Loaded l = turbo_load::load_turbo(bad, payload, direct(turbo_part_signal(bad, false)));
    EXPECT_FALSE(l.started);
    EXPECT_NE(l.printed.find("Block 002 failed"), std::string::npos) << l.printed;
}

// ---------------------------------------------------------------- memory

// Nothing the reader loads reaches the reader: it, its map and its buffer
// lie at or above STKTOP, every destination below the stack floor.
TEST(TurboMemory, TheReaderLiesAboveEveryLoad)
{
    EXPECT_GE(turbo_resident_address, basic_stack_floor);
    EXPECT_LE(turbo_resident_end, msx_work_area);
    const TurboPlan over = plan_turbo_tape(binary(0xE000, random_bytes(0xEFA0 - 0xE000 + 1, 1), 0xE000));
    EXPECT_FALSE(over.tape);
    EXPECT_NE(over.refusal.find("EFA0"), std::string::npos) << over.refusal;
}

}  // namespace

// ---------------------------------------------------------------- the program's WAV

#include "support/tool_runner.h"

namespace {

// tonelux2 --turbo writes the tape; the reader hears the whole WAV from its
// first sample, the first part at 1200 baud included (to the reader a tone
// of long cycles without a sync, which it passes over).
TEST(TurboProgramWav, TheReaderLoadsTheWholeWavTonelux2Writes)
{
    TurboPayload payload = binary(0xA000, random_bytes(6000, 31), 0xA000);
    ScratchDirectory dir;
    const std::uint16_t end = static_cast<std::uint16_t>(0xA000 + payload.bytes.size() - 1);
    std::vector<unsigned char> file = {0xFE, 0x00, 0xA0, static_cast<unsigned char>(end),
                                       static_cast<unsigned char>(end >> 8), 0x00, 0xA0};
    file.insert(file.end(), payload.bytes.begin(), payload.bytes.end());
    write_file_bytes(dir.file("game.bin"), file);
    const ToolResult encoded = run_tonelux(
        {"-e", "--turbo", "--baud=1200", "--bits=16", "--normal", "--no-mp3", "--no-play", "--force", "game.bin"}, "",
        dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output << encoded.errors;
    const std::vector<unsigned char> wav = read_file_bytes(dir.file("game.wav"));
    const TurboTape tape = plan(payload, default_turbo_level);
    ASSERT_GT(wav.size(), 44u);
    const std::size_t data = wav[40] | (wav[41] << 8) | (wav[42] << 16) | (static_cast<std::size_t>(wav[43]) << 24);
    ASSERT_EQ(data, tape.total_data_bytes);  // the plan's size is the WAV's
    ASSERT_LE(44 + data, wav.size());
    const std::vector<std::uint8_t> samples(wav.begin() + 44, wav.begin() + 44 + static_cast<std::ptrdiff_t>(data));
    const Loaded l = turbo_load::load_turbo(tape, payload, direct(sampled_signal(samples, 4, 44100)));
    EXPECT_TRUE(l.started && l.bytes_in_place) << msx::run_end_name(l.end) << " printed " << l.printed;
}

}  // namespace

namespace {

// Behind the first part the reader has heard long BIOS tones, then a
// silence in which its 8-bit count wraps to any value. Only pilot pairs
// may open a sync, or the lead pilot's first halves pass for one and block
// 0 is read from pilot (openMSX showed it). A table of silences, each
// leaving the count somewhere else.
class TurboAfterTheFirstPart : public ::testing::TestWithParam<int> {};

TEST_P(TurboAfterTheFirstPart, ABiosToneAndASilenceOpenNoSync)
{
    const TurboPayload payload = binary(0xA000, random_bytes(800, 12), 0xA000);
    const TurboTape tape = plan(payload, default_turbo_level);
    const SampledSignal turbo = turbo_part_signal(tape, false);
    SampledSignal s;
    s.sample_rate = turbo.sample_rate;
    for (int i = 0; i < 2205; ++i) {  // a second of the 2400 Hz BIOS tone: 10 frames low, 10 high
        s.samples.insert(s.samples.end(), 10, -1.0f);
        s.samples.insert(s.samples.end(), 10, 1.0f);
    }
    s.samples.insert(s.samples.end(), static_cast<std::size_t>(GetParam()), 0.0f);
    s.samples.insert(s.samples.end(), turbo.samples.begin(), turbo.samples.end());
    const Loaded l = turbo_load::load_turbo(tape, payload, direct(s));
    EXPECT_TRUE(l.started && l.bytes_in_place) << msx::run_end_name(l.end) << " printed " << l.printed;
}

INSTANTIATE_TEST_SUITE_P(Silences, TurboAfterTheFirstPart, ::testing::Range(0, 400, 25),
                         [](const auto& info) { return std::to_string(info.param) + "_frames"; });

}  // namespace
