// The command line as a Linux user meets it: options for every answer,
// help and version, paths with directories, wrong values and unknown
// options with their detail lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

// Every encoded input in these tests has the same bytes, under whatever name. When two runs are
// compared, a difference in their WAVs therefore comes from the options, the keys or the names
// given, not from the program on the tape.
const Bytes program = bas_image(200);
// The question ends without an answer after it, so a row can go straight on with what the program
// prints when an option answers in place of a key.
const std::string overwrite_single = "\n ATTENTION: Overwrite previously created WAV and MP3 files ? [Y/N] - ";

// Takes every dot out, those of file names too: "ab.wav..." becomes "abwav". Both transcripts of a
// comparison must therefore go through it, and a difference that consists of dots alone goes
// unnoticed.
std::string transcript_without_progress_dots(std::string text)
{
    // The MP3 export prints a dot per tick of its wait, as many as the
    // machine takes; everything else must read the same.
    std::string out;
    // A plain copy that skips one character keeps the order and all line breaks, so text missing
    // from one transcript still shows up in the comparison.
    for (char c : text) {
        if (c != '.') out += c;
    }
    return out;
}

// An ALSA configuration that plays into a file, for --play.
std::vector<std::string> capture_environment(const ScratchDirectory& dir)
{
    // The exclamation mark makes ALSA replace its default device instead of adding to it. The file
    // plugin writes raw samples to played.raw and hands them on to a null device, so playback
    // needs no sound card.
    write_file_text(dir.file(".asoundrc"), "pcm.!default { type file; slave { pcm { type null } } file \"" +
                                               dir.file("played.raw") + "\"; format \"raw\" }\n");
    // ALSA looks for .asoundrc in the home directory, so HOME has to be the directory that was
    // just written to. It must still exist while the program runs.
    return {"HOME=" + dir.path()};
}

// ---- each option alone: the same transcript and the same WAV as its key --------

struct OptionCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<std::string> with_options;  // the whole command line
    // Shorter than the full key string by just the answers the options give. A key too many or too
    // few would shift every later answer to the wrong question.
    std::string keys_with_options;          // the keys still typed
    std::vector<std::string> with_keys;     // the same run, answered by keys
    std::string keys;
    // Brings up the overwrite question, which takes one more key between the MP3 answer and the
    // playback answer.
    bool existing_wav;  // an older ab.wav stands in the directory
    bool mp3;           // the run makes ab.mp3 too
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside
// OptionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// What one run leaves behind, held by value so that two runs can be compared after their
// directories have gone out of scope.
struct RunOutcome {
    ToolResult result;
    Bytes wav;
    bool mp3_present;
};

// Each run gets its own directory, because a WAV left by the first run would make the second one
// ask about overwriting, and its keys would then answer the wrong questions. The same preparation
// for both runs leaves arguments and keys as the only difference.
RunOutcome run_in_fresh_directory(const std::vector<std::string>& arguments, const std::string& keys,
                                  bool existing_wav)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    // Written for every run, though only the /m rows name it; a file that is not named has no
    // effect on the transcript.
    write_file_bytes(dir.file("cd.bas"), program);
    // Thirteen bytes of text, far shorter than a WAV header, so a run that did not replace it is
    // caught by the size check.
    if (existing_wav) write_file_text(dir.file("ab.wav"), "an older tape");
    RunOutcome o;
    o.result = run_tonelux(arguments, keys, dir.path(), capture_environment(dir));
    // The name holds for the /m rows as well, since ab.bas is the first input in each of them and
    // the tape is named after the first.
    o.wav = read_file_bytes(dir.file("ab.wav"));
    o.mp3_present = file_present(dir.file("ab.mp3"));
    return o;
}

// Carries no state; it only ties the test body to the table of rows.
class EachOption : public testing::TestWithParam<OptionCase> {};

