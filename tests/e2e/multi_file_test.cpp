// /m from the command line to the finished WAV: up to 15 files on one tape,
// decoded back into tape blocks and compared with what an MSX must find
// there; and every list the program refuses, refused before the WAV path
// is touched.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
#include "loaders/loader_images.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {












// StarterStub as a chain carries it: the tape name at 14..19, the stored
// "part 1" kept at 21..26.
Bytes expected_starter(const std::string& tape_name)
{
    Bytes stub(starter_stub_image, starter_stub_image + starter_stub_length);
    // The name is copied as it comes, without padding, so callers pass exactly six characters such
    // as "game  ". A shorter one would leave bytes of the stored image behind it, and a longer one
    // would run on past offset 19.
    std::copy(tape_name.begin(), tape_name.end(), stub.begin() + 14);
    return stub;
}

// ChainedBinStub of one file: the words at 3..8, the sum at 9, the tape
// name at 21..26, the next part number at 33..34; the last file's 227..314
// zeroed.
Bytes expected_chained_stub(const std::string& tape_name, const std::string& part, std::uint16_t start,
                            std::uint16_t end_word, std::uint16_t exec, std::uint8_t checksum, bool last)
{
    Bytes stub(chained_bin_stub_image, chained_bin_stub_image + chained_bin_stub_length);
    put_word(stub, 3, start);
    // The end word is one past the last program byte, not the inclusive end that a BIN header
    // holds: a program at 0xC000 to 0xC3E7 is expected here as 0xC3E8.
    put_word(stub, 5, end_word);
    put_word(stub, 7, exec);
    stub[9] = checksum;
    std::copy(tape_name.begin(), tape_name.end(), stub.begin() + 21);
    // Two characters wide, with a space behind a single digit: "2 " for the first input file, "16"
    // for the fifteenth.
    std::copy(part.begin(), part.end(), stub.begin() + 33);
    // std::fill stops before its second iterator, so 315 is the first byte left alone and 88 bytes
    // are cleared. The part number at 33..34 is still written for the last file, as the numbering
    // simply runs on.
    if (last) std::fill(stub.begin() + 227, stub.begin() + 315, 0x00);
    return stub;
}

// In the table of refused lists an empty image means that the file is not created at all. encode()
// makes no such exception and would write an empty file.
struct InputFile {
    std::string name;  // as typed on the command line and as it lies on disk
    Bytes image;
};

// The three stages of one run, each of use only if the one before it worked: tape stays
// default-constructed when wav is not ok, so tests look at the exit status and the ok flags before
// they go into the files on the tape.
struct Encoded {
    ToolResult result;
    DecodedWav wav;
    DecodedTape tape;
};

// Takes only the keys for speed, sampling and waveform, without the "n" for the MP3 that the same
// test hands to encode(): a run answered "111n" is expected to show dialogue("111"). The closing
// question is not part of the text, since other output comes in between.
std::string dialogue(const std::string& answers)
{
    // Speed, sampling, waveform and MP3, echoed as the run flow echoes them;
    // at 2400 baud there is no sampling question, and a note follows.
    if (answers.size() == 2) {
        // Two keys mean a speed without the sampling question: "21" gives speed 2 and waveform 1.
        return q_speed + answers.substr(0, 1) + q_waveform + answers.substr(1, 1) + "\n" + q_mp3 + "N\n" + note_2400;
    }
    return q_speed + answers.substr(0, 1) + q_sampling + answers.substr(1, 1) + q_waveform + answers.substr(2, 1) +
           "\n" + q_mp3 + "N\n";
}

// The order of the list is the order on the tape, and the first name also gives the WAV and the
// files on the tape their name, so reordering the list changes more than the sequence.
std::vector<std::string> arguments_of(const std::vector<InputFile>& files)
{
    std::vector<std::string> arguments = {"/m"};
    for (const InputFile& f : files) arguments.push_back(f.name);
    return arguments;
}

