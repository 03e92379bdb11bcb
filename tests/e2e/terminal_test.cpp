// The program borrows the user's terminal and gives it back: the title is
// pushed on xterm's title stack before the program sets its own and popped
// on every way out, signals included; Ctrl-Z gives back line mode and the
// title while the program is stopped, and `fg` takes single-key mode again,
// so the question still takes its key without Enter. The terminal is a
// tmux pane on a private server (tmux keeps a title stack, and shows the
// pane's title), with an interactive bash in it for job control; bash runs
// without line editing, so that its own prompt leaves the terminal in line
// mode.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

constexpr int hang_limit_ms = 60000;
constexpr int poll_step_ms = 10;

const std::string shell_title = "the shell's own title";
const std::string prompt = "ready> ";
const std::string program_title =
    "Tonelux 2.1 - MSX cassette audio encoder - (C) 2025-2026 the Tonelux authors";
const std::string speed_question = "Select MSX cassette I/O speed";
const std::string sampling_question = "Select WAV sampling rate";
const std::string closing_question = "Do you want to playback the created WAV file now?";

// One tmux server of the test's own, with one pane running bash in
// `directory`. Before every prompt bash shows the status of the last
// command as "[status N]".
class TmuxPane {
public:
    explicit TmuxPane(const std::string& directory) : directory_(directory)
    {
        static int count = 0;
        socket_ = "tonelux-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        const ToolResult r = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "160", "-y", "50", "-c", directory,
                                   "PS1='ready> ' PROMPT_COMMAND='echo \"[status $?]\"' exec bash --norc --noprofile --noediting -i"});
        EXPECT_EQ(r.status, 0) << r.errors;
        tmux({"select-pane", "-T", shell_title});
        EXPECT_TRUE(wait_until([&] { return screen().find(prompt) != std::string::npos; })) << screen();
    }

    ~TmuxPane() { tmux({"kill-server"}); }

    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Types `text` as it is, then Enter when asked.
    void type(const std::string& text, bool enter = false)
    {
        tmux({"send-keys", "-l", text});
        if (enter) tmux({"send-keys", "Enter"});
    }
    void key(const std::string& name) { tmux({"send-keys", name}); }

    std::string screen() { return tmux({"capture-pane", "-p", "-J", "-S", "-200"}).output; }
    std::string title() { return trimmed(tmux({"display-message", "-p", "#{pane_title}"}).output); }

    // Single-key mode: the pane's terminal without ICANON.
    bool key_mode()
    {
        const std::string tty = trimmed(tmux({"display-message", "-p", "#{pane_tty}"}).output);
        const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        termios mode{};
        const bool read = fd >= 0 && tcgetattr(fd, &mode) == 0;
        if (fd >= 0) close(fd);
        return read && (mode.c_lflag & ICANON) == 0;
    }

    // The process id of the program the shell runs in the foreground.
    pid_t program_pid()
    {
        const std::string shell = trimmed(tmux({"display-message", "-p", "#{pane_pid}"}).output);
        std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
        long pid = 0;
        children >> pid;
        return static_cast<pid_t>(pid);
    }

    bool wait_for_text(const std::string& text)
    {
        return wait_until([&] { return screen().find(text) != std::string::npos; });
    }

    // `text` shown after the last `mark` on the screen.
    bool wait_for_text_after(const std::string& mark, const std::string& text)
    {
        return wait_until([&] {
            const std::string now = screen();
            const std::size_t at = now.rfind(mark);
            return at != std::string::npos && now.find(text, at) != std::string::npos;
        });
    }

    template <typename Condition>
    bool wait_until(Condition done)
    {
        for (int waited = 0; waited < hang_limit_ms; waited += poll_step_ms) {
            if (done()) return true;
            poll(nullptr, 0, poll_step_ms);
        }
        return false;
    }

private:
    ToolResult tmux(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"-L", socket_});
        return run_program_in("tmux", arguments, "", directory_);
    }

    static std::string trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    std::string directory_;
    std::string socket_;
};

std::string command(const std::string& arguments)
{
    return std::string(TONELUX2_PROGRAM) + " " + arguments;
}

enum class Ending {
    answered,       // every question answered, the run ends by itself
    error,          // a key the speed question does not take: error 3
    ctrl_c,         // Ctrl-C typed at a question
    sigterm,        // kill -TERM at a question
    sighup,         // kill -HUP at a question
};

struct TitleCase {
    const char* name;
    std::string arguments;
    Ending ending;
    int status;
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class TerminalTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(TerminalTitle, IsTheProgramsWhileItRunsAndTheShellsAfter)
{
    const TitleCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(100));
    TmuxPane pane(dir.path());
    ASSERT_EQ(pane.title(), shell_title);

    pane.type(command(c.arguments), true);
    ASSERT_TRUE(pane.wait_for_text(speed_question)) << pane.screen();
    ASSERT_TRUE(pane.wait_until([&] { return pane.key_mode(); })) << pane.screen();
    EXPECT_EQ(pane.title(), program_title);

