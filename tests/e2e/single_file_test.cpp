// /e from the command line to the finished WAV, decoded back into tape
// blocks and compared with what an MSX must find there.
#include <gtest/gtest.h>

#include <ostream>

#include <numeric>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "loaders/loader_images.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {








// What one run leaves behind, stage by stage: the exit status and dialogue text, the WAV as
// parsed, and the tape blocks decoded from it. A test should check wav.ok before its figures and
// tape.ok before indexing files, since a stage that fails leaves the later ones without usable
// contents.
struct Encoded {
    ToolResult result;
    DecodedWav wav;
    DecodedTape tape;
};

// Runs /e on `name` holding `image`; `answers` are the keys of the dialogue
// (the closing question is answered "n").
Encoded encode(const ScratchDirectory& dir, const std::string& name, const Bytes& image, const std::string& answers,
               const std::string& wav_name, SignalForm form, bool inverted = false)
{
    // The input is created here, so a test that needs it to be absent has to call run_tonelux()
    // itself.
    write_file_bytes(dir.file(name), image);
    Encoded e;
    // The appended "n" is simply the next key in the stream. If the tool asks one question more
    // than `answers` covers, that "n" answers it instead of the closing question.
    e.result = run_tonelux({"/e", name}, answers + "n", dir.path());
    // The WAV is read whatever the exit status, so refused inputs come through here as well.
    // `inverted` must match the waveform chosen in `answers`, because the reader is told the
    // polarity.
    e.wav = read_wav(dir.file(wav_name), inverted);
    // Without a readable WAV there is nothing to decode, and tape stays default-constructed.
    if (e.wav.ok) e.tape = decode_tape(e.wav, form);
    return e;
}

// Short names for the two forms used most. The 16-bit 1200 baud and the 3600 baud forms are
// spelled out where OutputForms needs them.
constexpr SignalForm at_1200 = SignalForm::eight_bit_1200;
constexpr SignalForm at_2400 = SignalForm::sixteen_bit_2400;

// Every editor on Linux ends lines in LF alone; the MSX reads CR LF. The
// listing goes to tape in the MSX's form, and one note line says so.
TEST(SingleFile, ListingWithUnixLineEndsGoesToTapeAsCrLf)
{
    ScratchDirectory dir;
    const Encoded e = encode(dir, "game.asc", text("10 PRINT \"HI\"\n20 END\n"), "21n", "game.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output << e.result.errors;
    EXPECT_EQ(e.result.output,
              banner + "\n NOTE: game.asc: 2 line ends of LF alone written to tape as CR LF, as the MSX reads a "
                       "listing\n" +
                  q_speed + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + note_2400 +
                  "\n Creating output file \"game.wav\". Please wait...\n" +
                  "\n  [ game.asc ]: File format - ASC (detokenized Basic program)\n" + wide_line + closing_wav +
                  "N\n" + farewell);
    EXPECT_EQ(e.result.errors, "");
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 1u);
    EXPECT_EQ(e.tape.files[0].blocks.at(0), concat({text("10 PRINT \"HI\"\r\n20 END\r\n"), Bytes(256, 0x1A)}));
    // The file itself is left as it was.
    EXPECT_EQ(read_file_bytes(dir.file("game.asc")), text("10 PRINT \"HI\"\n20 END\n"));
}

