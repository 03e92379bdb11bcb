// The command line and the dialogue, as the user meets them: exact console
// text (colours off) and exit status.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/tool_runner.h"

namespace {

struct FlowCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string answers;
    std::string expected_after_banner;
    int status;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<FlowCase> {};

TEST_P(CommandLine, PrintsExactlyAndEndsWithItsStatus)
{
    const FlowCase& c = GetParam();
    ScratchDirectory dir;
    const ToolResult r = run_tonelux(c.arguments, c.answers, dir.path());
    EXPECT_EQ(r.output, banner + c.expected_after_banner);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        FlowCase{"no_arguments_hint", {}, "", "\n To get help on command line options use /? key...\n\n", 0},
        FlowCase{"help", {"/?"}, "", usage, 0},
        FlowCase{"help_ignores_the_rest", {"/?x", "a", "b"}, "", usage, 0},
        FlowCase{"encode_without_name", {"/e"}, "", error_text(2), 2},
        FlowCase{"encode_with_two_names", {"/e", "ab.bas", "cd.bas"}, "", error_text(1), 1},
        FlowCase{"multi_with_one_name", {"/m", "ab.bas"}, "", error_text(1), 1},
        FlowCase{"unknown_key", {"/x", "ab.bas"}, "", error_text(1), 1},
        FlowCase{"key_without_slash", {"e", "ab.bas"}, "", error_text(1), 1},
        FlowCase{"slash_alone", {"/", "ab.bas"}, "", error_text(1), 1},
        FlowCase{"decode_without_name", {"/d"}, "", error_text(2), 2},
        FlowCase{"name_of_13_characters", {"/e", "abcdefghi.bas"}, "", error_text(1), 1},
        FlowCase{"one_letter_stem", {"/e", "a.bas"}, "", error_text(1), 1},
        FlowCase{"second_name_checked_in_multi", {"/m", "ab.bas", "c"}, "", error_text(1), 1},
        FlowCase{"decode_of_a_missing_recording", {"/d", "GAME.WAV", "more"}, "", error_text(6), 6},
        FlowCase{"decode_accepts_12_characters", {"/Decode", "abcdefgh.wav"}, "", error_text(6), 6},
        FlowCase{"list_without_name", {"/l"}, "", error_text(2), 2},
        FlowCase{"list_of_a_missing_recording", {"/L", "game.wav"}, "", error_text(6), 6},
        FlowCase{"speed_key_4_not_echoed", {"/e", "ab.bas"}, "4", q_speed + error_text(3), 3},
        FlowCase{"no_key_at_all", {"/e", "ab.bas"}, "", q_speed + error_text(3), 3},
        FlowCase{"escape_byte_refused", {"/e", "ab.bas"}, "\x1b[A", q_speed + error_text(3), 3},
        FlowCase{"sampling_key_3_refused", {"/e", "ab.bas"}, "13", q_speed + "1" + q_sampling + error_text(3), 3},
        FlowCase{"speed_3_skips_sampling", {"/e", "ab.bas"}, "3x",
                 q_speed + "3" + q_waveform + error_text(3), 3},
        FlowCase{"mp3_n_echoed_upper_no_bitrate", {"/e", "missing.bas"}, "221n",
                 q_speed + "2" + q_sampling + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + error_text(6), 6},
        FlowCase{"bitrate_key_refused", {"/e", "missing.bas"}, "211y9",
                 q_speed + "2" + q_sampling + "1" + q_waveform + "1\n" + q_mp3 + "Y\n" + q_bitrate + error_text(3), 3},
        FlowCase{"note_after_last_question_at_3600", {"/e", "missing.bas"}, "31N",
                 q_speed + "3" + q_waveform + "1\n" + q_mp3 + "N\n" + note_3600 + error_text(6), 6},
        FlowCase{"twelve_character_name_reaches_the_file", {"/e", "abcdefgh.bas"}, "111n",
                 q_speed + "1" + q_sampling + "1" + q_waveform + "1\n" + q_mp3 + "N\n" + error_text(6), 6}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(Colours, ErrorIsRedThenBackToTheTerminalsOwn)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/x", "ab"}, "", dir.path(), {"CLICOLOR_FORCE=1"});
    EXPECT_EQ(r.status, 1);
    const std::string red_message = "\x1b[0;91m ERROR: Incorrect parameter passed to command line...\n\n\x1b[0m";
    EXPECT_NE(r.output.find(red_message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("\x1b]0;"), std::string::npos) << "a title is for terminals only";
}

TEST(Colours, OffWhenNotATerminal)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/x", "ab"}, "", dir.path());
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
}

}  // namespace
