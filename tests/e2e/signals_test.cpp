// SIGINT and SIGTERM end the program wherever it is, the way the shell
// expects (killed by the signal, status 128 + signal), and leave the user's
// terminal as it was: line mode and echo back on, the terminal's own colour.
// The program runs on a pseudo-terminal opened here, so it sees a real
// terminal: colours on, single-key mode at every question, and Ctrl-C typed
// on it turned into SIGINT by the terminal driver.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

#include "support/msx_images.h"
#include "support/tool_runner.h"


namespace {

// Far longer than any step takes; reached only when the program hangs.
constexpr int hang_limit_ms = 60000;
constexpr int poll_step_ms = 10;

const std::string speed_question = "Select MSX cassette I/O speed";
const std::string sampling_question = "Select WAV sampling rate";
const std::string waveform_question = "Select waveform type";
const std::string mp3_question = "MP3 file in addition to WAV";
const std::string creating_text = "Creating output file";
const std::string closing_question = "Do you want to playback the created WAV file now?";
const std::string playback_started = "Playback started...";
constexpr char ctrl_c = 0x03;

// tonelux2 on a pseudo-terminal. The test keeps the terminal's slave side
// open as well, so the terminal (and its mode) outlives the program and can
// be inspected after it has died.
class TerminalSession {
public:
    TerminalSession(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::vector<std::string>& environment)
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        tcgetattr(slave_, &initial_mode_);
        std::vector<std::string> extra = {"TERM=xterm"};
        extra.insert(extra.end(), environment.begin(), environment.end());
        std::vector<std::string> env_strings = child_environment(extra, {"ALSA_CONFIG_PATH"});
        std::vector<std::string> argv_strings = {TONELUX2_PROGRAM};
        argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> env = c_string_array(env_strings);
        std::vector<char*> argv = c_string_array(argv_strings);

        child_ = fork();
        if (child_ == 0) {
            close(master_);
            // A session of its own with the terminal as its controlling
            // terminal, so that Ctrl-C typed on it reaches the program.
            const int slave_copy = dup(slave_);
            if (login_tty(slave_copy) != 0 || chdir(directory.c_str()) != 0) {
                _exit(126);
            }
            close(slave_);
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~TerminalSession()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Reads what the program writes until `text` has appeared; false when
    // it does not come (the program ended or hangs).
    bool wait_for_text(const std::string& text)
    {
        return wait_until([&] { return output_.find(text, searched_from_) != std::string::npos; });
    }

    // Waits until the program has put the terminal in single-key mode (or
    // back in line mode), as it does around every key it reads.
    bool wait_for_key_mode(bool on)
    {
        return wait_until([&] { return key_mode() == on; });
    }

    // Answers the question whose text is `question` once the program is
    // really waiting for the key.
    bool answer(const std::string& question, char key)
    {
        if (!wait_for_text(question) || !wait_for_key_mode(true)) {
            return false;
        }
        searched_from_ = output_.size();
        type(key);
        return true;
    }

    void type(char key) { (void)!write(master_, &key, 1); }

    void send(int signal_number) { kill(child_, signal_number); }

    // Waits for the program to end; its exit status, or 128 + the signal
    // that ended it, or -1 when it hangs.
    int finish()
    {
        int status = 0;
        const bool ended = wait_until([&] {
            const pid_t done = waitpid(child_, &status, WNOHANG);
            return done == child_;
        });
        if (!ended) {
            return -1;
        }
        ended_ = true;
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool key_mode() const
    {
        termios mode{};
        tcgetattr(slave_, &mode);
        return (mode.c_lflag & ICANON) == 0;
    }

    // The terminal's mode now, against the mode it had before the program.
    bool mode_as_before() const
    {
        termios mode{};
        tcgetattr(slave_, &mode);
        return mode.c_lflag == initial_mode_.c_lflag && mode.c_iflag == initial_mode_.c_iflag &&
               mode.c_oflag == initial_mode_.c_oflag && mode.c_cc[VMIN] == initial_mode_.c_cc[VMIN] &&
               mode.c_cc[VTIME] == initial_mode_.c_cc[VTIME];
    }

    const std::string& output() const { return output_; }

    // Keeps reading the program's output until `done()` holds; false when
    // it never does.
    template <typename Condition>
    bool wait_until(Condition done)
    {
        for (int waited = 0; waited < hang_limit_ms; waited += poll_step_ms) {
            drain();
            if (done()) {
                return true;
            }
            pollfd fd{master_, POLLIN, 0};
            poll(&fd, 1, poll_step_ms);
        }
        return false;
    }

private:
    void drain()
    {
        char block[4096];
        for (;;) {
            const ssize_t n = read(master_, block, sizeof block);
            if (n <= 0) {
                return;
            }
            output_.append(block, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    termios initial_mode_{};
    std::string output_;
    std::size_t searched_from_ = 0;
};

// The colour the terminal is left in: the last SGR sequence (CSI ... m) the
// program wrote, or "" when it wrote none. Other CSI sequences, such as the
// title stack's, are passed over.
std::string last_colour_sequence(const std::string& output)
{
    std::string last;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';')) {
            ++end;
        }
        if (end < output.size() && output[end] == 'm') {
            last = output.substr(at, end - at + 1);
        }
    }
    return last;
}

enum class Moment {
    at_a_question,      // waiting for the speed key, in single-key mode
    during_encoding,    // blocked in mid-tape, writing into a FIFO nobody reads
    during_playback,    // the WAV handed to the sound output, waiting for the stop key
};

enum class Delivery {
    ctrl_c_typed,  // SIGINT from the terminal driver
    kill_sigint,
    kill_sigterm,
};

struct SignalCase {
    const char* name;
    Moment moment;
    Delivery delivery;
    int expected_status;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

// An ALSA configuration whose default device writes what it is given into
// `capture` and hands it on to the null device.
std::string capture_configuration(const ScratchDirectory& dir, const std::string& capture)
{
    const std::string path = dir.file("asound.conf");
    write_file_text(path, "pcm.!default {\n  type file\n  slave { pcm { type null } }\n  file \"" + capture +
                              "\"\n  format \"raw\"\n}\n");
    return "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + path;
}

// Opens the FIFO the program writes its tape into and takes the first
// block, so the program is known to be in the middle of the tape; then
// reads no more, so that it stays there, blocked in a write.
int take_first_block_of_tape(const std::string& fifo, std::size_t* taken)
{
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    *taken = 0;
    char block[4096];
    for (int waited = 0; fd >= 0 && waited < hang_limit_ms && *taken < sizeof block; waited += poll_step_ms) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, poll_step_ms);
        const ssize_t n = read(fd, block, sizeof block - *taken);
        if (n > 0) *taken += static_cast<std::size_t>(n);
    }
    return fd;
}

class Signals : public testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheProgramAndRestoreTheTerminal)
{
    const SignalCase& c = GetParam();
    ScratchDirectory dir;
    // 20000 program bytes are about 2 MB of samples at 1200 baud: far more
    // than a FIFO holds, so the encoder is still at work when it blocks.
    write_file_bytes(dir.file("game.bas"), bas_image(c.moment == Moment::during_encoding ? 20000 : 100));
    std::vector<std::string> environment;
    const std::string capture = dir.file("played.raw");
    if (c.moment == Moment::during_playback) {
        environment.push_back(capture_configuration(dir, capture));
    }
    if (c.moment == Moment::during_encoding) {
        ASSERT_EQ(mkfifo(dir.file("game.wav").c_str(), 0600), 0);
    }