// Writes the files, runs /m on them with `answers` and "n" at the closing
// question, and decodes the WAV.
Encoded encode(const ScratchDirectory& dir, const std::vector<InputFile>& files, const std::string& answers,
               const std::string& wav_name, SignalForm form)
{
    for (const InputFile& f : files) write_file_bytes(dir.file(f.name), f.image);
    Encoded e;
    // The answers passed in already end with "n" for the MP3, so "111n" reaches the program as
    // "111nn": the last "n" declines at the closing question.
    e.result = run_tonelux(arguments_of(files), answers + "n", dir.path());
    e.wav = read_wav(dir.file(wav_name));
    // The form is not read from the WAV: it must agree with the answers, at_1200 for "111",
    // sixteen_bit_1200 for "121" and at_2400 for "21".
    if (e.wav.ok) e.tape = decode_tape(e.wav, form);
    return e;
}

constexpr SignalForm at_1200 = SignalForm::eight_bit_1200;
constexpr SignalForm at_2400 = SignalForm::sixteen_bit_2400;

// The line break stands in front and none behind, so these lines can be strung together. A test
// adds "\n" itself after the last one, or lets an error text follow directly.
std::string format_line(const std::string& shown_name, const std::string& format)
{
    return "\n  [ " + shown_name + " ]: File format - " + format;
}

const std::string bas_format = "BAS (tokenized Basic program)";
const std::string bin_format = "BIN (binary program)";
const std::string asc_format = "ASC (detokenized Basic program)";

std::string creating(const std::string& wav_name)
{
    return "\n Creating output file \"" + wav_name + "\". Please wait...\n";
}

// ---- worked tapes --------------------------------------------------------------

TEST(MultiFile, PlainTapeOfBasAndAscAt1200Baud)
{
    ScratchDirectory dir;
    const Bytes bas = bas_image(1000);
    const Bytes asc = asc_image(600);
    // Opened by the names as typed, shown and used lower-cased.
    const Encoded e = encode(dir, {{"Ab.BAS", bas}, {"CD.asc", asc}}, "111n", "ab.wav", at_1200);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_EQ(e.result.output, banner + dialogue("111") + creating("ab.wav") + format_line("ab.bas", bas_format) +
                                   format_line("cd.asc", asc_format) + "\n" + closing_wav + "N\n" + farewell);
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    EXPECT_EQ(e.wav.data_size, 461920u);
    // A RIFF size counts what follows its own field, so it must exceed the sample bytes: here by
    // 462005 - 461920 = 85.
    EXPECT_EQ(e.wav.riff_size, 462005u);
    EXPECT_EQ(e.wav.channels, 1);
    EXPECT_EQ(e.wav.bits_per_sample, 8);
    EXPECT_TRUE(e.wav.trailer_ok);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u);

    const TapeFile& basic = e.tape.files[0];
    EXPECT_EQ(basic.identification, Bytes(10, 0xD3));
    EXPECT_EQ(basic.name, "ab    ");
    ASSERT_EQ(basic.blocks.size(), 1u);
    // The 0xFF marker is not recorded with the program: the tape's ten 0xD3 identification bytes
    // take its place. The other 999 bytes are followed by seven zeros, 1006 bytes in one block.
    EXPECT_EQ(basic.blocks[0], concat({slice(bas, 1, 999), Bytes(7, 0x00)}));

    const TapeFile& listing = e.tape.files[1];
    EXPECT_EQ(listing.identification, Bytes(10, 0xEA));
    // The second file is cd.asc, yet it carries the name of the first: one name, padded to six
    // characters, serves the whole tape.
    EXPECT_EQ(listing.name, "ab    ");
    ASSERT_EQ(listing.blocks.size(), 3u);
    EXPECT_EQ(listing.blocks[0], slice(asc, 0, 256));
    EXPECT_EQ(listing.blocks[1], slice(asc, 256, 256));
    // 600 bytes split into 256, 256 and 88. The last block is not filled up to 256; a full 256
    // bytes of 0x1A follow its data, which makes it 344 bytes long.
    EXPECT_EQ(listing.blocks[2], concat({slice(asc, 512, 88), Bytes(256, 0x1A)}));
}

