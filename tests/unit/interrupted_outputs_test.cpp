// The table of what an interruption must not leave behind, run as the
// signal handler runs it, on real files in a scratch directory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run/interrupted_outputs.h"
#include "core/program_state.h"
#include "support/tool_runner.h"
#include "signal/signal_state.h"

namespace {

// The rows below are played against real files: the files are written, these steps call the
// table's functions in the order listed, one cleanup runs, and the names still on disk are
// compared with the row. Each step stands for one call, so a new enumerator needs its own case in
// the test's switch.
enum class Step { note, forget, move_aside, forget_moved };

// A forget_moved step reads neither string, and note and forget read only the name, so rows fill
// the unread ones with "".
struct Action {
    Step step;
    std::string name;    // a file in the scratch directory
    std::string target;  // for move_aside: where the moved file belongs
};

struct TableCase {
    const char* name;
    std::vector<std::string> files;  // made before, each holding its own name
    std::vector<Action> actions;
    // In the order in which the test looks names up, game.wav first, because two vectors are equal
    // only if their elements agree place by place.
    std::vector<std::string> left;   // the files there after the cleanup
    std::string content_of_game_wav; // "" when game.wav is not expected
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterruptedOutputs : public testing::TestWithParam<TableCase> {
protected:
    // The functions under test take no state object, so what they work on is program-wide and is
    // reset on both sides of each row.
    void SetUp() override { reset_program_state(); }
    void TearDown() override { reset_program_state(); }
};

TEST_P(InterruptedOutputs, CleanupLeavesExactlyTheWholeFiles)
{
    const TableCase& c = GetParam();
    ScratchDirectory dir;
    // A file's text is its own name, which later tells a moved file from the one it replaced.
    for (const std::string& f : c.files) write_file_text(dir.file(f), f);
    for (const Action& a : c.actions) {
        switch (a.step) {
        // The string behind c_str() dies at the end of this statement, so the cleanup can find the
        // file only if the table copied the characters and did not keep the pointer.
        case Step::note: note_output_in_progress(dir.file(a.name).c_str()); break;
        case Step::forget: forget_output_in_progress(dir.file(a.name).c_str()); break;
        case Step::move_aside: note_moved_aside(dir.file(a.name).c_str(), dir.file(a.target).c_str()); break;
        case Step::forget_moved: forget_moved_aside(); break;
        }
    }
    clean_interrupted_outputs();
    std::vector<std::string> left;
    // Only these names are looked for. A row that makes a file under another name has to add it
    // here, or its survival goes unnoticed.
    for (const char* f : {"game.wav", "game.wav.tmp", "game.wav.bak", "game.mp3", "a", "b", "c", "d", "e", "f", "g", "h", "i"}) {
        if (file_present(dir.file(f))) left.push_back(f);
    }
    EXPECT_EQ(left, c.left);
    // Rows that leave the content empty check only which files exist, even where game.wav stays.
    if (!c.content_of_game_wav.empty()) {
        const auto bytes = read_file_bytes(dir.file("game.wav"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content_of_game_wav);
    }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. In moved_wav_put_back_over_the_widened_one, game.mp3 is deleted and
// game.wav.bak takes the place of game.wav, so the one file left is called game.wav but holds the
// text "game.wav.bak".
INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedOutputs,
    testing::Values(
        TableCase{"nothing_noted_nothing_deleted", {"game.wav", "game.mp3"}, {}, {"game.wav", "game.mp3"}, ""},
        TableCase{"noted_file_deleted", {"game.wav", "game.mp3"}, {{Step::note, "game.mp3", ""}}, {"game.wav"}, ""},
        TableCase{"forgotten_file_kept",
                  {"game.wav", "game.mp3"},
                  {{Step::note, "game.wav", ""}, {Step::note, "game.mp3", ""}, {Step::forget, "game.wav", ""}},
                  {"game.wav"},
                  ""},
        TableCase{"noted_file_not_made_yet_is_no_failure", {"game.wav"}, {{Step::note, "game.mp3", ""}}, {"game.wav"},
                  ""},
        TableCase{"moved_wav_put_back_over_the_widened_one",
                  {"game.wav", "game.wav.bak", "game.mp3"},
                  {{Step::move_aside, "game.wav.bak", "game.wav"}, {Step::note, "game.mp3", ""}},
                  {"game.wav"},
                  "game.wav.bak"},
        TableCase{"forgotten_move_leaves_both",
                  {"game.wav", "game.wav.bak"},
                  {{Step::move_aside, "game.wav.bak", "game.wav"}, {Step::forget_moved, "", ""}},
                  {"game.wav", "game.wav.bak"},
                  "game.wav"},
        TableCase{"temporary_deleted_before_the_wav_is_put_back",
                  {"game.wav", "game.wav.tmp", "game.wav.bak"},
                  {{Step::move_aside, "game.wav.bak", "game.wav"}, {Step::note, "game.wav.tmp", ""}},
                  {"game.wav"},
                  "game.wav.bak"},
        // Eight places: a ninth file noted is not kept, and stays.
        TableCase{"full_table_keeps_the_first_eight",
                  {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
                  {{Step::note, "a", ""},
                   {Step::note, "b", ""},
                   {Step::note, "c", ""},
                   {Step::note, "d", ""},
                   {Step::note, "e", ""},
                   {Step::note, "f", ""},
                   {Step::note, "g", ""},
                   {Step::note, "h", ""},
                   {Step::note, "i", ""}},
                  {"i"},
                  ""},
        TableCase{"place_of_a_forgotten_file_used_again",
                  {"a", "b", "c", "d", "e"},
                  {{Step::note, "a", ""},
                   {Step::note, "b", ""},
                   {Step::note, "c", ""},
                   {Step::note, "d", ""},
                   {Step::forget, "a", ""},
                   {Step::note, "e", ""}},
                  {"a"},
                  ""}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(InterruptedOutputsReset, AFreshRunHasNothingNoted)
{
    ScratchDirectory dir;
    write_file_text(dir.file("game.mp3"), "a whole MP3 of an earlier run");
    note_output_in_progress(dir.file("game.mp3").c_str());
    // What a run does first (run_program): the engine's reset leaves the
    // table alone, the run's start forgets it.
    forget_all_interrupted_outputs();
    // With the note forgotten just before, this cleanup must find nothing to delete, and the
    // earlier MP3 survives.
    clean_interrupted_outputs();
    EXPECT_TRUE(file_present(dir.file("game.mp3")));
}

TEST(InterruptedOutputsReset, PathTooLongForTheTableIsNotKept)
{
    // Five characters longer than interrupted_path_size, so it cannot fit even without its closing
    // zero.
    const std::string long_path = "/tmp/" + std::string(interrupted_path_size, 'x');
    note_output_in_progress(long_path.c_str());
    ScratchDirectory dir;
    write_file_text(dir.file("game.mp3"), "mp3");
    // The long path took no place: four others still fit.
    for (int i = 0; i < 4; ++i) note_output_in_progress(dir.file("game.mp3").c_str());
    clean_interrupted_outputs();
    // All four notes name the same file, so one deletion is enough, and any later one meets a file
    // already gone.
    EXPECT_FALSE(file_present(dir.file("game.mp3")));
    // A plain TEST has no fixture to reset the state for it.
    reset_program_state();
}

}  // namespace
