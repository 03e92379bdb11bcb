// File names that a shell would read as commands, words or options. Each
// one either works on the file it names, under the names derived from it,
// or is refused by the command line's name check (error 1); and none of
// them makes anything happen besides the encoding: the directory holds
// exactly the inputs and the outputs afterwards, so a stray `touch`, a
// leftover batch or backup file, or a file named after a piece of the name
// would show. Every name follows "--", so that one beginning with "-" is a
// name and no option.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

// The console shows names lower-cased, as the program uses them.
std::string shown(std::string name)
{
    for (char& ch : name) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return name;
}

struct NameCase {
    const char* name;        // test name
    std::string file_name;   // as typed on the command line
    bool accepted;           // false: the name check refuses it
    std::string wav_name;    // the WAV an accepted first name gives
    std::string mp3_name;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

std::set<std::string> directory_contents(const ScratchDirectory& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const Bytes program = bas_image(60);
const std::string second_character_refusal = "the second character is not between '0' and 'z'\n";
const std::string plain_dialogue = "111nn";
// Speed 1200, 8-bit, normal, MP3 at 192 kbit/s, no playback.
const std::string mp3_dialogue = "111y1n";

class HostileNames : public testing::TestWithParam<NameCase> {};
// The names that get past the name check, which alone reach the encoder.
class HostileNamesAccepted : public HostileNames {};

TEST_P(HostileNames, SingleFile)
{
    const NameCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file(c.file_name), program);
    const ToolResult r = run_tonelux(names_after_end_of_options({"/e", c.file_name}), plain_dialogue, dir.path());
    if (!c.accepted) {
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_TRUE(shown_as(r, banner + error_text(1) + " " + c.file_name + ": " + second_character_refusal));
        EXPECT_EQ(directory_contents(dir), (std::set<std::string>{c.file_name}));
        return;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n  [ " + shown(c.file_name) + " ]: File format - BAS (tokenized Basic program)\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(directory_contents(dir), (std::set<std::string>{c.file_name, c.wav_name}));
    EXPECT_GT(file_length(dir.file(c.wav_name)), 93);
    EXPECT_EQ(read_file_bytes(dir.file(c.file_name)), program);
}

TEST_P(HostileNames, MultiFileAsFirstAndAsSecondName)
{
    const NameCase& c = GetParam();
    {
        SCOPED_TRACE("first name");
        ScratchDirectory dir;
        write_file_bytes(dir.file(c.file_name), program);
        write_file_bytes(dir.file("plain.bas"), program);
        const ToolResult r =
            run_tonelux(names_after_end_of_options({"/m", c.file_name, "plain.bas"}), plain_dialogue, dir.path());
        if (c.accepted) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(directory_contents(dir), (std::set<std::string>{c.file_name, "plain.bas", c.wav_name}));
        } else {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_TRUE(shown_as(r, banner + error_text(1) + " " + c.file_name + ": " + second_character_refusal));
            EXPECT_EQ(directory_contents(dir), (std::set<std::string>{c.file_name, "plain.bas"}));
        }
    }
    {
        SCOPED_TRACE("second name");
        ScratchDirectory dir;
        write_file_bytes(dir.file("plain.bas"), program);
        write_file_bytes(dir.file(c.file_name), program);
        const ToolResult r =
            run_tonelux(names_after_end_of_options({"/m", "plain.bas", c.file_name}), plain_dialogue, dir.path());
        if (c.accepted) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_NE(r.output.find("\n  [ " + shown(c.file_name) + " ]: File format - "), std::string::npos) << r.output;
            EXPECT_EQ(directory_contents(dir), (std::set<std::string>{"plain.bas", c.file_name, "plain.wav"}));
        } else {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_EQ(directory_contents(dir), (std::set<std::string>{"plain.bas", c.file_name}));
        }
    }
}

TEST_P(HostileNamesAccepted, Mp3Export)
{
    const NameCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file(c.file_name), program);
    const ToolResult r = run_tonelux(names_after_end_of_options({"/e", c.file_name}), mp3_dialogue, dir.path());
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    // The encoder got the WAV and the MP3 as the names they are: the MP3
    // is there under the derived name and nothing else was made.
    EXPECT_EQ(directory_contents(dir), (std::set<std::string>{c.file_name, c.wav_name, c.mp3_name}));
    EXPECT_GT(file_length(dir.file(c.mp3_name)), 0);
    // The user keeps the 8-bit WAV beside the MP3.
    const std::vector<unsigned char> wav = read_file_bytes(dir.file(c.wav_name));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav[34], 8) << "bits per sample";
}

// Names are at most 12 characters and their second character lies between
// '0' and 'z': the rows that put a shell character second are refused.
const NameCase accepted_names[] = {
    {"semicolon_command", "g;touch pwn", true, "g;touch .wav", "g;touch .mp3"},
    {"ampersand_command", "gg&touch pwn", true, "gg&touch.wav", "gg&touch.mp3"},
    {"pipe_command", "gg|touch pwn", true, "gg|touch.wav", "gg|touch.mp3"},
    {"dollar_substitution", "gg$(touch p)", true, "gg$(touc.wav", "gg$(touc.mp3"},
    {"backquote_substitution", "g`touch p`", true, "g`touch .wav", "g`touch .mp3"},
    {"quotes", "go'x\".bas", true, "go'x\".wav", "go'x\".mp3"},
    {"space", "my game.bas", true, "my game.wav", "my game.mp3"},
    {"percent_variable", "gp%PATH%.bas", true, "gp%path%.wav", "gp%path%.mp3"},
    {"leading_dash_like_an_option", "-e.bas", true, "-e.wav", "-e.mp3"},
};

const NameCase refused_names[] = {
    {"quote_second_is_refused", "g'x.bas", false, "", ""},
    {"ampersand_second_is_refused", "g&touch pwn", false, "", ""},
    {"pipe_second_is_refused", "g|touch pwn", false, "", ""},
    {"dollar_second_is_refused", "g$(id).bas", false, "", ""},
    {"percent_second_is_refused", "g%PATH%.bas", false, "", ""},
    {"double_dash_option_is_refused", "--help.bas", false, "", ""},
};

std::string case_name(const testing::TestParamInfo<NameCase>& info)
{
    return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Accepted, HostileNames, testing::ValuesIn(accepted_names), case_name);
INSTANTIATE_TEST_SUITE_P(Refused, HostileNames, testing::ValuesIn(refused_names), case_name);
INSTANTIATE_TEST_SUITE_P(Accepted, HostileNamesAccepted, testing::ValuesIn(accepted_names), case_name);

}  // namespace
