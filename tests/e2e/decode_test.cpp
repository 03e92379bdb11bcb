// /d and /l as the user runs them: tapes the program itself wrote (every
// kind of file, every speed, both sample forms and both polarities, /m
// plain and chained) decoded back into the exact files, CAS of all blocks,
// the report's text, /l writing nothing, and recordings that are no tape
// or a hostile one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "support/cas_blocks.h"
#include "support/degraded_recording.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

// A file to encode, and also what the decoder has to give back byte for byte.
struct Input {
    std::string name;
    Bytes bytes;
};

// One encoding followed by one decoding. Each output refers to its input by index, because a tape
// with several files gives them names that differ from the inputs' own.
struct RoundTrip {
    const char* name;
    std::vector<Input> inputs;  // one: /e, more: /m
    std::string answers;        // speed, sampling, waveform, MP3
    // Each output and the input it must equal. A /m tape carries every
    // file under the first file's tape name.
    std::vector<std::pair<std::string, std::size_t>> outputs;
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

// The answers of the dialogue for a form.
const std::string form_1200_8 = "111n";
// Speed 1, sampling 2, waveform 1, then n for no MP3. There is no key for the playback question,
// and the encoding must still end with status 0.
const std::string form_1200_16 = "121n";
const std::string form_1200_16_inverted = "122n";
// 2400 baud has the 16-bit form only: no sampling question.
const std::string form_2400 = "21n";
// One key shorter than the 1200 baud forms, as there is no sampling answer: speed 2, waveform 2,
// MP3 n.
const std::string form_2400_inverted = "22n";
const std::string form_3600 = "31n";
const std::string form_3600_inverted = "32n";

const Bytes small_bas = bas_image(300);
const Bytes small_asc = asc_image(700);
// 0xC000 to 0xC3FF is 1024 bytes; with the seven bytes in front (a type byte and three addresses)
// the file has 1031, the number the report tests count with.
const Bytes small_bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
// Three ROM images that go onto tape in three ways, as the rows below name them: behind a stub,
// loaded directly, and split in two parts. Each must come back as a single cart.rom.
const Bytes rom_relocated = rom_image(16384, 0x4010);
const Bytes rom_direct = rom_image(16384, 0x8010);
const Bytes rom_split = rom_image(32768, 0x4010);
// A plain /m BIN holds bytes beyond the range its header names: they go
// to tape, and they come back.
const Bytes bin_with_more = bin_image(0xA000, 0xA0FF, 0xA010, 300, 5);
// Its 512 bytes fill the range 0xB000 to 0xB1FF exactly, unlike bin_with_more, which has 300 bytes
// for a range of 256.
const Bytes second_bin = bin_image(0xB000, 0xB1FF, 0xB000, 512, 9);

class DecodeRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Checks the encoder and the decoder against each other through the command line: the inputs go
// onto a tape, the tape is decoded elsewhere, and the files are compared byte for byte.
TEST_P(DecodeRoundTrip, GivesBackTheExactFiles)
{
    const RoundTrip& c = GetParam();
    ScratchDirectory dir;
    std::vector<std::string> arguments = {c.inputs.size() == 1 ? "/e" : "/m"};
    for (const Input& input : c.inputs) {
        write_file_bytes(dir.file(input.name), input.bytes);
        arguments.push_back(input.name);
    }
    const ToolResult encoded = run_tonelux(arguments, c.answers, dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    // The WAV takes the first input's stem. Cutting at the first dot is enough because the names
    // in the table hold just one and no directory.
    const std::string wav = c.inputs[0].name.substr(0, c.inputs[0].name.find('.')) + ".wav";

    // Decoded in a directory of its own, so every file there is an output.
    ScratchDirectory out;
    // Under the neutral name tape.wav, so the names of the outputs can only come from the tape
    // itself. As the directory is new, no question about overwriting can come up, which matters
    // because the run gets no keys.
    write_file_bytes(out.file("tape.wav"), read_file_bytes(dir.file(wav)));
    const ToolResult decoded = run_tonelux({"/d", "tape.wav"}, "", out.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("\n All files have been successfully decoded!\n"), std::string::npos)
        << decoded.output;
    for (const auto& [name, input] : c.outputs) {
        // Stops at the first missing output and shows the report, which tells more than a failed
        // comparison with nothing.
        ASSERT_TRUE(file_present(out.file(name))) << name << "\n" << decoded.output;
        EXPECT_EQ(read_file_bytes(out.file(name)), c.inputs[input].bytes) << name;
    }
    EXPECT_TRUE(file_present(out.file("tape.cas")));
}

// When a tape has several files, the outputs share the first file's stem. Files of different types
// are kept apart by their extension (game.bas, game.bin, game.asc); a second and third binary
// would collide and are numbered (prog_2.bin, prog_3.bin).
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRoundTrip,
    testing::Values(
        RoundTrip{"bas_1200_8_bit", {{"game.bas", small_bas}}, form_1200_8, {{"game.bas", 0}}},
        RoundTrip{"asc_1200_8_bit", {{"list.asc", small_asc}}, form_1200_8, {{"list.asc", 0}}},
        RoundTrip{"bin_1200_8_bit", {{"prog.bin", small_bin}}, form_1200_8, {{"prog.bin", 0}}},
        RoundTrip{"bin_1200_16_bit", {{"prog.bin", small_bin}}, form_1200_16, {{"prog.bin", 0}}},
        RoundTrip{"bin_1200_16_bit_inverted", {{"prog.bin", small_bin}}, form_1200_16_inverted, {{"prog.bin", 0}}},
        RoundTrip{"bin_2400", {{"prog.bin", small_bin}}, form_2400, {{"prog.bin", 0}}},
        RoundTrip{"bin_2400_inverted", {{"prog.bin", small_bin}}, form_2400_inverted, {{"prog.bin", 0}}},
        RoundTrip{"bin_3600", {{"prog.bin", small_bin}}, form_3600, {{"prog.bin", 0}}},
        RoundTrip{"bin_3600_inverted", {{"prog.bin", small_bin}}, form_3600_inverted, {{"prog.bin", 0}}},
        RoundTrip{"bas_2400_inverted", {{"game.bas", small_bas}}, form_2400_inverted, {{"game.bas", 0}}},
        RoundTrip{"asc_3600", {{"list.asc", small_asc}}, form_3600, {{"list.asc", 0}}},
        RoundTrip{"rom_behind_romstub", {{"cart.rom", rom_relocated}}, form_1200_8, {{"cart.rom", 0}}},
        RoundTrip{"rom_bloaded_directly", {{"cart.rom", rom_direct}}, form_2400, {{"cart.rom", 0}}},
        RoundTrip{"rom_split_in_two_parts", {{"cart.rom", rom_split}}, form_2400, {{"cart.rom", 0}}},
        RoundTrip{"rom_split_3600_inverted", {{"cart.rom", rom_split}}, form_3600_inverted, {{"cart.rom", 0}}},
        RoundTrip{"multi_plain_bas_bin_asc",
                  {{"game.bas", small_bas}, {"more.bin", bin_with_more}, {"list.asc", small_asc}},
                  form_1200_8,
                  {{"game.bas", 0}, {"game.bin", 1}, {"game.asc", 2}}},
        RoundTrip{"multi_chained_bins", {{"prog.bin", small_bin}, {"next.bin", second_bin}}, form_2400,
                  {{"prog.bin", 0}, {"prog_2.bin", 1}}},
        RoundTrip{"multi_chained_3600_inverted",
                  {{"prog.bin", small_bin}, {"next.bin", second_bin}, {"last.bin", bin_with_more}},
                  form_3600_inverted,
                  {{"prog.bin", 0}, {"prog_2.bin", 1}, {"prog_3.bin", 2}}},
        RoundTrip{"multi_plain_2400", {{"list.asc", small_asc}, {"more.bin", bin_with_more}}, form_2400,
                  {{"list.asc", 0}, {"list.bin", 1}}},
        RoundTrip{"multi_plain_1200_16_bit_inverted", {{"game.bas", small_bas}, {"more.bin", bin_with_more}},
                  form_1200_16_inverted,
                  {{"game.bas", 0}, {"game.bin", 1}}},
        RoundTrip{"rom_behind_romstub_1200_16_bit_inverted", {{"cart.rom", rom_relocated}}, form_1200_16_inverted,
                  {{"cart.rom", 0}}},
        RoundTrip{"rom_bloaded_directly_3600", {{"cart.rom", rom_direct}}, form_3600, {{"cart.rom", 0}}},
        RoundTrip{"asc_1200_16_bit", {{"list.asc", small_asc}}, form_1200_16, {{"list.asc", 0}}}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A file on a tape in the classic converters' form: its header block and
// its data block.
std::vector<ClassicBlock> classic_file(std::uint8_t identification, const std::string& name, const Bytes& data)
{
    // The header is 16 bytes: the type byte ten times, then six characters of name. "game" with
    // 0xD0 gives ten times 0xD0, the four letters and two blanks; a name longer than six is cut.
    Bytes header(10, identification);
    for (std::size_t i = 0; i < 6; ++i) {
        header.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    }
    return {{true, header}, {false, data}};
}

// The data block without the first byte of the file, since on tape the type stands in the header
// block. That leaves 1030 bytes, and the decoder has to put the byte back to return all 1031.
const Bytes classic_bin_data = slice(small_bin, 1, small_bin.size() - 1);

// Stores the recording as tape.wav, the name that the expected reports and file lists rely on, and
// runs the given key on it. The full result is returned for tests that also look at standard
// error.
ToolResult decode_run(const ScratchDirectory& dir, const Bytes& wav, const std::string& key,
                      const std::string& answers = "")
{
    write_file_bytes(dir.file("tape.wav"), wav);
    return run_tonelux({key, "tape.wav"}, answers, dir.path());
}

// The transcript on standard output.
std::string decode_in(const ScratchDirectory& dir, const Bytes& wav, const std::string& key, int* status,
                      const std::string& answers = "")
{
    const ToolResult r = decode_run(dir, wav, key, answers);
    *status = r.status;
    return r.output;
}

// Lists hidden files too, so a stray temporary file cannot escape a comparison. The names come in
// the order ls prints them, and expected lists have to be written in that order.
std::vector<std::string> files_in(const ScratchDirectory& dir)
{
    const ToolResult r = run_program_in("ls", {"-A"}, "", dir.path());
    std::vector<std::string> names;
    std::string line;
    for (char c : r.output) {
        // ls ends each name with a line break when its output is not a terminal, so nothing is
        // left over after the loop.
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    return names;
}

// A recording that must be turned down as a whole, with the text and the status the user gets.
struct Refusal {
    const char* name;
    // Made by the case that checks it: every test process registers every
    // row, and only one of them runs in it.
    Bytes (*file)();
    std::string expected_after_banner;
    int status;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a valid WAV and then changes one field. Offset 20 is where the format tag stands in a
// plain WAV: 12 bytes of RIFF header, then 8 bytes of chunk name and length. The rate of 11025 Hz
// is acceptable, so the tag is the only reason for a refusal.
Bytes wav_with_format_tag(std::uint16_t tag)
{
    Bytes wav = to_wav(Recording{11025, std::vector<float>(100, 0.0f)}, 16, 1);
    put_word(wav, 20, tag);
    return wav;
}

// Fits both the silence and the noise, which have the same rate and length: 3 times 44100 samples
// give 00:03.
const std::string silence_report = "\n Decoding \"tape.wav\": 44100 Hz, 16 bit, 1 channel, 00:03\n";

// Starts from silence, so the recording holds nothing but the noise, and lasts as long as the
// silent one so that both share one report line.
Recording noise_only()
{
    Recording r{44100, std::vector<float>(44100 * 3, 0.0f)};
    add_white_noise(r, 0.0, 7);
    // Brings the noise down to 0.3 of its level after it has been added, so the loudness is set
    // here and not by the call above.
    for (float& v : r.samples) {
        v = 0.3f * v;
    }
    return r;
}

class DecodeRefusal : public testing::TestWithParam<Refusal> {};

// Every refusal must leave the directory as it was, with no CAS file and no partial output beside
// the recording.
TEST_P(DecodeRefusal, EndsWithItsErrorAndWritesNothing)
{
    const Refusal& c = GetParam();
    ScratchDirectory dir;
    const ToolResult r = decode_run(dir, c.file(), "/d");
    EXPECT_TRUE(shown_as(r, banner + c.expected_after_banner));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"tape.wav"});
}

// The rows follow the stages of reading. What is no WAV at all ends with 20, and a WAV of a kind
// that cannot be used ends with 23 before any report. Silence and noise are valid recordings, so
// their line with rate and length is printed first and the error follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRefusal,
    testing::Values(
        Refusal{"text_file_is_no_wav", [] { return text("10 PRINT \"HELLO\"\r\n"); },
                error_text(20) + " tape.wav: no RIFF/WAVE header\n", 20},
        Refusal{"empty_file_is_no_wav", [] { return Bytes{}; }, error_text(20) + " tape.wav: no RIFF/WAVE header\n", 20},
        Refusal{"adpcm_cannot_be_taken", [] { return wav_with_format_tag(2); },
                error_text(23) + " format tag 2 (ADPCM) is not PCM or float\n", 23},
        Refusal{"rate_below_8_khz", [] { return to_wav(Recording{4000, std::vector<float>(4000, 0.0f)}); },
                error_text(23) + " sample rate 4000 Hz lies outside 8000..192000 Hz\n", 23},
        Refusal{"silence_holds_no_tape",
                [] { return to_wav(Recording{44100, std::vector<float>(44100 * 3, 0.0f)}); },
                silence_report + error_text(23) + " No MSX tape signal was found in the recording\n", 23},
        Refusal{"white_noise_holds_no_tape", [] { return to_wav(noise_only()); },
                silence_report + error_text(23) + " No MSX tape signal was found in the recording\n", 23}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Looks at standard error alone, to make sure that the reason for the refusal arrives there
// together with the message.
TEST(DecodeRefusalDetail, UnsupportedFormatSaysWhy)
{
    ScratchDirectory dir;
    const ToolResult r = decode_run(dir, wav_with_format_tag(2), "/d");
    EXPECT_EQ(r.status, 23);
    const std::string& output = r.errors;
    const std::size_t at = output.find(error_text(23));
    ASSERT_NE(at, std::string::npos) << output;
    // A detail line of its own under the message.
    const std::string detail = output.substr(at + error_text(23).size());
    // More than three characters, so a bare line break or a few blanks do not pass for an
    // explanation.
    EXPECT_GT(detail.size(), 3u) << output;
    EXPECT_EQ(detail.back(), '\n');
}

// A name as it stands in a tape header, and the file name that has to come out of it.
struct HostileName {
    const char* name;
    std::string tape_name;
    std::string output;
};

void PrintTo(const HostileName& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeHostileName : public testing::TestWithParam<HostileName> {};

// A tape can carry any six bytes as a name. Whatever they are, the file must land in the current
// directory, and its contents must not suffer from the change of name.
TEST_P(DecodeHostileName, BecomesAPlainFileInTheDirectory)
{
    const HostileName& c = GetParam();
    ScratchDirectory dir;
    int status = 0;
    const Recording r = classic_tape(classic_file(0xD0, c.tape_name, classic_bin_data), 2400, false);
    decode_in(dir, to_wav(r, 8), "/d", &status);
    EXPECT_EQ(status, 0);
    // Compares the whole listing, so a file written under a second name would be noticed as well.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{c.output, "tape.cas", "tape.wav"}));
    EXPECT_EQ(read_file_bytes(dir.file(c.output)), small_bin);
}

// In "../../" the leading dot and both slashes become underscores while the other dots stay, which
// gives "_._.._". The control bytes are each replaced: 01 a b 7F 1B becomes "_ab__". Their literal
// is in two pieces because a hex escape takes in every hex digit after it, and a and b are hex
// digits.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeHostileName,
    testing::Values(HostileName{"parent_directories", "../../", "_._.._.bin"},
                    HostileName{"option_like", "-rf", "_rf.bin"},
                    HostileName{"control_bytes", std::string("\x01" "ab\x7f\x1b", 5), "_ab__.bin"},
                    HostileName{"leading_dot", ".hide", "_hide.bin"},
                    HostileName{"windows_device", "con", "_con.bin"},
                    HostileName{"blank_name", "      ", "noname.bin"}),
    [](const testing::TestParamInfo<HostileName>& info) { return std::string(info.param.name); });

// The names differ only in case and still count as the same, because on some file systems the
// second file would replace the first. The second keeps its own spelling and gets the number:
// SAME_2.bin.
TEST(DecodeNames, TwoFilesOfOneNameAreNumbered)
{
    ScratchDirectory dir;
    std::vector<ClassicBlock> blocks = classic_file(0xD0, "same", classic_bin_data);
    const std::vector<ClassicBlock> again = classic_file(0xD0, "SAME", classic_bin_data);
    // One tape of four blocks, header and data twice, so both files are decoded in a single run.
    blocks.insert(blocks.end(), again.begin(), again.end());
    int status = 0;
    decode_in(dir, to_wav(classic_tape(blocks, 1200, true), 8), "/d", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"SAME_2.bin", "same.bin", "tape.cas", "tape.wav"}));
}

// The times follow from the tape's layout. The header's bytes begin after 2.5 s of silence and
// 16000 leader cycles of 18 samples, 6.67 s, hence 00:09. The data begins at 11.98 s, its 1030
// bytes of 396 samples last 9.44 s, and a second of silence brings the end to 00:22. The size of
// 1031 counts the type byte that the file has and the data block does not.
const std::string clean_report =
    "\n Decoding \"tape.wav\": 43200 Hz, 8 bit, 1 channel, 00:22\n"
    "\n  [ 00:09 ] game.bin: BIN (binary program), tape name \"game\", start 0xC000, end 0xC3FF, exec 0xC000, "
    "1031 bytes, 1200 baud, normal polarity\n"
    "\n All files have been successfully decoded!\n";

// Compares the whole output, so an extra line or a changed number in the report of an undamaged
// tape is noticed.
TEST(DecodeReport, CleanTape)
{
    ScratchDirectory dir;
    int status = 0;
    const std::string output =
        decode_in(dir, to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false), 8), "/d",
                  &status);
    EXPECT_EQ(output, banner + clean_report + farewell);
    EXPECT_EQ(status, 0);
}