TEST(MultiFile, LoaderChainOfTwoBinsAt2400Baud)
{
    ScratchDirectory dir;
    // Both programs span exactly 1000 bytes, as 0xC3E7 - 0xC000 + 1 = 1000. The first one is run
    // from 0xC010 and not from its start, so a stub that mixed up the start and exec words would
    // be noticed.
    const Bytes first = bin_image(0xC000, 0xC3E7, 0xC010, 1000, 1);
    const Bytes second = bin_image(0x8000, 0x83E7, 0x8000, 1000, 5);
    const Encoded e = encode(dir, {{"game.bin", first}, {"more.bin", second}}, "21n", "game.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_EQ(e.result.output, banner + dialogue("21") + creating("game.wav") +
                                   format_line("game.bin", bin_format) + format_line("more.bin", bin_format) + "\n" +
                                   wide_line + closing_wav + "N\n" + farewell);
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    // F 3, S 3, B 2963: (3 x 396900 + 3 x 44100 + 2963 x 220 + 44200) frames of 4 bytes.
    EXPECT_EQ(e.wav.data_size, 8076240u);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    // Two inputs give three files on the tape: the starter comes first, so input file k is found
    // at index k + 1 when counted from 0.
    ASSERT_EQ(e.tape.files.size(), 3u);
    for (const TapeFile& f : e.tape.files) {
        EXPECT_EQ(f.identification, Bytes(10, 0xD0));
        EXPECT_EQ(f.name, "game  ");
        ASSERT_EQ(f.blocks.size(), 1u);
    }
    // The header's end is inclusive, unlike the end word inside the chained stub: 0x9000 to 0x90A2
    // covers the 163 bytes of the starter.
    EXPECT_EQ(e.tape.files[0].blocks[0], concat({address_header(0x9000, 0x90A2, 0x9000), expected_starter("game  ")}));
    // 1000 program bytes behind the 367-byte stub: 0x9000 to 0x9556.
    EXPECT_EQ(e.tape.files[1].blocks[0],
              concat({address_header(0x9000, 0x9556, 0x9000),
                      expected_chained_stub("game  ", "2 ", 0xC000, 0xC3E8, 0xC010, sum(slice(first, 7, 1000)), false),
                      slice(first, 7, 1000)}));
    // The slice skips the 0xFE marker and the three address words, 7 bytes, and the checksum is
    // taken over the program bytes alone. The block's own header says 0x9000, where stub and
    // program are loaded together; 0x8000 is found only inside the stub.
    EXPECT_EQ(e.tape.files[2].blocks[0],
              concat({address_header(0x9000, 0x9556, 0x9000),
                      expected_chained_stub("game  ", "3 ", 0x8000, 0x83E8, 0x8000, sum(slice(second, 7, 1000)), true),
                      slice(second, 7, 1000)}));
}

// ---- loader chains of several lengths --------------------------------------------

struct ChainCase {
    const char* name;
    // Counting starts at 2 because the starter already holds "part 1", and each stub carries the
    // number of the part behind it.
    std::vector<std::string> parts;  // the part number each input file's stub carries
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoaderChainTape : public testing::TestWithParam<ChainCase> {};

TEST_P(LoaderChainTape, CountsPartNumbersAndZeroesTheLastAnnouncement)
{
    const ChainCase& c = GetParam();
    ScratchDirectory dir;
    std::vector<InputFile> files;
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
        // The starts lie 0x100 apart, so each stub needs its own addresses and an exchange of two
        // files would show. With 15 files the last start is 0xAE00, which still fits in 16 bits
        // and stays clear of the stack.
        const auto start = static_cast<std::uint16_t>(0xA000 + 0x100 * k);
        files.push_back({"part" + std::to_string(k + 1) + ".bin",
                         bin_image(start, static_cast<std::uint16_t>(start + 19), start, 20, static_cast<unsigned>(k))});
    }
    const Encoded e = encode(dir, files, "21n", "part1.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    // The starter takes one more place than there are inputs, so fifteen inputs make sixteen files
    // on the tape.
    ASSERT_EQ(e.tape.files.size(), c.parts.size() + 1);
    EXPECT_EQ(e.tape.files[0].blocks[0], concat({address_header(0x9000, 0x90A2, 0x9000), expected_starter("part1 ")}));
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const Bytes& image = files[k].image;
        const auto start = static_cast<std::uint16_t>(0xA000 + 0x100 * k);
        // The stub differs in the zeroed range for the final file only, whatever the length of the
        // chain.
        const bool last = k + 1 == c.parts.size();
        // 20 program bytes behind the stub: 0x9000 to 0x9182.
        EXPECT_EQ(e.tape.files[k + 1].blocks.at(0),
                  concat({address_header(0x9000, 0x9182, 0x9000),
                          expected_chained_stub("part1 ", c.parts[k], start, static_cast<std::uint16_t>(start + 20),
                                                start, sum(slice(image, 7, 20)), last),
                          slice(image, 7, 20)}))
            << "input file " << k + 1;
    }
}

