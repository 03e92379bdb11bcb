// SIGINT, SIGTERM and SIGHUP end the program wherever it is, the way the
// shell expects (killed by the signal, status 128 + signal), and leave the
// user's terminal as it was: line mode and echo back on, the terminal's own
// colour. A file half made when the signal comes is not left behind: the
// MP3 the encoder was writing (the encoder is stopped), the widening's
// temporary, the WAV cut in mid-tape; a WAV moved aside for the encoder is
// back under its name.
// The program runs on a pseudo-terminal opened here, so it sees a real
// terminal: colours on, single-key mode at every question, and Ctrl-C typed
// on it turned into SIGINT by the terminal driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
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

#include "expected_texts.h"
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
    during_encoding,    // blocked in mid-tape, feeding the 16-bit form to an encoder that reads none of it
    during_playback,    // the WAV handed to a sound output that has stopped taking it, waiting for the stop key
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
    // The program writes no file through a FIFO, so the tape is held up in
    // the pipe of the MP3 encoder instead: a stand-in that reads nothing.
    ScratchDirectory bin;
    if (c.moment == Moment::during_encoding) {
        write_file_text(bin.file("lame"), "#!/bin/sh\n: > \"$PWD/lame_started\"\nexec sleep 300\n");
        ASSERT_EQ(chmod(bin.file("lame").c_str(), 0755), 0);
        environment.push_back("PATH=" + bin.path() + ":/usr/bin:/bin");
    }
    if (c.moment == Moment::during_playback) {
        ASSERT_EQ(mkfifo(capture.c_str(), 0600), 0);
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
        ASSERT_TRUE(session.answer(mp3_question, 'y')) << session.output();
        ASSERT_TRUE(session.wait_for_text("Select MP3 output bitrate")) << session.output();
        session.type('1');
        ASSERT_TRUE(session.wait_for_text(creating_text)) << session.output();
        ASSERT_TRUE(session.wait_until([&] { return file_present(dir.file("lame_started")); })) << session.output();
        break;
    }
    case Moment::during_playback:
        ASSERT_TRUE(session.answer(speed_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(sampling_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(waveform_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(mp3_question, 'n')) << session.output();
        ASSERT_TRUE(session.answer(closing_question, 'y')) << session.output();
        // The sound output really has the tape: the capture device writes
        // it into a FIFO, of which the test takes the first block and no
        // more. The sound then stands still, as on a device that takes no
        // more, and the program stays in playback (it would end by itself
        // at the end of the sound) until the signal.
        {
            std::size_t taken = 0;
            fifo = take_first_block_of_tape(capture, &taken);
            ASSERT_GE(fifo, 0);
            ASSERT_EQ(taken, 4096u);
        }
        ASSERT_TRUE(session.wait_for_text(playback_started)) << session.output();
        ASSERT_TRUE(session.wait_for_key_mode(true)) << session.output();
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
    // A finished tape stays when the signal comes during its MP3, at the
    // closing question or during playback; the MP3 begun goes.
    EXPECT_EQ(file_present(dir.file("game.wav")), c.moment != Moment::at_a_question);
    EXPECT_FALSE(file_present(dir.file("game.mp3.tmp")));
    EXPECT_FALSE(file_present(dir.file("game.mp3")));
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

// ---- what an interruption leaves on disk -------------------------------------------

// The names in a directory.
std::vector<std::string> listing(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The processes that run `program` in `directory`: an encoder the program
// left running would still be writing there.
int processes_running_in(const std::string& directory, const std::string& program)
{
    int count = 0;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return -1;
    }
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        std::error_code ignored;
        const auto cwd = std::filesystem::read_symlink(base + "/cwd", ignored);
        const auto exe = std::filesystem::read_symlink(base + "/exe", ignored);
        if (cwd.string() == directory && exe.filename().string() == program) ++count;
    }
    closedir(proc);
    return count;
}

// tonelux2 with its answers on a pipe and its console on another, in the
// test's own session: unlike the pseudo-terminal's session leader, its end
// sends no SIGHUP to what it leaves running, so an encoder it did not stop
// would go on.
class PipeChild {
public:
    PipeChild(const std::vector<std::string>& arguments, const std::string& directory, const std::string& answers,
              const std::vector<std::string>& environment = {})
    {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        std::vector<std::string> env_strings = child_environment(environment);
        std::vector<std::string> argv_strings = {TONELUX2_PROGRAM};
        argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> env = c_string_array(env_strings);
        std::vector<char*> argv = c_string_array(argv_strings);
        child_ = fork();
        if (child_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[0]);
            close(input[1]);
            close(output[0]);
            close(output[1]);
            if (chdir(directory.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        close(input[0]);
        input_ = input[1];
        output_fd_ = output[0];
        write_end_ = output[1];
        (void)!write(input_, answers.data(), answers.size());
    }

    ~PipeChild()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        for (int fd : {input_, output_fd_, write_end_}) {
            if (fd >= 0) close(fd);
        }
    }

    PipeChild(const PipeChild&) = delete;
    PipeChild& operator=(const PipeChild&) = delete;

    bool wait_for_text(const std::string& text)
    {
        for (int waited = 0; waited < hang_limit_ms; waited += poll_step_ms) {
            if (output_.find(text) != std::string::npos) return true;
            pollfd p{output_fd_, POLLIN, 0};
            if (poll(&p, 1, poll_step_ms) > 0) {
                char block[4096];
                const ssize_t n = read(output_fd_, block, sizeof block);
                if (n > 0) output_.append(block, static_cast<std::size_t>(n));
            }
        }
        return false;
    }

    void type(const std::string& keys) { (void)!write(input_, keys.data(), keys.size()); }

    // The test's own copy of the console pipe's write end.
    int console_write_end() const { return write_end_; }

    void send(int signal_number) { kill(child_, signal_number); }

    // The signal that ended the program, or -1 when it ended otherwise.
    int finish()
    {
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    const std::string& output() const { return output_; }

private:
    pid_t child_ = -1;
    bool ended_ = false;
    int input_ = -1;
    int output_fd_ = -1;
    int write_end_ = -1;
    std::string output_;
};

// Ends every `program` still running in `directory` (a test's own scratch
// directory), so that a failed check leaves no process behind.
void end_leftovers(const std::string& directory, const std::string& program)
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        std::error_code ignored;
        if (std::filesystem::read_symlink(base + "/cwd", ignored).string() == directory &&
            std::filesystem::read_symlink(base + "/exe", ignored).filename().string() == program) {
            kill(static_cast<pid_t>(std::atoi(entry->d_name)), SIGKILL);
        }
    }
    closedir(proc);
}

// The WAV the same answers make with no MP3 and no interruption.
Bytes reference_wav(const Bytes& input, const std::string& answers)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), input);
    const ToolResult r = run_tonelux({"/e", "game.bas"}, answers, dir.path());
    EXPECT_EQ(r.status, 0) << r.output;
    return read_file_bytes(dir.file("game.wav"));
}

