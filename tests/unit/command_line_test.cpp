/*
 * Checks the file name helpers directly, then runs the option reader inside the test process. The
 * reader returns an outcome and leaves its results in two globals, program and program_run, so
 * each of its tests resets both before the call and inspects them after it. Arguments are held as
 * strings, turned into a null-terminated argv and compared with a table row. One table covers
 * modes, names and answers, and a second covers the turbo level.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "run/command_line.h"
#include "signal/turbo_signal.h"
#include "signal/signal_state.h"
#include "run/program_run.h"

namespace {

TEST(NameCheck, LengthAndSecondCharacter)
{
    struct Row {
        const char* name;
        bool accepted;
    };
    // The length includes the extension: "abcdefgh.bas" is exactly 12 characters and passes, 13
    // fail. The second character must lie in '0'..'z'; '/' is the one just before that range and
    // '{' the one just after. The first character is free, so "-a.bas" passes.
    for (const Row& r : {Row{"ab.bas", true}, Row{"a.bas", false}, Row{"abcdefgh.bas", true},
                         Row{"abcdefghi.bas", false}, Row{"a", false}, Row{"", false}, Row{"a0", true},
                         Row{"az", true}, Row{"a{", false}, Row{"a/b", false}, Row{"a\xe9", false},
                         Row{"-a.bas", true}}) {
        // The quotes make the empty name visible in a failure message.
        EXPECT_EQ(name_acceptable(r.name), r.accepted) << '"' << r.name << '"';
    }
}

TEST(NameStem, UpToTheFirstDotAtMostTheLimit)
{
    // Has room for the limit of 8 characters and the terminating zero.
    char out[16];
    name_stem("abcdefghij.b", 8, out);
    EXPECT_STREQ(out, "abcdefgh");
    name_stem("game.bas", 8, out);
    EXPECT_STREQ(out, "game");
    // The stem ends at the first dot, not the last, so "a.b.c" gives "a" and not "a.b".
    name_stem("a.b.c", 8, out);
    EXPECT_STREQ(out, "a");
}

}  // namespace

namespace {

TEST(NameRefusal, SaysWhichRuleTheNameBreaks)
{
    struct Row {
        const char* name;
        const char* reason;  // null: accepted
    };
    // A name shorter than 2 characters is refused for its length, since it has no second character
    // to judge.
    for (const Row& r : {Row{"ab.bas", nullptr}, Row{"abcdefgh.bas", nullptr},
                         Row{"abcdefghi.bas", "more than 12 characters"}, Row{"a", "fewer than 2 characters"},
                         Row{"", "fewer than 2 characters"},
                         Row{"a.bas", "the second character is not between '0' and 'z'"},
                         Row{"a\xe9.bas", "the second character is not between '0' and 'z'"}}) {
        const char* reason = name_refusal(r.name);
        if (r.reason == nullptr) {
            EXPECT_EQ(reason, nullptr) << r.name;
        } else {
            // Stops the test on a missing reason, before the text is compared.
            ASSERT_NE(reason, nullptr) << r.name;
            EXPECT_STREQ(reason, r.reason) << r.name;
        }
    }
}

TEST(PathFileName, IsWhatFollowsTheLastSeparator)
{
    struct Row {
        const char* path;
        const char* name;
    };
    // Only the separator matters, so the dot in "a.b/c" has no effect. A path that ends in a
    // separator gives an empty name, not a null pointer.
    for (const Row& r : {Row{"game.bas", "game.bas"}, Row{"dir/game.bas", "game.bas"},
                         Row{"../x/game.bas", "game.bas"}, Row{"/srv/msx/game.bas", "game.bas"},
                         Row{"a.b/c", "c"}, Row{"dir/", ""}, Row{"/", ""}}) {
        EXPECT_STREQ(path_file_name(r.path), r.name) << r.path;
    }
}

}  // namespace

namespace {

// read_command_line in the process: what the options leave in the run
// state, and the refusal it keeps for after the banner.
struct ReadCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's name
    CommandLineOutcome outcome;
    std::string given;  // speed, sampling, waveform, mp3, bitrate, playback, overwrite ('-': none)
    bool quiet;
    RunMode mode;
    // The name without its directory and in lower case, whereas first_path keeps the argument as
    // it was typed.
    std::string first_name;
    std::string first_path;
    std::string wav_path;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadCommandLine : public testing::TestWithParam<ReadCase> {};

// Packs the seven answers into one string, so a single comparison also catches an answer that was
// set by mistake. A key of 0 means the option was not given.
std::string given_keys()
{
    const GivenAnswers& g = program_run.given;
    std::string keys;
    // The order here fixes the meaning of each position in the table's strings. For example
    // "---Y1--" is mp3 yes at the first bitrate, with nothing else answered.
    for (char key : {g.speed, g.sampling, g.waveform, g.mp3, g.bitrate, g.playback, g.overwrite}) {
        keys += key == 0 ? '-' : key;
    }
    return keys;
}

TEST_P(ReadCommandLine, FillsTheRunState)
{
    const ReadCase& c = GetParam();
    // Both globals outlive a test, so options left by an earlier row would otherwise show up in
    // this one.
    reset_program_state();
    reset_program_run();
    std::vector<std::string> words = {"tonelux2"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    // The pointers refer to the strings' own storage, so words must be complete before this loop
    // and stay unchanged until the call returns.
    for (std::string& w : words) argv.push_back(w.data());
    // The closing null follows the argv convention and is not part of the count, which is taken
    // from words.
    argv.push_back(nullptr);
    EXPECT_EQ(read_command_line(static_cast<int>(words.size()), argv.data()), c.outcome);
    EXPECT_EQ(given_keys(), c.given);
    EXPECT_EQ(program_run.given.quiet, c.quiet);
    EXPECT_EQ(program.run.mode, c.mode);
    EXPECT_EQ(std::string(program.run.first_name), c.first_name);
    EXPECT_EQ(std::string(program.run.first_name_as_typed), c.first_path);
    EXPECT_EQ(std::string(program.run.wav_path), c.wav_path);
}

// In "322Y3YY" 3600 baud is key 3, 16 bits and inverted are key 2, and 320 is bitrate key 3. Help,
// version, usage and refusal leave the mode at none and the names empty, even when a key and a
// name came first. After a refused option only quiet is still picked up: "-fq" sets it but leaves
// the overwrite answer at '-'. In "-bq" and "-o -q" the q is a value, so quiet stays off.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCommandLine,
    testing::Values(
        ReadCase{"key_alone_gives_no_answer", {"/e", "GAME.BAS"}, command_line_run, "-------", false,
                 run_mode_encode_single, "game.bas", "GAME.BAS", "game.wav"},
        ReadCase{"every_answer",
                 {"-e", "-b", "3600", "--bits=16", "--inverted", "--mp3=320", "--play", "-f", "-q", "x/ab.rom"},
                 command_line_run, "322Y3YY", true, run_mode_encode_single, "ab.rom", "x/ab.rom", "ab.wav"},
        ReadCase{"no_answers_the_other_way", {"ab.bas", "--normal", "--no-mp3", "--no-play", "-n", "-m", "cd.bas"},
                 command_line_run, "--1N-NN", false, run_mode_encode_multi, "ab.bas", "ab.bas", "ab.wav"},
        ReadCase{"mp3_alone_is_the_first_rate", {"/e", "ab.bas", "--mp3"}, command_line_run, "---Y1--", false,
                 run_mode_encode_single, "ab.bas", "ab.bas", "ab.wav"},
        ReadCase{"no_mp3_after_mp3_clears_the_rate", {"/e", "ab.bas", "--mp3=256", "--no-mp3"}, command_line_run,
                 "---N---", false, run_mode_encode_single, "ab.bas", "ab.bas", "ab.wav"},
        ReadCase{"output_directory_goes_before_the_wav", {"/e", "/tmp/AB.bas", "--output=/tmp"}, command_line_run,
                 "-------", false, run_mode_encode_single, "ab.bas", "/tmp/AB.bas", "/tmp/ab.wav"},
        ReadCase{"list_key", {"/L", "tape.wav"}, command_line_run, "-------", false, run_mode_list, "tape.wav",
                 "tape.wav", ""},
        ReadCase{"help_wins_over_a_run", {"/e", "ab.bas", "-h"}, command_line_help, "-------", false, run_mode_none,
                 "", "", ""},
        ReadCase{"version", {"--version"}, command_line_version, "-------", false, run_mode_none, "", "", ""},
        ReadCase{"slash_question_mark", {"/?", "x"}, command_line_usage, "-------", false, run_mode_none, "", "",
                 ""},
        ReadCase{"wrong_value_is_kept_for_after_the_banner", {"/e", "ab.bas", "--bits=9"}, command_line_refused,
                 "-------", false, run_mode_none, "", "", ""},
        // --quiet holds for the refusal of an option before it, which
        // getopt never gets past; only what getopt would read as -q counts.
        ReadCase{"quiet_after_a_refused_option", {"/e", "ab.bas", "--bits=9", "-q"}, command_line_refused,
                 "-------", true, run_mode_none, "", "", ""},
        ReadCase{"quiet_abbreviated", {"--bits=9", "--qu", "/e", "ab.bas"}, command_line_refused, "-------", true,
                 run_mode_none, "", "", ""},
        ReadCase{"quiet_in_a_group", {"--bits=9", "-fq", "/e", "ab.bas"}, command_line_refused, "-------", true,
                 run_mode_none, "", "", ""},
        ReadCase{"q_as_the_value_of_b", {"/e", "ab.bas", "-bq"}, command_line_refused, "-------", false,
                 run_mode_none, "", "", ""},
        ReadCase{"q_as_the_value_of_o", {"/e", "ab.bas", "-o", "-q"}, command_line_refused, "-------", false,
                 run_mode_none, "", "", ""},
        ReadCase{"q_as_the_value_of_output", {"/e", "ab.bas", "--output", "-q"}, command_line_refused, "-------",
                 false, run_mode_none, "", "", ""},
        ReadCase{"q_after_the_end_of_options_is_a_name", {"/e", "--", "-q"}, command_line_run, "-------", false,
                 run_mode_encode_single, "-q", "-q", "-q.wav"},
        // A second key where the name goes.
        ReadCase{"second_key_is_refused", {"/e", "/d", "ab.bas"}, command_line_refused, "-------", false,
                 run_mode_none, "", "", ""},
        ReadCase{"path_from_the_root_is_a_name", {"/e", "/ab.bas"}, command_line_run, "-------", false,
                 run_mode_encode_single, "ab.bas", "/ab.bas", "ab.wav"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// --turbo and its levels: the level kept in the settings, or the refusal
// of a value that names no level and of the 8-bit form, which cannot hold
// the turbo signal.
struct TurboCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's name
    CommandLineOutcome outcome;
    int turbo_level;  // 0: no turbo tape
};

// Uses the same reader as the tests above, but looks only at the outcome and the level.
class TurboOption : public testing::TestWithParam<TurboCase> {};

TEST_P(TurboOption, KeepsTheLevelOrRefuses)
{
    const TurboCase& c = GetParam();
    reset_program_state();
    reset_program_run();
    std::vector<std::string> words = {"tonelux2"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(read_command_line(static_cast<int>(words.size()), argv.data()), c.outcome);
    // After a refusal the level is not compared, so the 0 in those rows is only a filler.
    if (c.outcome == command_line_run) {
        EXPECT_EQ(program.settings.turbo_level, c.turbo_level);
    }
}

// A level is a single plain number from 1 to turbo_level_count; "03", an empty value and a word
// are refused. The rows at the upper limit are built from the constant, so they move with it when
// levels are added. Without a value the level is 4, and when the option is repeated the last one
// holds.
INSTANTIATE_TEST_SUITE_P(
    Table, TurboOption,
    testing::Values(TurboCase{"none_is_a_standard_tape", {"/e", "ab.bin"}, command_line_run, 0},
                    TurboCase{"alone_is_the_default_level", {"/e", "ab.bin", "--turbo"}, command_line_run, 4},
                    TurboCase{"level_1", {"/e", "ab.rom", "--turbo=1"}, command_line_run, 1},
                    TurboCase{"level_4_before_the_key", {"--turbo=4", "/m", "ab.bin", "cd.bin"}, command_line_run, 4},
                    TurboCase{"the_last_one_counts", {"/e", "ab.bin", "--turbo=1", "--turbo=2"}, command_line_run, 2},
                    TurboCase{"with_16_bits", {"/e", "ab.bin", "--turbo", "--bits=16"}, command_line_run, 4},
                    TurboCase{"level_0_is_none", {"/e", "ab.bin", "--turbo=0"}, command_line_refused, 0},
                    TurboCase{"one_past_the_fastest_is_none",
                              {"/e", "ab.bin", "--turbo=" + std::to_string(turbo_level_count + 1)},
                              command_line_refused, 0},
                    TurboCase{"the_fastest", {"/e", "ab.bin", "--turbo=" + std::to_string(turbo_level_count)},
                              command_line_run, turbo_level_count},
                    TurboCase{"a_leading_zero_is_no_level", {"/e", "ab.bin", "--turbo=03"}, command_line_refused, 0},
                    TurboCase{"an_empty_value_is_no_level", {"/e", "ab.bin", "--turbo="}, command_line_refused, 0},
                    TurboCase{"a_word_is_no_level", {"/e", "ab.bin", "--turbo=fast"}, command_line_refused, 0},
                    TurboCase{"with_8_bits", {"/e", "ab.bin", "--bits=8", "--turbo"}, command_line_refused, 0}),
    [](const testing::TestParamInfo<TurboCase>& info) { return std::string(info.param.name); });

}  // namespace