// Pins the whole dialogue, the WAV header fields and the tape contents for one tokenized program.
// The keys "21n" pick speed 2, waveform 1 and no MP3. The upper-case GAME.BAS also shows that the
// WAV name, the listed name and the name on tape come out in lower case.
TEST(SingleFile, BasicProgramAt2400Baud)
{
    ScratchDirectory dir;
    const Bytes image = bas_image(1000);
    const Encoded e = encode(dir, "GAME.BAS", image, "21n", "game.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    // No sampling question at 2400 baud: the tape is 16-bit, and a note
    // says why.
    EXPECT_EQ(e.result.output, banner + q_speed + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + note_2400 +
                                   "\n Creating output file \"game.wav\". Please wait...\n" +
                                   "\n  [ game.bas ]: File format - BAS (tokenized Basic program)\n" + wide_line +
                                   closing_wav + "N\n" + farewell);
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    // F 1, S 1, B 1022: (396900 + 44100 + 1022 x 220 + 44200) frames of 4 bytes.
    EXPECT_EQ(e.wav.data_size, 2840160u);
    // The RIFF size leaves out its own 8-byte chunk header, so the file is 8 bytes longer: 2840245
    // + 8 = 2840253. That is 93 bytes more than the sample data, the same surplus OutputForms
    // expects of its tapes.
    EXPECT_EQ(e.wav.riff_size, 2840245u);
    EXPECT_EQ(file_length(dir.file("game.wav")), 2840253);
    EXPECT_EQ(e.wav.sample_rate, 44100u);
    // 44100 frames a second at 4 bytes a frame, two channels of 16 bits, gives 176400.
    EXPECT_EQ(e.wav.byte_rate, 176400u);
    EXPECT_EQ(e.wav.channels, 2);
    EXPECT_EQ(e.wav.block_align, 4);
    EXPECT_EQ(e.wav.low_value, -32000);
    EXPECT_EQ(e.wav.high_value, 32000);
    EXPECT_TRUE(e.wav.trailer_ok);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 1u);
    EXPECT_EQ(e.tape.files[0].identification, Bytes(10, 0xD3));
    // Names on tape fill six characters, so "game" gets two trailing spaces.
    EXPECT_EQ(e.tape.files[0].name, "game  ");
    ASSERT_EQ(e.tape.files[0].blocks.size(), 1u);
    // The first byte of the image does not go to tape; the other 999 do, followed by seven zero
    // bytes. With the 16 bytes of identification and name this makes 16 + 999 + 7 = 1022, the B of
    // the size sum above.
    Bytes expected = slice(image, 1, 999);
    expected.insert(expected.end(), 7, 0x00);
    EXPECT_EQ(e.tape.files[0].blocks[0], expected);
}

// A listing travels in blocks of 256 bytes, unlike the single block of a tokenized program. The
// keys "111n" carry one more answer than at 2400 baud, because 1200 baud also asks for the
// sampling.
TEST(SingleFile, ListingAt1200BaudIn256ByteBlocks)
{
    ScratchDirectory dir;
    const Bytes image = asc_image(600);
    const Encoded e = encode(dir, "list.asc", image, "111n", "list.wav", at_1200);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    // One byte per sample: 99225 for the long header, 3 x 11020 for the short header before each
    // of the three blocks, 872 x 110 for the bytes and 11050 at the end. The 872 bytes are 16 of
    // identification and name, 600 of listing and 256 of end marks.
    EXPECT_EQ(e.wav.data_size, 239255u);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 1u);
    EXPECT_EQ(e.tape.files[0].identification, Bytes(10, 0xEA));
    ASSERT_EQ(e.tape.files[0].blocks.size(), 3u);
    EXPECT_EQ(e.tape.files[0].blocks[0], slice(image, 0, 256));
    EXPECT_EQ(e.tape.files[0].blocks[1], slice(image, 256, 256));
    // 600 - 512 leaves 88 bytes of text. The 256 end marks (0x1A) follow in the same block, which
    // therefore has 344 bytes and is longer than the full ones.
    Bytes last = slice(image, 512, 88);
    last.insert(last.end(), 256, 0x1A);
    EXPECT_EQ(e.tape.files[0].blocks[2], last);
}

// A listing that fills its last block exactly must not gain an empty block for the end marks: 256
// bytes stay one block, and 257 need two.
TEST(SingleFile, AscBlockCountsAtTheBoundaries)
{
    struct Row {
        std::size_t size;
        std::size_t blocks;
    };
    for (const Row& r : {Row{256, 1}, Row{257, 2}, Row{512, 2}, Row{513, 3}}) {
        // A fresh directory per row keeps ab.wav from existing beforehand. Otherwise the overwrite
        // question would take the closing "n" and the run would stop with status 11.
        ScratchDirectory dir;
        const Encoded e = encode(dir, "ab.asc", asc_image(r.size), "21n", "ab.wav", at_2400);
        ASSERT_TRUE(e.tape.ok) << e.tape.problem;
        ASSERT_EQ(e.tape.files[0].blocks.size(), r.blocks) << r.size;
        const Bytes& last = e.tape.files[0].blocks.back();
        EXPECT_EQ(Bytes(last.end() - 256, last.end()), Bytes(256, 0x1A)) << r.size;
        // Text left for the last block plus 256 end marks: 512 bytes for sizes 256 and 512, 257
        // bytes for sizes 257 and 513.
        EXPECT_EQ(last.size(), r.size - (r.blocks - 1) * 256 + 256) << r.size;
    }
}