// Runs the program twice, with the option and with the equivalent key, and takes the run by keys
// as the reference. Equal transcripts mean that a question answered by an option is still printed,
// with its answer, as if the key had been typed.
TEST_P(EachOption, ReadsAsItsKeyAndMakesTheSameWav)
{
    const OptionCase& c = GetParam();
    const RunOutcome by_option = run_in_fresh_directory(c.with_options, c.keys_with_options, c.existing_wav);
    const RunOutcome by_keys = run_in_fresh_directory(c.with_keys, c.keys, c.existing_wav);
    // The only assertion that stops the test: if the reference run fails, comparing the other run
    // with it says nothing.
    ASSERT_EQ(by_keys.result.status, 0) << by_keys.result.output;
    EXPECT_EQ(by_option.result.status, 0) << by_option.result.output;
    if (c.mp3) {
        // The number of dots depends on how long the MP3 export takes, so two correct runs can
        // differ in it.
        EXPECT_EQ(transcript_without_progress_dots(by_option.result.output),
                  transcript_without_progress_dots(by_keys.result.output));
        EXPECT_TRUE(by_option.mp3_present);
        EXPECT_TRUE(by_keys.mp3_present);
    } else {
        EXPECT_EQ(by_option.result.output, by_keys.result.output);
        // Catches a program that exports an MP3 without being asked, which the transcript alone
        // might not show.
        EXPECT_FALSE(by_option.mp3_present);
    }
    // A plain PCM WAV header takes 44 bytes (12 for RIFF, 24 for the format chunk, 8 for the data
    // chunk's head), so anything above that is samples. It also keeps the next comparison from
    // passing on two empty files.
    EXPECT_GT(by_keys.wav.size(), 44u);
    EXPECT_EQ(by_option.wav, by_keys.wav);
}

