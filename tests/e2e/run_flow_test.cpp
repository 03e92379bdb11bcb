// The command line and the dialogue, as the user meets them: exact console
// text (colours off) and exit status.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

// Runs the program once per table row in a scratch directory of its own and compares the console
// text and exit status with what the row expects. A row carries the arguments, the keys waiting on
// standard input and the text due after the banner, so a whole dialogue is checked in one
// comparison, echoes and refusal included. The expected text is pieced together from shared
// question and error strings in the order the program prints them. Two separate tests then look at
// the raw streams for escape sequences, once with colours forced and once without.
struct FlowCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> arguments;
    // Keys for the dialogue, one character per question. When they run out the program meets end
    // of input: "13" answers the speed question with 1 and the sampling question with 3, while ""
    // ends at the first question.
    std::string answers;
    // Leaves the banner out, since the test puts it in front of each row's text.
    std::string expected_after_banner;
    // Equals the number given to error_text in the rows that end in an error, and is 0 for the
    // hint and the help.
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
    // Holds just the two files written below, so names such as missing.bas or GAME.WAV in the
    // table are sure to be absent.
    ScratchDirectory dir;
    // An input the encoders accept, and an older tape under its WAV name,
    // so that a dialogue that runs to its end stops at the overwrite
    // question when no key is left.
    write_file_bytes(dir.file("ab.bas"), bas_image(30));
    write_file_text(dir.file("ab.wav"), "an older tape");
    // The rows give bare file names, so the program has to run in the scratch directory to find
    // them.
    const ToolResult r = run_tonelux(c.arguments, c.answers, dir.path());
    // A mismatch here does not stop the test, so a wrong status is reported along with wrong text.
    EXPECT_TRUE(shown_as(r, banner + c.expected_after_banner));
    EXPECT_EQ(r.status, c.status);
}

// Has no newline at its end because the program waits for the key on the same line; an error that
// ends the dialogue there follows directly.
const std::string overwrite_single = "\n ATTENTION: Overwrite previously created WAV and MP3 files ? [Y/N] - ";
// Comes after the refused argument and a colon. A lone "/" gets this text and not the one about a
// missing slash, since it does begin with one.
const std::string other_key = "the keys are /E, /M, /D and /L (/? or --help for help)\n";
const std::string no_slash = "a key begins with / (/E, /M, /D, /L; /? or --help for help)\n";
// The refusal names the second key, not the first: "/e /d" complains about /d. The forms mix, so
// "-e /Decode" counts as two keys as well.
const std::string one_key = "only one of -e, -m, -d and -l (or one key) is given\n";
// Differs from an N typed at the same question, which gives just " ab.wav: kept"; both end with
// status 11.
const std::string kept_at_end_of_input =
    " ab.wav: kept (end of input at the overwrite question: give --force or --no-clobber)\n";

