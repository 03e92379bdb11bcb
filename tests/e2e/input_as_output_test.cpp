// An input that is an output itself: named as the output (`/m game.bas
// game.wav`), or reached through a link that stands at the output's name.
// Replacing the output would replace the input, so the run is refused with
// error 8 and a line naming the input, before the overwrite question:
// nothing is asked, created or changed. The same holds for the MP3; and an
// input that stands at the name of an output's temporary file is never
// touched, as the temporary takes a name of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

enum class Kind { file, symbolic_link, hard_link };

// One entry of the scratch directory: a file with its bytes, or a link to
// another entry.
struct Entry {
    std::string name;
    Kind kind;
    Bytes image;         // for a file
    std::string target;  // for a link
};

struct SameFileCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<Entry> entries;
    std::string answers;
    std::string detail;  // the line under the error message
};

void PrintTo(const SameFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// What is in the directory: every name, with its bytes, or the target of a
// symbolic link.
std::map<std::string, std::string> snapshot(const std::string& directory)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string path = entry.path().string();
        if (entry.is_symlink()) {
            contents[entry.path().filename().string()] = "-> " + std::filesystem::read_symlink(path).string();
        } else {
            const Bytes bytes = read_file_bytes(path);
            contents[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
        }
    }
    return contents;
}

const std::string dialogue_111 = q_speed + "1" + q_sampling + "1" + q_waveform + "1\n" + q_mp3 + "N\n";

class InputIsTheOutput : public testing::TestWithParam<SameFileCase> {};

TEST_P(InputIsTheOutput, RefusedWithError8BeforeTheOverwriteQuestion)
{
    const SameFileCase& c = GetParam();
    ScratchDirectory dir;
    for (const Entry& e : c.entries) {
        switch (e.kind) {
        case Kind::file: write_file_bytes(dir.file(e.name), e.image); break;
        case Kind::symbolic_link: ASSERT_EQ(symlink(e.target.c_str(), dir.file(e.name).c_str()), 0); break;
        case Kind::hard_link: ASSERT_EQ(link(dir.file(e.target).c_str(), dir.file(e.name).c_str()), 0); break;
        }
    }
    const auto before = snapshot(dir.path());
    const ToolResult r = run_tonelux(c.arguments, c.answers, dir.path());
    EXPECT_EQ(r.status, 8) << r.output;
    EXPECT_TRUE(shown_as(r, banner + dialogue_111 + error_text(8) + " " + c.detail + "\n"));
    EXPECT_EQ(snapshot(dir.path()), before);
}

const Bytes program = bas_image(100);
const Bytes other_program = bas_image(60);

INSTANTIATE_TEST_SUITE_P(
    Table, InputIsTheOutput,
    testing::Values(
        SameFileCase{"multi_file_input_named_as_the_wav",
                     {"/m", "game.bas", "game.wav"},
                     {{"game.bas", Kind::file, program, ""}, {"game.wav", Kind::file, other_program, ""}},
                     "111nyn",
                     "game.wav: this input is also the output file game.wav"},
        SameFileCase{"multi_file_input_a_hard_link_of_the_wav",
                     {"/m", "game.bas", "more.bas"},
                     {{"game.bas", Kind::file, program, ""},
                      {"game.wav", Kind::file, other_program, ""},
                      {"more.bas", Kind::hard_link, {}, "game.wav"}},
                     "111nyn",
                     "more.bas: this input is also the output file game.wav"},
        SameFileCase{"single_file_input_named_as_the_wav",
                     {"/e", "game.wav"},
                     {{"game.wav", Kind::file, program, ""}},
                     "111nyn",
                     "game.wav: this input is also the output file game.wav"},
        SameFileCase{"single_file_wav_a_symbolic_link_to_the_input",
                     {"/e", "game.bas"},
                     {{"game.bas", Kind::file, program, ""}, {"game.wav", Kind::symbolic_link, {}, "game.bas"}},
                     "111nyn",
                     "game.bas: this input is also the output file game.wav"},
        SameFileCase{"single_file_wav_a_hard_link_of_the_input",
                     {"/e", "game.bas"},
                     {{"game.bas", Kind::file, program, ""}, {"game.wav", Kind::hard_link, {}, "game.bas"}},
                     "111nyn",
                     "game.bas: this input is also the output file game.wav"}),
    [](const testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.name); });

const std::vector<std::string> mp3_run_options = {"--baud=1200", "--bits=8", "--normal", "--mp3", "--no-play"};

TEST(InputIsTheMp3, RefusedWithError8)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), program);
    write_file_bytes(dir.file("game.mp3"), other_program);
    const auto before = snapshot(dir.path());
    std::vector<std::string> arguments = {"/m", "game.bas", "game.mp3"};
    arguments.insert(arguments.end(), mp3_run_options.begin(), mp3_run_options.end());
    const ToolResult r = run_tonelux(arguments, "", dir.path(), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 8) << r.output;
    EXPECT_NE((r.output + r.errors).find(error_text(8) + " game.mp3: this input is also the output file game.mp3\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(InputAtATemporaryName, IsLeftAsItIs)
{
    // game.wav.tmp is the first name the WAV's temporary file would take.
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.wav.tmp"), program);
    std::vector<std::string> arguments = {"/e", "game.wav.tmp"};
    arguments.insert(arguments.end(), mp3_run_options.begin(), mp3_run_options.end());
    const ToolResult r = run_tonelux(arguments, "", dir.path(), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto after = snapshot(dir.path());
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(read_file_bytes(dir.file("game.wav.tmp")), program);
    EXPECT_GT(file_length(dir.file("game.wav")), 0);
    EXPECT_GT(file_length(dir.file("game.mp3")), 0);
}

}  // namespace