const std::string creating_mp3_text = "Creating MP3 output";

struct Mp3Case {
    const char* name;
    char sampling;  // '1': 8-bit (widened for the encoder, then put back), '2': 16-bit
    Delivery delivery;
    int signal_number;
};

void PrintTo(const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

class InterruptedMp3 : public testing::TestWithParam<Mp3Case> {};

TEST_P(InterruptedMp3, StopsTheEncoderDeletesTheMp3AndKeepsTheWav)
{
    const Mp3Case& c = GetParam();
    // About 3 minutes of tape: the real encoder needs seconds for it, so it
    // is well inside its work when the signal comes.
    const Bytes input = bas_image(20000);
    const Bytes expected_wav = reference_wav(input, std::string("1") + c.sampling + "1nn");
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), input);
    // The encoder writes the MP3 under a temporary name until it is whole.
    const auto encoder_begun = [&] { return file_length(dir.file("game.mp3.tmp")) > 0; };

    int ended_by = -1;
    if (c.delivery == Delivery::ctrl_c_typed) {
        // Typed on the terminal: the driver sends SIGINT to the program and
        // to the encoder alike.
        TerminalSession session({"/e", "game.bas"}, dir.path(), {});
        ASSERT_TRUE(session.answer(speed_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(sampling_question, c.sampling)) << session.output();
        ASSERT_TRUE(session.answer(waveform_question, '1')) << session.output();
        ASSERT_TRUE(session.answer(mp3_question, 'y')) << session.output();
        ASSERT_TRUE(session.wait_for_text("Select MP3 output bitrate")) << session.output();
        session.type('1');
        ASSERT_TRUE(session.wait_for_text(creating_mp3_text)) << session.output();
        ASSERT_TRUE(session.wait_until(encoder_begun)) << session.output();
        session.type(ctrl_c);
        const int status = session.finish();
        ended_by = status > 128 ? status - 128 : -1;
        EXPECT_TRUE(session.mode_as_before());
    } else {
        // Sent to the program alone, as `kill` does: only the program can
        // stop the encoder.
        PipeChild child({"/e", "game.bas"}, dir.path(), std::string("1") + c.sampling + "1y1n");
        ASSERT_TRUE(child.wait_for_text(creating_mp3_text)) << child.output();
        bool begun = false;
        for (int waited = 0; !begun && waited < hang_limit_ms; waited += poll_step_ms) {
            begun = encoder_begun();
            if (!begun) poll(nullptr, 0, poll_step_ms);
        }
        ASSERT_TRUE(begun) << child.output();
        ASSERT_EQ(processes_running_in(dir.path(), "lame"), 1);
        child.send(c.signal_number);
        ended_by = child.finish();
    }

    EXPECT_EQ(ended_by, c.signal_number);
    EXPECT_EQ(processes_running_in(dir.path(), "lame"), 0) << "the encoder was left running";
    end_leftovers(dir.path(), "lame");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"game.bas", "game.wav"}));
    EXPECT_EQ(read_file_bytes(dir.file("game.wav")), expected_wav);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptedMp3,
    testing::Values(Mp3Case{"ctrl_c_8_bit_tape", '1', Delivery::ctrl_c_typed, SIGINT},
                    Mp3Case{"sigterm_8_bit_tape", '1', Delivery::kill_sigterm, SIGTERM},
                    Mp3Case{"sighup_8_bit_tape", '1', Delivery::kill_sigterm, SIGHUP},
                    Mp3Case{"sigint_8_bit_tape", '1', Delivery::kill_sigint, SIGINT},
                    Mp3Case{"sigterm_16_bit_tape", '2', Delivery::kill_sigterm, SIGTERM}),
    [](const testing::TestParamInfo<Mp3Case>& info) { return std::string(info.param.name); });

