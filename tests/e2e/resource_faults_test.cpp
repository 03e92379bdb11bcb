// The program against a world that fails it: a file system that fills up
// while the tape is written, an output it may not create, an input it may
// not read, an input that changes under it, and a standard output whose
// reader has gone. Each ends with its own status and never costs the user
// the input or a finished tape.
//
// A full file system is a file-size limit on the child (RLIMIT_FSIZE with
// SIGXFSZ ignored): a write past it fails with EFBIG as on a full disk, and
// it works the same for root. Permissions do not stop root, so the cases
// that need them run the program as the unprivileged user nobody when the
// tests run as root.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

const std::string bas_format = "BAS (tokenized Basic program)";
const std::string bin_format = "BIN (binary program)";
const std::string asc_format = "ASC (detokenized Basic program)";
const std::string multi_overwrite_question = "\n WARNING: File with this name already exists. Overwrite ? [Y/N] - ";

// Speed, sampling, waveform and MP3, echoed as the run flow echoes them.
std::string dialogue(const std::string& answers)
{
    return q_speed + answers.substr(0, 1) + q_sampling + answers.substr(1, 1) + q_waveform + answers.substr(2, 1) +
           "\n" + q_mp3 + "N\n";
}

std::string creating(const std::string& wav_name)
{
    return "\n Creating output file \"" + wav_name + "\". Please wait...\n";
}

// The single-file format line ends its line; the multi-file one does not.
std::string single_format_line(const std::string& name, const std::string& format)
{
    return "\n  [ " + name + " ]: File format - " + format + "\n";
}

std::string multi_format_line(const std::string& name, const std::string& format)
{
    return "\n  [ " + name + " ]: File format - " + format;
}

struct InputFile {
    std::string name;
    Bytes image;
};

std::vector<std::string> arguments_of(const std::string& key, const std::vector<InputFile>& files)
{
    std::vector<std::string> arguments = {key};
    for (const InputFile& f : files) arguments.push_back(f.name);
    return arguments;
}

void write_inputs(const ScratchDirectory& dir, const std::vector<InputFile>& files)
{
    for (const InputFile& f : files) write_file_bytes(dir.file(f.name), f.image);
}

void expect_inputs_untouched(const ScratchDirectory& dir, const std::vector<InputFile>& files)
{
    for (const InputFile& f : files) {
        EXPECT_EQ(read_file_bytes(dir.file(f.name)), f.image) << f.name;
    }
}

// A directory the unprivileged child can enter and read, with or without
// the right to create files in it.
void open_directory_to_all(const ScratchDirectory& dir, bool writable)
{
    ASSERT_EQ(chmod(dir.path().c_str(), writable ? 0777 : 0555), 0);
}

// ---- the file system fills up while the tape is written -------------------------

struct FullCase {
    const char* name;
    std::string key;  // "/e" or "/m"
    std::vector<InputFile> files;
    long file_size_limit;
    std::string console_after_dialogue;  // up to the error message
};

