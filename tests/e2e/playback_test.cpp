// Playback through ALSA, captured by ALSA configurations of the tests' own,
// so no sound card is needed: the default device is a file PCM over the
// null device, so what the program plays lands in a file (at once: neither
// is paced), or, where the timing matters, a file PCM that writes into a
// FIFO which the test empties at the sound's own rate, as a speaker would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
#include "signal/wav_reader.h"
#include "support/tool_runner.h"

namespace {

const std::vector<unsigned char> small_basic = {0xFF, 0x0A, 0x80, 0x0A, 0x00, 0x91, 0x00};
const std::string playback_started =
    "\n Playback started... Press any key to stop playback and return to OS...\n";

// Far longer than any step takes; reached only when the program hangs.
constexpr auto hang_limit = std::chrono::seconds(60);

// tonelux2 driven key by key: the test can act on the disk between two
// answers, and can see that the program is still waiting for a key.
class Session {
public:
    Session(const std::vector<std::string>& arguments, const std::string& directory,
            const std::vector<std::string>& environment)
    {
        int to_child[2];
        int from_child[2];
        int errors_from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors_from_child) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        std::vector<std::string> env_strings = child_environment(environment, {"ALSA_CONFIG_PATH"});
        std::vector<std::string> argv_strings = {TONELUX2_PROGRAM};
        argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> env = c_string_array(env_strings);
        std::vector<char*> argv = c_string_array(argv_strings);