// The keys follow the order of the questions: speed, sampling, waveform, MP3 (after y its bit
// rate), overwriting if an older WAV exists, playback. An option removes its own key: --baud=1200
// turns 111nn into 11nn, --mp3=256 turns 111y2n into 111n, and -f turns 111nyn into 111nn. At 3600
// baud the key string is one shorter from the start, because the sampling question is not asked:
// 31nn becomes 1nn.
INSTANTIATE_TEST_SUITE_P(
    Table, EachOption,
    testing::Values(
        OptionCase{"baud_1200", {"/e", "ab.bas", "--baud=1200"}, "11nn", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"baud_1200_short", {"-b", "1200", "/e", "ab.bas"}, "11nn", {"/e", "ab.bas"}, "111nn", false,
                   false},
        OptionCase{"baud_3600_has_no_sampling_question", {"/e", "ab.bas", "--baud=3600"}, "1nn", {"/e", "ab.bas"},
                   "31nn", false, false},
        OptionCase{"bits_8", {"--bits=8", "/e", "ab.bas"}, "11nn", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"bits_16", {"/e", "--bits", "16", "ab.bas"}, "11nn", {"/e", "ab.bas"}, "121nn", false, false},
        OptionCase{"normal", {"/e", "ab.bas", "--normal"}, "11nn", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"inverted", {"/e", "ab.bas", "--inverted"}, "12nn", {"/e", "ab.bas"}, "122nn", false, false},
        OptionCase{"no_mp3", {"/e", "ab.bas", "--no-mp3"}, "111n", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"mp3_at_256", {"/e", "ab.bas", "--mp3=256"}, "111n", {"/e", "ab.bas"}, "111y2n", false, true},
        OptionCase{"mp3_alone_is_192", {"/e", "ab.bas", "--mp3"}, "111n", {"/e", "ab.bas"}, "111y1n", false, true},
        OptionCase{"no_play", {"/e", "ab.bas", "--no-play"}, "111n", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"play", {"/e", "ab.bas", "--play"}, "111n", {"/e", "ab.bas"}, "111ny", false, false},
        OptionCase{"force_overwrites", {"/e", "ab.bas", "-f"}, "111nn", {"/e", "ab.bas"}, "111nyn", true, false},
        OptionCase{"force_long", {"/e", "ab.bas", "--force"}, "111nn", {"/e", "ab.bas"}, "111nyn", true, false},
        OptionCase{"dash_e_is_slash_e", {"-e", "ab.bas"}, "111nn", {"/e", "ab.bas"}, "111nn", false, false},
        OptionCase{"dash_m_is_slash_m", {"ab.bas", "-m", "cd.bas"}, "111nn", {"/m", "ab.bas", "cd.bas"}, "111nn",
                   false, false},
        OptionCase{"options_after_the_names", {"/m", "ab.bas", "cd.bas", "-b1200", "--bits=16"}, "1nn",
                   {"/m", "ab.bas", "cd.bas"}, "121nn", false, false},
        OptionCase{"last_of_two_answers_counts", {"/e", "ab.bas", "--inverted", "--normal"}, "11nn",
                   {"/e", "ab.bas"}, "111nn", false, false}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// ---- every answer given: no key is read -----------------------------------------

const std::vector<std::string> every_answer = {"-e", "--baud=1200", "--bits=16", "--inverted", "--no-mp3",
                                               "--no-play", "--force", "ab.bas"};

// The older WAV is there so that --force has a question to answer too; without it one of the
// options would go untested. The empty input means that a question left over would meet the end of
// input instead of a key.
TEST(EveryAnswerGiven, ReadsNoKeyFromAnEmptyInput)
{
    const RunOutcome by_option = run_in_fresh_directory(every_answer, "", true);
    // The same answers as keys: 1 for 1200 baud, 2 for 16 bits, 2 for inverted, n for no MP3, y to
    // overwrite, n for no playback.
    const RunOutcome by_keys = run_in_fresh_directory({"/e", "ab.bas"}, "122nyn", true);
    ASSERT_EQ(by_keys.result.status, 0) << by_keys.result.output;
    EXPECT_EQ(by_option.result.status, 0) << by_option.result.output;
    EXPECT_EQ(by_option.result.output, by_keys.result.output);
    EXPECT_EQ(by_option.wav, by_keys.wav);
}

// A closed standard input differs from an empty one: descriptor 0 is free, and the system gives
// the lowest free number to the next file opened. Comparing the transcript and the WAV with a
// normal run shows that this does no harm.
TEST(EveryAnswerGiven, RunsWithStandardInputClosed)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    // The exec replaces the shell, so the status that comes back is the program's own. The quotes
    // keep a path with blanks together; the options are added unquoted and must therefore hold
    // nothing the shell would interpret.
    std::string command = "exec '" + std::string(TONELUX2_PROGRAM) + "'";
    for (const std::string& a : every_answer) command += " " + a;
    command += " <&-";
    const ToolResult r = run_program_in("/bin/sh", {"-c", command}, "", dir.path());
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    // No y among these keys, unlike the test above: neither directory holds an older WAV, so
    // overwriting is not asked about and --force has nothing to answer.
    const RunOutcome by_keys = run_in_fresh_directory({"/e", "ab.bas"}, "122nn", false);
    EXPECT_EQ(r.output, by_keys.result.output);
    EXPECT_EQ(read_file_bytes(dir.file("ab.wav")), by_keys.wav);
}

// ---- quiet -----------------------------------------------------------------------

TEST(Quiet, ShowsOnlyTheLinesThatMatter)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    // Each question of a first run has its option here. No --force is needed, because the
    // directory holds no older WAV.
    const ToolResult r = run_tonelux({"-q", "-e", "--baud=1200", "--bits=8", "--normal", "--no-mp3", "--no-play",
                                      "ab.bas"},
                                     "", dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    // Not even the banner or the closing lines may appear when a quiet run goes well.
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
    EXPECT_GT(file_length(dir.file("ab.wav")), 44);
}

TEST(Quiet, StillAsksWhatNoOptionAnswers)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    // The options leave out --bits and a playback choice, so two questions remain: 1 answers the
    // sampling question and n the playback question, which echoes it as a capital N.
    const ToolResult r = run_tonelux({"--quiet", "-e", "--baud=1200", "--normal", "--no-mp3", "ab.bas"}, "1n",
                                     dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    // Only the questions that wait for a key, each on a line of its own.
    EXPECT_EQ(r.output, q_sampling + "1" + "\n Do you want to playback the created WAV file now? [Y/N] - N\n");
    EXPECT_EQ(r.errors, "");
}

// Errors and warnings only, wherever --quiet stands: also for a refusal of
// an option that stands before it, which getopt never gets past.
TEST(Quiet, HoldsWhereverItStands)
{
    // One quiet run: its arguments, the whole of standard error and the status. Standard output
    // has no field because it must be empty in every row.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string errors;
        int status;
    };
    // Shared by the four rows in which --quiet comes after the wrong value, as a word of its own,
    // as an abbreviation or inside the group -fq. The error must still be complete; only the
    // banner before it goes.
    const std::string wrong_baud = error_text(3) + " --baud=4800: not one of 1200, 2400 or 3600 (baud)\n";
    for (const Row& row : {
             Row{"after_a_wrong_value", {"/e", "ab.bas", "--baud=4800", "-q"}, wrong_baud, 3},
             Row{"long_form_after_it", {"--baud=4800", "/e", "ab.bas", "--quiet"}, wrong_baud, 3},
             Row{"abbreviated", {"--baud=4800", "/e", "ab.bas", "--qui"}, wrong_baud, 3},
             Row{"in_a_group", {"/e", "ab.bas", "--baud=4800", "-fq"}, wrong_baud, 3},
             Row{"missing_input", {"-q", "/e", "cd.bas"}, error_text(6) + " cd.bas: No such file or directory\n", 6},
             Row{"every_answer_given", {"/e", "ab.bas", "-b", "1200", "--bits=8", "--normal", "--no-mp3",
                                        "--no-play", "-q"}, "", 0},
         }) {
        // A new directory for each row, so the WAV made by the row that succeeds cannot bring up a
        // question in another one.
        ScratchDirectory dir;
        write_file_bytes(dir.file("ab.bas"), program);
        // The input is empty, so a row that asked anything would show it in its output or its
        // status.
        const ToolResult r = run_tonelux(row.arguments, "", dir.path());
        EXPECT_EQ(r.status, row.status) << row.name;
        EXPECT_EQ(r.output, "") << row.name;
        EXPECT_EQ(r.errors, row.errors) << row.name;
    }
}

