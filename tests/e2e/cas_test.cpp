// CAS images through /e and /m: every block of the image on the tape, in
// order, behind the leader it needs, decoded back from the WAV and
// compared with the blocks written out here; and the images the program
// refuses, refused before a WAV is made.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

// The eight bytes that open each block in a CAS image. The cases place them by hand where the
// layout itself is under test, such as markers off an 8-byte boundary.
const Bytes marker = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
// A header block is 16 bytes: the identification byte ten times, then the name padded to six
// characters. The identification tells what follows: 0xD3 a tokenized BASIC program, 0xD0 a
// binary, 0xEA a listing.
const Bytes bas_header = cas_header(0xD3, "GAME");
const Bytes bin_header = cas_header(0xD0, "LOADER");
const Bytes asc_header = cas_header(0xEA, "LIST");

// The questions and echoed answers of a 1200 baud run. It takes three keys, for speed, sampling
// and waveform, and shows MP3 as declined. The higher speeds skip the sampling question, so their
// cases write out the dialogue themselves.
std::string dialogue(const std::string& answers)
{
    return q_speed + answers.substr(0, 1) + q_sampling + answers.substr(1, 1) + q_waveform + answers.substr(2, 1) +
           "\n" + q_mp3 + "N\n";
}

std::string creating(const std::string& wav_name)
{
    return "\n Creating output file \"" + wav_name + "\". Please wait...\n";
}

// A block behind a long leader, as a file header or a custom block outside any file has.
TapeBlock long_block(const Bytes& bytes)
{
    return {true, bytes};
}

// A block behind a short leader, as the data that follows a file header has.
TapeBlock short_block(const Bytes& bytes)
{
    return {false, bytes};
}

struct CasCase {
    const char* name;
    // The CAS file as written to disk, markers and padding included.
    Bytes image;
    std::vector<TapeBlock> blocks;  // what the tape must carry, in order
};

