// The MP3 made beside the WAV by the real `lame` (Debian's), read back with
// ffprobe; and what is left on disk and on the console when the encoder is
// missing, fails, or lies in the directory of the files being converted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

// A small BASIC program: the 0xFF marker and a few program bytes, enough
// for both encoders (the multi-file one looks at the first ten bytes).
const std::vector<unsigned char> small_basic = {0xFF, 0x0A, 0x80, 0x0A, 0x00, 0x91, 0x22, 0x41,
                                                0x22, 0x00, 0x00, 0x00};

// The encoder's last line for game.bas, after which the export begins.
const std::string format_line = "\n  [ game.bas ]: File format - BAS (tokenized Basic program)\n";
const std::string widening_line = "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n";
const std::string creating_mp3 = " Creating MP3 output, this may take a while. Please wait...\n";
const std::string encoder_missing = "\n WARNING: Lame encoder is not found, MP3 file will not be created...\n";
const std::string comment = "This MP3 file was produced by Tonelux2";
const std::string system_path = "/usr/bin:/bin";

std::set<std::string> directory_listing(const std::string& path)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The dots of the progress line come one per 2 seconds of encoding, so
// their number depends on the machine: they are counted, and the text is
// compared with a single dot in their place.
std::string with_one_dot(const std::string& output, int* dots)
{
    *dots = 0;
    const std::string opening = creating_mp3 + " ";
    const std::size_t at = output.find(opening);
    if (at == std::string::npos) {
        return output;
    }
    const std::size_t first_dot = at + opening.size();
    std::size_t end = first_dot;
    while (end < output.size() && output[end] == '.') {
        ++end;
    }
    *dots = static_cast<int>(end - first_dot);
    if (*dots == 0) {
        return output;
    }
    return output.substr(0, first_dot) + "." + output.substr(end);
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The WAV the same answers make without an MP3, in a directory of its own:
// what the export must leave behind.
std::vector<unsigned char> wav_made_without_mp3(const std::string& input_name, const std::string& answers,
                                                const std::string& wav_name,
                                                const std::vector<std::string>& more_inputs = {})
{
    ScratchDirectory dir;
    std::vector<std::string> arguments = {more_inputs.empty() ? "/e" : "/m", input_name};
    for (const std::string& name : more_inputs) {
        arguments.push_back(name);
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        write_file_bytes(dir.file(arguments[i]), small_basic);
    }
    const ToolResult r = run_tonelux(names_after_end_of_options(arguments), answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    return read_file_bytes(dir.file(wav_name));
}

void write_script(const std::string& path, const std::string& body)
{
    write_file_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

struct Probe {
    ToolResult run;
    std::map<std::string, std::string> fields;
};

Probe probe_mp3(const std::string& path)
{
    Probe p;
    p.run = run_program_in("ffprobe",
                           {"-v", "error", "-show_entries",
                            "stream=codec_name,channels,sample_rate,bit_rate:format=format_name,duration:"
                            "format_tags=title,comment",
                            "-of", "default=noprint_wrappers=1", path},
                           "", "/");
    std::size_t start = 0;
    while (start < p.run.output.size()) {
        std::size_t end = p.run.output.find('\n', start);
        if (end == std::string::npos) {
            end = p.run.output.size();
        }
        const std::string line = p.run.output.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            p.fields.emplace(line.substr(0, equals), line.substr(equals + 1));  // the stream's bit_rate comes first
        }
        start = end + 1;
    }
    return p;
}

double wav_seconds(const std::string& path)
{
    const DecodedWav wav = read_wav(path);
    return wav.byte_rate == 0 ? -1.0 : static_cast<double>(wav.data_size) / wav.byte_rate;
}

// ---- the real encoder ------------------------------------------------------

struct ExportCase {
    const char* name;
    std::string input_name;
    std::string answers;            // speed, sampling, waveform, MP3 yes, bitrate, closing "n"
    std::string answers_without_mp3;
    std::string wav_name;
    std::string mp3_name;
    std::string title;
    std::string bit_rate;           // bits per second, as ffprobe gives it
    std::vector<std::string> more_inputs = {};  // a multi-file tape when not empty
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealEncoder : public testing::TestWithParam<ExportCase> {};

TEST_P(RealEncoder, MakesTheTaggedMp3AndLeavesTheWavAsTheEncoderMadeIt)
{
    const ExportCase& c = GetParam();
    const std::vector<unsigned char> expected_wav =
        wav_made_without_mp3(c.input_name, c.answers_without_mp3, c.wav_name, c.more_inputs);

    ScratchDirectory dir;
    std::vector<std::string> arguments = {c.more_inputs.empty() ? "/e" : "/m", c.input_name};
    std::set<std::string> expected_files = {c.wav_name, c.mp3_name};
    for (const std::string& name : c.more_inputs) {
        arguments.push_back(name);
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        write_file_bytes(dir.file(arguments[i]), small_basic);
        expected_files.insert(arguments[i]);
    }
    // Commands a shell would run for the names with shell characters; no
    // shell is involved, so none of them may run.
    ScratchDirectory traps;
    const std::string marker = dir.file("a shell ran");
    for (const char* command : {"x", "x.wav", "x.mp3", "a1", "touch.wav"}) {
        write_script(traps.file(command), "touch '" + marker + "'\n");
    }
    const ToolResult r = run_tonelux(names_after_end_of_options(arguments), c.answers, dir.path(),
                                     {"PATH=" + traps.path() + ":" + system_path});

    EXPECT_EQ(r.status, 0) << r.output;
    int dots = 0;
    const std::string output = with_one_dot(r.output, &dots);
    EXPECT_GE(dots, 1);
    EXPECT_TRUE(ends_with(output, widening_line + creating_mp3 + " .\n " + closing_mp3 + "N\n" + farewell)) << output;
    // A 16-bit WAV is announced by the encoder and given to the encoder as
    // it is; the 16-bit form of an 8-bit one is made only by the export.
    EXPECT_EQ(occurrences(r.output, "Converting WAV file"), 1);

    EXPECT_EQ(read_file_bytes(dir.file(c.wav_name)), expected_wav);
    EXPECT_EQ(directory_listing(dir.path()), expected_files);

    Probe p = probe_mp3(dir.file(c.mp3_name));
    EXPECT_EQ(p.run.status, 0);
    EXPECT_EQ(p.run.errors, "") << "every tag must be readable";
    EXPECT_EQ(p.fields["format_name"], "mp3");
    EXPECT_EQ(p.fields["codec_name"], "mp3");
    EXPECT_EQ(p.fields["channels"], "1");
    EXPECT_EQ(p.fields["sample_rate"], "44100");
    EXPECT_EQ(p.fields["bit_rate"], c.bit_rate);
    EXPECT_EQ(p.fields["TAG:title"], c.title);
    EXPECT_EQ(p.fields["TAG:comment"], comment);
    EXPECT_NEAR(std::atof(p.fields["duration"].c_str()), wav_seconds(dir.file(c.wav_name)), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RealEncoder,
    testing::Values(
        ExportCase{"eight_bit_1200_baud_192_kbps", "game.bas", "111y1n", "111nn", "game.wav", "game.mp3",
                   "Tonelux2: Game (MSX 1200 baud) 192 kbps", "192000"},
        ExportCase{"sixteen_bit_2400_baud_256_kbps", "game.bas", "21y2n", "21nn", "game.wav", "game.mp3",
                   "Tonelux2: Game (MSX 2400 baud) 256 kbps", "256000"},
        ExportCase{"title_says_3600_baud_320_kbps", "game.bas", "31y3n", "31nn", "game.wav", "game.mp3",
                   "Tonelux2: Game (MSX 3600 baud) 320 kbps", "320000"},
        ExportCase{"name_beginning_with_dash_is_no_option", "-a.bas", "21y1n", "21nn", "-a.wav", "-a.mp3",
                   "Tonelux2: -a (MSX 2400 baud) 192 kbps", "192000"},
        ExportCase{"semicolon_in_name_runs_no_command", "a1;x.bas", "111y1n", "111nn", "a1;x.wav", "a1;x.mp3",
                   "Tonelux2: A1;x (MSX 1200 baud) 192 kbps", "192000"},
        ExportCase{"dollar_in_name_expands_nothing", "a1$x.bas", "111y1n", "111nn", "a1$x.wav", "a1$x.mp3",
                   "Tonelux2: A1$x (MSX 1200 baud) 192 kbps", "192000"},
        ExportCase{"backquotes_in_name_run_no_command", "a`x`.bas", "111y1n", "111nn", "a`x`.wav", "a`x`.mp3",
                   "Tonelux2: A`x` (MSX 1200 baud) 192 kbps", "192000"},
        ExportCase{"multi_file_tape_named_after_its_first_file", "ab.bas", "111y1n", "111nn", "ab.wav", "ab.mp3",
                   "Tonelux2: Ab (MSX 1200 baud) 192 kbps", "192000", {"cd.bas"}}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// ---- where the encoder is looked for ---------------------------------------

struct LookupCase {
    const char* name;
    std::string path;  // "{cwd}" stands for the run's own directory
    bool real_encoder_found;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncoderLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(EncoderLookup, NeverRunsALameLyingBesideTheFiles)
{
    const LookupCase& c = GetParam();
    const std::vector<unsigned char> expected_wav = wav_made_without_mp3("game.bas", "111nn", "game.wav");
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    const std::string marker = dir.file("lame from the current directory ran");
    write_script(dir.file("lame"), "touch '" + marker + "'\nfor last; do :; done\necho fake > \"$last\"\n");
    std::string path = c.path;
    const std::size_t at = path.find("{cwd}");
    if (at != std::string::npos) {
        path.replace(at, 5, dir.path());
    }

    const ToolResult r = run_tonelux({"/e", "game.bas"}, "111y1n", dir.path(), {"PATH=" + path});

    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(file_present(marker));
    EXPECT_EQ(read_file_bytes(dir.file("game.wav")), expected_wav);
    if (c.real_encoder_found) {
        EXPECT_EQ(probe_mp3(dir.file("game.mp3")).fields["TAG:title"], "Tonelux2: Game (MSX 1200 baud) 192 kbps");
        EXPECT_EQ(directory_listing(dir.path()), (std::set<std::string>{"game.bas", "game.wav", "game.mp3", "lame"}));
    } else {
        EXPECT_TRUE(ends_with(r.output, format_line + closing_wav + "N\n" + farewell)) << r.output;
        EXPECT_EQ(r.errors, encoder_missing);
        EXPECT_EQ(directory_listing(dir.path()), (std::set<std::string>{"game.bas", "game.wav", "lame"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncoderLookup,
    testing::Values(LookupCase{"dot_entry_skipped", ".:" + system_path, true},
                    LookupCase{"empty_entry_skipped", ":" + system_path, true},
                    LookupCase{"absolute_current_directory_skipped", "{cwd}:" + system_path, true},
                    LookupCase{"only_current_directory_means_missing", ".:{cwd}", false}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(NoEncoder, WarnsAndLeavesTheWavAlone)
{
    const std::vector<unsigned char> expected_wav = wav_made_without_mp3("game.bas", "111nn", "game.wav");
    ScratchDirectory dir;
    ScratchDirectory empty_bin;
    write_file_bytes(dir.file("game.bas"), small_basic);

    const ToolResult r = run_tonelux({"/e", "game.bas"}, "111y1n", dir.path(), {"PATH=" + empty_bin.path()});

    EXPECT_EQ(r.status, 0);
    // The warning on standard error; the closing line speaks of the WAV
    // alone, as no MP3 was made.
    EXPECT_TRUE(ends_with(r.output, format_line + closing_wav + "N\n" + farewell)) << r.output;
    EXPECT_EQ(r.output.find("MP3 file will not be created"), std::string::npos);
    EXPECT_EQ(r.errors, encoder_missing);
    EXPECT_EQ(read_file_bytes(dir.file("game.wav")), expected_wav);
    EXPECT_EQ(directory_listing(dir.path()), (std::set<std::string>{"game.bas", "game.wav"}));
}

// Asked for on the command line, the MP3 is part of the order: without the
// encoder nothing is asked or written, as for any other refused option.
TEST(NoEncoder, Mp3OptionIsRefusedBeforeAnythingIsWritten)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/e", "game.bas", "--mp3"}, std::vector<std::string>{"--mp3=320", "/m", "game.bas",
                                                                                         "more.bas"}}) {
        ScratchDirectory dir;
        ScratchDirectory empty_bin;
        write_file_bytes(dir.file("game.bas"), small_basic);
        write_file_bytes(dir.file("more.bas"), small_basic);
        write_file_text(dir.file("game.wav"), "older");
        const ToolResult r = run_tonelux(arguments, "111nyn", dir.path(), {"PATH=" + empty_bin.path()});
        EXPECT_EQ(r.status, 22) << arguments.back();
        EXPECT_EQ(r.output, banner) << arguments.back();
        EXPECT_EQ(r.errors, error_text(22) +
                                " --mp3: the LAME encoder (lame) is not found; install it, or give --no-mp3\n")
            << arguments.back();
        EXPECT_EQ(read_file_bytes(dir.file("game.wav")), std::vector<unsigned char>({'o', 'l', 'd', 'e', 'r'}));
        EXPECT_EQ(directory_listing(dir.path()), (std::set<std::string>{"game.bas", "more.bas", "game.wav"}));
    }
}

// ---- an encoder that fails -------------------------------------------------

struct FailureCase {
    const char* name;
    std::string input_name;
    std::string answers;
    std::string answers_without_mp3;
    std::string wav_name;
    std::string mp3_name;
    bool widened_by_export;
    std::string script;         // the stand-in encoder after it has noted its arguments
    std::string shown_output;   // what it printed, shown under the error
    std::string arguments;      // one per line, as the stand-in received them
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailingEncoder : public testing::TestWithParam<FailureCase> {};

// An 8-bit tape reaches the encoder as its 16-bit form, made beside it.
const std::string game_arguments_192 =
    "--silent\n-q\n0\n-b\n192\n-k\n-m\nm\n--cbr\n--noath\n--id3v2-latin1\n"
    "--tt\nTonelux2: Game (MSX 1200 baud) 192 kbps\n--tc\nThis MP3 file was produced by Tonelux2\n"
    "-\ngame.mp3.tmp\n";

TEST_P(FailingEncoder, EndsWithError22AndLeavesTheWavAsItWas)
{
    const FailureCase& c = GetParam();
    const std::vector<unsigned char> expected_wav = wav_made_without_mp3(c.input_name, c.answers_without_mp3, c.wav_name);
    ScratchDirectory dir;
    ScratchDirectory bin;
    write_file_bytes(dir.file(c.input_name), small_basic);
    // An MP3 of an earlier run, which the overwrite question covers and a
    // failed run leaves as it was.
    write_file_text(dir.file(c.mp3_name), "an older MP3");
    const std::string noted = bin.file("arguments");
    write_script(bin.file("lame"), "for a; do printf '%s\\n' \"$a\"; done > '" + noted + "'\n" + c.script);

    const ToolResult r = run_tonelux(names_after_end_of_options({"/e", c.input_name}), c.answers, dir.path(),
                                     {"PATH=" + bin.path() + ":" + system_path});

    EXPECT_EQ(r.status, 22);
    int dots = 0;
    const std::string output = with_one_dot(r.output, &dots);
    EXPECT_GE(dots, 1);
    EXPECT_TRUE(ends_with(output, (c.widened_by_export ? widening_line : std::string()) + creating_mp3 + " .\n "))
        << output;
    EXPECT_EQ(r.errors, error_text(22) + c.shown_output);
    EXPECT_EQ(occurrences(r.output, "Converting WAV file"), 1);
    EXPECT_EQ(read_file_bytes(noted.c_str()), std::vector<unsigned char>(c.arguments.begin(), c.arguments.end()));
    EXPECT_EQ(read_file_bytes(dir.file(c.wav_name)), expected_wav);
    // The older MP3 stays as it was: the new one was made under a name of
    // its own, which goes with the failure.
    EXPECT_EQ(directory_listing(dir.path()), (std::set<std::string>{c.input_name, c.wav_name, c.mp3_name}));
    EXPECT_EQ(read_file_bytes(dir.file(c.mp3_name)), text("an older MP3"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingEncoder,
    testing::Values(
        FailureCase{"exit_1_with_its_message_shown", "game.bas", "111y1yn", "111nn", "game.wav", "game.mp3", true,
                    "echo 'stand-in: cannot encode' >&2\nexit 1\n", "stand-in: cannot encode\n", game_arguments_192},
        FailureCase{"exit_1_after_a_partial_mp3", "game.bas", "111y1yn", "111nn", "game.wav", "game.mp3", true,
                    "for last; do :; done\necho partial > \"$last\"\nexit 1\n", "", game_arguments_192},
        FailureCase{"exit_0_without_an_mp3", "game.bas", "111y1yn", "111nn", "game.wav", "game.mp3", true, "exit 0\n",
                    "", game_arguments_192},
        FailureCase{"exit_0_with_an_empty_mp3", "game.bas", "111y1yn", "111nn", "game.wav", "game.mp3", true,
                    "for last; do :; done\n: > \"$last\"\nexit 0\n", "", game_arguments_192},
        FailureCase{"killed_by_a_signal", "game.bas", "111y1yn", "111nn", "game.wav", "game.mp3", true,
                    "kill -KILL $$\n", "", game_arguments_192},
        FailureCase{"sixteen_bit_wav_left_as_it_was", "game.bas", "31y3yn", "31nn", "game.wav", "game.mp3", false,
                    "exit 1\n", "",
                    "--silent\n-q\n0\n-b\n320\n-k\n-m\nm\n--cbr\n--noath\n--id3v2-latin1\n"
                    "--tt\nTonelux2: Game (MSX 3600 baud) 320 kbps\n--tc\nThis MP3 file was produced by Tonelux2\n"
                    "game.wav\ngame.mp3.tmp\n"},
        FailureCase{"dashed_names_passed_as_paths", "-a.bas", "111y1yn", "111nn", "-a.wav", "-a.mp3", true,
                    "exit 1\n", "",
                    "--silent\n-q\n0\n-b\n192\n-k\n-m\nm\n--cbr\n--noath\n--id3v2-latin1\n"
                    "--tt\nTonelux2: -a (MSX 1200 baud) 192 kbps\n--tc\nThis MP3 file was produced by Tonelux2\n"
                    "-\n./-a.mp3.tmp\n"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- what the encoder is given ---------------------------------------------

struct InputCase {
    const char* name;
    std::string answers;          // with an MP3
    std::string answers_16_bit;   // the same tape as a 16-bit WAV, without an MP3
    std::vector<std::string> more_inputs = {};
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncoderInput : public testing::TestWithParam<InputCase> {};

// The encoder reads the 16-bit form of the tape, byte for byte the WAV a
// 16-bit run of the same answers writes: the same cells, not the 8-bit
// file widened. A stand-in encoder keeps a copy of what it was given.
TEST_P(EncoderInput, IsTheSixteenBitFormOfTheTape)
{
    const InputCase& c = GetParam();
    const std::vector<unsigned char> sixteen_bit = wav_made_without_mp3("game.bas", c.answers_16_bit, "game.wav",
                                                                        c.more_inputs);
    ScratchDirectory dir;
    ScratchDirectory bin;
    std::vector<std::string> arguments = {c.more_inputs.empty() ? "/e" : "/m", "game.bas"};
    for (const std::string& name : c.more_inputs) arguments.push_back(name);
    for (std::size_t i = 1; i < arguments.size(); ++i) write_file_bytes(dir.file(arguments[i]), small_basic);
    const std::string given = bin.file("given.wav");
    // The input is the next to last argument ("-" for standard input); the
    // MP3 the last.
    write_script(bin.file("lame"), "while [ $# -gt 2 ]; do shift; done\nif [ \"$1\" = - ]; then cat > '" + given +
                                       "'; else cp \"$1\" '" + given + "'; fi\necho mp3 > \"$2\"\n");

    const ToolResult r = run_tonelux(arguments, c.answers, dir.path(), {"PATH=" + bin.path() + ":" + system_path});

    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file_bytes(given), sixteen_bit);
    EXPECT_FALSE(file_present(dir.file("game.wav.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncoderInput,
    testing::Values(InputCase{"eight_bit_1200_normal", "111y1n", "121nn"},
                    InputCase{"eight_bit_1200_inverted", "112y1n", "122nn"},
                    InputCase{"eight_bit_1200_multi_file", "111y1n", "121nn", {"more.bas"}},
                    InputCase{"sixteen_bit_1200", "121y1n", "121nn"},
                    InputCase{"at_2400", "22y1n", "22nn"},
                    InputCase{"at_3600", "31y1n", "31nn"}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

}  // namespace