// -q after "--" is a name, and the value of -o is a value: neither quiets.
TEST(Quiet, NotAfterTheEndOfOptionsNorAsAValue)
{
    // Seeing the banner is the proof that -q was not taken as an option. In the second case getopt
    // hands the word after -o over as its value even though it begins with a dash, and no
    // directory of that name exists here. Both runs stop before the first question, so the banner
    // is all of standard output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/e", "--", "-q"}, std::vector<std::string>{"/e", "ab.bas", "-o", "-q"}}) {
        ScratchDirectory dir;
        write_file_bytes(dir.file("ab.bas"), program);
        const ToolResult r = run_tonelux(arguments, "", dir.path());
        EXPECT_EQ(r.output, banner) << arguments.back();
        EXPECT_NE(r.errors, "") << arguments.back();
    }
}

// ---- refusals: wrong values, unknown options, and what each says ------------------

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    // Empty where the refusal comes before the first question.
    std::string keys;
    // Puts the banner in front of the expected text, so that the rows need not repeat it.
    bool banner_shown;
    std::string expected;  // after the banner, if shown
    // Equals the number of the error text in every row, so the two have to be changed together.
    int status;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionRefusal : public testing::TestWithParam<RefusalCase> {};

// Besides the message and the status, each refusal must leave an older WAV untouched, even one
// that comes after part of the dialogue.
TEST_P(OptionRefusal, NamesWhatWasWrongAndEndsWithItsStatus)
{
    const RefusalCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    write_file_text(dir.file("ab.wav"), "an older tape");
    const ToolResult r = run_tonelux(c.arguments, c.keys, dir.path());
    // The expected text holds the whole transcript in reading order: banner, any questions with
    // their answers, then the error with its detail. Text beyond that counts as a failure as much
    // as text that is missing.
    EXPECT_TRUE(shown_as(r, (c.banner_shown ? banner : std::string()) + c.expected));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(read_file_bytes(dir.file("ab.wav")), text("an older tape"));
}

