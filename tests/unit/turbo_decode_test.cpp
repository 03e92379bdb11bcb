// The decoder's turbo stages: the blocks of the turbo signal read from a
// rendered turbo part at every level and polarity, a damaged block lost and
// only that one, the reader's patched fields read back, and a turbo part
// reassembled into the file (or its problem named).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "decode/decoder.h"
#include "decode/turbo_blocks.h"
#include "decode/turbo_files.h"
#include "signal/sample_sink.h"
#include "signal/turbo_signal.h"
#include "tape/turbo_tape.h"
#include "signal/signal_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pseudo-random bytes from a fixed seed, so two calls with the same count give the same bytes and
// a longer run begins with the shorter one. The table rows below rely on that: they call
// payload(1000) once for what is sent and once more for what must come back.
Bytes payload(std::size_t count)
{
    Bytes bytes(count);
    std::uint32_t seed = 17;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// The turbo part through the program's sink into memory, then through the
// decoder as a recording: its found turbo blocks.
std::vector<FoundTurboBlock> decode_turbo_part(const TurboLevel& level, const std::vector<TurboBlock>& blocks,
                                               bool inverted, std::size_t damaged_byte = 0)
{
    // The writer is handed no sink: it finds the one set here through shared program state, so
    // each run resets that state before choosing memory as the target.
    reset_program_state();
    std::vector<std::uint8_t> pcm;
    sink_to_memory(&pcm);
    // EXPECT rather than ASSERT, since the fatal form returns without a value and can't be used in
    // a function that returns one.
    EXPECT_EQ(write_turbo_part(level, blocks, inverted), 0);
    // Zero means no damage, so a dropout can't be asked for at the very first byte.
    if (damaged_byte != 0) {
        // Flatten a stretch of the signal: a dropout a few cycles long.
        for (std::size_t i = 0; i < 40 * turbo_frame_bytes; ++i) {
            // The offset has to be a whole number of frames, with 40 more frames behind it; both
            // channels then go silent together.
            pcm[damaged_byte + i] = 0;
        }
    }
    std::vector<float> left;
    std::vector<float> right;
    for (std::size_t i = 0; i + 3 < pcm.size(); i += turbo_frame_bytes) {
        // Samples are stored low byte first, left before right. The cast to 16 bits restores the
        // sign: bytes 0x00 0x80 make 0x8000, which is -32768 and becomes -1.0.
        left.push_back(static_cast<float>(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8))) / 32768.0f);
        right.push_back(static_cast<float>(static_cast<std::int16_t>(pcm[i + 2] | (pcm[i + 3] << 8))) / 32768.0f);
    }
    Decoder d;
    decoder_init(d, turbo_sample_rate, 2);
    decoder_feed(d, 0, left.data(), left.size());
    decoder_feed(d, 1, right.data(), right.size());
    // The blocks are collected only after both channels have been fed and the decoder told that
    // the recording has ended.
    decoder_finish(d);
    return d.turbo_blocks;
}

struct LevelRow {
    int level;
    bool inverted;
};

class TurboBlocksRead : public testing::TestWithParam<LevelRow> {};

TEST_P(TurboBlocksRead, EveryBlockAtItsLevelAndPolarity)
{
    const LevelRow& row = GetParam();
    // Three full blocks and 17 bytes more make four blocks, so a partly filled last block is
    // covered too.
    const std::vector<TurboBlock> blocks = make_turbo_blocks(payload(3 * turbo_block_payload_bytes + 17));
    const auto found = decode_turbo_part(turbo_level(row.level), blocks, row.inverted);
    // Fatal on a mismatch, because the loop indexes the found blocks by the written ones. Both
    // channels carry the signal, yet each block has to be reported once.
    ASSERT_EQ(found.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(found[i].block.bytes, blocks[i].bytes) << "block " << i;
        EXPECT_EQ(found[i].level, row.level);
        // The normal waveform has to be reported as falling and the inverted one as not falling.
        EXPECT_EQ(found[i].falling, !row.inverted);
        EXPECT_LT(found[i].pilot_start, found[i].start);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TurboBlocksRead,
                         testing::Values(LevelRow{1, false}, LevelRow{2, false}, LevelRow{3, false},
                                         LevelRow{4, false}, LevelRow{1, true}, LevelRow{2, true},
                                         LevelRow{3, true}, LevelRow{4, true}),
                         [](const auto& info) {
                             // Builds names such as Level3Inverted; GoogleTest requires them to be
                             // unique within the suite and free of spaces and punctuation.
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.inverted ? "Inverted" : "Normal");
                         });