void PrintTo(const FullCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSystemFullWhileWriting : public testing::TestWithParam<FullCase> {};

// The detail line of a write that met the file size limit (EFBIG).
const std::string wav_too_large = " game.wav: File too large\n";

TEST_P(FileSystemFullWhileWriting, EndsWithError13AndLeavesTheInput)
{
    const FullCase& c = GetParam();
    ScratchDirectory dir;
    write_inputs(dir, c.files);
    ChildOptions options;
    options.file_size_limit = c.file_size_limit;
    const ToolResult r = run_tonelux_with(options, arguments_of(c.key, c.files), "111nn", dir.path());
    EXPECT_EQ(r.status, 13) << r.output;
    EXPECT_TRUE(shown_as(r, banner + dialogue("111") + c.console_after_dialogue + error_text(13) + wav_too_large));
    expect_inputs_untouched(dir, c.files);
    // A cut tape is no tape: nothing of it is left, under any name.
    EXPECT_FALSE(file_present(dir.file("game.wav")));
    EXPECT_FALSE(file_present(dir.file("game.wav.tmp")));
}

// 20000 program bytes at 1200 baud are about 2.2 MB of samples, more than
// the WAV's 1 MB stream buffer: the limit is met by a write in mid-tape.
// 1000 bytes are about 230 KB, all of it still in the buffer when the tape
// ends: the limit is met only when the buffer goes to the file.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemFullWhileWriting,
    testing::Values(
        FullCase{"single_file_mid_tape", "/e", {{"game.bas", bas_image(20000)}}, 1500000,
                 creating("game.wav") + single_format_line("game.bas", bas_format)},
        FullCase{"single_file_tape_smaller_than_the_stream_buffer", "/e", {{"game.bas", bas_image(1000)}}, 100000,
                 creating("game.wav") + single_format_line("game.bas", bas_format)},
        FullCase{"single_file_no_room_for_the_header", "/e", {{"game.bin", bin_image(0xC000, 0xC0FF, 0xC000, 256)}},
                 0, creating("game.wav") + single_format_line("game.bin", bin_format)},
        FullCase{"multi_file_mid_tape",
                 "/m",
                 {{"game.bas", bas_image(12000)}, {"more.bas", bas_image(12000)}},
                 1500000,
                 creating("game.wav") + multi_format_line("game.bas", bas_format) +
                     multi_format_line("more.bas", bas_format)},
        FullCase{"multi_file_tape_smaller_than_the_stream_buffer",
                 "/m",
                 {{"game.bas", bas_image(300)}, {"more.asc", asc_image(300)}},
                 100000,
                 creating("game.wav") + multi_format_line("game.bas", bas_format) +
                     multi_format_line("more.asc", asc_format)}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// ---- the file system fills up while the 16-bit tape is written ------------------

struct WideCase {
    const char* name;
    std::string key;
    std::vector<InputFile> files;
    std::string console_after_dialogue;  // up to the error message
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSystemFullWhileWriting16Bit : public testing::TestWithParam<WideCase> {};

// The 16-bit tape of these inputs is about 3.7 MB (single) or 7.4 MB
// (multi): 1 MB is met in mid-tape, in the multi-file tape within its
// first file.
constexpr long room_for_part_of_the_16bit_tape = 1000000;

// The 16-bit form is written directly, like the 8-bit one: a full file
// system is a write error, and nothing is left beside the tape.
TEST_P(FileSystemFullWhileWriting16Bit, EndsWithError13AndLeavesNoTemporaryFile)
{
    const WideCase& c = GetParam();
    ScratchDirectory dir;
    write_inputs(dir, c.files);
    ChildOptions options;
    options.file_size_limit = room_for_part_of_the_16bit_tape;
    const ToolResult r = run_tonelux_with(options, arguments_of(c.key, c.files), "121nn", dir.path());
    EXPECT_EQ(r.status, 13) << r.output;
    EXPECT_TRUE(shown_as(r, banner + dialogue("121") + c.console_after_dialogue + error_text(13) + wav_too_large));
    expect_inputs_untouched(dir, c.files);
    EXPECT_FALSE(file_present(dir.file("game.wav")));
    EXPECT_FALSE(file_present(dir.file("game.wav.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemFullWhileWriting16Bit,
    testing::Values(WideCase{"single_file", "/e", {{"game.bas", bas_image(1000)}},
                             creating("game.wav") + single_format_line("game.bas", bas_format)},
                    WideCase{"multi_file",
                             "/m",
                             {{"game.bas", bas_image(1000)}, {"more.asc", asc_image(600)}},
                             creating("game.wav") + multi_format_line("game.bas", bas_format)}),
    [](const testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// ---- the WAV cannot be created ---------------------------------------------------

struct UncreatableCase {
    const char* name;
    bool read_only_directory;    // the directory refuses new files
    bool wav_path_is_directory;  // a directory already holds the WAV's name
};

void PrintTo(const UncreatableCase& c, std::ostream* os)
{
    *os << c.name;
}

class WavCannotBeCreated : public testing::TestWithParam<UncreatableCase> {};

TEST_P(WavCannotBeCreated, EndsWithError12)
{
    const UncreatableCase& c = GetParam();
    ScratchDirectory dir;
    const std::vector<InputFile> files = {{"game.bas", bas_image(100)}};
    write_inputs(dir, files);
    if (c.wav_path_is_directory) {
        ASSERT_EQ(mkdir(dir.file("game.wav").c_str(), 0755), 0);
    }
    open_directory_to_all(dir, !c.read_only_directory);
    ChildOptions options;
    options.unprivileged = c.read_only_directory;
    const ToolResult r = run_tonelux_with(options, {"/e", "game.bas"}, "111nn", dir.path());
    EXPECT_EQ(r.status, 12) << r.output;
    EXPECT_TRUE(shown_as(r, banner + dialogue("111") + creating("game.wav") +
                            single_format_line("game.bas", bas_format) + error_text(12) + " game.wav: " +
                            (c.wav_path_is_directory ? "Is a directory\n" : "Permission denied\n")));
    expect_inputs_untouched(dir, files);
    EXPECT_EQ(file_present(dir.file("game.wav")), c.wav_path_is_directory);
}

INSTANTIATE_TEST_SUITE_P(Table, WavCannotBeCreated,
                         testing::Values(UncreatableCase{"directory_without_write_permission", true, false},
                                         UncreatableCase{"wav_path_names_a_directory", false, true}),
                         [](const testing::TestParamInfo<UncreatableCase>& info) {
                             return std::string(info.param.name);
                         });

// /d gives the system's reason as the encoders do: a directory the files
// of the tape may not be created in.
TEST(DecodedFileCannotBeCreated, EndsWithError12AndTheReason)
{
    ScratchDirectory source;
    write_file_bytes(source.file("game.bas"), bas_image(100));
    ASSERT_EQ(run_tonelux({"/e", "game.bas", "--baud=1200", "--bits=8", "--normal", "--no-mp3", "--no-play"}, "",
                          source.path())
                  .status,
              0);
    ScratchDirectory dir;
    write_file_bytes(dir.file("tape.wav"), read_file_bytes(source.file("game.wav")));
    open_directory_to_all(dir, false);
    ChildOptions options;
    options.unprivileged = true;
    const ToolResult r = run_tonelux_with(options, {"/d", "tape.wav"}, "", dir.path());
    EXPECT_EQ(r.status, 12) << r.output;
    EXPECT_NE((r.output + r.errors).find(error_text(12) + " game.bas: Permission denied\n"), std::string::npos)
        << r.output;
    EXPECT_FALSE(file_present(dir.file("game.bas")));
}

// ---- an input cannot be read -------------------------------------------------------

enum class Unreadable {
    no_read_permission,  // mode 000, the program run as nobody
    dangling_link,       // a symbolic link to a file that is not there
    fifo,                // a named pipe: opening it would wait for a writer
    directory,           // a directory of that name
};

struct UnreadableCase {
    const char* name;
    std::string key;
    std::vector<InputFile> files;
    std::string unreadable_name;
    Unreadable how;
    std::string detail;  // the line under the message
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputCannotBeRead : public testing::TestWithParam<UnreadableCase> {};

TEST_P(InputCannotBeRead, EndsWithError6BeforeAnyWav)
{
    const UnreadableCase& c = GetParam();
    ScratchDirectory dir;
    write_inputs(dir, c.files);
    if (c.how == Unreadable::no_read_permission) {
        write_file_bytes(dir.file(c.unreadable_name), bas_image(100));
        ASSERT_EQ(chmod(dir.file(c.unreadable_name).c_str(), 0), 0);
    } else if (c.how == Unreadable::dangling_link) {
        ASSERT_EQ(symlink("nowhere.bas", dir.file(c.unreadable_name).c_str()), 0);
    } else if (c.how == Unreadable::fifo) {
        ASSERT_EQ(mkfifo(dir.file(c.unreadable_name).c_str(), 0666), 0);
    } else {
        ASSERT_EQ(mkdir(dir.file(c.unreadable_name).c_str(), 0777), 0);
    }
    open_directory_to_all(dir, true);
    ChildOptions options;
    options.unprivileged = true;
    std::vector<std::string> arguments = arguments_of(c.key, c.files);
    arguments.push_back(c.unreadable_name);
    const ToolResult r = run_tonelux_with(options, arguments, "111nn", dir.path());
    EXPECT_EQ(r.status, 6) << r.output;
    // Refused before the first question.
    EXPECT_TRUE(shown_as(r, banner + error_text(6) + c.detail));
    EXPECT_FALSE(file_present(dir.file("game.wav")));
    EXPECT_FALSE(file_present(dir.file("locked.wav")));
    expect_inputs_untouched(dir, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputCannotBeRead,
    testing::Values(UnreadableCase{"single_file_without_read_permission", "/e", {}, "locked.bas",
                                   Unreadable::no_read_permission, " locked.bas: Permission denied\n"},
                    UnreadableCase{"single_file_dangling_link", "/e", {}, "locked.bas", Unreadable::dangling_link,
                                   " locked.bas: No such file or directory\n"},
                    UnreadableCase{"multi_file_second_without_read_permission", "/m", {{"game.bas", bas_image(100)}},
                                   "locked.bas", Unreadable::no_read_permission,
                                   " locked.bas (file 2 of 2): Permission denied\n"},
                    UnreadableCase{"multi_file_second_dangling_link", "/m", {{"game.bas", bas_image(100)}},
                                   "locked.bas", Unreadable::dangling_link,
                                   " locked.bas (file 2 of 2): No such file or directory\n"},
                    UnreadableCase{"single_file_fifo_is_not_waited_on", "/e", {}, "locked.bas", Unreadable::fifo,
                                   " locked.bas: not a regular file\n"},
                    UnreadableCase{"single_file_directory", "/e", {}, "locked.bas", Unreadable::directory,
                                   " locked.bas: not a regular file\n"},
                    UnreadableCase{"multi_file_second_fifo", "/m", {{"game.bas", bas_image(100)}}, "locked.bas",
                                   Unreadable::fifo, " locked.bas (file 2 of 2): not a regular file\n"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// ---- an input changes between the pre-scan and its reading ----------------------------

struct ChangedCase {
    const char* name;
    std::vector<InputFile> files;
    std::string format;  // of every file in the list
    Bytes second_file_later;  // what the second file holds once the pre-scan is over
};

void PrintTo(const ChangedCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputChangedAfterPrescan : public testing::TestWithParam<ChangedCase> {};

TEST_P(InputChangedAfterPrescan, EndsWithError8)
{
    const ChangedCase& c = GetParam();
    ScratchDirectory dir;
    write_inputs(dir, c.files);
    write_file_text(dir.file("game.wav"), "an older tape");
    // The overwrite question comes after the pre-scan: the file is changed
    // while the program waits for the answer.
    ChildOptions options;
    options.pause_text = multi_overwrite_question;
    options.meanwhile = [&] { write_file_bytes(dir.file(c.files[1].name), c.second_file_later); };
    options.after = "yn";
    const ToolResult r = run_tonelux_with(options, arguments_of("/m", c.files), "111n", dir.path());
    EXPECT_EQ(r.status, 8) << r.output;
    EXPECT_TRUE(shown_as(r, banner + dialogue("111") + multi_overwrite_question + "Y\n" + creating("game.wav") +
                            multi_format_line(c.files[0].name, c.format) +
                            multi_format_line(c.files[1].name, c.format) + error_text(8) + " " + c.files[1].name +
                            " (file 2 of 2): changed while the tape was made\n"));
}

Bytes replaced(Bytes image, std::size_t at, std::uint8_t value)
{
    image[at] = value;
    return image;
}

Bytes cut(const Bytes& image, std::size_t size)
{
    return Bytes(image.begin(), image.begin() + static_cast<long>(size));
}

Bytes grown(Bytes image)
{
    image.push_back(0x00);
    return image;
}

const Bytes chained_program = bin_image(0xC000, 0xC0FF, 0xC000, 256);
const Bytes listing = asc_image(600);

// The listing's first line end: a CR that, replaced by a blank, leaves a
// bare line feed the pre-scan would have refused with error 24.
std::size_t first_carriage_return(const Bytes& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0x0D) return i;
    }
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputChangedAfterPrescan,
    testing::Values(
        ChangedCase{"chained_binary_grown_by_a_byte",
                    {{"game.bin", chained_program}, {"more.bin", chained_program}},
                    bin_format,
                    grown(chained_program)},
        ChangedCase{"chained_binary_shrunk_below_its_range",
                    {{"game.bin", chained_program}, {"more.bin", chained_program}},
                    bin_format,
                    cut(chained_program, 100)},
        ChangedCase{"listing_given_a_bare_line_feed",
                    {{"game.asc", listing}, {"more.asc", listing}},
                    asc_format,
                    replaced(listing, first_carriage_return(listing), ' ')}),
    [](const testing::TestParamInfo<ChangedCase>& info) { return std::string(info.param.name); });

// ---- standard output closed by its reader ------------------------------------------

// `tonelux2 ... | head -c 20`: the reader takes 20 bytes and goes. The
// program runs with SIGPIPE at its default, as a shell starts it; it gets
// its answers only once the reader has gone, so that every later write of
// the console meets the closed pipe.
struct HeadResult {
    int status;
    std::string first_bytes;
};

HeadResult run_under_head(const std::vector<std::string>& arguments, const std::string& answers,
                          const std::string& directory, std::size_t head_bytes)
{
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {-1, ""};
    }
    std::vector<std::string> env_strings = child_environment({"PATH=/usr/bin:/bin"});
    std::vector<std::string> argv_strings = {TONELUX2_PROGRAM};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> env = c_string_array(env_strings);
    std::vector<char*> argv = c_string_array(argv_strings);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        execve(argv[0], argv.data(), env.data());
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    HeadResult result{-1, ""};
    char byte = 0;
    while (result.first_bytes.size() < head_bytes && read(output[0], &byte, 1) == 1) {
        result.first_bytes.push_back(byte);
    }
    close(output[0]);
    signal(SIGPIPE, SIG_IGN);
    (void)!write(input[1], answers.data(), answers.size());
    close(input[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

struct ClosedOutputCase {
    const char* name;
    std::vector<InputFile> files;
    std::string answers;
    int expected_status;
    bool tape_made;
    bool mp3_made;
};

void PrintTo(const ClosedOutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandardOutputClosed : public testing::TestWithParam<ClosedOutputCase> {};

TEST_P(StandardOutputClosed, EndsWithTheRunsOwnStatusAndItsFiles)
{
    const ClosedOutputCase& c = GetParam();
    ScratchDirectory reference;
    write_inputs(reference, c.files);
    const ToolResult plain = run_tonelux(arguments_of("/e", c.files), c.answers, reference.path(),
                                         {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(plain.status, c.expected_status) << plain.output;

    ScratchDirectory dir;
    write_inputs(dir, c.files);
    const HeadResult r = run_under_head(arguments_of("/e", c.files), c.answers, dir.path(), 20);
    EXPECT_EQ(r.status, c.expected_status);
    EXPECT_EQ(r.first_bytes, plain.output.substr(0, 20));
    expect_inputs_untouched(dir, c.files);
    EXPECT_EQ(file_present(dir.file("game.wav")), c.tape_made);
    if (c.tape_made) {
        EXPECT_EQ(read_file_bytes(dir.file("game.wav")), read_file_bytes(reference.file("game.wav")));
    }
    EXPECT_EQ(file_length(dir.file("game.mp3")) > 0, c.mp3_made);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandardOutputClosed,
    testing::Values(
        ClosedOutputCase{"tape_still_written", {{"game.bas", bas_image(100)}}, "111nn", 0, true, false},
        ClosedOutputCase{"tape_and_mp3_still_written", {{"game.bas", bas_image(100)}}, "111y1n", 0, true, true},
        ClosedOutputCase{"refused_input_keeps_its_error", {{"game.bas", bas_image(4)}}, "111nn", 8, false, false}),
    [](const testing::TestParamInfo<ClosedOutputCase>& info) { return std::string(info.param.name); });

}  // namespace