// The common end of the lines for options that are not recognised; each row puts the option in
// front of it as it was typed.
const std::string unknown_option = "unknown option (see --help); a file name that begins with - goes after --\n";
// The dialogue for the keys 111n up to the point where overwriting is asked about. The typed n is
// echoed as a capital.
const std::string dialogue_1200_8bit = q_speed + "1" + q_sampling + "1" + q_waveform + "1\n" + q_mp3 + "N\n";

INSTANTIATE_TEST_SUITE_P(
    Table, OptionRefusal,
    testing::Values(
        RefusalCase{"baud_4800", {"/e", "ab.bas", "--baud=4800"}, "", true,
                    error_text(3) + " --baud=4800: not one of 1200, 2400 or 3600 (baud)\n", 3},
        RefusalCase{"short_baud_600", {"-b600", "/e", "ab.bas"}, "", true,
                    error_text(3) + " --baud=600: not one of 1200, 2400 or 3600 (baud)\n", 3},
        RefusalCase{"bits_12", {"/e", "ab.bas", "--bits=12"}, "", true,
                    error_text(3) + " --bits=12: not one of 8 or 16 (bits per sample)\n", 3},
        RefusalCase{"mp3_at_128", {"/e", "ab.bas", "--mp3=128"}, "", true,
                    error_text(3) + " --mp3=128: not one of 192, 256 or 320 (kbit/s), or none for 192\n", 3},
        RefusalCase{"baud_without_value", {"/e", "ab.bas", "--baud"}, "", true,
                    error_text(3) + " --baud needs a value: 1200, 2400 or 3600 (baud)\n", 3},
        RefusalCase{"output_not_a_directory", {"/e", "ab.bas", "--output=nowhere"}, "", true,
                    error_text(3) + " --output=nowhere: no such directory\n", 3},
        RefusalCase{"output_is_a_file", {"/e", "ab.bas", "--output=ab.bas"}, "", true,
                    error_text(3) + " --output=ab.bas: a file, not a directory\n", 3},
        RefusalCase{"bits_8_at_3600", {"/e", "ab.bas", "--baud=3600", "--bits=8"}, "", true,
                    error_text(3) + " --bits=8: 3600 baud has only the 16-bit form\n", 3},
        RefusalCase{"bits_8_with_speed_key_3", {"/e", "ab.bas", "--bits=8"}, "3", true,
                    q_speed + "3" + error_text(3) + " --bits=8: 3600 baud has only the 16-bit form\n", 3},
        RefusalCase{"unknown_long_option", {"/e", "ab.bas", "--bogus"}, "", true,
                    error_text(1) + " --bogus: " + unknown_option, 1},
        RefusalCase{"unknown_short_option", {"-x", "/e", "ab.bas"}, "", true,
                    error_text(1) + " -x: " + unknown_option, 1},
        RefusalCase{"ambiguous_abbreviation", {"/e", "ab.bas", "--no"}, "", true,
                    error_text(1) + " --no: " + unknown_option, 1},
        RefusalCase{"value_for_an_option_without_one", {"/e", "ab.bas", "--force=yes"}, "", true,
                    error_text(1) + " --force=yes: the option takes no value\n", 1},
        RefusalCase{"two_keys_as_options", {"-e", "-m", "ab.bas", "cd.bas"}, "", true,
                    error_text(1) + " -m: only one of -e, -m, -d and -l (or one key) is given\n", 1},
        RefusalCase{"options_without_key", {"--baud=1200"}, "", true,
                    error_text(2) + " no key and no file name (see --help)\n", 2},
        RefusalCase{"no_clobber_keeps_the_wav", {"/e", "ab.bas", "-n"}, "111n", true,
                    dialogue_1200_8bit + overwrite_single + error_text(11) + " ab.wav: kept (--no-clobber)\n", 11},
        RefusalCase{"name_too_long_in_a_directory", {"/e", "sub/verylongname.bas"}, "", true,
                    error_text(1) + " sub/verylongname.bas: more than 12 characters\n", 1},
        RefusalCase{"directory_alone_has_no_name", {"/e", "sub/"}, "", true,
                    error_text(1) + " sub/: fewer than 2 characters\n", 1},
        RefusalCase{"missing_file_in_a_directory", {"/e", "sub/ab.bas"}, "", true,
                    error_text(6) + " sub/ab.bas: No such file or directory\n", 6}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- help and version -----------------------------------------------------------------

TEST(Help, PrintsTheUsageAloneAndEndsWith0)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
    };
    // The directory stays empty, so the row that names ab.bas also shows that help is given before
    // any input is looked for.
    for (const Row& row : {Row{"long", {"--help"}}, Row{"short", {"-h"}},
                           Row{"with_a_key_and_names", {"/e", "ab.bas", "--help"}},
                           Row{"after_other_options", {"--baud=1200", "-h"}},
                           Row{"quiet_still_shows_what_was_asked_for", {"-q", "--help"}}}) {
        ScratchDirectory dir;
        const ToolResult r = run_tonelux(row.arguments, "", dir.path());
        EXPECT_EQ(r.status, 0) << row.name;
        EXPECT_EQ(r.output, usage) << row.name;
        EXPECT_EQ(r.errors, "") << row.name;
    }
}