TEST(TurboBlocksRead, ADropoutLosesItsBlockOnly)
{
    const TurboLevel& level = turbo_level(3);
    // Exactly three full blocks, so the damaged middle one has an intact neighbour on either side.
    const std::vector<TurboBlock> blocks = make_turbo_blocks(payload(3 * turbo_block_payload_bytes));
    // Frames before block 1's bytes: the lead silence, the lead pilot, block
    // 0 with its sync, block 1's pilot and sync; then a few hundred frames in.
    const std::vector<TurboBlock> first(blocks.begin(), blocks.begin() + 1);
    const std::uint64_t into_block_1 = turbo_part_frames(level, first) + 300;
    // Frames become bytes here, which keeps the dropout on a frame boundary.
    const auto found = decode_turbo_part(level, blocks, false, static_cast<std::size_t>(into_block_1) * turbo_frame_bytes);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].block.number(), 0);
    // Block 2 still carries its own number, so the decoder has found its pilot again after the
    // loss instead of renumbering what is left.
    EXPECT_EQ(found[1].block.number(), 2);
}

// Level 0 stands for no match. A pilot of 17.5 frames is 1.5 from level 3's 16 and 2.5 from level
// 2's 20, so it is level 3; 30 is 6 above level 1's 24, a quarter and thus more than a fifth, so
// it is none.
TEST(TurboPilot, NamesTheNearestLevelWithinAFifth)
{
    struct Row {
        double frames;
        int level;
    };
    for (const Row& r : {Row{24, 1}, Row{20, 2}, Row{16, 3}, Row{14, 4}, Row{17.5, 3}, Row{8, 0}, Row{36.75, 0},
                         Row{30, 0}}) {
        EXPECT_EQ(turbo_level_of_pilot(r.frames), r.level) << r.frames;
    }
}

// ---- the reader's fields and the turbo part as a file ----------------------

TurboTape planned(TurboKind kind, const Bytes& bytes, std::uint16_t load, std::uint16_t exec, int level)
{
    TurboPayload p;
    p.kind = kind;
    p.bytes = bytes;
    p.load_address = load;
    p.exec_address = exec;
    TurboOptions o;
    o.level = level;
    TurboPlan plan = plan_turbo_tape(p, o);
    // Prints the planner's refusal when there is no tape, which tells why a case can't be built.
    EXPECT_TRUE(plan.tape.has_value()) << plan.refusal;
    return *plan.tape;
}

// Stands in for the decoder: the tape's own blocks at invented times, 200 apart. With from = 2000
// the third block begins at 2400. The entries are filled by position, so they depend on the field
// order of FoundTurboBlock.
std::vector<FoundTurboBlock> found_of(const TurboTape& tape, double from)
{
    std::vector<FoundTurboBlock> found;
    double t = from;
    for (const TurboBlock& b : tape.blocks) {
        found.push_back({t, t + 10, t + 100, 0, true, tape.level, b});
        t += 200;
    }
    return found;
}

// The reader as a decoded BIN: the 0xFE marker, start 0x9000, an end word of zero and exec 0x9000,
// low bytes first, then the reader's code. Its time of 1000 puts it ahead of blocks that start at
// 2000.
DecodedFile reader_file(const TurboTape& tape)
{
    DecodedFile file{};
    file.kind = DecodedKind::bin;
    file.has_name = true;
    file.content = {0xFE, 0x00, 0x90, 0x00, 0x00, 0x00, 0x90};
    file.content.insert(file.content.end(), tape.reader.begin(), tape.reader.end());
    file.time = 1000;
    return file;
}

TEST(TurboReaderFields, AreThePlansAndTheLevelsThresholds)
{
    for (int level = 1; level <= turbo_level_count; ++level) {
        // Load and exec differ, so a mix-up of the two fields would show.
        const TurboTape tape = planned(TurboKind::bin, payload(600), 0xC000, 0xC123, level);
        const auto fields = turbo_reader_fields(tape.reader);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(fields->level, level);
        EXPECT_EQ(fields->kind, static_cast<std::uint8_t>(TurboKind::bin));
        ASSERT_EQ(fields->files.size(), 1u);
        EXPECT_EQ(fields->files[0].blocks, tape.blocks.size());
        EXPECT_EQ(fields->files[0].destination, 0xC000);
        EXPECT_EQ(fields->files[0].exec, 0xC123);
    }
}

TEST(TurboReaderFields, ADifferentProgramIsNoReader)
{
    const TurboTape tape = planned(TurboKind::bin, payload(600), 0xC000, 0xC000, 3);
    Bytes changed = tape.reader;
    // One flipped bit in the middle of the program is enough for it to be refused, and so is one
    // byte missing at the end.
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_FALSE(turbo_reader_fields(changed).has_value());
    Bytes shorter(tape.reader.begin(), tape.reader.end() - 1);
    EXPECT_FALSE(turbo_reader_fields(shorter).has_value());
}