// A signal in mid-tape: the new WAV, cut short, is deleted, and the older
// one under its name stays as it was. To hold the program in mid-tape, its
// standard output is a pipe that the test fills at the overwrite question
// so that exactly the echo and the "Creating" line still fit: the program
// creates the WAV, writes the tape's start, and blocks on the console line
// of the first input, which a multi-file tape prints before its data.
class InterruptedTape : public testing::TestWithParam<int> {};

TEST_P(InterruptedTape, HalfWrittenWavIsDeleted)
{
    const int signal_number = GetParam();
    ScratchDirectory dir;
    const Bytes first = bas_image(3000);
    const Bytes second = bas_image(2000);
    write_file_bytes(dir.file("game.bas"), first);
    write_file_bytes(dir.file("more.bas"), second);
    write_file_text(dir.file("game.wav"), "an older tape");

    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    std::vector<std::string> env_strings = child_environment({});
    std::vector<std::string> argv_strings = {TONELUX2_PROGRAM, "/m", "game.bas", "more.bas"};
    std::vector<char*> env = c_string_array(env_strings);
    std::vector<char*> argv = c_string_array(argv_strings);
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }
    close(input[0]);
    // The test's own write end stays open: it fills the pipe through it.
    const std::string question = "Overwrite ? [Y/N] - ";
    const std::string after_answer = "Y\n\n Creating output file \"game.wav\". Please wait...\n";
    std::string seen;
    (void)!write(input[1], "111n", 4);
    for (int waited = 0; seen.find(question) == std::string::npos && waited < hang_limit_ms; waited += poll_step_ms) {
        pollfd p{output[0], POLLIN, 0};
        if (poll(&p, 1, poll_step_ms) > 0) {
            char block[4096];
            const ssize_t n = read(output[0], block, sizeof block);
            if (n > 0) seen.append(block, static_cast<std::size_t>(n));
        }
    }
    ASSERT_NE(seen.find(question), std::string::npos) << seen;
    const int capacity = fcntl(output[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, static_cast<int>(after_answer.size()));
    const std::string filler(static_cast<std::size_t>(capacity) - after_answer.size(), '.');
    ASSERT_EQ(write(output[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    (void)!write(input[1], "y", 1);

    // The tape has begun, beside the older one, under a temporary name.
    bool begun = false;
    for (int waited = 0; !begun && waited < hang_limit_ms; waited += poll_step_ms) {
        begun = file_present(dir.file("game.wav.tmp"));
        if (!begun) poll(nullptr, 0, poll_step_ms);
    }
    ASSERT_TRUE(begun);
    kill(child, signal_number);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    close(input[1]);
    close(output[0]);
    close(output[1]);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"game.bas", "game.wav", "more.bas"}));
    EXPECT_EQ(read_file_bytes(dir.file("game.wav")), text("an older tape"));
    EXPECT_EQ(read_file_bytes(dir.file("game.bas")), first);
    EXPECT_EQ(read_file_bytes(dir.file("more.bas")), second);
}