// The text of --help and --version is the run's whole result: a standard
// output that cannot take it fails the run, and says so on standard error.
TEST(Help, WriteErrorOnStandardOutputIsStatus1)
{
    for (const char* option : {"--help", "--version", "/?"}) {
        ScratchDirectory dir;
        // On Linux every write to /dev/full fails for lack of space. Because output is usually
        // buffered, the failure may only surface when the buffer is flushed, so a program that
        // ignores the result of that flush would end with 0 here.
        const std::string command = "exec '" + std::string(TONELUX2_PROGRAM) + "' " + option + " >/dev/full";
        const ToolResult r = run_program_in("/bin/sh", {"-c", command}, "", dir.path());
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.output, "") << option;
        EXPECT_EQ(r.errors, "tonelux2: write error on standard output: No space left on device\n") << option;
    }
}

// The old form of the request differs from --help in one point: the banner comes before the usage
// text.
TEST(Help, SlashQuestionMarkStillShowsTheBannerFirst)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"/?"}, "", dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, banner + usage);
}

TEST(Version, PrintsOneLineAndEndsWith0)
{
    ScratchDirectory dir;
    const ToolResult r = run_tonelux({"--version"}, "", dir.path());
    EXPECT_EQ(r.status, 0);
    // "tonelux2 2.1", then " (git REVISION)" when the build knew it.
    const std::string plain = "tonelux2 2.1\n";
    const std::string opening = "tonelux2 2.1 (git ";
    // Accepts any revision that is one unbroken word. For "tonelux2 2.1 (git abc123)\n" the
    // opening takes 18 of the 26 characters, and the first blank, parenthesis or line end after it
    // stands at 24, just where the closing ")\n" begins. An empty revision makes 20 characters and
    // fails the size condition.
    const bool with_revision = r.output.rfind(opening, 0) == 0 && r.output.size() > opening.size() + 2 &&
                               r.output.substr(r.output.size() - 2) == ")\n" &&
                               r.output.find_first_of(" ()\n", opening.size()) == r.output.size() - 2;
    EXPECT_TRUE(r.output == plain || with_revision) << r.output;
}

// ---- paths ------------------------------------------------------------------------------