// The listing must read exactly like the report of a decoding, down to the success line; the only
// difference allowed is that no file appears.
TEST(DecodeReport, ListingWritesNothing)
{
    ScratchDirectory dir;
    int status = 0;
    const std::string output =
        decode_in(dir, to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false), 8), "/l",
                  &status);
    EXPECT_EQ(output, banner + clean_report + farewell);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"tape.wav"});
}

TEST(DecodeReport, TruncatedLastBlockIsInDoubt)
{
    ScratchDirectory dir;
    Recording r = classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false);
    // Cut in the middle of the data block: 2.5 s silence, 16000 leader
    // cycles and the header, 1 s silence, 4000 cycles, then half the data.
    r.samples.resize(r.samples.size() - 43200 - 1031 * 11 * 36 / 2);
    // The cut falls 203,742 samples into the data, which is 514.5 frames. With the type byte,
    // offsets 0 to 514 are whole, offset 515 is the byte cut in half, and 516 to 1030 are the 515
    // that never came.
    const ToolResult run = decode_run(dir, to_wav(r, 8), "/d");
    const std::string& output = run.output;
    // A damaged tape does not end with 0 even though a file is written, so a script can tell the
    // two cases apart.
    EXPECT_EQ(run.status, 23);
    EXPECT_NE(output.find("the data block ends before the end address its header names"), std::string::npos)
        << output;
    // The bytes that never came count, not one byte for the cut.
    EXPECT_NE(output.find("      cut at 00:16: 515 of 1,031 bytes missing (offsets 516..1,030)\n"), std::string::npos)
        << output;
    // The verdict is the reason of status 23: on standard error.
    EXPECT_EQ(run.errors, "\n 1 file and 516 bytes in doubt: see the report above.\n");
    // What was read is kept.
    EXPECT_TRUE(file_present(dir.file("game.bin")));
}

