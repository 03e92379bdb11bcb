// Tapes of this program played in openMSX: the CAS image that --cas
// writes, and the WAV beside it, inserted into openMSX's cassette player
// with a C-BIOS MSX1 and read through the cassette port by our reader
// cartridge (cas_reader.asm). openMSX turns a CAS into a signal of its own
// (a leader of 32000 halves before a header or custom block, 8000 before
// data, at a speed far above 1200 baud), so reading it back proves that
// openMSX takes our blocks and the leaders they need from the image. The
// WAVs of every speed, form and polarity go through openMSX's cassette
// player to the same reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"
#include "tape/cas_image.h"

namespace {

struct ReadBlock {
    unsigned leader_halves;
    Bytes bytes;
};

struct ReadTape {
    bool ended = false;  // the reader saw the tape end and closed its list
    std::vector<ReadBlock> blocks;
};

constexpr std::uint8_t done_mark = 0xA5;
constexpr unsigned list_end = 0xFFFF;
// Between openMSX's 8000 halves before data (and our 1-second short sync,
// 4800 halves at 1200 baud) and its 32000 before a header (our 6 seconds).
constexpr unsigned long_leader_halves = 16000;

ReadTape parse_dump(const Bytes& dump)
{
    ReadTape tape;
    if (dump.empty() || dump[0] != done_mark) return tape;
    std::size_t at = 1;
    while (at + 4 <= dump.size()) {
        const unsigned leader = word_at(dump, at);
        if (leader == list_end) {
            tape.ended = true;
            break;
        }
        const std::size_t count = word_at(dump, at + 2);
        if (at + 4 + count > dump.size()) break;
        tape.blocks.push_back({leader, slice(dump, at + 4, count)});
        at += 4 + count;
    }
    return tape;
}

// openMSX with a C-BIOS MSX1, `arguments` after the machine; it keeps its
// settings under HOME, and SDL runs with no display and no sound device.
ToolResult run_openmsx(const ScratchDirectory& dir, const std::vector<std::string>& arguments,
                       const std::string& variable)
{
    std::vector<std::string> words = {"120", TONELUX_OPENMSX, "-machine", "C-BIOS_MSX1"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program_in("timeout", words, "", dir.path(),
                          {"HOME=" + dir.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", variable});
}

// Plays `tape_file` in openMSX with the reader and returns what it read.
ReadTape play_in_openmsx(const ScratchDirectory& dir, const std::string& tape_file)
{
    const std::string dump = dir.file(tape_file + ".read");
    const ToolResult result =
        run_openmsx(dir,
                    {"-cart", TONELUX_CAS_READER, "-cassetteplayer", dir.file(tape_file), "-script",
                     TONELUX_READ_TAPE_SCRIPT},
                    "TONELUX_DUMP=" + dump);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    if (!file_present(dump)) {
        ADD_FAILURE() << "openMSX left no record of the tape: " << result.errors;
        return {};
    }
    return parse_dump(read_file_bytes(dump));
}

std::string describe(const ReadTape& tape)
{
    std::string text = tape.ended ? "" : "(list not ended)\n";
    for (const ReadBlock& b : tape.blocks) {
        text += std::to_string(b.leader_halves) + " halves, " + std::to_string(b.bytes.size()) + " bytes\n";
    }
    return text;
}

struct OpenmsxCase {
    const char* name;
    std::string file_name;
    Bytes image;
    std::size_t block_count;
};

void PrintTo(const OpenmsxCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenmsxTape : public testing::TestWithParam<OpenmsxCase> {};

TEST_P(OpenmsxTape, ReadsTheBlocksOfOurCasAndWav)
{
    const OpenmsxCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file(c.file_name), c.image);
    const ToolResult encoded = run_tonelux({"--cas", "/e", c.file_name}, "111nn", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    const Bytes cas = read_file_bytes(dir.file("game.cas"));
    const std::vector<TapeBlock> carried = wav_blocks(dir.file("game.wav"), SignalForm::eight_bit_1200);
    ASSERT_EQ(carried.size(), c.block_count);

    // openMSX plays every byte up to the next marker, the zeros that pad a
    // block to it included: the blocks as parse_cas gives them.
    const std::vector<CasBlock> cas_blocks = parse_cas(cas.data(), cas.size());
    const ReadTape from_cas = play_in_openmsx(dir, "game.cas");
    EXPECT_TRUE(from_cas.ended) << describe(from_cas);
    ASSERT_EQ(from_cas.blocks.size(), c.block_count) << describe(from_cas);
    for (std::size_t i = 0; i < c.block_count; ++i) {
        const Bytes padded = slice(cas, cas_blocks[i].offset, cas_blocks[i].size);
        EXPECT_EQ(from_cas.blocks[i].bytes, padded) << "block " << i;
        EXPECT_EQ(slice(padded, 0, carried[i].bytes.size()), carried[i].bytes) << "block " << i;
        EXPECT_EQ(from_cas.blocks[i].leader_halves > long_leader_halves, carried[i].long_leader) << "block " << i;
    }

    // The WAV itself, played by openMSX: the same blocks, unpadded.
    const ReadTape from_wav = play_in_openmsx(dir, "game.wav");
    EXPECT_TRUE(from_wav.ended) << describe(from_wav);
    ASSERT_EQ(from_wav.blocks.size(), c.block_count) << describe(from_wav);
    for (std::size_t i = 0; i < c.block_count; ++i) {
        EXPECT_EQ(from_wav.blocks[i].bytes, carried[i].bytes) << "block " << i;
        EXPECT_EQ(from_wav.blocks[i].leader_halves > long_leader_halves, carried[i].long_leader) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tapes, OpenmsxTape,
    testing::Values(
        // StarterStub's file, then the program behind BinStub.
        OpenmsxCase{"bin_tape", "game.bin", bin_image(0xC000, 0xC3E7, 0xC000, 1000), 4},
        // StarterStub's file, then the image behind RomStub.
        OpenmsxCase{"rom_tape", "game.rom", rom_image(8192, 0x4010), 4},
        // Loaded straight to its page by BLOAD.
        OpenmsxCase{"direct_rom_tape", "game.rom", rom_image(4096, 0x8010), 4}),
    [](const testing::TestParamInfo<OpenmsxCase>& info) { return std::string(info.param.name); });

TEST(OpenmsxCasImage, WrittenByOpenmsxIsEncodedBlockForBlock)
{
    // openMSX's CAS tool writes what cas_writer.asm sends through the
    // BIOS: each block behind an aligned marker, padded with zeros.
    ScratchDirectory dir;
    const ToolResult written =
        run_openmsx(dir, {"-cart", TONELUX_CAS_WRITER, "-script", TONELUX_WRITE_TAPE_SCRIPT},
                    "TONELUX_CAS=" + dir.file("tape.cas"));
    ASSERT_EQ(written.status, 0) << written.errors;
    ASSERT_TRUE(file_present(dir.file("tape.cas"))) << written.errors;
    EXPECT_EQ(file_length(dir.file("tape.cas")), 128);

    const ToolResult encoded = run_tonelux({"/e", "tape.cas"}, "111nn", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    const Bytes program = {0xC9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::vector<TapeBlock> expected = {
        {true, cas_header(0xD0, "OPNMSX")},
        {false, concat({address_header(0xC000, 0xC013, 0xC000), program, Bytes(6, 0x00)})},
        // Behind the binary file's one data block: a loader's own block.
        {true, concat({Bytes{0x55, 0xAA, 0x55, 0xAA, 0x3C}, Bytes(3, 0x00)})},
        {true, cas_header(0xEA, "LIST")},
        {false, concat({text("10 END\r\n"), Bytes(3, 0x1A), Bytes(5, 0x00)})},
    };
    const std::vector<TapeBlock> played = wav_blocks(dir.file("tape.wav"), SignalForm::eight_bit_1200);
    EXPECT_EQ(played, expected) << describe(played);
}

// Every signal this program writes, played by openMSX's cassette player
// (which resamples the WAV to its own rate) into the reader: the blocks of
// a BIN tape, byte for byte, at every speed, form and polarity.
struct SignalCase {
    const char* name;
    std::vector<std::string> options;
    SignalForm form;
    bool inverted;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenmsxSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(OpenmsxSignal, CarriesEveryBlockOfTheWav)
{
    const SignalCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bin"), bin_image(0xC000, 0xC3E7, 0xC000, 1000));
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--no-mp3", "--no-play", "/e", "game.bin"});
    const ToolResult encoded = run_tonelux(arguments, "", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    const std::vector<TapeBlock> carried = wav_blocks(dir.file("game.wav"), c.form, c.inverted);
    ASSERT_EQ(carried.size(), 4u);

    const ReadTape read = play_in_openmsx(dir, "game.wav");
    EXPECT_TRUE(read.ended) << describe(read);
    ASSERT_EQ(read.blocks.size(), carried.size()) << describe(read);
    for (std::size_t i = 0; i < carried.size(); ++i) {
        EXPECT_EQ(read.blocks[i].bytes, carried[i].bytes) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, OpenmsxSignal,
    testing::Values(
        SignalCase{"b1200_8_bit", {"--baud=1200", "--bits=8", "--normal"}, SignalForm::eight_bit_1200, false},
        SignalCase{"b1200_8_bit_inverted", {"--baud=1200", "--bits=8", "--inverted"}, SignalForm::eight_bit_1200, true},
        SignalCase{"b1200_16_bit", {"--baud=1200", "--bits=16", "--normal"}, SignalForm::sixteen_bit_1200, false},
        SignalCase{"b1200_16_bit_inverted", {"--baud=1200", "--bits=16", "--inverted"}, SignalForm::sixteen_bit_1200, true},
        SignalCase{"b2400", {"--baud=2400", "--normal"}, SignalForm::sixteen_bit_2400, false},
        SignalCase{"b2400_inverted", {"--baud=2400", "--inverted"}, SignalForm::sixteen_bit_2400, true},
        SignalCase{"b3600", {"--baud=3600", "--normal"}, SignalForm::sixteen_bit_3600, false},
        SignalCase{"b3600_inverted", {"--baud=3600", "--inverted"}, SignalForm::sixteen_bit_3600, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