// Fifteen is the most one tape takes, and it is also the case that crosses from "9 " to "10",
// where the padding space gives way to a second digit.
INSTANTIATE_TEST_SUITE_P(
    Table, LoaderChainTape,
    testing::Values(ChainCase{"three_files_2_3_4", {"2 ", "3 ", "4 "}},
                    ChainCase{"fifteen_files_up_to_16",
                              {"2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "10", "11", "12", "13", "14", "15",
                               "16"}}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// Chained, a program ending at 0xFFFF would get the end word 0x0000, but
// ChainedBinStub's move up to the top of memory would run over BASIC's
// stack and its own copier: refused before anything is written, with the
// limit on the line under the error. On a plain tape BLOAD puts the same
// program at its own addresses, above the stack.
TEST(MultiFile, ChainedBinEndingAtFFFFIsRefusedWithTheLimit)
{
    ScratchDirectory dir;
    const Bytes image = bin_image(0xFFF0, 0xFFFF, 0xFFF0, 16);
    write_file_bytes(dir.file("top.bin"), image);
    write_file_bytes(dir.file("low.bin"), bin_image(0xC000, 0xC00F, 0xC000, 16));
    const ToolResult r = run_tonelux({"/m", "top.bin", "low.bin"}, "21n", dir.path());
    EXPECT_EQ(r.status, 8);
    EXPECT_TRUE(shown_as(r, banner + error_text(8) + " top.bin (file 1 of 2): " +
                            "The loader would move the program to 0xFFF0 to 0xFFFF, which reaches the MSX's system "
                            "work area at 0xFFF0: a tape may fill memory only up to 0xEF9F, below BASIC's stack "
                            "(STKTOP 0xF0A0, 256 bytes kept below it).\n"));
    EXPECT_FALSE(file_present(dir.file("top.wav")));

    const Encoded plain = encode(dir, {{"ab.bas", bas_image(20)}, {"top.bin", image}}, "21n", "ab.wav", at_2400);
    ASSERT_EQ(plain.result.status, 0) << plain.result.output;
    ASSERT_TRUE(plain.tape.ok) << plain.tape.problem;
    EXPECT_EQ(plain.tape.files.at(1).blocks.at(0), slice(image, 1, image.size() - 1));
}

TEST(MultiFile, SixteenNamesEncodeTheFirstFifteenAndNeverOpenTheSixteenth)
{
    ScratchDirectory dir;
    std::vector<InputFile> files;
    std::string format_lines;
    for (int k = 1; k <= 15; ++k) {
        const std::string name = "f" + std::to_string(100 + k) + ".bas";
        files.push_back({name, bas_image(static_cast<std::size_t>(10 + k))});
        format_lines += format_line(name, bas_format);
    }
    // A cartridge image: examined, it would end the run with error 15.
    files.push_back({"f116.rom", rom_image(64)});
    const Encoded e = encode(dir, files, "21n", "f101.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_EQ(e.result.output,
              banner + dialogue("21") + creating("f101.wav") + format_lines + "\n" + wide_line + closing_wav + "N\n" +
                  farewell);
    EXPECT_EQ(e.result.errors, "\n WARNING: Only 15 files fit on one tape; these are left out: f116.rom\n");
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 15u);
    for (int k = 1; k <= 15; ++k) {
        const TapeFile& f = e.tape.files[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(f.identification, Bytes(10, 0xD3));
        EXPECT_EQ(f.name, "f101  ");
        EXPECT_EQ(f.blocks.at(0), concat({slice(files[static_cast<std::size_t>(k - 1)].image, 1,
                                                static_cast<std::size_t>(9 + k)),
                                          Bytes(7, 0x00)}));
    }
}

TEST(MultiFile, BasThenBinIsAPlainTapeWithTheBinsOwnAddressHeader)
{
    // The loader chain is used when the tape starts with a binary. With BASIC in front the binary
    // has to load by itself at 0xC000, not at the stub's 0x9000.
    ScratchDirectory dir;
    const Bytes bas = bas_image(50);
    const Bytes bin = bin_image(0xC000, 0xC0FF, 0xC000, 256);
    const Encoded e = encode(dir, {{"first.bas", bas}, {"code.bin", bin}}, "111n", "first.wav", at_1200);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_EQ(e.result.output, banner + dialogue("111") + creating("first.wav") +
                                   format_line("first.bas", bas_format) + format_line("code.bin", bin_format) + "\n" +
                                   closing_wav + "N\n" + farewell);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u) << "no StarterStub";
    EXPECT_EQ(e.tape.files[0].identification, Bytes(10, 0xD3));
    EXPECT_EQ(e.tape.files[1].identification, Bytes(10, 0xD0));
    ASSERT_EQ(e.tape.files[1].blocks.size(), 1u);
    // Everything but the 0xFE marker: start, end, exec, then the program.
    EXPECT_EQ(e.tape.files[1].blocks[0], slice(bin, 1, 262));
}

TEST(MultiFile, SixteenBitOutputCarriesTheSameTape)
{
    ScratchDirectory dir;
    const Bytes bas = bas_image(100);
    const Bytes asc = asc_image(300);
    const Encoded e = encode(dir, {{"wide.bas", bas}, {"wide.asc", asc}}, "121n", "wide.wav",
                             SignalForm::sixteen_bit_1200);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    EXPECT_EQ(e.wav.sample_rate, 44100u);
    EXPECT_EQ(e.wav.channels, 2);
    EXPECT_EQ(e.wav.bits_per_sample, 16);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u);
    // The second block of the 300-byte listing holds the remaining 44 bytes and then the 0x1A run.
    EXPECT_EQ(e.tape.files[1].blocks.at(1), concat({slice(asc, 256, 44), Bytes(256, 0x1A)}));
}