TEST(DecodeReport, DamagedBytesAreListedWithTheirPlace)
{
    ScratchDirectory dir;
    Recording r = classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false);
    // 20 ms of silence in the data block (a little over two frames)
    // costs the bytes under it, and only those.
    dropout(r, 12.3, 20.0);
    const ToolResult run = decode_run(dir, to_wav(r, 8), "/d");
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 23);
    // The gap begins 13,824 samples into the data and lasts 864. It takes the last stop bit of
    // byte 34, all of bytes 35 and 36, and the 36 samples of the start bit of byte 37. Bytes are
    // counted from zero, blocks from one, so the data block is block 2.
    EXPECT_NE(output.find("      byte 35 of block 2 at 00:12: no start bit, not recovered\n"
                          "      byte 36 of block 2 at 00:12: no start bit, not recovered\n"
                          "      byte 37 of block 2 at 00:12: no start bit, not recovered\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(run.errors, "\n 1 file and 3 bytes in doubt: see the report above.\n");
    const Bytes decoded = read_file_bytes(dir.file("game.bin"));
    // The lost bytes must keep their places, or everything after them would shift. The loop below
    // also needs equal lengths to index both arrays.
    ASSERT_EQ(decoded.size(), small_bin.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        differing += decoded[i] != small_bin[i] ? 1 : 0;
    }
    // At most three and not exactly three, because whatever stands in for a lost byte may happen
    // to equal the original.
    EXPECT_LE(differing, 3u);
}

// The two halves of a file, each without its partner: a block whose contents are no header, then a
// header with no data after it. The report must mention both, and the stray bytes are kept under a
// numbered name.
TEST(DecodeReport, HeaderWithoutDataAndDataWithoutHeader)
{
    ScratchDirectory dir;
    // front() takes the header block alone. The stray block is marked as a header too, but it does
    // not begin with ten equal type bytes, so it cannot be read as one.
    std::vector<ClassicBlock> blocks = {{true, text("stray block")}, classic_file(0xD3, "lonely", {}).front()};
    int status = 0;
    const std::string output = decode_in(dir, to_wav(classic_tape(blocks, 1200, false), 8), "/d", &status);
    EXPECT_EQ(status, 23);
    EXPECT_NE(output.find("      the header has no data block after it\n"), std::string::npos) << output;
    EXPECT_NE(output.find("block01.dat: block of no standard file, 11 bytes"), std::string::npos) << output;
    EXPECT_EQ(read_file_bytes(dir.file("block01.dat")), text("stray block"));
}

// The missing CAS shows that the question comes before anything is written; a refusal halfway
// would leave some of the outputs behind.
TEST(DecodeOverwrite, NoKeepsTheFileAndWritesNothing)
{
    ScratchDirectory dir;
    write_file_text(dir.file("game.bin"), "mine");
    int status = 0;
    const std::string output =
        decode_in(dir, to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false), 8), "/d",
                  &status, "n");
    EXPECT_EQ(status, 11);
    EXPECT_NE(output.find("\n ATTENTION: Overwrite previously decoded files ? [Y/N] - "), std::string::npos);
    EXPECT_EQ(read_file_bytes(dir.file("game.bin")), text("mine"));
    EXPECT_FALSE(file_present(dir.file("tape.cas")));
}