struct PathCase {
    const char* name;
    // The word ABSOLUTE stands for the full path of GAME.BAS, which is not known until the test
    // has its directory.
    std::vector<std::string> arguments;  // run in the directory "work"
    std::string wav;                     // where the WAV lands, from the scratch directory
    // Carries the output directory as the user typed it, with exactly one slash before the file
    // name whether or not the option ended in one.
    std::string shown_wav;               // as "Creating output file" names it
    std::string shown_name;              // as the format line names the input
    // Always six characters, filled up with blanks: game.bas gives "game" and two blanks.
    std::string tape_name;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathArguments : public testing::TestWithParam<PathCase> {};

// Runs from a sibling of the input directory, so that the current directory, the input's directory
// and the output directory are three different places and a WAV in the wrong one is noticed.
TEST_P(PathArguments, NameTheTapeAndTheWavAfterTheFilesOwnName)
{
    const PathCase& c = GetParam();
    ScratchDirectory dir;
    for (const char* sub : {"work", "msx", "msx/deeper.dir", "out"}) {
        // create_directories returns false for a directory that already exists, so the second
        // condition keeps that from counting as a failure.
        ASSERT_TRUE(std::filesystem::create_directories(dir.file(sub)) || std::filesystem::exists(dir.file(sub)));
    }
    write_file_bytes(dir.file("msx/GAME.BAS"), program);
    write_file_bytes(dir.file("msx/deeper.dir/prog.bas"), program);
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
        arguments.push_back(a == "ABSOLUTE" ? dir.file("msx/GAME.BAS") : a);
    }
    // The keys choose 1200 baud, 8 bits and normal polarity. The decoding below is told to expect
    // that form, so the two must change together.
    const ToolResult r = run_tonelux(arguments, "111nn", dir.file("work"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\n Creating output file \"" + c.shown_wav + "\". Please wait...\n"), std::string::npos)
        << r.output;
    // The input is named without its directory and in lower case: ../msx/GAME.BAS is shown as
    // game.bas.
    EXPECT_NE(r.output.find("\n  [ " + c.shown_name + " ]: File format - BAS"), std::string::npos) << r.output;
    // Reads the tape back rather than trusting the printed names, since the name in the tape's
    // header is what an MSX would see.
    const DecodedWav wav = read_wav(dir.file(c.wav));
    ASSERT_TRUE(wav.ok) << wav.problem;
    const DecodedTape tape = decode_tape(wav.levels, SignalForm::eight_bit_1200);
    ASSERT_TRUE(tape.ok) << tape.problem;
    ASSERT_EQ(tape.files.size(), 1u);
    EXPECT_EQ(tape.files[0].name, c.tape_name);
    // Nothing is written beside the input.
    EXPECT_FALSE(file_present(dir.file("msx/game.wav")));
    // Both spellings are checked because file names on Linux distinguish case.
    EXPECT_FALSE(file_present(dir.file("msx/GAME.wav")));
}

