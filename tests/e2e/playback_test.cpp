// Playback through ALSA, captured by an ALSA configuration of the tests' own:
// the default device is a file PCM over the null device, so what the program
// plays lands in a file and no sound card is needed.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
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

bool wait_for_length(const std::string& path, long length)
{
    const auto deadline = std::chrono::steady_clock::now() + hang_limit;
    while (file_length(path) < length) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- what is played --------------------------------------------------------

struct PlayCase {
    const char* name;
    std::string answers;             // speed, sampling, waveform, MP3 "n"
    unsigned char silence;           // the silence level of the samples
    bool key_after_the_whole_sound;  // otherwise the key comes at once
};

void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.name;
}

class Playback : public testing::TestWithParam<PlayCase> {};

TEST_P(Playback, PlaysTheSampleDataUntilTheKey)
{
    const PlayCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), small_basic);
    const std::string capture = dir.file("played.raw");
    Session session({"/e", "game.bas"}, dir.path(), {capture_configuration(dir, capture)});

    session.send(c.answers);
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    session.send("y");
    ASSERT_TRUE(session.read_until(playback_started)) << session.output;
    // The WAV is complete once playback has begun.
    const std::vector<unsigned char> data = sample_data(read_file_bytes(dir.file("game.wav")));
    ASSERT_GT(data.size(), 0u);
    if (c.key_after_the_whole_sound) {
        ASSERT_TRUE(wait_for_length(capture, static_cast<long>(data.size())));
        EXPECT_TRUE(session.still_running()) << "the sound has ended, but the key has not come";
    }
    session.send("x");
    const int status = session.finish();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + playback_started + farewell)) << session.output;
    EXPECT_EQ(session.errors, "");
    const std::vector<unsigned char> played = read_file_bytes(capture);
    if (c.key_after_the_whole_sound) {
        ASSERT_GE(played.size(), data.size());
    }
    const std::size_t compared = played.size() < data.size() ? played.size() : data.size();
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + static_cast<long>(compared), data.begin()));
    for (std::size_t i = compared; i < played.size(); ++i) {
        ASSERT_EQ(played[i], c.silence) << "only silence may follow the sound, at byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Playback,
                         testing::Values(PlayCase{"eight_bit_mono_11025", "111n", 128, true},
                                         PlayCase{"sixteen_bit_stereo_44100", "121n", 0, true},
                                         PlayCase{"sixteen_bit_3600_baud", "31n", 0, true},
                                         PlayCase{"key_at_once_stops_it", "121n", 0, false}),
                         [](const testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// ---- what cannot be played -------------------------------------------------

enum class Device { capture, missing_card, unknown_name };

struct RefusalCase {
    const char* name;
    Device device;
    bool delete_wav;
    std::vector<unsigned char> wav_replacement;  // written over the WAV when not empty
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

    session.send("111n");
    ASSERT_TRUE(session.read_until(closing_wav)) << session.output;
    if (c.delete_wav) {
        ASSERT_EQ(unlink(dir.file("game.wav").c_str()), 0);
    }
    if (!c.wav_replacement.empty()) {
        replace_wav(dir, c.wav_replacement);
    }
    session.send("y");
    const int status = session.finish();

    EXPECT_EQ(status, 19);
    EXPECT_TRUE(session.output.ends_with(closing_wav + "Y\n" + error_text(19))) << session.output;
    EXPECT_EQ(session.errors, "") << "libasound's own messages stay silent";
    EXPECT_LE(file_length(capture), 0) << "nothing may be played";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    testing::Values(RefusalCase{"wav_deleted_before_playback", Device::capture, true, {}},
                    RefusalCase{"file_that_is_not_a_wav", Device::capture, false,
                                bytes_of("10 PRINT \"this is a BASIC listing, not a WAV file\"\r\n")},
                    RefusalCase{"wav_that_is_not_pcm", Device::capture, false, wav_with_format_tag(3)},
                    RefusalCase{"no_sound_card", Device::missing_card, false, {}},
                    RefusalCase{"unknown_device_quietly", Device::unknown_name, false, {}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The same hand-made image with the PCM tag is played: the refusal above is
// for its format tag, not for the way the image is made.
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
    ASSERT_TRUE(session.read_until(playback_started)) << session.output;
    ASSERT_TRUE(wait_for_length(capture, 4));
    session.send("x");

    EXPECT_EQ(session.finish(), 0);
    const std::vector<unsigned char> played = read_file_bytes(capture);
    ASSERT_GE(played.size(), 4u);
    EXPECT_EQ(std::vector<unsigned char>(played.begin(), played.begin() + 4),
              (std::vector<unsigned char>{128, 129, 127, 128}));
}

}  // namespace