    switch (c.ending) {
    case Ending::answered: pane.type("111nn"); break;
    case Ending::error: pane.type("4"); break;
    case Ending::ctrl_c: pane.key("C-c"); break;
    case Ending::sigterm: kill(pane.program_pid(), SIGTERM); break;
    case Ending::sighup: kill(pane.program_pid(), SIGHUP); break;
    }
    const std::string status_line = "[status " + std::to_string(c.status) + "]";
    ASSERT_TRUE(pane.wait_for_text_after(speed_question, status_line)) << pane.screen();
    EXPECT_EQ(pane.title(), shell_title);
    EXPECT_FALSE(pane.key_mode());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTitle,
    testing::Values(TitleCase{"run_answered_to_its_end", "/e game.bas", Ending::answered, 0},
                    TitleCase{"run_ended_by_an_error", "/e game.bas", Ending::error, 3},
                    TitleCase{"ctrl_c_at_a_question", "/e game.bas", Ending::ctrl_c, 128 + SIGINT},
                    TitleCase{"sigterm_at_a_question", "/e game.bas", Ending::sigterm, 128 + SIGTERM},
                    TitleCase{"sighup_at_a_question", "/e game.bas", Ending::sighup, 128 + SIGHUP}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST(StoppedAtAQuestion, FgTakesSingleKeyModeAgain)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(100));
    TmuxPane pane(dir.path());
    pane.type(command("/e game.bas"), true);
    ASSERT_TRUE(pane.wait_for_text(speed_question)) << pane.screen();
    ASSERT_TRUE(pane.wait_until([&] { return pane.key_mode(); })) << pane.screen();

    pane.key("C-z");
    ASSERT_TRUE(pane.wait_for_text_after(speed_question, "[status " + std::to_string(128 + SIGTSTP) + "]"))
        << pane.screen();
    // The shell has its terminal back as it lent it.
    EXPECT_FALSE(pane.key_mode());
    EXPECT_EQ(pane.title(), shell_title);

    pane.type("fg", true);
    EXPECT_TRUE(pane.wait_until([&] { return pane.key_mode(); })) << "line mode after fg\n" << pane.screen();
    EXPECT_EQ(pane.title(), program_title);
    // The key answers without Enter, as before the stop.
    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text(sampling_question)) << pane.screen();
    pane.type("11nn");
    ASSERT_TRUE(pane.wait_for_text_after(closing_question, "[status 0]")) << pane.screen();
    EXPECT_TRUE(file_present(dir.file("game.wav")));
    EXPECT_EQ(pane.title(), shell_title);
}

// ---- the streams on a terminal ---------------------------------------------

// Both streams on one terminal: the transcript reads as it always has,
// the error in its place after the question, the reason line under it.
TEST(TranscriptOnATerminal, ReadsInOrderWithTheErrorInItsPlace)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(100));
    TmuxPane pane(dir.path());
    pane.type(command("/e game.bas"), true);
    ASSERT_TRUE(pane.wait_for_text(speed_question)) << pane.screen();
    pane.type("7");
    ASSERT_TRUE(pane.wait_for_text_after(speed_question, "[status 3]")) << pane.screen();
    const std::string screen = pane.screen();
    const std::size_t banner = screen.find("Tonelux Version 2.1");
    const std::size_t question = screen.find(speed_question);
    const std::size_t error = screen.find(" ERROR: Incorrect value specified...");
    const std::size_t reason = screen.find(" key '7': press 1, 2 or 3");
    ASSERT_NE(banner, std::string::npos) << screen;
    ASSERT_NE(error, std::string::npos) << screen;
    ASSERT_NE(reason, std::string::npos) << screen;
    EXPECT_LT(banner, question);
    EXPECT_LT(question, error);
    EXPECT_LT(error, reason);
}

// Standard output into a file: the questions still reach the person who
// answers them (on standard error), and the file keeps the transcript.
TEST(TranscriptRedirected, QuestionsStayOnTheTerminal)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(100));
    TmuxPane pane(dir.path());
    pane.type(command("/e game.bas >log"), true);
    ASSERT_TRUE(pane.wait_for_text(speed_question)) << pane.screen();
    ASSERT_TRUE(pane.wait_until([&] { return pane.key_mode(); })) << pane.screen();
    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text(sampling_question)) << pane.screen();
    pane.type("11n");
    ASSERT_TRUE(pane.wait_for_text(closing_question)) << pane.screen();
    pane.type("n");
    ASSERT_TRUE(pane.wait_for_text_after(closing_question, "[status 0]")) << pane.screen();
    const std::string screen = pane.screen();
    EXPECT_EQ(screen.find("Creating output file"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Tonelux Version 2.1"), std::string::npos) << screen;
    const std::vector<unsigned char> log = read_file_bytes(dir.file("log"));
    const std::string transcript(log.begin(), log.end());
    EXPECT_NE(transcript.find("Tonelux Version 2.1"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("\n Creating output file \"game.wav\". Please wait...\n"), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find(speed_question), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find('\x1b'), std::string::npos) << "no colour into a file";
    EXPECT_TRUE(file_present(dir.file("game.wav")));
}

// A terminal of its own (script(1)) whose raw bytes the test reads: TERM=dumb
// gets neither colours nor a title; another terminal gets both.
TEST(DumbTerminal, GetsNoEscapeSequence)
{
    struct Row {
        const char* term;
        bool escapes;
    };
    for (const Row& row : {Row{"dumb", false}, Row{"xterm", true}}) {
        ScratchDirectory dir;
        const ToolResult r = run_program_in(
            "script", {"-qefc", "env TERM=" + std::string(row.term) + " " + command("/x ab"), "/dev/null"}, "",
            dir.path(), {"NO_COLOR=", "CLICOLOR_FORCE="});
        EXPECT_EQ(r.status, 1) << row.term << r.output << r.errors;
        EXPECT_NE(r.output.find("ERROR: Incorrect parameter passed to command line..."), std::string::npos)
            << row.term << r.output;
        EXPECT_EQ(r.output.find("\x1b]0;") != std::string::npos, row.escapes) << row.term << r.output;
        EXPECT_EQ(r.output.find("\x1b[0;91m") != std::string::npos, row.escapes) << row.term << r.output;
        if (!row.escapes) {
            EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
        }
    }
}

}  // namespace
