// --cas: the tape an encoder writes, kept as a CAS image beside the WAV,
// equal block for block to what the WAV carries. The encoders run in this
// process, in a scratch directory, with the option's setting made here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/program_state.h"
#include "core/settings.h"
#include "multi/encode_multi.h"
#include "run/command_line.h"
#include "signal/signal_params.h"
#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"
#include "tape/cas_image.h"
#include "tape/cas_output.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"
#include "run/cas_file.h"
#include "run/input_files.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"

namespace {

// One file is encoded with /e, several with /m. `baud` and `wide` drive the encoder while `form`
// drives the decoding of the WAV, so the three must agree.
struct OutputCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;  // the first names the tape
    int baud;
    bool wide;
    SignalForm form;
    std::size_t block_count;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case.
void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

// The encoders work on the current directory and the shared `program` state. The fixture sets both
// up for each test and puts them back afterwards.
class CasOutputRun : public testing::Test {
protected:
    void SetUp() override
    {
        // The old directory is saved before the change, since TearDown needs it to return.
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        reset_program_state();
    use_file_inputs();
    }
    void TearDown() override
    {
        reset_program_state();
    use_file_inputs();
        // Leaves the scratch directory before `dir` is destroyed, which happens after TearDown and
        // deletes it.
        EXPECT_EQ(chdir(home), 0);
    }

    // Writes the input files, parses a command line naming them, sets the options and runs the
    // encoder that fits the number of files. The output lands in the current directory, which
    // SetUp made the scratch one.
    void encode(const OutputCase& c)
    {
        std::vector<std::string> words = {"tonelux2", c.files.size() == 1 ? "/e" : "/m"};
        for (const auto& [name, bytes] : c.files) {
            write_file_bytes(dir.file(name), bytes);
            words.push_back(name);
        }
        // The pointers lead into `words`, which must not change from here on.
        std::vector<char*> argv = c_string_array(words);
        const int count = static_cast<int>(words.size());
        read_command_line(count, argv.data());
        // Set after the command line is read, so that parsing cannot replace them, and before
        // init_signal and the encoder run.
        program.settings.baud = c.baud;
        program.settings.wide_output = c.wide ? 1 : 0;
        program.settings.amplitude = 100;
        program.settings.cas_output = 1;
        init_signal();
        if (c.files.size() == 1) {
            encode_single();
        } else {
            // `count` includes the program name and the option: two files give 4.
            encode_multi(count);
        }
        release_run_resources();
    }