// Refused arguments and missing inputs show no question, as those checks come before the dialogue.
// In the dialogue, speed 1 leads to the sampling question, while 2 and 3 go straight to the
// waveform. Accepted keys are echoed, the MP3 answer in upper case; a refused key appears only in
// the error. For example, "22N" gives speed 2, waveform 2 and MP3 N, then the 2400 note, and the
// input ends at the overwrite question with status 11.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        FlowCase{"no_arguments_hint", {}, "", help_hint, 0},
        FlowCase{"help", {"/?"}, "", usage, 0},
        FlowCase{"help_ignores_the_rest", {"/?x", "a", "b"}, "", usage, 0},
        FlowCase{"encode_without_name", {"/e"}, "", error_text(2) + " /e: no file name given\n", 2},
        FlowCase{"encode_with_two_names", {"/e", "ab.bas", "cd.bas"}, "",
                 error_text(1) + " /e: one file name only (several: /m)\n", 1},
        FlowCase{"multi_with_one_name", {"/m", "ab.bas"}, "", error_text(1) + " /m: two file names or more (one: /e)\n",
                 1},
        FlowCase{"unknown_key", {"/x", "ab.bas"}, "", error_text(1) + " /x: " + other_key, 1},
        FlowCase{"key_without_slash", {"e", "ab.bas"}, "", error_text(1) + " e: " + no_slash, 1},
        FlowCase{"slash_alone", {"/", "ab.bas"}, "", error_text(1) + " /: " + other_key, 1},
        FlowCase{"decode_without_name", {"/d"}, "", error_text(2) + " /d: no file name given\n", 2},
        FlowCase{"name_of_13_characters", {"/e", "abcdefghi.bas"}, "",
                 error_text(1) + " abcdefghi.bas: more than 12 characters\n", 1},
        FlowCase{"one_letter_stem", {"/e", "a.bas"}, "",
                 error_text(1) + " a.bas: the second character is not between '0' and 'z'\n", 1},
        FlowCase{"second_name_checked_in_multi", {"/m", "ab.bas", "c"}, "",
                 error_text(1) + " c: fewer than 2 characters\n", 1},
        FlowCase{"decode_of_a_missing_recording", {"/d", "GAME.WAV", "more"}, "",
                 error_text(6) + " GAME.WAV: No such file or directory\n", 6},
        FlowCase{"decode_accepts_12_characters", {"/Decode", "abcdefgh.wav"}, "",
                 error_text(6) + " abcdefgh.wav: No such file or directory\n", 6},
        FlowCase{"list_without_name", {"/l"}, "", error_text(2) + " /l: no file name given\n", 2},
        FlowCase{"list_of_a_missing_recording", {"/L", "game.wav"}, "",
                 error_text(6) + " game.wav: No such file or directory\n", 6},
        FlowCase{"list_option_asks_nothing", {"-l", "game.wav"}, "",
                 error_text(6) + " game.wav: No such file or directory\n", 6},
        FlowCase{"speed_key_4_not_echoed", {"/e", "ab.bas"}, "4", q_speed + error_text(3) + " key '4': press 1, 2 or 3\n", 3},
        FlowCase{"no_key_at_all", {"/e", "ab.bas"}, "",
                 q_speed + error_text(3) + " end of input at the speed question: give --baud\n", 3},
        FlowCase{"escape_byte_refused", {"/e", "ab.bas"}, "\x1b[A",
                 q_speed + error_text(3) + " key 0x1B: press 1, 2 or 3\n", 3},
        FlowCase{"sampling_key_3_refused", {"/e", "ab.bas"}, "13",
                 q_speed + "1" + q_sampling + error_text(3) + " key '3': press 1 or 2\n", 3},
        FlowCase{"end_of_input_at_sampling", {"/e", "ab.bas"}, "1",
                 q_speed + "1" + q_sampling + error_text(3) + " end of input at the sampling question: give --bits\n",
                 3},
        FlowCase{"end_of_input_at_waveform", {"/e", "ab.bas"}, "2",
                 q_speed + "2" + q_waveform + error_text(3) +
                     " end of input at the waveform question: give --normal or --inverted\n",
                 3},
        FlowCase{"end_of_input_at_mp3", {"/e", "ab.bas"}, "21",
                 q_speed + "2" + q_waveform + "1\n" + q_mp3 + error_text(3) +
                     " end of input at the MP3 question: give --mp3 or --no-mp3\n",
                 3},
        FlowCase{"mp3_key_refused", {"/e", "ab.bas"}, "21x",
                 q_speed + "2" + q_waveform + "1\n" + q_mp3 + error_text(3) + " key 'x': press Y or N\n", 3},
        FlowCase{"end_of_input_at_bitrate", {"/e", "ab.bas"}, "21y",
                 q_speed + "2" + q_waveform + "1\n" + q_mp3 + "Y\n" + q_bitrate + error_text(3) +
                     " end of input at the bitrate question: give --mp3=192|256|320\n",
                 3},
        FlowCase{"speed_3_skips_sampling", {"/e", "ab.bas"}, "3x",
                 q_speed + "3" + q_waveform + error_text(3) + " key 'x': press 1 or 2\n", 3},
        FlowCase{"mp3_n_echoed_upper_no_bitrate", {"/e", "ab.bas"}, "121n",
                 q_speed + "1" + q_sampling + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + overwrite_single +
                     error_text(11) + kept_at_end_of_input,
                 11},
        FlowCase{"bitrate_key_refused", {"/e", "ab.bas"}, "21y9",
                 q_speed + "2" + q_waveform + "1\n" + q_mp3 + "Y\n" + q_bitrate + error_text(3) + " key '9': press 1, 2 or 3\n", 3},
        FlowCase{"speed_2_skips_sampling", {"/e", "ab.bas"}, "2x",
                 q_speed + "2" + q_waveform + error_text(3) + " key 'x': press 1 or 2\n", 3},
        FlowCase{"note_after_last_question_at_2400", {"/e", "ab.bas"}, "22N",
                 q_speed + "2" + q_waveform + "2\n" + q_mp3 + "N\n" + note_2400 + overwrite_single + error_text(11) +
                     kept_at_end_of_input,
                 11},
        FlowCase{"note_after_last_question_at_3600", {"/e", "ab.bas"}, "31N",
                 q_speed + "3" + q_waveform + "1\n" + q_mp3 + "N\n" + note_3600 + overwrite_single + error_text(11) +
                     kept_at_end_of_input,
                 11},
        // Past the name check, the input is opened before the first question.
        FlowCase{"twelve_character_name_reaches_the_file", {"/e", "abcdefgh.bas"}, "111n",
                 error_text(6) + " abcdefgh.bas: No such file or directory\n", 6},
        FlowCase{"missing_input_refused_before_any_question", {"/e", "missing.bas"}, "111nn",
                 error_text(6) + " missing.bas: No such file or directory\n", 6},
        FlowCase{"overwrite_answered_no", {"/e", "ab.bas"}, "21nn",
                 q_speed + "2" + q_waveform + "1\n" + q_mp3 + "N\n" + note_2400 + overwrite_single + error_text(11) +
                     " ab.wav: kept\n",
                 11},
        // A name that begins with - is read as options unless it stands
        // after --; the refusal names the whole argument and says so.
        FlowCase{"name_beginning_with_dash", {"/e", "-x.bas"}, "",
                 error_text(1) + " -x.bas: unknown option (see --help); a file name that begins with - goes after --\n",
                 1},
        FlowCase{"unknown_letter_inside_a_group", {"-fx", "/e", "ab.bas"}, "",
                 error_text(1) + " -fx: unknown option (see --help); a file name that begins with - goes after --\n",
                 1},
        FlowCase{"second_key_after_encode", {"/e", "/d", "ab.bas"}, "", error_text(1) + " /d: " + one_key, 1},
        FlowCase{"second_key_after_decode", {"/d", "/l", "x.wav"}, "", error_text(1) + " /l: " + one_key, 1},
        FlowCase{"key_after_the_option_form", {"-e", "/Decode", "ab.bas"}, "", error_text(1) + " /Decode: " + one_key,
                 1},
        // A path from the root is a name, not a key.
        FlowCase{"path_from_the_root_is_a_name", {"/d", "/nowhere/xy.wav"}, "",
                 error_text(6) + " /nowhere/xy.wav: No such file or directory\n", 6}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// The output is captured, not shown on a terminal, so colours have to be forced through the