        child_ = fork();
        if (child_ == 0) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            dup2(errors_from_child[1], STDERR_FILENO);
            for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0],
                           errors_from_child[1]}) {
                close(fd);
            }
            if (chdir(directory.c_str()) != 0) {
                _exit(126);
            }
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        close(errors_from_child[1]);
        keys_ = to_child[1];
        output_ = from_child[0];
        errors_ = errors_from_child[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~Session()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            finish();
        }
    }

    void send(const std::string& keys)
    {
        ASSERT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the program's output until it ends with `text`; false when the
    // program ended first or hung.
    bool read_until(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + hang_limit;
        while (output.size() < text.size() || output.compare(output.size() - text.size(), text.size(), text) != 0) {
            if (std::chrono::steady_clock::now() > deadline || !read_some(output_, output, 100)) {
                return false;
            }
        }
        return true;
    }

    bool still_running() const { return waitpid(child_, nullptr, WNOHANG) == 0; }

    // Ends the input, reads everything and returns the exit status.
    int finish()
    {
        if (keys_ >= 0) {
            close(keys_);
            keys_ = -1;
        }
        while (read_some(output_, output, -1)) {
        }
        while (read_some(errors_, errors, -1)) {
        }
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
        close(output_);
        close(errors_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string output;
    std::string errors;

private:
    // False at the end of the stream.
    static bool read_some(int fd, std::string& into, int timeout_ms)
    {
        pollfd watch{fd, POLLIN, 0};
        const int ready = poll(&watch, 1, timeout_ms);
        if (ready == 0) {
            return true;
        }
        char block[65536];
        const ssize_t got = read(fd, block, sizeof block);
        if (got <= 0) {
            return got < 0 && errno == EINTR;
        }
        into.append(block, static_cast<std::size_t>(got));
        return true;
    }

    pid_t child_ = -1;
    int keys_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool ended_ = false;
};

// An ALSA configuration whose default device writes what it is given into
// `capture` and hands it on to the null device.
std::string capture_configuration(const ScratchDirectory& dir, const std::string& capture)
{
    const std::string path = dir.file("asound.conf");
    write_file_text(path, "pcm.!default {\n  type file\n  slave { pcm { type null } }\n  file \"" + capture +
                              "\"\n  format \"raw\"\n}\n");
    return "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + path;
}

// A default device that cannot be opened: `definition` names a sound card
// the machine lacks, or a device no configuration defines (of which
// libasound complains on standard error unless it is silenced).
std::string missing_device_configuration(const ScratchDirectory& dir, const std::string& definition)
{
    const std::string path = dir.file("asound.conf");
    write_file_text(path, "pcm.!default " + definition + "\n");
    return "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + path;
}

constexpr std::size_t wav_header_bytes = 44;
constexpr std::size_t wav_trailer_bytes = 49;

std::vector<unsigned char> sample_data(const std::vector<unsigned char>& wav)
{
    if (wav.size() < wav_header_bytes + wav_trailer_bytes) {
        return {};
    }
    return std::vector<unsigned char>(wav.begin() + wav_header_bytes, wav.end() - wav_trailer_bytes);
}

// The encoder may still hold the WAV open at the closing question (the
// program closes it only when playback begins), so the test puts its file
// in place by a rename: the program's last writes then go to the old file.
void replace_wav(const ScratchDirectory& dir, const std::vector<unsigned char>& bytes)
{
    write_file_bytes(dir.file("replacement"), bytes);
    ASSERT_EQ(rename(dir.file("replacement").c_str(), dir.file("game.wav").c_str()), 0);
}

// A sound device that keeps to the clock with no sound card. ALSA's file
// PCM writes what it is given into a FIFO (its null slave takes every
// frame at once), and this reader empties the FIFO at `bytes_per_second`,
// counted from the first byte. The FIFO holds one page, so a write blocks
// once the program is more than that, plus ALSA's own buffer, ahead of
// the clock: its feeding, its drain at the end and its stop all happen at
// the pace a real device would set.
class PacedDevice {
public:
    PacedDevice(const ScratchDirectory& dir, double bytes_per_second)
        : fifo_(dir.file("speaker")), config_(dir.file("paced.conf")), rate_(bytes_per_second)
    {
        if (mkfifo(fifo_.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
            return;
        }
        // Read and write: the FIFO then never reports an end while the
        // program opens and closes it, and opening it never blocks.
        fd_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
        if (fd_ < 0) {
            ADD_FAILURE() << "open FIFO: " << std::strerror(errno);
            return;
        }
        fcntl(fd_, F_SETPIPE_SZ, 4096);
        write_file_text(config_, "pcm.!default {\n  type file\n  slave { pcm { type null } }\n  file \"" + fifo_ +
                                     "\"\n  format \"raw\"\n}\n");
        reader_ = std::thread([this] { listen(); });
    }

    ~PacedDevice() { finish(); }

    std::string configuration() const { return "ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:" + config_; }

    // Once the program has ended: takes what is left at once and stops.
    std::vector<unsigned char> finish()
    {
        stop_.store(true);
        if (reader_.joinable()) {
            reader_.join();
        }
        if (fd_ >= 0) {
            take(1 << 30);
            close(fd_);
            fd_ = -1;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    void listen()
    {
        bool started = false;
        std::chrono::steady_clock::time_point first;
        std::size_t taken = 0;
        while (!stop_.load()) {
            std::size_t allowed = 4096;
            if (started) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
                const double due = rate_ * seconds + 4096.0;
                allowed = due > static_cast<double>(taken) ? static_cast<std::size_t>(due) - taken : 0;
            }
            const std::size_t got = allowed > 0 ? take(allowed) : 0;
            if (got > 0 && !started) {
                started = true;
                first = std::chrono::steady_clock::now();
            }
            taken += got;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::size_t take(std::size_t most)
    {
        std::size_t got_total = 0;
        unsigned char block[65536];
        while (got_total < most) {
            const std::size_t want = std::min(sizeof block, most - got_total);
            const ssize_t got = read(fd_, block, want);
            if (got <= 0) {
                break;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            received_.insert(received_.end(), block, block + got);
            got_total += static_cast<std::size_t>(got);
        }
        return got_total;
    }

    std::string fifo_;
    std::string config_;
    double rate_;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<unsigned char> received_;
};

// 16-bit stereo at 44100 Hz, as the program writes its wide form.
constexpr double wide_bytes_per_second = 44100.0 * 4;

bool starts_with_bytes(const std::vector<unsigned char>& played, const std::vector<unsigned char>& data)
{
    const std::size_t compared = played.size() < data.size() ? played.size() : data.size();
    return std::equal(played.begin(), played.begin() + static_cast<long>(compared), data.begin());
}

// ---- what is played --------------------------------------------------------

struct PlayCase {
    const char* name;
    std::string answers;    // speed, sampling, waveform, MP3 "n"
    unsigned char silence;  // the silence level of the samples
};

void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.name;
}

class Playback : public testing::TestWithParam<PlayCase> {};

// No key comes (standard input stays open): the program ends by itself
// once the whole sound has been played.
TEST_P(Playback, PlaysTheSampleDataToItsEnd)
{
    const PlayCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    const std::string capture = dir.file("played.raw");
    Session session({"/e", "game.bas"}, dir.path(), {capture_configuration(dir, capture)});

    session.send(c.answers);
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    session.send("y");
    ASSERT_TRUE(session.read_until(playback_started + farewell)) << session.output;
    const int status = session.finish();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + playback_started + farewell)) << session.output;
    EXPECT_EQ(session.errors, "");
    const std::vector<unsigned char> data = sample_data(read_file_bytes(dir.file("game.wav")));
    ASSERT_GT(data.size(), 0u);
    const std::vector<unsigned char> played = read_file_bytes(capture);
    ASSERT_GE(played.size(), data.size());
    EXPECT_TRUE(starts_with_bytes(played, data));
    for (std::size_t i = data.size(); i < played.size(); ++i) {
        ASSERT_EQ(played[i], c.silence) << "only silence may follow the sound, at byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Playback,
                         testing::Values(PlayCase{"eight_bit_mono_11025", "111n", 128},
                                         PlayCase{"sixteen_bit_stereo_44100", "121n", 0},
                                         PlayCase{"sixteen_bit_3600_baud", "31n", 0}),
                         [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// ---- at the device's pace --------------------------------------------------

// The key comes as soon as playback has begun: the sound stops then, so
// the program ends long before the tape's eleven seconds are over and
// only their first part reaches the device.
TEST(PacedPlayback, key_at_once_stops_it)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    PacedDevice device(dir, wide_bytes_per_second);
    Session session({"/e", "game.bas"}, dir.path(), {device.configuration()});

    session.send("121n");
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    session.send("y");
    ASSERT_TRUE(session.read_until(playback_started)) << session.output;
    const auto key_time = std::chrono::steady_clock::now();
    session.send("x");
    const int status = session.finish();
    const double stop_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - key_time).count();
    const std::vector<unsigned char> played = device.finish();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + playback_started + farewell)) << session.output;
    const std::vector<unsigned char> data = sample_data(read_file_bytes(dir.file("game.wav")));
    const double sound_seconds = static_cast<double>(data.size()) / wide_bytes_per_second;
    ASSERT_GT(sound_seconds, 10.0);
    EXPECT_LT(stop_seconds, 3.0) << "the key must stop a sound of " << sound_seconds << " s at once";
    EXPECT_LT(played.size(), data.size() / 4) << "the device must not receive the whole sound";
    EXPECT_TRUE(starts_with_bytes(played, data));
}

// 16-bit stereo frames at 44100 Hz whose bytes count up, so that a frame
// lost, doubled or out of order shows.
std::vector<unsigned char> counting_wav(std::size_t frames)
{
    const std::uint32_t data_size = static_cast<std::uint32_t>(frames * 4);
    std::vector<unsigned char> image;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put_text = [&](const char* t) {
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<unsigned char>(t[i]));
    };
    put_text("RIFF");
    put32(36 + data_size);
    put_text("WAVE");
    put_text("fmt ");
    put32(16);
    put32(1 | 2u << 16);       // PCM, 2 channels
    put32(44100);
    put32(44100 * 4);
    put32(4 | 16u << 16);      // 4-byte frames of 16 bits
    put_text("data");
    put32(data_size);
    for (std::size_t i = 0; i < data_size; ++i) {
        image.push_back(static_cast<unsigned char>(i * 7 + i / 256));
    }
    return image;
}

std::vector<unsigned char> data_of(const std::vector<unsigned char>& wav)
{
    const WavReadResult r = read_wav(wav.data(), wav.size(), wav.size());
    if (r.verdict != WavVerdict::ok) {
        return {};
    }
    const auto start = wav.begin() + static_cast<long>(r.description.data_offset);
    return std::vector<unsigned char>(start, start + static_cast<long>(r.description.data_bytes));
}

// No key, standard input left open: the program ends by itself when the
// device has played the sound, and not before.
TEST(PacedPlayback, ends_by_itself_with_input_open)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    PacedDevice device(dir, wide_bytes_per_second);
    Session session({"/e", "game.bas"}, dir.path(), {device.configuration()});
    const std::vector<unsigned char> wav = counting_wav(44100 * 3 / 2);  // 1.5 s

    session.send("121n");
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    replace_wav(dir, wav);
    session.send("y");
    ASSERT_TRUE(session.read_until(playback_started)) << session.output;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.read_until(playback_started + farewell)) << "no end without a key: " << session.output;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int status = session.finish();
    const std::vector<unsigned char> played = device.finish();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + playback_started + farewell)) << session.output;
    EXPECT_GE(seconds, 1.2) << "the program ended before the device could have played 1.5 s";
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(played == data_of(wav)) << played.size() << " bytes played of " << data_of(wav).size();
}