// The paths hold dots outside the file name, in ".." and in deeper.dir. Cutting the extension at
// the first dot of the whole path would give a wrong stem.
INSTANTIATE_TEST_SUITE_P(
    Table, PathArguments,
    testing::Values(PathCase{"relative_upwards", {"/e", "../msx/GAME.BAS"}, "work/game.wav", "game.wav", "game.bas",
                             "game  "},
                    PathCase{"absolute", {"-e", "ABSOLUTE"}, "work/game.wav", "game.wav", "game.bas", "game  "},
                    PathCase{"directory_with_a_dot", {"/e", "../msx/deeper.dir/prog.bas"}, "work/prog.wav",
                             "prog.wav", "prog.bas", "prog  "},
                    PathCase{"into_the_output_directory", {"/e", "../msx/GAME.BAS", "--output=../out"},
                             "out/game.wav", "../out/game.wav", "game.bas", "game  "},
                    PathCase{"output_directory_with_a_slash", {"/e", "../msx/GAME.BAS", "-o", "../out/"},
                             "out/game.wav", "../out/game.wav", "game.bas", "game  "}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The first input lies in a deeper directory than the second, yet the WAV appears in the current
// directory as first.wav, and the five letters of the name are filled up to six on the tape.
TEST(PathArguments, MultiFileTapeNamedAfterTheFirstFilesOwnName)
{
    ScratchDirectory dir;
    ASSERT_TRUE(std::filesystem::create_directories(dir.file("msx/sub")));
    write_file_bytes(dir.file("msx/sub/first.bas"), program);
    write_file_bytes(dir.file("msx/second.bas"), program);
    const ToolResult r = run_tonelux({"/m", "msx/sub/first.bas", "msx/second.bas"}, "111nn", dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const DecodedWav wav = read_wav(dir.file("first.wav"));
    ASSERT_TRUE(wav.ok) << wav.problem;
    const DecodedTape tape = decode_tape(wav.levels, SignalForm::eight_bit_1200);
    ASSERT_TRUE(tape.ok) << tape.problem;
    ASSERT_EQ(tape.files.size(), 2u);
    EXPECT_EQ(tape.files[0].name, "first ");
    EXPECT_NE(r.output.find("\n  [ second.bas ]: File format - "), std::string::npos) << r.output;
}

TEST(PathArguments, Mp3GoesBesideTheWavInTheOutputDirectory)
{
    ScratchDirectory dir;
    ASSERT_TRUE(std::filesystem::create_directories(dir.file("a.b/out")));
    write_file_bytes(dir.file("ab.bas"), program);
    // Three keys are enough: --mp3 answers both the MP3 question and its bit rate, and --no-play
    // the last question. The dot in a.b would show up an MP3 name made by cutting the path at the
    // wrong dot.
    const ToolResult r = run_tonelux({"/e", "ab.bas", "--mp3", "--no-play", "-o", "a.b/out"}, "111", dir.path());
    ASSERT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_TRUE(file_present(dir.file("a.b/out/ab.wav")));
    EXPECT_GT(file_length(dir.file("a.b/out/ab.mp3")), 0);
    EXPECT_FALSE(file_present(dir.file("ab.wav")));
    EXPECT_FALSE(file_present(dir.file("ab.mp3")));
}

}  // namespace

namespace {

// --verify says what it compared when the tape reads back whole: a check
// that prints nothing cannot be told from one that did not run.
TEST(Verify, SaysWhatItComparedOnSuccess)
{
    // One run with --verify and the line it must print, with the number of blocks it should have
    // compared.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string keys;
        std::string verified;  // the line, after the format lines
    };
    const std::string two_blocks = "\n Verified: the 2 blocks decoded from the tape match the blocks written.\n";
    // A Basic program is two blocks on tape, header and data, so one program gives 2 and a list of
    // two gives 4.
    for (const Row& row : {Row{"one_basic_program", {"/e", "ab.bas", "--verify"}, "111nn", two_blocks},
                           Row{"list_of_two", {"/m", "ab.bas", "cd.bas", "--verify"}, "111nn",
                               "\n Verified: the 4 blocks decoded from the tape match the blocks written.\n"}}) {
        ScratchDirectory dir;
        write_file_bytes(dir.file("ab.bas"), program);
        write_file_bytes(dir.file("cd.bas"), program);
        const ToolResult r = run_tonelux(row.arguments, row.keys, dir.path());
        EXPECT_EQ(r.status, 0) << row.name << r.errors;
        EXPECT_EQ(r.errors, "") << row.name;
        const std::size_t at = r.output.find(row.verified);
        // Must stop the test, because the position found here is the starting point of the order
        // checks below.
        ASSERT_NE(at, std::string::npos) << row.name << r.output;
        // Once, after the tape is written and before the closing line.
        EXPECT_EQ(r.output.find(row.verified, at + 1), std::string::npos) << row.name;
        EXPECT_LT(r.output.find("File format"), at) << row.name;
        EXPECT_GT(r.output.find(closing_wav), at) << row.name;
    }
    // Without --verify, no such line.
    ScratchDirectory dir;
    write_file_bytes(dir.file("ab.bas"), program);
    EXPECT_EQ(run_tonelux({"/e", "ab.bas"}, "111nn", dir.path()).output.find("Verified"), std::string::npos);
}

}  // namespace