// Shows the case by name in failure messages; the image and its blocks would be unreadable there.
void PrintTo(const CasCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds each image together with the blocks expected from it, written out by hand so that the
// parser is tested against something other than itself. Other tests take entry 3, the custom
// blocks, by its index, so new cases belong after it.
std::vector<CasCase> cas_cases()
{
    // On tape a BASIC program loses the first byte of its disk file and gains seven zeros at the
    // end: 300 - 1 + 7 is 306 bytes.
    const Bytes program = bas_image(300);
    const Bytes basic_data = concat({slice(program, 1, 299), Bytes(7, 0x00)});  // 306 bytes
    // A listing travels in blocks of 256 bytes. The last holds the 88 characters left of 600 after
    // two full blocks, then 168 bytes of 0x1A to fill it. Those 0x1A bytes also end the file, so a
    // block after this one counts as custom and gets a long leader.
    const Bytes line_blocks[3] = {slice(asc_image(768), 0, 256), slice(asc_image(768), 256, 256),
                                  concat({slice(asc_image(600), 512, 88), Bytes(168, 0x1A)})};
    // The six address bytes, then 100 bytes of program: 0xC000 to 0xC063 inclusive.
    const Bytes binary = concat({address_header(0xC000, 0xC063, 0xC000), Bytes(100, 0xC9)});  // 106 bytes
    // 63 bytes is deliberately one short of a multiple of 8. Followed by another block, it gets a
    // zero that cannot be told from data and so stays in the expected block; as the last block it
    // gets none.
    const Bytes turbo = concat({Bytes{0x55, 0xAA}, Bytes(61, 0x3C)});                            // 63: 1 of padding
    return {
        {"basic_program", cas_of({bas_header, basic_data}),
         {long_block(bas_header), short_block(basic_data)}},
        {"listing_of_several_blocks", cas_of({asc_header, line_blocks[0], line_blocks[1], line_blocks[2]}),
         {long_block(asc_header), short_block(line_blocks[0]), short_block(line_blocks[1]),
          short_block(line_blocks[2])}},
        {"binary_program", cas_of({bin_header, binary}),
         {long_block(bin_header), short_block(binary)}},
        // Blocks outside any file: before the first header and after the
        // end of a listing. The first keeps the zero that pads it to the
        // next marker.
        {"custom_blocks", cas_of({turbo, asc_header, line_blocks[2], turbo}),
         {long_block(concat({turbo, Bytes(1, 0x00)})), long_block(asc_header), short_block(line_blocks[2]),
          long_block(turbo)}},
        {"unaligned_markers", concat({marker, bin_header, marker, slice(binary, 0, 9), marker, Bytes{1, 2, 3}}),
         {long_block(bin_header), short_block(slice(binary, 0, 9)), long_block(Bytes{1, 2, 3})}},
        {"junk_after_a_header",
         concat({marker, bin_header, Bytes{0x37, 0, 0, 0, 0, 0, 0, 0}, marker, slice(binary, 0, 16)}),
         {long_block(bin_header), short_block(slice(binary, 0, 16))}},
        {"truncated_last_block", concat({cas_of({bin_header}), marker, slice(binary, 0, 3)}),
         {long_block(bin_header), short_block(slice(binary, 0, 3))}},
        {"marker_with_nothing_after_it_at_the_end", concat({cas_of({bas_header, basic_data}), Bytes(2, 0), marker}),
         {long_block(bas_header), short_block(concat({basic_data, Bytes(2, 0x00)}))}},
    };
}

// Runs the hand-written images at one form, 1200 baud and 8 bits; CasAtEverySpeed varies the form
// instead.
class CasImageTape : public testing::TestWithParam<CasCase> {};

TEST_P(CasImageTape, CarriesEveryBlockBehindItsLeader)
{
    const CasCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.cas"), c.image);
    // Three keys for the form, "n" for MP3 and "n" for the closing question.
    const ToolResult result = run_tonelux({"/e", "game.cas"}, "111nn", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    // The whole output is compared, so an extra question or a missing line fails the test too.
    EXPECT_EQ(result.output, banner + dialogue("111") + creating("game.wav") +
                                 "\n  [ game.cas ]: File format - CAS (tape image)\n" + closing_wav + "N\n" +
                                 farewell);
    // The parser agrees with the blocks written out, and the tape carries
    // exactly those.
    EXPECT_EQ(cas_blocks(c.image), c.blocks) << describe(cas_blocks(c.image));
    // Decoded from the samples, so this checks the sound itself and not what the tool says it
    // wrote. The comparison covers the order, the leader and the bytes of each block.
    const std::vector<TapeBlock> played = wav_blocks(dir.file("game.wav"), SignalForm::eight_bit_1200);
    EXPECT_EQ(played, c.blocks) << describe(played);
}

INSTANTIATE_TEST_SUITE_P(Images, CasImageTape, testing::ValuesIn(cas_cases()),
                         [](const testing::TestParamInfo<CasCase>& info) { return std::string(info.param.name); });

// ---- every speed and form ------------------------------------------------------

struct FormCase {
    // Used in the test's name, where GoogleTest accepts letters, digits and underscores.
    const char* name;
    // Keys up to and including the MP3 question. The test adds the one for the closing question.
    std::string answers;
    SignalForm form;
    // Tells the decoder that the second waveform was chosen, so that it reads the signal the other
    // way up.
    bool inverted;
    // The expected text from the first question to the notes, which differs by speed.
    std::string shown_dialogue;
    // Whether the run reports the conversion to 16-bit stereo; of the forms here, the 8-bit one
    // does not.
    bool wide;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

// The same image at each speed and form must give the same blocks, since the form changes the
// signal and not the data.
class CasAtEverySpeed : public testing::TestWithParam<FormCase> {};

TEST_P(CasAtEverySpeed, GivesTheSameBlocks)
{
    const FormCase& f = GetParam();
    const CasCase c = cas_cases()[3];  // custom, header and data blocks
    ScratchDirectory dir;
    // A name with capitals, to check that the messages and the WAV use the lower-case form.
    write_file_bytes(dir.file("Tape.CAS"), c.image);
    const ToolResult result = run_tonelux({"/e", "Tape.CAS"}, f.answers + "n", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, banner + f.shown_dialogue + creating("tape.wav") +
                                 "\n  [ tape.cas ]: File format - CAS (tape image)\n" +
                                 (f.wide ? "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n" : "") +
                                 closing_wav + "N\n" + farewell);
    const std::vector<TapeBlock> played = wav_blocks(dir.file("tape.wav"), f.form, f.inverted);
    EXPECT_EQ(played, c.blocks) << describe(played);
}

// The keys follow the questions asked: "121n" is speed 1, sampling 2, waveform 1, no MP3, while
// "22n" is speed 2, waveform 2, no MP3.
INSTANTIATE_TEST_SUITE_P(
    Forms, CasAtEverySpeed,
    testing::Values(FormCase{"baud_1200_8_bit", "111n", SignalForm::eight_bit_1200, false, dialogue("111"), false},
                    FormCase{"baud_1200_16_bit", "121n", SignalForm::sixteen_bit_1200, false, dialogue("121"), true},
                    // 2400 and 3600 baud have no sampling question: 16 bits only.
                    FormCase{"baud_2400", "21n", SignalForm::sixteen_bit_2400, false,
                             q_speed + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + note_2400, true},
                    FormCase{"baud_2400_inverted", "22n", SignalForm::sixteen_bit_2400, true,
                             q_speed + "2" + q_waveform + "2\n" + q_mp3 + "N\n" + note_2400, true},
                    FormCase{"baud_3600", "31n", SignalForm::sixteen_bit_3600, false,
                             q_speed + "3" + q_waveform + "1\n" + q_mp3 + "N\n" + note_3600, true}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// ---- size ---------------------------------------------------------------------------

TEST(CasImage, LargeImageHasNoMsxFileLimitAndItsPlannedSize)
{
    // 200 KB in 25 files of a multi-load game: beyond the 33000 bytes of
    // an MSX file. Each file: a 16-byte header and an 8192-byte block.
    std::vector<Bytes> blocks;
    // The fill byte differs from file to file, so a lost, repeated or swapped block cannot pass
    // unseen. The last value, 24 * 11 + 1 = 265, wraps to 9, which no other file uses.
    for (int i = 0; i < 25; ++i) {
        blocks.push_back(cas_header(0xD0, "PART" + std::to_string(i)));
        blocks.push_back(Bytes(8192, static_cast<std::uint8_t>(i * 11 + 1)));
    }
    const Bytes image = cas_of(blocks);
    // Guards the premise of the test: 25 files of 8 + 16 + 8 + 8192 bytes make 205600.
    ASSERT_GT(image.size(), 200000u);
    ScratchDirectory dir;
    write_file_bytes(dir.file("big.cas"), image);
    const ToolResult result = run_tonelux({"/e", "big.cas"}, "111nn", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    const DecodedWav wav = read_wav(dir.file("big.wav"));
    ASSERT_TRUE(wav.ok) << wav.problem;
    // 25 headers (2 s silence, 66150 sync samples, 1 s silence), 25 short
    // syncs of 11020, 25 x 8208 frames of 110, the final 11050.
    EXPECT_EQ(wav.data_size, 25u * (22050 + 66150 + 11025) + 25u * 11020 + 25u * 8208 * 110 + 11050);
    // The file holds 93 bytes beside the samples, so a length that disagrees with the planned data
    // size shows here.
    EXPECT_EQ(file_length(dir.file("big.wav")), static_cast<long>(wav.data_size) + 93);
    std::vector<TapeBlock> expected;
    // Headers were pushed at even positions and data at odd ones, so the index gives the leader:
    // long for a header, short for its data.
    for (std::size_t i = 0; i < blocks.size(); ++i) expected.push_back({i % 2 == 0, blocks[i]});
    EXPECT_EQ(wav_blocks(dir.file("big.wav"), SignalForm::eight_bit_1200), expected);
}

TEST(CasImage, TapeBeyondTheWavLimitIsRefusedBeforeAnythingIsWritten)
{
    // 2.5 MB of custom block: 1760 bytes of 16-bit WAV a byte at 1200 baud,
    // 4.4 GB in all. At 8 bits the same image fits.
    const Bytes image = cas_of({Bytes(2500000, 0x5A)});
    ScratchDirectory dir;
    write_file_bytes(dir.file("huge.cas"), image);
    // An existing WAV that must survive the refusal.
    write_file_text(dir.file("huge.wav"), "kept");
    const ToolResult result = run_tonelux({"/e", "huge.cas"}, "121nn", dir.path());
    EXPECT_EQ(result.status, 8);
    // The dialogue comes first, because the length of the tape depends on the speed and sampling
    // chosen. The question about overwriting is not reached.
    EXPECT_TRUE(shown_as(result, banner + dialogue("121") + error_text(8) +
                                 " huge.cas: its tape would take 4197 MB, beyond the 4096 MB a WAV file holds\n"));
    EXPECT_EQ(read_file_bytes(dir.file("huge.wav")), text("kept"));
    // No temporary file may stay behind either.
    EXPECT_FALSE(file_present(dir.file("huge.wav.tmp")));
}

// ---- refusals -----------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // The command line as given. The first input is named game in each case, because the WAV takes
    // its name and the test looks for game.wav.
    std::vector<std::string> arguments;
    // Name and contents of each file to create before the run.
    std::vector<std::pair<std::string, Bytes>> files;
    int status;
    // The message from the space after the error text to the newline, so the position in a list,
    // as in "(file 2 of 2)", is checked as well.
    std::string detail;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inputs refused for what they hold, before the form of the tape matters.
class CasRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(CasRefusal, EndsWithItsCodeAndNoWav)
{
    const RefusalCase& c = GetParam();
    ScratchDirectory dir;
    for (const auto& [name, bytes] : c.files) write_file_bytes(dir.file(name), bytes);
    // Answers are supplied although none should be read, so a tool that did ask would go on and
    // fail the checks instead of running out of input.
    const ToolResult result = run_tonelux(c.arguments, "111nn", dir.path());
    EXPECT_EQ(result.status, c.status);
    // Refused before the first question.
    EXPECT_TRUE(shown_as(result, banner + error_text(c.status) + c.detail));
    EXPECT_FALSE(file_present(dir.file("game.wav")));
}

// The cases cover markers with no data, an empty file, the same faults under another extension or
// later in a list, and a CAS among chained binaries. In the last case the first byte of a marker
// alone does not make a CAS, so the size limit applies: 1 + 40000 is 40001 bytes.
INSTANTIATE_TEST_SUITE_P(
    Images, CasRefusal,
    testing::Values(
        RefusalCase{"marker_alone", {"/e", "game.cas"}, {{"game.cas", marker}}, 8,
                    " game.cas: a CAS image with no block after its marker\n"},
        RefusalCase{"markers_only", {"/e", "game.cas"}, {{"game.cas", concat({marker, marker})}}, 8,
                    " game.cas: a CAS image with no block after its marker\n"},
        RefusalCase{"empty_file", {"/e", "game.cas"}, {{"game.cas", {}}}, 8,
                    " game.cas: 0 bytes; an input holds at least 5\n"},
        // Named as anything: the marker makes it a CAS.
        RefusalCase{"marker_alone_named_bin", {"/e", "game.bin"}, {{"game.bin", concat({marker, marker})}}, 8,
                    " game.bin: a CAS image with no block after its marker\n"},
        RefusalCase{"marker_alone_in_a_list",
                    {"/m", "game.bas", "tape.cas"},
                    {{"game.bas", bas_image(100)}, {"tape.cas", concat({marker, marker})}},
                    8,
                    " tape.cas (file 2 of 2): a CAS image with no block after its marker\n"},
        // The chained stubs count the parts and type the command for the
        // next one; a CAS image's files are no part of the chain.
        RefusalCase{"cas_in_a_loader_chain",
                    {"/m", "game.bin", "tape.cas"},
                    {{"game.bin", bin_image(0xC000, 0xC063, 0xC000, 100)}, {"tape.cas", cas_of({bin_header})}},
                    15,
                    " tape.cas (file 2 of 2): a CAS image; it cannot stand in a chain of binary files (the first "
                    "is a BIN)\n"},
        // Not a CAS: the MSX file limit holds.
        RefusalCase{"large_file_without_the_marker", {"/e", "game.bin"},
                    {{"game.bin", concat({Bytes{0x1F}, Bytes(40000, 0)})}}, 8,
                    " game.bin: 40001 bytes; an input holds at most 33000\n"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- a CAS among other files ----------------------------------------------------------

TEST(CasImage, StandsWhereItIsInAListOfFiles)
{
    ScratchDirectory dir;
    const Bytes bas = bas_image(120);
    // 0xC000 to 0xC031 inclusive is 50 bytes, the length given last.
    const Bytes bin = bin_image(0xC000, 0xC031, 0xC000, 50);
    const CasCase tape = cas_cases()[3];
    const Bytes& cas = tape.image;
    write_file_bytes(dir.file("intro.bas"), bas);
    write_file_bytes(dir.file("tape.cas"), cas);
    write_file_bytes(dir.file("code.bin"), bin);
    // The CAS stands in the middle, so the order is checked on both sides of it. The output is
    // named after the first file.
    const ToolResult result = run_tonelux({"/m", "intro.bas", "tape.cas", "code.bin"}, "111nn", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    // One format line for each input, in the order of the command line.
    EXPECT_EQ(result.output, banner + dialogue("111") + creating("intro.wav") +
                                 "\n  [ intro.bas ]: File format - BAS (tokenized Basic program)" +
                                 "\n  [ tape.cas ]: File format - CAS (tape image)" +
                                 "\n  [ code.bin ]: File format - BIN (binary program)\n" + closing_wav + "N\n" +
                                 farewell);
    // The first file's name goes into the tape headers of both ordinary files, so code.bin is
    // found as "intro " too. The program's data is 119 + 7 = 126 bytes.
    std::vector<TapeBlock> expected = {long_block(concat({Bytes(10, 0xD3), text("intro ")})),
                                       short_block(concat({slice(bas, 1, 119), Bytes(7, 0x00)}))};
    // The blocks of the CAS go in unchanged: its listing keeps the name LIST, and its custom
    // blocks keep their long leaders.
    for (const TapeBlock& block : tape.blocks) expected.push_back(block);
    // After a custom block the next file still starts with its own header behind a long leader.
    expected.push_back(long_block(concat({Bytes(10, 0xD0), text("intro ")})));
    // A plain tape: BLOAD reads the file's own addresses.
    expected.push_back(short_block(slice(bin, 1, bin.size() - 1)));
    const std::vector<TapeBlock> played = wav_blocks(dir.file("intro.wav"), SignalForm::eight_bit_1200);
    EXPECT_EQ(played, expected) << describe(played);
    const DecodedWav wav = read_wav(dir.file("intro.wav"));
    EXPECT_TRUE(wav.ok) << wav.problem;
}

}  // namespace

// ---- --cas --------------------------------------------------------------------------

namespace {

TEST(CasOption, WritesTheTapeBesideTheWavInTheOutputDirectory)
{
    ScratchDirectory dir;
    // Input and output are kept apart so that a CAS written beside the input by mistake can be
    // seen.
    ScratchDirectory out;
    const Bytes bin = bin_image(0xC000, 0xC0FF, 0xC000, 256);
    write_file_bytes(dir.file("Game.Bin"), bin);
    // The tool runs in the input's directory, so only --output can lead the files to the other
    // one.
    const ToolResult result = run_tonelux({"--cas", "--output=" + out.path(), "/e", "Game.Bin"}, "121nn", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_FALSE(file_present(dir.file("game.cas")));
    const std::vector<TapeBlock> played = wav_blocks(out.file("game.wav"), SignalForm::sixteen_bit_1200);
    // Two headers and two data blocks. The count is asserted first, so that the comparison below
    // cannot pass on a tape that decoded to nothing.
    ASSERT_EQ(played.size(), 4u) << describe(played);
    // The expected CAS is rebuilt from the blocks heard in the WAV, which ties the two outputs to
    // each other byte for byte.
    EXPECT_EQ(read_file_bytes(out.file("game.cas")), cas_of(played));
}

// The CAS alone is enough to bring up the question about overwriting, although its text speaks of
// WAV and MP3 files.
TEST(CasOption, AsksBeforeItReplacesACas)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(50));
    write_file_text(dir.file("game.cas"), "kept");
    // The last key is the refusal to overwrite; the closing question is never reached.
    const ToolResult result = run_tonelux({"--cas", "/e", "game.bas"}, "111nN", dir.path());
    EXPECT_EQ(result.status, 11);
    EXPECT_TRUE(shown_as(result, banner + dialogue("111") +
                                 "\n ATTENTION: Overwrite previously created WAV and MP3 files ? [Y/N] - " +
                                 error_text(11) + " game.cas: kept\n"));
    EXPECT_EQ(read_file_bytes(dir.file("game.cas")), text("kept"));
    // No WAV is made either: the answer holds for the run as a whole.
    EXPECT_FALSE(file_present(dir.file("game.wav")));
}

// An input CAS is taken apart and written again with its neighbours, so the new image holds the
// blocks of the three inputs in order.
TEST(CasOption, ListOfFilesGoesToTheCasAsToTheWav)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("intro.bas"), bas_image(80));
    write_file_bytes(dir.file("tape.cas"), cas_cases()[3].image);
    write_file_bytes(dir.file("code.bin"), bin_image(0xC000, 0xC031, 0xC000, 50));
    const ToolResult result = run_tonelux({"--cas", "/m", "intro.bas", "tape.cas", "code.bin"}, "21nn", dir.path());
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<TapeBlock> played = wav_blocks(dir.file("intro.wav"), SignalForm::sixteen_bit_2400);
    // Two blocks from the BASIC program, four from the CAS and two from the binary.
    ASSERT_EQ(played.size(), 8u) << describe(played);
    const Bytes image = read_file_bytes(dir.file("intro.cas"));
    EXPECT_EQ(image, cas_of(played));
    // Read back, each block has the leader the WAV gives it.
    EXPECT_EQ(cas_blocks(image).size(), played.size());
    // A CAS stores no leader lengths; the parser works them out from the order and contents of the
    // blocks. This checks that it reaches the same answer as the sound on the tape.
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(cas_blocks(image)[i].long_leader, played[i].long_leader) << "block " << i;
    }
}

}  // namespace

namespace {

TEST(CasOption, CasThatCannotBeMadeIsError12WithTheReason)
{
    // A directory stands where the CAS would go; the WAV is finished.
    ScratchDirectory dir;
    // The run itself is an ordinary one, so the failure can come only from the place where the CAS
    // should go.
    write_file_bytes(dir.file("game.bas"), bas_image(50));
    // A directory cannot be opened for writing as a file, whatever the user's rights, so the
    // failure also comes when the tests run as root.
    ASSERT_EQ(mkdir(dir.file("game.cas").c_str(), 0755), 0);
    // The "y" is needed because the directory counts as an existing game.cas; the last "n" answers
    // the closing question.
    const ToolResult result = run_tonelux({"--cas", "/e", "game.bas"}, "111nyn", dir.path());
    EXPECT_EQ(result.status, 12);
    // The reason after the name is the system's text for the failed call.
    EXPECT_EQ(result.errors, error_text(12) + " game.cas: Is a directory\n");
    // The error goes to the error stream alone and is not repeated in the normal output.
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
    // The failed CAS must not cost the user the WAV, which still has to read back whole.
    EXPECT_TRUE(read_wav(dir.file("game.wav")).ok);
}

}  // namespace