// environment. Forcing them must not bring the window title along.
TEST(Colours, ErrorIsRedThenBackToTheTerminalsOwn)
{
    // Can stay empty: the key /x is refused with status 1 before the name "ab" matters.
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/x", "ab"}, "", dir.path(), {"CLICOLOR_FORCE=1"});
    EXPECT_EQ(r.status, 1);
    // Searched for as one piece, so the order counts too: bright red on, the message with its
    // blank line, then the reset. Text slipped in between, or a reset placed before the newlines,
    // would fail.
    const std::string red_message = "\x1b[0;91m ERROR: Incorrect parameter passed to command line...\n\n\x1b[0m";
    EXPECT_NE(r.errors.find(red_message), std::string::npos) << r.errors;
    EXPECT_EQ(r.output.find(red_message), std::string::npos) << "the error is on standard error only";
    // ESC ] 0 ; is the start of the terminal sequence that sets the window title.
    EXPECT_EQ(r.output.find("\x1b]0;"), std::string::npos) << "a title is for terminals only";
    EXPECT_EQ(r.errors.find("\x1b]0;"), std::string::npos) << "a title is for terminals only";
}

// Gives the same refused command as the test above but without the forcing variable, so the two
// differ in that setting alone.
TEST(Colours, OffWhenNotATerminal)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/x", "ab"}, "", dir.path());
    // Looks for the bare ESC byte, which covers colour, title and any other escape sequence at
    // once.
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.errors.find('\x1b'), std::string::npos);
    // Without this, a program that printed nothing at all would pass the two checks above.
    EXPECT_NE(r.errors.find("ERROR"), std::string::npos);
}

}  // namespace