// ---- what passes the pre-scan ------------------------------------------------------

struct AcceptedCase {
    const char* name;
    Bytes second;                  // behind a 20-byte BAS file on a plain tape
    // Given in tape form, after the marker has been dropped and the trailing zeros or 0x1A bytes
    // added, so they can be compared directly with the decoded blocks.
    std::vector<Bytes> blocks;     // the data blocks it must become
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class AcceptedFile : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedFile, GoesToTapeInItsBlocks)
{
    const AcceptedCase& c = GetParam();
    ScratchDirectory dir;
    // The name cd.dat says nothing about the format: BASIC, listing and binary images all go
    // through it, so the kind of file has to be told from its bytes.
    const Encoded e = encode(dir, {{"ab.bas", bas_image(20)}, {"cd.dat", c.second}}, "21n", "ab.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u);
    EXPECT_EQ(e.tape.files[1].blocks, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedFile,
    testing::Values(
        AcceptedCase{"bas_of_10_bytes", bas_image(10), {concat({slice(bas_image(10), 1, 9), Bytes(7, 0x00)})}},
        AcceptedCase{"asc_256_one_block", asc_image(256), {concat({asc_image(256), Bytes(256, 0x1A)})}},
        AcceptedCase{"asc_257_two_blocks",
                     asc_image(257),
                     {slice(asc_image(257), 0, 256), concat({slice(asc_image(257), 256, 1), Bytes(256, 0x1A)})}},
        AcceptedCase{"asc_512_two_blocks",
                     asc_image(512),
                     {slice(asc_image(512), 0, 256), concat({slice(asc_image(512), 256, 256), Bytes(256, 0x1A)})}},
        AcceptedCase{"asc_513_three_blocks",
                     asc_image(513),
                     {slice(asc_image(513), 0, 256), slice(asc_image(513), 256, 256),
                      concat({slice(asc_image(513), 512, 1), Bytes(256, 0x1A)})}},
        // Unix line ends go to tape as CR LF, wherever they stand.
        AcceptedCase{"asc_opening_lone_lf", text("\n10 PRINT\r\n"), {concat({text("\r\n10 PRINT\r\n"), Bytes(256, 0x1A)})}},
        AcceptedCase{"asc_later_lone_lf", text("10 REM\r\n20 END\n"), {concat({text("10 REM\r\n20 END\r\n"), Bytes(256, 0x1A)})}},
        AcceptedCase{"asc_with_tab_has_no_character_check", text("10 \tPRINT\r\n"),
                     {concat({text("10 \tPRINT\r\n"), Bytes(256, 0x1A)})}},
        AcceptedCase{"bin_exec_equal_start", bin_image(0xC000, 0xC003, 0xC000, 4),
                     {slice(bin_image(0xC000, 0xC003, 0xC000, 4), 1, 10)}},
        AcceptedCase{"bin_exec_at_its_last_byte", bin_image(0xC000, 0xC003, 0xC003, 4),
                     {slice(bin_image(0xC000, 0xC003, 0xC003, 4), 1, 10)}},
        // A file of a list holds at least 10 bytes; the range is one of them.
        AcceptedCase{"bin_of_one_byte", bin_image(0xC000, 0xC000, 0xC000, 4),
                     {slice(bin_image(0xC000, 0xC000, 0xC000, 4), 1, 10)}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return std::string(info.param.name); });

// ---- refused lists -----------------------------------------------------------------

struct RefusedCase {
    const char* name;
    // In tape order, with the first one named ab.* in each case, because the test looks for
    // ab.wav.
    std::vector<InputFile> files;
    int status;
    // Begins with the space that indents it and ends with its line break, as it is compared with
    // the rest of the output to the last character.
    std::string detail;  // the line under the message: which file, and why
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedList : public testing::TestWithParam<RefusedCase> {};

// A refused list ends before the first question: no answer is asked for,
// no WAV is made, and one that is there already stays as it was.
TEST_P(RefusedList, EndsBeforeTheWavPathIsTouched)
{
    const RefusedCase& c = GetParam();
    const std::string wav_name = "ab.wav";
    for (const bool wav_present : {false, true}) {
        SCOPED_TRACE(wav_present ? "with an existing WAV" : "without a WAV");
        ScratchDirectory dir;
        for (const InputFile& f : c.files) {
            if (!f.image.empty()) write_file_bytes(dir.file(f.name), f.image);  // an empty image: no such file
        }
        if (wav_present) write_file_text(dir.file(wav_name), "an older tape");
        const ToolResult r = run_tonelux(arguments_of(c.files), "111ny", dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(shown_as(r, banner + error_text(c.status) + c.detail));
        if (wav_present) {
            EXPECT_EQ(read_file_bytes(dir.file(wav_name)), text("an older tape"));
        } else {
            EXPECT_FALSE(file_present(dir.file(wav_name)));
        }
    }
}

const Bytes small_bas = bas_image(30);
const Bytes small_bin = bin_image(0xC000, 0xC00F, 0xC000, 16);
const std::string basic_after_binary = "a BASIC program after a binary one; put BASIC programs first\n";
const std::string cartridge_in_list = "a cartridge image; it can only be a tape of its own (/e)\n";
const std::string bin_words_rule =
    "a program starts at or before its end (its last byte) and is run from inside it\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedList,
    testing::Values(
        RefusedCase{"bin_then_bas_is_17", {{"ab.bin", small_bin}, {"cd.bas", small_bas}}, 17,
                    " cd.bas (file 2 of 2): " + basic_after_binary},
        RefusedCase{"bin_then_asc_is_17", {{"ab.bin", small_bin}, {"cd.asc", asc_image(40)}}, 17,
                    " cd.asc (file 2 of 2): " + basic_after_binary},
        RefusedCase{"cartridge_first_is_15", {{"ab.rom", rom_image(8192)}, {"cd.bas", small_bas}}, 15,
                    " ab.rom (file 1 of 2): " + cartridge_in_list},
        RefusedCase{"cartridge_between_is_15",
                    {{"ab.bas", small_bas}, {"cd.rom", rom_image(16)}, {"ef.bas", small_bas}}, 15,
                    " cd.rom (file 2 of 3): " + cartridge_in_list},
        RefusedCase{"cartridge_last_is_15",
                    {{"ab.bin", small_bin}, {"cd.bin", small_bin}, {"ef.rom", rom_image(16)}}, 15,
                    " ef.rom (file 3 of 3): " + cartridge_in_list},
        RefusedCase{"size_4_is_8", {{"ab.bas", small_bas}, {"cd.bas", bas_image(4)}}, 8,
                    " cd.bas (file 2 of 2): 4 bytes; an input holds at least 5\n"},
        RefusedCase{"size_7_is_9", {{"ab.bas", small_bas}, {"cd.bas", bas_image(7)}}, 9,
                    " cd.bas (file 2 of 2): 7 bytes; a file of a multi-file tape holds at least 10\n"},
        RefusedCase{"size_33001_is_8", {{"ab.bas", small_bas}, {"cd.bas", bas_image(33001)}}, 8,
                    " cd.bas (file 2 of 2): 33001 bytes; an input holds at most 33000\n"},
        RefusedCase{"missing_file_is_6", {{"ab.bas", small_bas}, {"cd.bas", {}}}, 6,
                    " cd.bas (file 2 of 2): No such file or directory\n"},
        RefusedCase{"bin_exec_beyond_end_is_25",
                    {{"ab.bin", bin_image(0xC000, 0xC00F, 0xC010, 16)}, {"cd.bin", small_bin}}, 25,
                    " ab.bin (file 1 of 2): start 0xC000, end 0xC00F, exec 0xC010; " + bin_words_rule},
        RefusedCase{"bin_end_below_start_is_25",
                    {{"ab.bas", small_bas}, {"cd.bin", bin_image(0xC001, 0xC000, 0xC001, 16)}}, 25,
                    " cd.bin (file 2 of 2): start 0xC001, end 0xC000, exec 0xC001; " + bin_words_rule},
        RefusedCase{"bin_range_longer_than_file_is_25",
                    {{"ab.bas", small_bas}, {"cd.bin", bin_image(0xC000, 0xC010, 0xC000, 16)}}, 25,
                    " cd.bin (file 2 of 2): start 0xC000 to end 0xC010 is 17 bytes; the file holds 16\n"},
        RefusedCase{"chained_bin_reaching_the_stack_is_8",
                    {{"ab.bin", small_bin}, {"cd.bin", bin_image(0x8000, 0x8000 + 24113, 0x8000, 24114)}}, 8,
                    " cd.bin (file 2 of 2): BLOAD would load 0x9000 to 0xEFA0, which reaches BASIC's stack at "
                    "0xEFA0: a tape may fill memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 "
                    "bytes kept below it).\n"},
        RefusedCase{"plain_bin_over_the_stack_is_8",
                    {{"ab.bas", small_bas}, {"cd.bin", bin_image(0xEF00, 0xF000, 0xEF00, 0x101)}}, 8,
                    " cd.bin (file 2 of 2): BLOAD would load 0xEF00 to 0xF000, which reaches BASIC's stack at "
                    "0xEFA0: BLOAD runs on that stack itself (STKTOP 0xF0A0, 256 bytes kept below it), so a program "
                    "may load below 0xEFA0 or above 0xF09F only.\n"},
        RefusedCase{"first_failing_file_decides",
                    {{"ab.bas", small_bas}, {"cd.bin", bin_image(0xC000, 0xC010, 0xC000, 16)},
                     {"ef.rom", rom_image(16)}},
                    25, " cd.bin (file 2 of 3): start 0xC000 to end 0xC010 is 17 bytes; the file holds 16\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ChainedBinStub and the program are BLOAD'ed from 0x9000 on: 24113
// program bytes end at 0xEF9F, right below BASIC's stack, the largest a
// chained file may carry (one more is refused above).
TEST(MultiFile, ChainedBinOf24113ProgramBytesIsAccepted)
{
    ScratchDirectory dir;
    // 367 + 24113 = 24480 bytes from 0x9000 on, so the last one is at 0x9000 + 0x5FA0 - 1 =
    // 0xEF9F.
    const Bytes big = bin_image(0x8000, 0x8000 + 24112, 0x8000, 24113);
    const Encoded e = encode(dir, {{"ab.bin", small_bin}, {"cd.bin", big}}, "21n", "ab.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 3u);
    // Index 2 is the second input behind the starter. In its block the start word is at 0 and the
    // inclusive end word at 2.
    EXPECT_EQ(word_at(e.tape.files[2].blocks.at(0), 2), 0xEF9F);
}

// ---- the overwrite question ----------------------------------------------------------

const std::string overwrite_question = "\n WARNING: File with this name already exists. Overwrite ? [Y/N] - ";

struct OverwriteCase {
    const char* name;
    std::string key;
    // All output from the answer on: the echoed key in upper case and the rest of the run, or the
    // error text directly behind the question when the answer was no.
    std::string after_question;
    int status;
    bool replaced;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const OverwriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class OverwriteQuestion : public testing::TestWithParam<OverwriteCase> {};

TEST_P(OverwriteQuestion, AsksOnlyForAnExistingWav)
{
    const OverwriteCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), small_bas);
    write_file_bytes(dir.file("cd.bas"), small_bas);
    write_file_text(dir.file("ab.wav"), "an older tape");
    const ToolResult r = run_tonelux({"/m", "ab.bas", "cd.bas"}, "111n" + c.key + "n", dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(shown_as(r, banner + dialogue("111") + overwrite_question + c.after_question));
    EXPECT_EQ(read_file_bytes(dir.file("ab.wav")) != text("an older tape"), c.replaced);
}

// Must stay below bas_format: globals of one source file are initialised in the order of their
// definition, and this one is built from that string at start-up.
const std::string written_after_yes = creating("ab.wav") + format_line("ab.bas", bas_format) +
                                      format_line("cd.bas", bas_format) + "\n" + closing_wav + "N\n" + farewell;

INSTANTIATE_TEST_SUITE_P(
    Table, OverwriteQuestion,
    testing::Values(OverwriteCase{"y_overwrites", "y", "Y\n" + written_after_yes, 0, true},
                    OverwriteCase{"any_other_key_overwrites", "q", "Q\n" + written_after_yes, 0, true},
                    OverwriteCase{"n_keeps_it", "n", error_text(11) + " ab.wav: kept\n", 11, false},
                    OverwriteCase{"upper_n_keeps_it", "N", error_text(11) + " ab.wav: kept\n", 11, false}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

// ---- a file that changes between the pre-scan and its writing -----------------------

// Runs /m with `before` on standard input, waits until the program has
// printed `pause_text`, calls `meanwhile`, then gives it `after`.
ToolResult run_with_pause(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::string& before, const std::string& pause_text,
                          const std::function<void()>& meanwhile, const std::string& after)
{
    ChildOptions options;
    options.pause_text = pause_text;
    options.meanwhile = meanwhile;
    options.after = after;
    return run_tonelux_with(options, arguments, before, directory);
}

struct ChangedCase {
    const char* name;
    Bytes replacement;  // what cd.bas holds once the pre-scan is over
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const ChangedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileChangedAfterPrescan : public testing::TestWithParam<ChangedCase> {};

TEST_P(FileChangedAfterPrescan, EndsWithError8)
{
    const ChangedCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), small_bas);
    write_file_bytes(dir.file("cd.bas"), small_bas);
    write_file_text(dir.file("ab.wav"), "an older tape");
    // The overwrite question comes after the pre-scan: the file is changed
    // while the program waits for the answer.
    const ToolResult r = run_with_pause({"/m", "ab.bas", "cd.bas"}, dir.path(), "111n", overwrite_question,
                                        [&] { write_file_bytes(dir.file("cd.bas"), c.replacement); }, "yn");
    EXPECT_EQ(r.status, 8);
    EXPECT_TRUE(shown_as(r, banner + dialogue("111") + overwrite_question + "Y\n" + creating("ab.wav") +
                            format_line("ab.bas", bas_format) + format_line("cd.bas", bas_format) + error_text(8) +
                            " cd.bas (file 2 of 2): changed while the tape was made\n"));
}

Bytes with_byte_changed(Bytes image, std::size_t at)
{
    // Flipping bits with a nonzero mask gives a different byte whatever was there, so the result
    // cannot equal the original by chance. The image is a copy, and `at` must lie inside it.
    image[at] ^= 0x55;
    return image;
}

// The last case keeps the 30 bytes and alters one, so comparing sizes alone would miss it. Eight
// bytes would be error 9 in the pre-scan; found at this point it is reported as a change, with
// error 8 like the others.
INSTANTIATE_TEST_SUITE_P(Table, FileChangedAfterPrescan,
                         testing::Values(ChangedCase{"grown_by_a_byte", bas_image(31)},
                                         ChangedCase{"shrunk_below_ten_bytes", bas_image(8)},
                                         ChangedCase{"same_size_other_bytes", with_byte_changed(bas_image(30), 12)}),
                         [](const testing::TestParamInfo<ChangedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