// The counterpart of the test above: the same tape and the same older file, with y as the only
// change. The four old bytes must be gone completely.
TEST(DecodeOverwrite, YesReplacesIt)
{
    ScratchDirectory dir;
    write_file_text(dir.file("game.bin"), "mine");
    int status = 0;
    decode_in(dir, to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false), 8), "/d",
              &status, "y");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file_bytes(dir.file("game.bin")), small_bin);
}

}  // namespace

namespace {

// The tape through the real LAME at 128 kbps and back through its decoder:
// what a tape kept as MP3 and played into the recorder again would be.
struct Mp3Case {
    // Also the name of the test, so the rows need different ones.
    const char* name;
    // The keys for the encoding, which decide speed, sample form and polarity of the tape that
    // goes through the MP3.
    std::string answers;
};

void PrintTo(const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeMp3RoundTrip : public testing::TestWithParam<Mp3Case> {};

// MP3 does not keep the samples as they were, so the decoder has to recover the bytes from a
// changed waveform, and the file must still come back exact.
TEST_P(DecodeMp3RoundTrip, At128Kbps)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("prog.bin"), small_bin);
    ASSERT_EQ(run_tonelux({"/e", "prog.bin"}, GetParam().answers, dir.path()).status, 0);
    // LAME is called directly because the program's own export accepts only 192, 256 and 320
    // kbit/s.
    const ToolResult encoded = run_program_in("lame", {"--silent", "-b", "128", "prog.wav", "prog.mp3"}, "", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.errors;
    const ToolResult back = run_program_in("lame", {"--silent", "--decode", "prog.mp3", "back.wav"}, "", dir.path());
    ASSERT_EQ(back.status, 0) << back.errors;
    ScratchDirectory out;
    // The first directory still holds the original prog.bin. Decoding in another one makes sure
    // that the file compared at the end was really decoded.
    write_file_bytes(out.file("back.wav"), read_file_bytes(dir.file("back.wav")));
    const ToolResult decoded = run_tonelux({"/d", "back.wav"}, "", out.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_EQ(read_file_bytes(out.file("prog.bin")), small_bin) << decoded.output;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeMp3RoundTrip,
                         testing::Values(Mp3Case{"bin_1200_16_bit", form_1200_16},
                                         Mp3Case{"bin_2400_inverted", form_2400_inverted},
                                         Mp3Case{"bin_1200_8_bit", form_1200_8}),
                         [](const testing::TestParamInfo<Mp3Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Progress is meant for someone watching a terminal. The same recording is listed twice, on a
// terminal and into a pipe, and the progress text may appear only in the first.
TEST(DecodeProgress, ShownOnATerminalAndWipedAtTheEnd)
{
    ScratchDirectory dir;
    Recording r = classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false, 44100);
    r.samples.resize(44100 * 125, 0.0f);  // two minutes: over 10 MB at 16 bits
    write_file_bytes(dir.file("tape.wav"), to_wav(r));
    // The script command gives the program a pseudo-terminal as output. Its options keep it
    // silent, pass on the program's exit status and flush after each write; its own log goes to
    // /dev/null.
    const ToolResult on_terminal = run_program_in(
        "script", {"-qefc", std::string(TONELUX2_PROGRAM) + " /l tape.wav", "/dev/null"}, "", dir.path(),
        child_environment({}, {"CLICOLOR_FORCE"}));
    // The line is wiped by going back to its start, writing blanks over it and going back again,
    // so that the report can begin on an empty line.
    EXPECT_NE(on_terminal.output.find("\r Reading the tape: 100 %\r                         \r"), std::string::npos)
        << on_terminal.output;
    const ToolResult piped = run_tonelux({"/l", "tape.wav"}, "", dir.path());
    EXPECT_EQ(piped.output.find("Reading the tape"), std::string::npos);
    EXPECT_EQ(piped.status, 0);
}

}  // namespace

namespace {

// A limit on file size stands in for a full disk. The test writes the recording itself, so the
// limit, which is set for the child, does not apply to it.
TEST(DecodeOutputFault, FullDiskIsError13AndLeavesNoCutFile)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("tape.wav"),
                     to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 2400, false), 8));
    ChildOptions options;
    // The write has to fail inside the file and not at its start. POSIX also sends a signal at
    // this limit that ends a process by default, so status 13 shows that the program stayed in
    // control.
    options.file_size_limit = 1000;  // the BIN is 1031 bytes
    const ToolResult r = run_tonelux_with(options, {"/d", "tape.wav"}, "", dir.path());
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.errors, error_text(13) + " game.bin: File too large\n");
    EXPECT_FALSE(file_present(dir.file("game.bin")));
    // The second name is checked as well, so a failed write may not leave its bytes behind under a
    // temporary name.
    EXPECT_FALSE(file_present(dir.file("game.bin.tmp")));
}

}  // namespace