// Standard input ends right after the answer: no key can come any more, so
// the sound is played to its end rather than stopped at once.
TEST(PacedPlayback, end_of_input_plays_to_the_end)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    PacedDevice device(dir, wide_bytes_per_second);
    Session session({"/e", "game.bas"}, dir.path(), {device.configuration()});
    const std::vector<unsigned char> wav = counting_wav(44100);  // 1 s

    session.send("121n");
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    replace_wav(dir, wav);
    session.send("y");
    const int status = session.finish();
    const std::vector<unsigned char> played = device.finish();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + playback_started + farewell)) << session.output;
    EXPECT_TRUE(played == data_of(wav)) << played.size() << " bytes played of " << data_of(wav).size();
}

// ---- on a terminal ---------------------------------------------------------

// tmux on a private socket gives the program a terminal; the test reads
// the screen and types keys into it. The socket lies in the scratch
// directory, so it goes with it.
class Terminal {
public:
    explicit Terminal(const ScratchDirectory& dir) : dir_(dir), socket_(dir.file("tmux.socket")) {}

    ~Terminal() { tmux({"kill-server"}); }

    bool start(const std::string& command)
    {
        // The window stays after the program has ended, so its last screen
        // can still be read.
        return tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30", "-s", "play", command}) &&
               tmux({"set-option", "-t", "play", "remain-on-exit", "on"});
    }