// The StarterStub file as every BIN and cartridge tape opens with it.
void expect_starter_file(const TapeFile& file, const std::string& tape_name, bool part_blanked)
{
    EXPECT_EQ(file.identification, Bytes(10, 0xD0));
    EXPECT_EQ(file.name, tape_name);
    // An ASSERT in a helper leaves the helper and not the calling test. Here it guards the
    // blocks[0] accesses below.
    ASSERT_EQ(file.blocks.size(), 1u);
    // The end address is inclusive: 0x9000 to 0x90A2 is 163 bytes of stub. With the 6 header bytes
    // and the 16 of identification and name, the file takes the 185 bytes counted in OutputForms.
    Bytes expected = address_header(0x9000, 0x90A2, 0x9000);
    Bytes stub(starter_stub_image, starter_stub_image + starter_stub_length);
    // The name replaces six characters at offset 14 of the stub, right behind `bload"cas:`, which
    // starts at offset 4 and is 10 long. tape_name must already be padded to six, or the copy
    // would leave old characters or run into the part text.
    std::copy(tape_name.begin(), tape_name.end(), stub.begin() + 14);
    if (part_blanked) std::fill(stub.begin() + 21, stub.begin() + 27, ' ');
    expected.insert(expected.end(), stub.begin(), stub.end());
    EXPECT_EQ(file.blocks[0], expected);
    // Spells out the command as text, independently of the offsets patched above. Past the 6
    // header bytes it covers stub offsets 4 to 30, 27 characters: 10 for `bload"cas:`, 6 for the
    // name, 8 for the part field and 3 for the closing `",r`.
    const std::string typed(file.blocks[0].begin() + 6 + 4, file.blocks[0].begin() + 6 + 3 + 28);
    EXPECT_EQ(typed, "bload\"cas:" + tape_name + (part_blanked ? "        " : " part 1 ") + "\",r");
}

// Follows a BIN through both tape files: the StarterStub first, then one block holding address
// header, BinStub and program. The program's own addresses move into the stub, while the block's
// header describes the load at 0x9000.
TEST(SingleFile, BinaryBehindBinStub)
{
    ScratchDirectory dir;
    const Bytes image = bin_image(0xC000, 0xC3E7, 0xC010, 1000);
    const Encoded e = encode(dir, "prog.bin", image, "111n", "prog.wav", at_1200);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_NE(e.result.output.find("\n  [ prog.bin ]: File format - BIN (binary program)\n"), std::string::npos);
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    // Two files of one block each: 2 x 99225 + 2 x 11020 + 1413 x 110 + 11050. The 1413 bytes are
    // 185 for the starter file and 16 + 6 + 206 + 1000 for the main one.
    EXPECT_EQ(e.wav.data_size, 386970u);
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u);
    expect_starter_file(e.tape.files[0], "prog  ", true);
    const TapeFile& main = e.tape.files[1];
    EXPECT_EQ(main.identification, Bytes(10, 0xD0));
    ASSERT_EQ(main.blocks.size(), 1u);
    const Bytes& block = main.blocks[0];
    ASSERT_EQ(block.size(), 6 + bin_stub_length + 1000);
    // BinStub takes 206 bytes, 0x9000 to 0x90CD, so the program is loaded from 0x90CE and the
    // inclusive end is 0x90CE + 999.
    EXPECT_EQ(slice(block, 0, 6), address_header(0x9000, 0x90CE + 1000 - 1, 0x9000));
    EXPECT_EQ(word_at(block, 6 + 3), 0xC000);
    // The stub holds the address after the last byte, whereas the BIN header gives the last byte
    // itself: 0xC3E7 becomes 0xC3E8.
    EXPECT_EQ(word_at(block, 6 + 5), 0xC3E8);
    EXPECT_EQ(word_at(block, 6 + 7), 0xC010);
    // The checksum covers the program bytes alone; the 7 bytes of the BIN header are skipped.
    EXPECT_EQ(block[6 + 9], sum(slice(image, 7, 1000)));
    // Offsets 3 to 9 are filled in for each program, so the comparison with the stock stub starts
    // at offset 10.
    Bytes stub_rest(bin_stub_image + 10, bin_stub_image + bin_stub_length);
    EXPECT_EQ(slice(block, 6 + 10, bin_stub_length - 10), stub_rest);
    EXPECT_EQ(slice(block, 6 + bin_stub_length, 1000), slice(image, 7, 1000));
}