    TerminalSession session({"/e", "game.bas"}, dir.path(), environment);
    int fifo = -1;
    switch (c.moment) {
    case Moment::at_a_question:
        ASSERT_TRUE(session.wait_for_text(speed_question)) << session.output();
        ASSERT_TRUE(session.wait_for_key_mode(true)) << session.output();
        break;
    case Moment::during_encoding: {
        ASSERT_TRUE(session.answer(speed_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(sampling_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(waveform_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(mp3_question, 'n')) << session.output();
        ASSERT_TRUE(session.wait_for_text(creating_text)) << session.output();
        std::size_t taken = 0;
        fifo = take_first_block_of_tape(dir.file("game.wav"), &taken);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(taken, 4096u);
        break;
    }
    case Moment::during_playback:
        ASSERT_TRUE(session.answer(speed_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(sampling_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(waveform_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(mp3_question, 'n')) << session.output();
        ASSERT_TRUE(session.answer(closing_question, 'y')) << session.output();
        ASSERT_TRUE(session.wait_for_text(playback_started)) << session.output();
        ASSERT_TRUE(session.wait_for_key_mode(true)) << session.output();
        // The sound output really has the tape: the capture device, which
        // is not paced like a sound card, receives it.
        ASSERT_TRUE(session.wait_until([&] { return file_length(capture) > 0; }));
        break;
    }

    switch (c.delivery) {
    case Delivery::ctrl_c_typed: session.type(ctrl_c); break;
    case Delivery::kill_sigint: session.send(SIGINT); break;
    case Delivery::kill_sigterm: session.send(SIGTERM); break;
    }
    const int status = session.finish();
    if (fifo >= 0) close(fifo);

    EXPECT_EQ(status, c.expected_status) << session.output();
    EXPECT_TRUE(session.mode_as_before()) << "the terminal was left in single-key mode";
    EXPECT_FALSE(session.key_mode());
    // Colours were on (a terminal), and the last word on colour is the
    // reset to the terminal's own.
    EXPECT_EQ(last_colour_sequence(session.output()), "\x1b[0m") << session.output();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Signals,
    testing::Values(SignalCase{"ctrl_c_at_a_question", Moment::at_a_question, Delivery::ctrl_c_typed, 128 + SIGINT},
                    SignalCase{"sigterm_at_a_question", Moment::at_a_question, Delivery::kill_sigterm, 128 + SIGTERM},
                    SignalCase{"ctrl_c_during_encoding", Moment::during_encoding, Delivery::ctrl_c_typed,
                               128 + SIGINT},
                    SignalCase{"sigterm_during_encoding", Moment::during_encoding, Delivery::kill_sigterm,
                               128 + SIGTERM},
                    SignalCase{"sigint_during_playback", Moment::during_playback, Delivery::kill_sigint,
                               128 + SIGINT},
                    SignalCase{"sigterm_during_playback", Moment::during_playback, Delivery::kill_sigterm,
                               128 + SIGTERM}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