    void type(const std::string& keys) { tmux({"send-keys", "-t", "play", "-l", keys}); }

    std::string screen()
    {
        const ToolResult r = run_program_in("tmux", {"-S", socket_, "capture-pane", "-p", "-t", "play"}, "", dir_.path());
        return r.output;
    }

    // Waits until the screen holds `text`; false after `limit`.
    bool wait_for(const std::string& text, std::chrono::seconds limit = hang_limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (screen().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    bool tmux(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"-S", socket_});
        return run_program_in("tmux", arguments, "", dir_.path()).status == 0;
    }

    const ScratchDirectory& dir_;
    std::string socket_;
};

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// On a terminal a line under the start text shows the time played and the
// total, rewritten in place as the seconds go by.
TEST(TerminalPlayback, ShowsTimePlayedAndTotalInPlace)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    PacedDevice device(dir, wide_bytes_per_second);
    Terminal terminal(dir);
    const std::string status_file = dir.file("status");
    ASSERT_TRUE(terminal.start("cd " + shell_quoted(dir.path()) + " && env NO_COLOR=1 " +
                               shell_quoted(device.configuration()) + " " + shell_quoted(TONELUX2_PROGRAM) +
                               " /e game.bas; echo $? > " + shell_quoted(status_file)));

    // Each answer once its question is on the screen, as a user types.
    for (const auto& [question, key] : {std::pair{"I/O speed", "1"}, std::pair{"sampling rate", "2"},
                                        std::pair{"waveform type", "1"}, std::pair{"MP3 file in addition", "n"},
                                        std::pair{"playback the created WAV file now", "y"}}) {
        ASSERT_TRUE(terminal.wait_for(question)) << terminal.screen();
        terminal.type(key);
    }
    // The WAV is complete once playback has begun; its length gives the total.
    ASSERT_TRUE(terminal.wait_for("Playback started")) << terminal.screen();
    const std::vector<unsigned char> data = sample_data(read_file_bytes(dir.file("game.wav")));
    const unsigned total = static_cast<unsigned>(data.size() / 4 / 44100);
    const std::string total_text = std::to_string(total / 60) + ":" + (total % 60 < 10 ? "0" : "") +
                                   std::to_string(total % 60);
    ASSERT_TRUE(terminal.wait_for("\n 0:02 / " + total_text + "\n")) << terminal.screen();
    const std::string playing = terminal.screen();
    terminal.type("x");
    ASSERT_TRUE(terminal.wait_for("Have a nice day!")) << terminal.screen();
    device.finish();

    EXPECT_NE(playing.find("return to OS...\n 0:02 / " + total_text + "\n"), std::string::npos) << playing;
    // One line for every second shown: the earlier seconds were written over.
    const std::string screen = terminal.screen();
    EXPECT_EQ(screen.find(" 0:00 / "), std::string::npos) << screen;
    EXPECT_EQ(screen.find(" 0:01 / "), std::string::npos) << screen;
    const auto last_line_shows = [&](const char* seconds) {
        return screen.find(std::string("\n ") + seconds + " / " + total_text + "\n\n Have a nice day!") !=
               std::string::npos;
    };
    EXPECT_TRUE(last_line_shows("0:02") || last_line_shows("0:03") || last_line_shows("0:04")) << screen;
    EXPECT_EQ(read_file_bytes(status_file), (std::vector<unsigned char>{'0', '\n'}));
}