namespace {

// The verdict as the user meets it: status 23 and, per file, what is
// wrong, on recordings in the classic form (1200 baud at 43200 Hz: a cell
// of 36 samples, a frame of 396).
constexpr std::size_t frame_samples = 396;
// Where a binary's data block begins on its classic tape: half a second
// of silence, the header's 2 s of silence, 16000 leader cycles and 16
// bytes, then 1 s of silence and 4000 leader cycles.
constexpr std::size_t bin_data_start = 21600 + 86400 + 16000 * 18 + 16 * frame_samples + 43200 + 4000 * 18;

const Bytes big_bin = bin_image(0xA000, 0xABFF, 0xA000, 3072);  // 3079 bytes
const Bytes cut_bin = bin_image(0xA000, 0xA18C, 0xA000, 397);   // 404 bytes

// A damaged recording, the pieces of text that must appear about it, and the files that are still
// written.
struct VerdictRun {
    const char* name;
    // A function and not a finished recording, so that only the case that runs has to build its
    // samples.
    std::function<Recording()> make;
    std::vector<std::string> output_holds;
    std::vector<std::string> written;  // the files /d leaves besides tape.wav and tape.cas
};

void PrintTo(const VerdictRun& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeVerdictRun : public testing::TestWithParam<VerdictRun> {};

TEST_P(DecodeVerdictRun, EndsWithStatus23AndSaysWhatIsWrong)
{
    const VerdictRun& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("tape.wav"), to_wav(c.make(), 8));
    const ToolResult r = run_tonelux({"/d", "tape.wav"}, "", dir.path());
    // The report goes to standard output and the verdict to standard error. Joining them lets a
    // row list its expected texts without saying where each one appears.
    const std::string text = r.output + r.errors;
    EXPECT_EQ(r.status, 23) << text;
    EXPECT_EQ(text.find("successfully decoded"), std::string::npos) << text;
    for (const std::string& part : c.output_holds) {
        EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:" << text;
    }
    // The names are added at the end without sorting, so a row's own files must come before
    // "tape.cas" in the listing, as block01.dat and game.bas do.
    std::vector<std::string> expected = c.written;
    expected.push_back("tape.cas");
    expected.push_back("tape.wav");
    EXPECT_EQ(files_in(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeVerdictRun,
    testing::Values(
        VerdictRun{"basic_cut_in_its_data_block",
                   [] {
                       const Bytes program = bas_image(300);
                       Recording r = classic_tape(
                           classic_file(0xD3, "game", concat({slice(program, 1, 299), Bytes(7, 0)})), 1200, false);
                       // Keeps 150 whole bytes of the data and two samples more, too few for
                       // another bit. With the type byte that makes the 151 bytes of the report,
                       // and the end mark is lost.
                       r.samples.resize(bin_data_start + 150 * frame_samples + 2);
                       return r;
                   },
                   {"game.bas: BAS (tokenized Basic program), tape name \"game\", 151 bytes",
                    "      the program ends without its end mark (seven zero bytes): the block is cut short\n",
                    "\n 1 file in doubt: see the report above.\n"},
                   {"game.bas"}},
        VerdictRun{"binary_cut_in_its_data_block",
                   [] {
                       Recording r = classic_tape(classic_file(0xD0, "game", slice(big_bin, 1, 3078)), 1200, false);
                       // 1564 whole bytes remain. With the type byte, offsets 0 to 1564 are
                       // present and 1565 to 3078 are missing, which is 1514 of 3079. The cut lies
                       // at sample 1,136,880, or 26.3 s.
                       r.samples.resize(bin_data_start + 1564 * frame_samples + 2);
                       return r;
                   },
                   {"      cut at 00:26: 1,514 of 3,079 bytes missing (offsets 1,565..3,078)\n",
                    "\n 1 file and 1,514 bytes in doubt: see the report above.\n"},
                   {"game.bin"}},
        VerdictRun{"leader_followed_by_cycles_that_frame_no_byte",
                   [] {
                       Recording r = classic_tape({{true, text("this block becomes noise")}}, 1200, false);
                       // The end of the header's leader: half a second and two seconds of silence,
                       // then 16000 cycles of 18 samples. The leader stays intact, so the decoder
                       // does expect bytes after it.
                       const std::size_t from = 21600 + 86400 + 16000 * 18;
                       for (std::size_t i = from; i < r.samples.size(); ++i) {
                           // The low tone alone: every frame's stop bits are zeros.
                           r.samples[i] = -0.8f * static_cast<float>(std::sin(6.283185307179586 * (i - from) / 36.0));
                       }
                       // Ends the tone with a second of silence, so that the signal stops before
                       // the recording does.
                       r.samples.resize(r.samples.size() + 43200, 0.0f);
                       return r;
                   },
                   {"] noise after a leader: no byte framed, 1199 baud", "\n 1 file in doubt: see the report above.\n"},
                   {}},
        VerdictRun{"recording_starts_inside_a_block",
                   [] {
                       Recording r = classic_tape(classic_file(0xD0, "game", slice(cut_bin, 1, 403)), 1200, false);
                       // Removes everything up to 150 samples into the frame of byte 100. Of the
                       // 403 bytes in the block 303 are left, the first of them without its
                       // beginning, so 302 can be read. The header is gone, hence the name
                       // block01.dat.
                       r.samples.erase(r.samples.begin(),
                                       r.samples.begin() + static_cast<long>(bin_data_start + 100 * frame_samples + 150));
                       return r;
                   },
                   {"block01.dat: block of no standard file, 302 bytes",
                    "      recording starts inside a block: 302 bytes seen\n"},
                   {"block01.dat"}}),
    [](const testing::TestParamInfo<VerdictRun>& info) { return std::string(info.param.name); });

// Any name the system allows for the recording: the MSX's name rules are
// for names that go onto a tape. The CAS of all blocks takes the
// recording's stem, lower-cased as every stem of this program.
struct RecordingName {
    const char* name;
    std::string path;  // as given to /d, from the directory the run is in
    std::string cas;
};

void PrintTo(const RecordingName& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeRecordingName : public testing::TestWithParam<RecordingName> {};

// The recording is listed first and decoded second. Listing writes nothing, so the decoding finds
// no older outputs and asks no question, which it could not get answered on an empty input.
TEST_P(DecodeRecordingName, IsTakenAsItIs)
{
    const RecordingName& c = GetParam();
    ScratchDirectory dir;
    // Made for every row, though only the last one uses it.
    run_program_in("mkdir", {"-p", "other dir"}, "", dir.path());
    write_file_bytes(dir.file(c.path),
                     to_wav(classic_tape(classic_file(0xD0, "game", classic_bin_data), 2400, false), 8));
    const ToolResult listed = run_tonelux({"/l", c.path}, "", dir.path());
    EXPECT_EQ(listed.status, 0) << listed.output << listed.errors;
    // The report repeats the path exactly as it was given, with its directory, blanks and
    // capitals; only the name of the CAS is changed.
    EXPECT_NE(listed.output.find("\n Decoding \"" + c.path + "\": 43200 Hz"), std::string::npos) << listed.output;
    const ToolResult decoded = run_tonelux({"/d", c.path}, "", dir.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output << decoded.errors;
    EXPECT_EQ(read_file_bytes(dir.file("game.bin")), small_bin);
    // Looked for in the directory of the run and not beside the recording: "other dir/Side A, take
    // 2.wav" gives "side a, take 2.cas" here.
    EXPECT_TRUE(file_present(dir.file(c.cas))) << c.cas;
}

// These names would be too long or too short for an input that goes onto a tape. A name without a
// dot is its own stem, and with 200 letters the file name is still below the 255 bytes that Linux
// file systems usually allow.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRecordingName,
    testing::Values(RecordingName{"long_name", "my_recording.wav", "my_recording.cas"},
                    RecordingName{"one_letter", "r.wav", "r.cas"},
                    RecordingName{"blank_inside", "a side.wav", "a side.cas"},
                    RecordingName{"no_dot", "recording_of_side_a", "recording_of_side_a.cas"},
                    RecordingName{"very_long_name", std::string(200, 'x') + ".wav", std::string(200, 'x') + ".cas"},
                    RecordingName{"path_in_another_directory", "other dir/Side A, take 2.wav", "side a, take 2.cas"}),
    [](const testing::TestParamInfo<RecordingName>& info) { return std::string(info.param.name); });

}  // namespace