    ScratchDirectory dir;
    char home[4096];
};

class CasOutput : public CasOutputRun, public testing::WithParamInterface<OutputCase> {};

// Compares three views of one tape: the blocks decoded from the WAV, the CAS bytes, and the blocks
// parsed back out of those bytes. The first file of each case has the stem "game", hence the fixed
// output names.
TEST_P(CasOutput, HoldsTheBlocksTheWavCarries)
{
    const OutputCase& c = GetParam();
    encode(c);
    const std::vector<TapeBlock> played = wav_blocks(dir.file("game.wav"), c.form);
    // Stops here on a wrong count, so that an encoder writing no blocks to either file cannot pass
    // as equal.
    ASSERT_EQ(played.size(), c.block_count) << describe(played);
    // Byte for byte: each block behind an aligned marker, as the WAV has it.
    const Bytes image = read_file_bytes(dir.file("game.cas"));
    EXPECT_EQ(image, cas_of(played));
    // Read back, every block has the leader the WAV gives it.
    const std::vector<CasBlock> blocks = parse_cas(image.data(), image.size());
    // The loop indexes both lists by the same number, so their sizes must match first.
    ASSERT_EQ(blocks.size(), played.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Data is the one kind expected behind a short leader; any other kind must have the long
        // one.
        EXPECT_EQ(blocks[i].kind != CasBlockKind::data, played[i].long_leader) << "block " << i;
    }
}

// The last number is the count of blocks on the tape, headers included. In list_of_bas_cas_and_bin
// the 7 is made of 2 for the BASIC file, as in `basic`, 3 from the CAS image and 2 for the BIN.
INSTANTIATE_TEST_SUITE_P(
    Tapes, CasOutput,
    testing::Values(
        // StarterStub file, then the BIN behind BinStub.
        OutputCase{"bin_at_1200", {{"game.bin", bin_image(0xC000, 0xC3E7, 0xC000, 1000)}}, 1200, false, SignalForm::eight_bit_1200, 4},
        OutputCase{"bin_at_2400_16_bit", {{"game.bin", bin_image(0x8000, 0x8063, 0x8010, 100)}}, 2400, true, SignalForm::sixteen_bit_2400, 4},
        OutputCase{"rom_relocated", {{"game.rom", rom_image(16384, 0x4010)}}, 1200, false, SignalForm::eight_bit_1200, 4},
        OutputCase{"rom_direct", {{"game.rom", rom_image(8192, 0x8010)}}, 2400, true, SignalForm::sixteen_bit_2400, 4},
        OutputCase{"rom_split", {{"game.rom", rom_image(32768, 0x4010)}}, 1200, false, SignalForm::eight_bit_1200, 6},
        OutputCase{"basic", {{"game.bas", bas_image(500)}}, 1200, false, SignalForm::eight_bit_1200, 2},
        OutputCase{"listing", {{"game.asc", asc_image(700)}}, 1200, false, SignalForm::eight_bit_1200, 4},
        OutputCase{"list_of_bas_cas_and_bin",
                   {{"game.bas", bas_image(100)},
                    {"tape.cas", cas_of({Bytes(20, 0x77), cas_header(0xEA, "L"), Bytes(256, 0x1A)})},
                    {"code.bin", bin_image(0xC000, 0xC009, 0xC000, 10)}},
                   1200, false, SignalForm::eight_bit_1200, 7},
        OutputCase{"loader_chain",
                   {{"game.bin", bin_image(0xC000, 0xC009, 0xC000, 10)},
                    {"more.bin", bin_image(0xA000, 0xA009, 0xA000, 10)}},
                   2400, true, SignalForm::sixteen_bit_2400, 6}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

TEST_F(CasOutputRun, CasImageInputIsLeftAsItIs)
{
    // Its stem.cas is the input itself: the tape is already there, junk
    // after the header and all, and no question is asked about it.
    const Bytes marker(cas_marker, cas_marker + cas_marker_size);
    // The header is followed by 8 extra bytes starting with 0x37, and the last block of 5 bytes
    // has no padding. An image written anew from the tape's blocks would differ in both places, so
    // equal bytes show that the input was not replaced.
    const Bytes image = concat({marker, cas_header(0xD0, "X"), Bytes{0x37, 0, 0, 0, 0, 0, 0, 0}, marker, Bytes(5, 2)});
    encode({"cas_image", {{"game.cas", image}}, 1200, false, SignalForm::eight_bit_1200, 2});
    EXPECT_EQ(read_file_bytes(dir.file("game.cas")), image);
    // The WAV carries the header without the 8 extra bytes, then the 5 data bytes behind a short
    // leader.
    EXPECT_EQ(wav_blocks(dir.file("game.wav"), SignalForm::eight_bit_1200),
              (std::vector<TapeBlock>{{true, cas_header(0xD0, "X")}, {false, Bytes(5, 2)}}));
}

// The stem is put in lower case and the extension replaced: Game.Bin gives game.cas. With --output
// the input's own "dir/" is dropped and the file goes into the given directory.
TEST(CasOutputPath, StandsBesideTheWav)
{
    reset_program_state();
    use_file_inputs();
    char path[cas_path_size];
    std::vector<std::string> copy = {"tonelux2", "/e", "Game.Bin"};
    read_command_line(3, c_string_array(copy).data());
    cas_output_path(path, sizeof path);
    EXPECT_STREQ(path, "game.cas");
    // The second command line starts from a fresh state, so nothing of the first can reach its
    // path.
    reset_program_state();
    use_file_inputs();
    const ScratchDirectory tapes;
    copy = {"tonelux2", "--output=" + tapes.path(), "/e", "dir/Game.Bin"};
    read_command_line(4, c_string_array(copy).data());
    cas_output_path(path, sizeof path);
    EXPECT_EQ(std::string(path), tapes.file("game.cas"));
    reset_program_state();
    use_file_inputs();
}

// Three block lengths cover the padding: 16 bytes are already aligned and get none, 3 bytes get 5
// zeros to reach 8, and an empty block leaves just its marker. The leader flags do not show in the
// image.
TEST(CasOutputImage, AlignsEveryBlock)
{
    const std::vector<RecordedBlock> blocks = {{true, Bytes(16, 0xD0)}, {false, Bytes(3, 9)}, {true, {}}};
    const Bytes marker(cas_marker, cas_marker + cas_marker_size);
    EXPECT_EQ(cas_image_of(blocks), concat({marker, Bytes(16, 0xD0), marker, Bytes(3, 9), Bytes(5, 0), marker}));
}

}  // namespace