// ---- what cannot be played -------------------------------------------------

enum class Device { capture, missing_card, unknown_name };

struct RefusalCase {
    const char* name;
    Device device;
    bool delete_wav;
    std::vector<unsigned char> wav_replacement;  // written over the WAV when not empty
    std::string detail;                          // the line under the error message
    std::string answers = "111n";
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<unsigned char> bytes_of(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A RIFF/WAVE header whose format chunk says `format_tag`, followed by four
// samples.
std::vector<unsigned char> wav_with_format_tag(unsigned char format_tag)
{
    std::vector<unsigned char> image = bytes_of("RIFF");
    for (unsigned char b : {40, 0, 0, 0}) image.push_back(b);
    for (unsigned char b : bytes_of("WAVEfmt ")) image.push_back(b);
    // Chunk length 16, the tag, 1 channel, 11025 Hz, 11025 bytes/s, 1-byte
    // frames, 8 bits.
    const unsigned char format_fields[] = {16, 0, 0, 0, format_tag, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0};
    image.insert(image.end(), std::begin(format_fields), std::end(format_fields));
    for (unsigned char b : bytes_of("data")) image.push_back(b);
    for (unsigned char b : {4, 0, 0, 0, 128, 129, 127, 128}) image.push_back(b);
    return image;
}

// The smallest WAV whose last chunk is of odd size and ends the file: the
// RIFF form header, then "junk" of length 1 and its one byte, no pad byte
// (21 bytes). A walk that steps over the missing pad byte lands past the
// end of the image.
std::vector<unsigned char> odd_chunk_that_ends_the_file()
{
    std::vector<unsigned char> image = bytes_of("RIFF");
    for (unsigned char b : {13, 0, 0, 0}) image.push_back(b);
    for (unsigned char b : bytes_of("WAVEjunk")) image.push_back(b);
    for (unsigned char b : {1, 0, 0, 0, 7}) image.push_back(b);
    return image;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, EndsWithError19)
{
    const RefusalCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    const std::string capture = dir.file("played.raw");
    const std::string configuration =
        c.device == Device::capture        ? capture_configuration(dir, capture)
        : c.device == Device::missing_card ? missing_device_configuration(dir, "{ type hw; card 99 }")
                                           : missing_device_configuration(dir, "\"no_such_device\"");
    Session session({"/e", "game.bas"}, dir.path(), {configuration});
    const bool mp3 = c.answers.size() > 4;

    session.send(c.answers);
    ASSERT_TRUE(session.read_until(mp3 ? closing_mp3 : closing_wav)) << session.output;
    if (c.delete_wav) {
        ASSERT_EQ(unlink(dir.file("game.wav").c_str()), 0);
    }
    if (!c.wav_replacement.empty()) {
        replace_wav(dir, c.wav_replacement);
    }
    session.send("y");
    const int status = session.finish();

    EXPECT_EQ(status, 19);
    EXPECT_TRUE(session.output.ends_with((mp3 ? closing_mp3 : closing_wav) + "Y\n")) << session.output;
    // Only the error: libasound's own messages stay silent.
    EXPECT_EQ(session.errors, error_text(19) + c.detail);
    EXPECT_LE(file_length(capture), 0) << "nothing may be played";
    if (!c.delete_wav) {
        EXPECT_GT(file_length(dir.file("game.wav")), 0) << "the WAV is kept";
    }
    if (mp3) {
        EXPECT_GT(file_length(dir.file("game.mp3")), 0) << "the MP3 is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    testing::Values(
        RefusalCase{"wav_deleted_before_playback", Device::capture, true, {}, " game.wav: No such file or directory\n"},
        RefusalCase{"file_that_is_not_a_wav", Device::capture, false,
                    bytes_of("10 PRINT \"this is a BASIC listing, not a WAV file\"\r\n"),
                    " game.wav: not a WAV file (no RIFF/WAVE header)\n"},
        RefusalCase{"wav_that_is_not_pcm", Device::capture, false, wav_with_format_tag(2),
                    " game.wav: format tag 2 (ADPCM) is not PCM or float\n"},
        RefusalCase{"float_wav_of_8_bits", Device::capture, false, wav_with_format_tag(3),
                    " game.wav: float samples of 8 bits (only 32)\n"},
        RefusalCase{"odd_chunk_that_ends_the_file", Device::capture, false, odd_chunk_that_ends_the_file(),
                    " game.wav: no fmt chunk\n"},
        RefusalCase{"no_sound_card", Device::missing_card, false, {},
                    " No sound device (ALSA \"default\": Invalid argument); the WAV file was kept\n"},
        RefusalCase{"unknown_device_quietly", Device::unknown_name, false, {},
                    " No sound device (ALSA \"default\": No such file or directory); the WAV file was kept\n"},
        RefusalCase{"no_sound_device_keeps_wav_and_mp3", Device::unknown_name, false, {},
                    " No sound device (ALSA \"default\": No such file or directory); the WAV and MP3 files were kept\n",
                    "111y1"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The same hand-made image with the PCM tag is played: the refusals above
// are for its format tag, not for the way the image is made.
TEST(HandMadeWav, PcmImagePlaysItsFourSamples)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    const std::string capture = dir.file("played.raw");
    Session session({"/e", "game.bas"}, dir.path(), {capture_configuration(dir, capture)});

    session.send("111n");
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    replace_wav(dir, wav_with_format_tag(1));
    session.send("y");
    ASSERT_TRUE(session.read_until(playback_started + farewell)) << session.output;

    EXPECT_EQ(session.finish(), 0);
    const std::vector<unsigned char> played = read_file_bytes(capture);
    ASSERT_GE(played.size(), 4u);
    EXPECT_EQ(std::vector<unsigned char>(played.begin(), played.begin() + 4),
              (std::vector<unsigned char>{128, 129, 127, 128}));
}

}  // namespace