INSTANTIATE_TEST_SUITE_P(Table, InterruptedTape, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "sigint"
                                                : info.param == SIGTERM ? "sigterm"
                                                                        : "sighup");
                         });

// A signal while the 16-bit form an 8-bit tape's MP3 is made from is fed
// to the encoder: the form goes through a pipe, so no file of it is ever
// made beside the tape, and the MP3 begun is deleted; the 8-bit tape,
// whole, stays. A stand-in encoder notes what the directory holds while it
// runs, then reads nothing, which holds the program in mid-feed.
TEST(InterruptedEncoderInput, NoFileOfTheFormAndThe8BitTapeKept)
{
    const Bytes input = bas_image(3000);
    const Bytes expected_wav = reference_wav(input, "111nn");
    ScratchDirectory dir;
    ScratchDirectory bin;
    write_file_bytes(dir.file("game.bas"), input);
    write_file_text(bin.file("lame"), "#!/bin/sh\nls > '" + bin.file("seen") + "'\nexec sleep 300\n");
    ASSERT_EQ(chmod(bin.file("lame").c_str(), 0755), 0);
    PipeChild child({"/e", "game.bas"}, dir.path(), "111y1n", {"PATH=" + bin.path() + ":/usr/bin:/bin"});
    ASSERT_TRUE(child.wait_for_text(creating_mp3_text)) << child.output();
    bool begun = false;
    for (int waited = 0; !begun && waited < hang_limit_ms; waited += poll_step_ms) {
        begun = file_length(bin.file("seen")) > 0;
        if (!begun) poll(nullptr, 0, poll_step_ms);
    }
    ASSERT_TRUE(begun) << child.output();
    child.send(SIGTERM);
    EXPECT_EQ(child.finish(), SIGTERM);
    end_leftovers(dir.path(), "sleep");
    EXPECT_EQ(read_file_bytes(bin.file("seen")), text("game.bas\ngame.mp3.tmp\ngame.wav\n"));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"game.bas", "game.wav"}));
    EXPECT_EQ(read_file_bytes(dir.file("game.wav")), expected_wav);
}

}  // namespace