// One BIN header and program size with the expected outcome. For a refused image end_word and
// checksum_of are unused and stay 0; for an accepted one detail is empty.
struct BinCase {
    const char* name;
    std::uint16_t start, end, exec;
    std::size_t program_bytes;
    int status;
    // The end word expected in the stub, one past the header's inclusive end.
    std::uint16_t end_word;
    std::size_t checksum_of;  // how many program bytes the checksum covers: the range, not the file
    std::string detail;       // of a refused image: the line under the message
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const BinCase& c, std::ostream* os)
{
    *os << c.name;
}

class BinAddresses : public testing::TestWithParam<BinCase> {};

const std::string bin_words_rule = "a program starts at or before its end (its last byte) and is run from inside it\n";

TEST_P(BinAddresses, AreCheckedBeforeAnythingIsWritten)
{
    const BinCase& c = GetParam();
    ScratchDirectory dir;
    write_file_text(dir.file("ab.wav"), "an older tape");
    const Bytes image = bin_image(c.start, c.end, c.exec, c.program_bytes);
    // An accepted input meets the overwrite question and answers it "y".
    const Encoded e = encode(dir, "ab.bin", image, c.status == 0 ? "21ny" : "21n", "ab.wav", at_2400);
    EXPECT_EQ(e.result.status, c.status) << e.result.output;
    if (c.status != 0) {
        // Refused before the first question.
        EXPECT_TRUE(shown_as(e.result, banner + error_text(c.status) + " ab.bin: " + c.detail));
        EXPECT_EQ(read_file_bytes(dir.file("ab.wav")), Bytes({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 't',
                                                             'a', 'p', 'e'}));
        EXPECT_EQ(e.result.output.find("Overwrite"), std::string::npos);
        return;
    }
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    const Bytes& block = e.tape.files[1].blocks[0];
    EXPECT_EQ(word_at(block, 6 + 3), c.start);
    EXPECT_EQ(word_at(block, 6 + 5), c.end_word);
    EXPECT_EQ(word_at(block, 6 + 7), c.exec);
    EXPECT_EQ(block[6 + 9], sum(slice(image, 7, c.checksum_of)));
    EXPECT_EQ(block.size(), 6 + bin_stub_length + c.program_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BinAddresses,
    testing::Values(BinCase{"one_byte_program", 0xC000, 0xC000, 0xC000, 1, 0, 0xC001, 1, ""},
                    BinCase{"exec_at_the_last_byte", 0xC000, 0xC0FF, 0xC0FF, 256, 0, 0xC100, 256, ""},
                    BinCase{"exec_one_past_the_end", 0xC000, 0xC0FF, 0xC100, 256, 25, 0, 0,
                            "start 0xC000, end 0xC0FF, exec 0xC100; " + bin_words_rule},
                    BinCase{"end_below_start", 0xC001, 0xC000, 0xC001, 256, 25, 0, 0,
                            "start 0xC001, end 0xC000, exec 0xC001; " + bin_words_rule},
                    BinCase{"range_beyond_the_file", 0xC000, 0xC0FF, 0xC000, 200, 25, 0, 0,
                            "start 0xC000 to end 0xC0FF is 256 bytes; the file holds 200\n"},
                    BinCase{"program_reaching_the_work_area", 0x9000, 0x9001, 0x9000, 25267, 8, 0, 0,
                            "BLOAD would load 0x9000 to 0xF380, which reaches BASIC's stack at 0xEFA0: a tape may "
                            "fill memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept "
                            "below it).\n"},
                    // BinStub and every program byte are BLOAD'ed from 0x9000: 24274
                    // bytes end at 0xEF9F, the largest it may carry; one more is
                    // refused.
                    BinCase{"largest_program_ends_below_the_stack", 0x9000, 0x9001, 0x9000, 24274, 0, 0x9002, 2, ""},
                    BinCase{"one_byte_more_reaches_the_stack", 0x9000, 0x9001, 0x9000, 24275, 8, 0, 0,
                            "BLOAD would load 0x9000 to 0xEFA0, which reaches BASIC's stack at 0xEFA0: a tape may "
                            "fill memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept "
                            "below it).\n"},
                    BinCase{"exec_equal_start", 0xC000, 0xC0FF, 0xC000, 256, 0, 0xC100, 256, ""},
                    // The move up to 0xFFFF would cover BASIC's stack and the copier
                    // doing it.
                    BinCase{"end_ffff_reaches_the_stack_and_the_copier", 0xC000, 0xFFFF, 0xC000, 0x4000, 8, 0, 0,
                            "The loader would move the program to 0xC000 to 0xFFFF, which reaches BASIC's stack "
                            "at 0xEFA0 and the loaders' copier at 0xF560: a tape may fill memory only up to 0xEF9F, "
                            "below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept below it).\n"},
                    BinCase{"destination_ending_at_ef9f", 0xE000, 0xEF9F, 0xE000, 0xFA0 + 1, 0, 0xEFA0, 0xFA0, ""},
                    BinCase{"extra_bytes_travel_but_are_not_summed", 0xC000, 0xC00F, 0xC000, 100, 0, 0xC010, 16, ""}),
    [](const testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

// A BIN goes to tape in one part, so the StarterStub's "part 1" is
// blanked; no BIN of 25000 bytes or more fits below BASIC's stack, so the
// largest one accepted has its part text blanked too.
TEST(SingleFile, LargestBinaryIsOnePart)
{
    ScratchDirectory dir;
    const Bytes image = bin_image(0x9000, 0x9001, 0x9000, 24274);
    const Encoded e = encode(dir, "big.bin", image, "21n", "big.wav", at_2400);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    expect_starter_file(e.tape.files[0], "big   ", true);
    // The word at offset 2 of the block is the inclusive end of the load, here the highest address
    // allowed.
    EXPECT_EQ(word_at(e.tape.files[1].blocks.at(0), 2), 0xEF9F);
}

// Raw input bytes with the expected status, for checks on size and content before any address
// matters.
struct InputCase {
    const char* name;
    Bytes image;
    int status;
    std::string detail;  // of a refused input: the line under the message
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class Inputs : public testing::TestWithParam<InputCase> {};

const std::string not_a_listing = "neither a BAS, BIN or ROM file nor a BASIC listing\n";

TEST_P(Inputs, AreAcceptedOrRefusedWithTheirCode)
{
    const InputCase& c = GetParam();
    ScratchDirectory dir;
    const Encoded e = encode(dir, "in.dat", c.image, "21n", "in.wav", at_2400);
    EXPECT_EQ(e.result.status, c.status) << e.result.output;
    if (c.status == 0) {
        EXPECT_TRUE(e.tape.ok) << e.tape.problem;
    } else {
        EXPECT_FALSE(file_present(dir.file("in.wav")));
        // Refused before the first question.
        EXPECT_TRUE(shown_as(e.result, banner + error_text(c.status) + " in.dat: " + c.detail));
    }
}


INSTANTIATE_TEST_SUITE_P(
    Table, Inputs,
    testing::Values(InputCase{"empty_file", Bytes{}, 8, "0 bytes; an input holds at least 5\n"},
                    InputCase{"four_bytes", bas_image(4), 8, "4 bytes; an input holds at least 5\n"},
                    InputCase{"five_bytes", bas_image(5), 0, ""}, InputCase{"largest", bas_image(33000), 0, ""},
                    InputCase{"too_large", bas_image(33001), 8, "33001 bytes; an input holds at most 33000\n"},
                    InputCase{"bin_without_whole_header", Bytes{0xFE, 0, 0xC0, 1, 0xC0, 0}, 8,
                              "6 bytes, less than the 7 of a BIN header\n"},
                    InputCase{"tab_in_listing", text("10 REM\tX\r\n"), 10,
                              "byte 0x09 at offset 6; " + not_a_listing},
                    InputCase{"form_feed_in_listing", text("10 REM\x0cX\r\n"), 10,
                              "byte 0x0C at offset 6; " + not_a_listing},
                    InputCase{"bare_lf", text("10 REM\n20 END\r\n"), 0, ""},
                    InputCase{"bare_cr", text("10 REM\r20 END\r"), 0, ""},
                    InputCase{"tab_and_bare_lf", text("10 REM\n20\tEND\r\n"), 10,
                              "byte 0x09 at offset 9; " + not_a_listing},
                    InputCase{"first_byte_lf", text("\n10 END\r\n"), 0, ""}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// Calls the tool directly because encode() would create the input first.
TEST(SingleFile, MissingInputIsError6)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/e", "none.bas"}, "111n", dir.path());
    EXPECT_EQ(r.status, 6);
    EXPECT_FALSE(file_present(dir.file("none.wav")));
}

TEST(Overwrite, OnlyAnExistingWavIsAskedFor)
{
    const std::string question = "\n ATTENTION: Overwrite previously created WAV and MP3 files ? [Y/N] - ";
    struct Row {
        const char* name;
        bool existing;
        std::string key;
        int status;
        std::string echoed;  // the key's echo, or the reason line of error 11
    };
    const std::string at_end_of_input =
        " game.wav: kept (end of input at the overwrite question: give --force or --no-clobber)\n";
    for (const Row& r : {Row{"no_file_no_question", false, "", 0, ""},
                         Row{"n_keeps_it", true, "n", 11, " game.wav: kept\n"},
                         Row{"no_key_keeps_it", true, "", 11, at_end_of_input}, Row{"q_overwrites", true, "q", 0, "Q\n"},
                         Row{"y_overwrites", true, "y", 0, "Y\n"}}) {
        ScratchDirectory dir;
        write_file_bytes(dir.file("game.bas"), bas_image(50));
        if (r.existing) write_file_text(dir.file("game.wav"), "old");
        const ToolResult result = run_tonelux({"/e", "game.bas"}, "111n" + r.key + (r.key.empty() ? "" : "n"),
                                              dir.path());
        EXPECT_EQ(result.status, r.status) << r.name;
        const std::string dialogue = q_speed + "1" + q_sampling + "1" + q_waveform + "1\n" + q_mp3 + "N\n";
        if (r.status == 11) {
            EXPECT_TRUE(shown_as(result, banner + dialogue + question + error_text(11) + r.echoed)) << r.name;
            EXPECT_EQ(read_file_bytes(dir.file("game.wav")), Bytes({'o', 'l', 'd'})) << r.name;
        } else {
            EXPECT_EQ(result.output.substr(0, banner.size() + dialogue.size() + (r.existing ? question.size() : 0) +
                                                  r.echoed.size()),
                      banner + dialogue + (r.existing ? question : "") + r.echoed)
                << r.name;
            EXPECT_TRUE(read_wav(dir.file("game.wav")).ok) << r.name;
        }
    }
}

// One tape in every output form: each decodes to the same files, the
// 16-bit 1200-baud tape is the 8-bit one with each sample as 4 frames, and
// every form's size is the planned one.
TEST(OutputForms, EveryFormCarriesTheSameTape)
{
    ScratchDirectory dir;
    const Bytes image = bin_image(0xC000, 0xC0FF, 0xC000, 256);
    // The normal-polarity 8-bit tape is the reference against which the rows below are compared.
    const Encoded eight = encode(dir, "ab.bin", image, "111n", "ab.wav", at_1200);
    ASSERT_TRUE(eight.wav.ok) << eight.wav.problem;
    ASSERT_TRUE(eight.tape.ok) << eight.tape.problem;

    struct Row {
        const char* name;
        std::string answers;
        SignalForm form;
        bool inverted;
        std::string note;
        std::uint32_t data_size;
        std::int32_t low, high;  // the sample values below and above silence
    };
    // F 2, S 2, B 669: the StarterStub file's 185 bytes, the main file's 16 + 6 + 206 + 256.
    for (const Row& r : {Row{"1200_8_bit_inverted", "112n", at_1200, true, "", 2 * 99225 + 2 * 11020 + 669 * 110 + 11050, -128, 127},
                         Row{"1200_16_bit_normal", "121n", SignalForm::sixteen_bit_1200, false, "", 16 * (2 * 99225 + 2 * 11020 + 669 * 110 + 11050), -32768, 32767},
                         Row{"1200_16_bit_inverted", "122n", SignalForm::sixteen_bit_1200, true, "", 16 * (2 * 99225 + 2 * 11020 + 669 * 110 + 11050), -32768, 32767},
                         Row{"2400_normal", "21n", at_2400, false, note_2400,
                             4 * (2 * 396900 + 2 * 44100 + 669 * 220 + 44200), -32000, 32000},
                         Row{"2400_inverted", "22n", at_2400, true, note_2400,
                             4 * (2 * 396900 + 2 * 44100 + 669 * 220 + 44200), -32000, 32000},
                         Row{"3600_normal", "31n", SignalForm::sixteen_bit_3600, false, note_3600,
                             4 * (2 * 297673 + 2 * 33072 + 669 * 176 + 33150), -32000, 32000},
                         Row{"3600_inverted", "32n", SignalForm::sixteen_bit_3600, true, note_3600,
                             4 * (2 * 297673 + 2 * 33072 + 669 * 176 + 33150), -32000, 32000}}) {
        // The reference run left ab.wav in `dir`; a new directory avoids the overwrite question.
        ScratchDirectory wide_dir;
        const Encoded wide = encode(wide_dir, "ab.bin", image, r.answers, "ab.wav", r.form, r.inverted);
        ASSERT_EQ(wide.result.status, 0) << r.name << wide.result.output;
        const bool is_wide = r.form != at_1200;
        EXPECT_EQ(wide.result.output.find(wide_line) != std::string::npos, is_wide) << r.name;
        if (!r.note.empty()) {
            EXPECT_NE(wide.result.output.find(r.note), std::string::npos) << r.name;
        }
        // A note is expected at 2400 and 3600 baud, where no sampling question is asked, and must
        // be absent at 1200 baud.
        EXPECT_EQ(wide.result.output.find("NOTE") != std::string::npos, !r.note.empty()) << r.name;
        ASSERT_TRUE(wide.wav.ok) << r.name << wide.wav.problem;
        EXPECT_EQ(wide.wav.bits_per_sample, is_wide ? 16 : 8) << r.name;
        EXPECT_EQ(wide.wav.sample_rate, is_wide ? 44100u : 11025u) << r.name;
        EXPECT_EQ(wide.wav.data_size, r.data_size) << r.name;
        EXPECT_EQ(file_length(wide_dir.file("ab.wav")), static_cast<long>(r.data_size + 93)) << r.name;
        EXPECT_EQ(wide.wav.low_value, r.low) << r.name;
        EXPECT_EQ(wide.wav.high_value, r.high) << r.name;
        EXPECT_TRUE(wide.wav.trailer_ok) << r.name;
        ASSERT_TRUE(wide.tape.ok) << r.name << wide.tape.problem;
        ASSERT_EQ(wide.tape.files.size(), eight.tape.files.size()) << r.name;
        for (std::size_t f = 0; f < eight.tape.files.size(); ++f) {
            EXPECT_EQ(wide.tape.files[f].identification, eight.tape.files[f].identification) << r.name;
            EXPECT_EQ(wide.tape.files[f].name, eight.tape.files[f].name) << r.name;
            // Inverted rows are read with their polarity flag set, so the decoded blocks must
            // equal the reference without further adjustment.
            EXPECT_EQ(wide.tape.files[f].blocks, eight.tape.files[f].blocks) << r.name;
        }
        if (r.form == SignalForm::sixteen_bit_1200) {
            ASSERT_EQ(wide.wav.levels.size(), eight.wav.levels.size() * 4) << r.name;
            for (std::size_t i = 0; i < eight.wav.levels.size(); ++i) {
                // Compares the first and the last of the four frames made from one sample, which
                // catches a shift by a frame at either edge. ASSERT stops at the first mismatch
                // instead of reporting a long run of them.
                ASSERT_EQ(wide.wav.levels[4 * i], eight.wav.levels[i]) << r.name << " sample " << i;
                ASSERT_EQ(wide.wav.levels[4 * i + 3], eight.wav.levels[i]) << r.name << " sample " << i;
            }
        }
        // No ab.wav.tmp may remain beside the finished WAV after a successful run.
        EXPECT_FALSE(file_present(wide_dir.file("ab.wav.tmp"))) << r.name;
    }
}

}  // namespace