// Here bytes is what goes on the tape and content is the complete file expected back, with any
// header or marker that the tape doesn't carry.
struct PartRow {
    const char* name;
    TurboKind kind;
    Bytes bytes;
    std::uint16_t load, exec;
    DecodedKind decoded;
    Bytes content;
};

class TurboPartFile : public testing::TestWithParam<PartRow> {};

TEST_P(TurboPartFile, IsTheEncodedFile)
{
    const PartRow& row = GetParam();
    const TurboTape tape = planned(row.kind, row.bytes, row.load, row.exec, 2);
    std::vector<DecodedFile> files = {reader_file(tape)};
    // Works in place: the reader's entry turns into the program it loads, so the list still holds
    // one file.
    assemble_turbo_files(files, found_of(tape, 2000));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].problem, "");
    EXPECT_EQ(files[0].kind, row.decoded);
    EXPECT_EQ(files[0].content, row.content);
    EXPECT_STREQ(files[0].loader, "the turbo reader at level 2");
    // Needs a fresh reader entry, because files[0] now holds the assembled program.
    EXPECT_EQ(turbo_part_problem({reader_file(tape)}, found_of(tape, 2000)), "");
}

Bytes with_front(Bytes front, const Bytes& rest)
{
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
}

// A cartridge of almost nothing but zeros, with "AB" in front and the start address 0x4010 stored
// low byte first, matching the exec address of its row.
Bytes rom16k()
{
    Bytes rom(16384, 0x00);
    rom[0] = 'A';
    rom[1] = 'B';
    rom[2] = 0x10;
    rom[3] = 0x40;
    return rom;
}

// The BIN row's header is rebuilt from the addresses: 1000 bytes from 0xC000 end at 0xC3E7
// inclusive, hence 0xE7, 0xC3. The BASIC row gets back its 0xFF marker, which is not part of the
// payload.
INSTANTIATE_TEST_SUITE_P(
    Table, TurboPartFile,
    testing::Values(
        PartRow{"BinOfNoise", TurboKind::bin, payload(1000), 0xC000, 0xC010, DecodedKind::bin,
                with_front({0xFE, 0x00, 0xC0, 0xE7, 0xC3, 0x10, 0xC0}, payload(1000))},
        PartRow{"CompressedRom", TurboKind::rom, rom16k(), 0x4000, 0x4010, DecodedKind::rom, rom16k()},
        PartRow{"Basic", TurboKind::bas, payload(300), 0x8001, 0, DecodedKind::bas, with_front({0xFF}, payload(300))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TurboPartFile, AMissingBlockIsNamed)
{
    const TurboTape tape = planned(TurboKind::bin, payload(1000), 0xC000, 0xC000, 3);
    ASSERT_EQ(tape.blocks.size(), 4u);
    std::vector<FoundTurboBlock> found = found_of(tape, 2000);
    // Messages count from 1, so erasing index 2 is reported as block 3.
    found.erase(found.begin() + 2);
    EXPECT_EQ(turbo_part_problem({reader_file(tape)}, found), "turbo block 3 of 4 was not found or failed its check");
    // A block read at another level than the reader's is not its block.
    found = found_of(tape, 2000);
    found[0].level = 1;
    EXPECT_EQ(turbo_part_problem({reader_file(tape)}, found), "turbo block 1 of 4 was not found or failed its check");
}

// --verify: the blocks read back against the blocks written.
TEST(TurboRecord, ComparesEveryBlockWrittenWithTheOneReadBack)
{
    const TurboTape tape = planned(TurboKind::bin, payload(800), 0xC000, 0xC000, 4);
    turbo_record_blocks(tape.blocks);
    std::vector<FoundTurboBlock> found = found_of(tape, 0);
    EXPECT_EQ(compare_with_turbo_record(found), "");
    found[1].block.bytes[7] ^= 0x10;
    EXPECT_EQ(compare_with_turbo_record(found), "turbo block 2 read back differs from what was written");
    found.pop_back();
    // Puts an undamaged block 2 back, so that the missing fourth block is the only difference left
    // to report.
    found[1] = found_of(tape, 0)[1];
    EXPECT_EQ(compare_with_turbo_record(found), "turbo block 4 was not read back");
    // The record is shared state that outlives the test; once cleared, an empty list compares as
    // equal.
    turbo_record_clear();
    EXPECT_EQ(compare_with_turbo_record({}), "");
}

}  // namespace
