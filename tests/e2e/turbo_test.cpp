// Turbo tapes from the command line: the option and its levels, the inputs
// it refuses (each with its detail line and nothing left on disk), and the
// tapes it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "signal/signal_forms.h"
#include "signal/wav_header.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"
#include "tape/turbo_encode.h"

namespace {

const std::vector<std::string> every_answer = {"--baud=1200", "--normal", "--no-mp3", "--no-play", "--force"};

std::vector<std::string> with_answers(std::vector<std::string> arguments)
{
    arguments.insert(arguments.end(), every_answer.begin(), every_answer.end());
    return arguments;
}

// "1, 2, 3 or 4": the levels of the signal's table, as the detail line of a
// wrong level lists them.
std::string level_list()
{
    std::string list;
    for (int i = 1; i <= turbo_level_count; ++i) {
        list += (i == 1 ? "" : i == turbo_level_count ? " or " : ", ") + std::to_string(i);
    }
    return list;
}

struct TurboRefusal {
    const char* name;
    std::vector<std::string> arguments;  // the answers are added
    int status;
    std::string detail;  // the line under the message
};

class TurboRefusals : public testing::TestWithParam<TurboRefusal> {};

TEST_P(TurboRefusals, NameWhatWasWrongAndWriteNothing)
{
    const TurboRefusal& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bin"), bin_image(0xC000, 0xC0FF, 0xC000, 256));
    write_file_bytes(dir.file("more.bin"), bin_image(0xD000, 0xD0FF, 0xD000, 256));
    write_file_bytes(dir.file("list.asc"), asc_image(300));
    write_file_bytes(dir.file("prog.bas"), bas_image(300));
    write_file_bytes(dir.file("low.bin"), bin_image(0x4000, 0x40FF, 0x4000, 256));
    const ToolResult r = run_tonelux(with_answers(c.arguments), "", dir.path());
    EXPECT_EQ(r.status, c.status) << r.output << r.errors;
    EXPECT_NE((r.output + r.errors).find(c.detail), std::string::npos) << r.output << r.errors;
    for (const char* wav : {"game.wav", "list.wav", "prog.wav", "low.wav"}) {
        EXPECT_FALSE(file_present(dir.file(wav))) << wav;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TurboRefusals,
    testing::Values(
        TurboRefusal{"UnknownLevel", {"/e", "game.bin", "--turbo=9"}, 3,
                     " --turbo=9: not one of " + level_list() + " (turbo levels, 1 the slowest), or none for 4\n"},
        TurboRefusal{"WordForALevel", {"/e", "game.bin", "--turbo=fast"}, 3,
                     " --turbo=fast: not one of " + level_list() + " (turbo levels, 1 the slowest), or none for 4\n"},
        TurboRefusal{"EightBits", {"/e", "game.bin", "--turbo", "--bits=8"}, 3,
                     " --bits=8: a turbo tape has only the 16-bit form\n"},
        TurboRefusal{"Listing", {"/e", "list.asc", "--turbo"}, 10,
                     " list.asc: --turbo takes a BIN, a ROM or a tokenized BASIC program, not ASC (detokenized "
                     "Basic program)\n"},
        TurboRefusal{"BinaryBelowTheRam", {"/e", "low.bin", "--turbo"}, 8,
                     " low.bin: the program would load at 4000h, below the RAM at 8000h\n"},
        TurboRefusal{"ChainOfEightBinaries",
                     {"/m", "game.bin", "more.bin", "game.bin", "more.bin", "game.bin", "more.bin", "game.bin",
                      "more.bin", "--turbo"},
                     8, " game.bin: a chain on a turbo tape holds at most 7 files, not 8\n"},
        TurboRefusal{"MultiFileTapeOfBasic", {"/m", "prog.bas", "game.bin", "--turbo"}, 15,
                     " prog.bas (file 1 of 2): --turbo with /m takes BIN files only, not BAS (tokenized Basic "
                     "program)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialogue is the same: the sampling question is asked at 1200 baud,
// and an 8-bit answer makes the 16-bit tape (the turbo signal is 16-bit
// only), with the line every 16-bit tape shows.
TEST(TurboDialogue, EightBitAnswerMakesTheSixteenBitTape)
{
    ScratchDirectory typed;
    ScratchDirectory given;
    const Bytes image = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
    write_file_bytes(typed.file("game.bin"), image);
    write_file_bytes(given.file("game.bin"), image);
    const ToolResult a = run_tonelux({"/e", "game.bin", "--turbo"}, "111nn", typed.path());
    const ToolResult b = run_tonelux(with_answers({"/e", "game.bin", "--turbo", "--bits=16"}), "", given.path());
    ASSERT_EQ(a.status, 0) << a.output << a.errors;
    ASSERT_EQ(b.status, 0) << b.output << b.errors;
    EXPECT_NE(a.output.find(q_sampling + "1"), std::string::npos) << a.output;
    EXPECT_NE(a.output.find(wide_line), std::string::npos) << a.output;
    EXPECT_EQ(read_file_bytes(typed.file("game.wav")), read_file_bytes(given.file("game.wav")));
}

// A CAS cannot hold the turbo signal: --cas writes the standard tape's CAS
// of the same file and says so.
TEST(TurboCas, IsTheStandardTapesCasAndSaysSo)
{
    ScratchDirectory turbo;
    ScratchDirectory standard;
    const Bytes image = rom_image(16384, 0x4010);
    write_file_bytes(turbo.file("game.rom"), image);
    write_file_bytes(standard.file("game.rom"), image);
    const ToolResult t = run_tonelux(with_answers({"/e", "game.rom", "--turbo", "--bits=16", "--cas"}), "", turbo.path());
    const ToolResult s = run_tonelux(with_answers({"/e", "game.rom", "--bits=16", "--cas"}), "", standard.path());
    ASSERT_EQ(t.status, 0) << t.output << t.errors;
    ASSERT_EQ(s.status, 0) << s.output << s.errors;
    EXPECT_EQ(read_file_bytes(turbo.file("game.cas")), read_file_bytes(standard.file("game.cas")));
    EXPECT_NE(t.output.find("\n NOTE: A CAS image cannot hold the turbo signal: the CAS holds the standard tape "
                            "instead.\n"),
              std::string::npos)
        << t.output;
    EXPECT_NE(read_file_bytes(turbo.file("game.wav")), read_file_bytes(standard.file("game.wav")));
}

// The MP3 encoder is given the 16-bit form of the tape: for a turbo tape,
// the turbo WAV itself. A stand-in encoder keeps a copy of what it read.
TEST(TurboMp3, EncoderReadsTheTurboTape)
{
    ScratchDirectory dir;
    ScratchDirectory bin;
    write_file_bytes(dir.file("game.bin"), bin_image(0xC000, 0xC3FF, 0xC000, 1024));
    const std::string copy = bin.file("given.wav");
    write_file_text(bin.file("lame"), "#!/bin/sh\nwhile [ $# -gt 2 ]; do shift; done\ncp \"$1\" '" + copy +
                                          "'\necho mp3 > \"$2\"\n");
    ASSERT_EQ(run_program_in("chmod", {"+x", bin.file("lame")}, "", bin.path()).status, 0);
    const char* path = std::getenv("PATH");
    const ToolResult r =
        run_tonelux({"/e", "game.bin", "--turbo", "--baud=1200", "--bits=16", "--normal", "--mp3", "--no-play", "-f"},
                    "", dir.path(), {"PATH=" + bin.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_TRUE(file_present(dir.file("game.mp3")));
    EXPECT_EQ(read_file_bytes(copy), read_file_bytes(dir.file("game.wav")));
}

// /m --turbo: a chain of binaries on one turbo tape, each given back by
// /d byte for byte (under the tape's name, numbered), the WAV the plan's
// length, --verify and --cas as for one file.
TEST(TurboChain, EveryFileComesBackByteForByte)
{
    ScratchDirectory dir;
    const std::vector<Bytes> images = {bin_image(0xC000, 0xC3FF, 0xC000, 1024), bin_image(0x9000, 0xBFFF, 0x9100, 12288),
                                       bin_image(0xD000, 0xD00F, 0xD000, 16)};
    const std::vector<std::string> names = {"game.bin", "part2.bin", "part3.bin"};
    std::vector<TurboChainFile> chain;
    for (std::size_t i = 0; i < images.size(); ++i) {
        write_file_bytes(dir.file(names[i]), images[i]);
        chain.push_back(turbo_chain_file_of(images[i].data()));
    }
    const ToolResult r = run_tonelux(
        with_answers({"/m", "game.bin", "part2.bin", "part3.bin", "--turbo", "--bits=16", "--verify", "--cas"}),
        "", dir.path());
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("\n NOTE: A CAS image cannot hold the turbo signal"), std::string::npos) << r.output;

    TurboPayload payload;
    payload.kind = TurboKind::bin_chain;
    payload.chain = chain;
    TurboOptions options;
    options.first_part_form = SignalForm::sixteen_bit_1200;
    const TurboPlan plan = plan_turbo_tape(payload, options);
    ASSERT_TRUE(plan.tape.has_value()) << plan.refusal;
    EXPECT_EQ(file_length(dir.file("game.wav")), static_cast<long>(wav_overhead + plan.tape->total_data_bytes));

    ScratchDirectory out;
    const ToolResult decoded = run_tonelux({"/d", dir.file("game.wav"), "-q", "-o", out.path()}, "", dir.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output << decoded.errors;
    EXPECT_EQ(read_file_bytes(out.file("game.bin")), images[0]);
    EXPECT_EQ(read_file_bytes(out.file("game_2.bin")), images[1]);
    EXPECT_EQ(read_file_bytes(out.file("game_3.bin")), images[2]);
    EXPECT_NE(decoded.output.find("game_3.bin: BIN (binary program), tape name \"game\", start 0xD000, end 0xD00F, "
                                  "exec 0xD000, 23 bytes, behind the turbo reader at level 4, "),
              std::string::npos)
        << decoded.output;
}

TEST(TurboHelp, ListsTheOptionAndItsLevels)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"--help"}, "", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("        --turbo[=1|2|3|4]      a turbo tape:"), std::string::npos) << r.output;
}

// ---------------------------------------------------------------------------
// The tapes: one of each kind at every level, the WAV exactly the plan's
// length; /l names the file and the level (its first part, the reader,
// read by the BIOS decoder; the rest by the turbo stage), /d gives the
// file back byte for byte, and --verify passes.

struct TurboKindRow {
    const char* name;
    const char* file;
    TapeFileType type;
    Bytes image;
    std::string listed;  // the report's line from the kind on
};

std::vector<TurboKindRow> kind_rows()
{
    return {
        {"Bin", "game.bin", tape_type_bin, bin_image(0xC000, 0xC7FF, 0xC000, 2048),
         "game.bin: BIN (binary program), tape name \"game\", start 0xC000, end 0xC7FF, exec 0xC000, 2055 bytes, "},
        {"Rom", "game.rom", tape_type_rom, rom_image(16384, 0x4010),
         "game.rom: ROM (cartridge image), tape name \"game\", 16384 bytes, "},
        {"Bas", "game.bas", tape_type_bas, bas_image(3000),
         "game.bas: BAS (tokenized Basic program), tape name \"game\", 3000 bytes, "},
    };
}

struct TurboTapeRow {
    TurboKindRow kind;
    int level;
    std::string baud = "1200";
    bool inverted = false;
};

std::vector<TurboTapeRow> tape_rows()
{
    std::vector<TurboTapeRow> rows;
    for (const TurboKindRow& k : kind_rows()) {
        for (int level = 1; level <= turbo_level_count; ++level) {
            rows.push_back({k, level});
        }
        rows.push_back({k, 3, "2400", true});
        rows.push_back({k, 4, "3600", false});
    }
    return rows;
}

std::string row_name(const TurboTapeRow& row)
{
    return std::string(row.kind.name) + "Level" + std::to_string(row.level) + "At" + row.baud +
           (row.inverted ? "Inverted" : "");
}

class TurboTapes : public testing::TestWithParam<TurboTapeRow> {};

TEST_P(TurboTapes, WavIsThePlansLengthAndDecodesToTheFileByteForByte)
{
    const TurboTapeRow& row = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file(row.kind.file), row.kind.image);
    std::vector<std::string> arguments = {"/e", row.kind.file, "--turbo=" + std::to_string(row.level),
                                          "--baud=" + row.baud, row.inverted ? "--inverted" : "--normal",
                                          "--no-mp3", "--no-play", "--force", "--verify"};
    if (row.baud == "1200") {
        arguments.push_back("--bits=16");
    }
    const ToolResult r = run_tonelux(arguments, "", dir.path());
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("  Turbo level " + std::to_string(row.level) + ": "), std::string::npos) << r.output;

    TurboOptions options;
    options.level = row.level;
    options.first_part_form = signal_form_for(std::stoi(row.baud), true);
    const TurboPlan plan = plan_turbo_tape(
        turbo_payload_of(row.kind.type, row.kind.image.data(), static_cast<std::uint32_t>(row.kind.image.size())),
        options);
    ASSERT_TRUE(plan.tape.has_value()) << plan.refusal;
    EXPECT_EQ(file_length(dir.file("game.wav")), static_cast<long>(wav_overhead + plan.tape->total_data_bytes));

    const ToolResult listed = run_tonelux({"/l", "game.wav", "-q"}, "", dir.path());
    EXPECT_EQ(listed.status, 0) << listed.output << listed.errors;
    EXPECT_NE(listed.output.find(row.kind.listed + "behind the turbo reader at level " + std::to_string(row.level) +
                                 ", "),
              std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(row.inverted ? "inverted polarity" : "normal polarity"), std::string::npos)
        << listed.output;

    ScratchDirectory out;
    const ToolResult decoded = run_tonelux({"/d", dir.file("game.wav"), "-q", "-o", out.path()}, "", dir.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output << decoded.errors;
    EXPECT_EQ(read_file_bytes(out.file(row.kind.file)), row.kind.image);
}

INSTANTIATE_TEST_SUITE_P(Table, TurboTapes, testing::ValuesIn(tape_rows()),
                         [](const auto& info) { return row_name(info.param); });

}  // namespace

// A full file system met in the turbo part (behind the 3.2 MB of the first
// part at 1200 baud) names the WAV and the system's reason, and leaves no
// tape under any name.
TEST(TurboTape, FullFileSystemInTheTurboPartNamesTheWav)
{
    ScratchDirectory dir;
    // Noise: no compression makes it shorter, so its turbo part is some 12 s.
    Bytes noise(12288);
    std::mt19937 random(7);
    for (std::uint8_t& b : noise) {
        b = static_cast<std::uint8_t>(random() >> 24);
    }
    write_file_bytes(dir.file("game.bin"), concat({Bytes{0xFE}, address_header(0x9000, 0xBFFF, 0x9000), noise}));
    ChildOptions options;
    options.file_size_limit = 4500000;
    const ToolResult r = run_tonelux_with(
        options, {"/e", "game.bin", "--turbo", "--baud=1200", "--bits=16", "--normal", "--no-mp3", "--no-play", "-q"}, "",
        dir.path());
    EXPECT_EQ(r.status, 13) << r.output << r.errors;
    EXPECT_NE(r.errors.find(error_text(13) + " game.wav: File too large\n"), std::string::npos) << r.errors;
    EXPECT_FALSE(file_present(dir.file("game.wav")));
    EXPECT_FALSE(file_present(dir.file("game.wav.tmp")));
}
