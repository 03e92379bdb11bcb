// POSIX MP3 encoder process: the `lame` program found on PATH, started
// directly with an argument vector (no shell, so no file name can become part
// of a command), its output captured through a pipe, its input (when it is
// fed) another pipe, waited for by process id.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

extern char** environ;

namespace {

constexpr char encoder_program_name[] = "lame";

// Enough for every message LAME prints before giving up; anything longer is
// cut, as the user needs its beginning, not the whole of it.
constexpr std::size_t captured_output_size = 4096;

// How often the wait looks at the process once its output pipe has closed
// (then poll has nothing left to wake it): short, so that the end of the
// encoder costs no noticeable time.
constexpr int exit_check_interval_ms = 5;
// While the pipe is open the wait sleeps in poll, which wakes on output and
// on the pipe closing when the encoder ends; but a helper the encoder left
// running may hold the pipe after the encoder has ended, so the process
// itself is looked at again after this long at most.
constexpr int pipe_watch_interval_ms = 250;

std::string encoder_path;
// Read by platform_encoder_stop() in the handler of an interruption.
volatile std::sig_atomic_t encoder_pid = -1;
int output_pipe = -1;
char captured_output[captured_output_size];
std::size_t captured_length = 0;

// The directory the program runs in holds the MSX files being converted,
// often unpacked from a downloaded archive; a `lame` lying there may be
// anything that came with them. So a PATH entry that names the current
// directory in any way (empty, relative, or its absolute path) is skipped.
bool names_current_directory(const std::string& directory, const struct stat& current)
{
    if (directory.empty() || directory[0] != '/') {
        return true;
    }
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0) {
        return false;
    }
    return info.st_dev == current.st_dev && info.st_ino == current.st_ino;
}

bool is_executable_file(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string find_on_path()
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    struct stat current {};
    const bool current_known = ::stat(".", &current) == 0;
    const std::string entries = path;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = entries.find(':', start);
        const std::string directory = entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (current_known && !names_current_directory(directory, current)) {
            const std::string candidate = directory + (directory.back() == '/' ? "" : "/") + encoder_program_name;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        if (end == std::string::npos) {
            return {};
        }
        start = end + 1;
    }
}

// The stream the program feeds the encoder through. An encoder that gives
// up early (an output it cannot write, a killed process) closes the pipe
// while the tape is still being written into it; the rest of the tape then
// goes nowhere, quietly, and the encoder's own status and words say what
// went wrong once it is waited for, rather than a write error of the feed.
ssize_t feed_write(void* cookie, const char* bytes, std::size_t size)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EPIPE) {
            return static_cast<ssize_t>(size);
        }
        if (put < 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<ssize_t>(size);
}

int feed_close(void* cookie)
{
    return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
}

std::FILE* feed_stream(int fd)
{
    cookie_io_functions_t functions{};
    functions.write = feed_write;
    functions.close = feed_close;
    return ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
}

void note_output(const char* text, std::size_t length)
{
    const std::size_t room = captured_output_size - 1 - captured_length;
    const std::size_t kept = length < room ? length : room;
    std::memcpy(captured_output + captured_length, text, kept);
    captured_length += kept;
    captured_output[captured_length] = '\0';
}

void close_output_pipe()
{
    if (output_pipe >= 0) {
        const int fd = output_pipe;
        output_pipe = -1;
        ::close(fd);
    }
}

// Reads what the encoder has written so far. Returns false once the pipe is
// at its end (every writer gone).
bool drain_output()
{
    char block[1024];
    for (;;) {
        const ssize_t got = ::read(output_pipe, block, sizeof block);
        if (got > 0) {
            note_output(block, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        return false;
    }
}

long long now_ms()
{
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int status_of(int wait_status)
{
    if (WIFEXITED(wait_status)) {
        return WEXITSTATUS(wait_status);
    }
    // Killed by a signal: report it the way shells do, never as 0.
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : 255;
}

}  // namespace

bool platform_encoder_present()
{
    encoder_path = find_on_path();
    return !encoder_path.empty();
}

bool platform_encoder_start(const char* const* argv, std::FILE** input)
{
    captured_length = 0;
    captured_output[0] = '\0';
    if (encoder_path.empty() && !platform_encoder_present()) {
        const char reason[] = "lame was not found on PATH\n";
        note_output(reason, sizeof reason - 1);
        return false;
    }

    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return false;
    }
    // Only the child's copies (made by dup2 below) may stay open across exec;
    // the read end is ours alone, and non-blocking so draining never stalls.
    ::fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
    ::fcntl(pipe_ends[0], F_SETFL, ::fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
    // The pipe the encoder reads its input from: its reading end becomes
    // the encoder's standard input, the writing end stays ours alone.
    int input_ends[2] = {-1, -1};
    if (input != nullptr && ::pipe2(input_ends, O_CLOEXEC) != 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return false;
    }

    // The signals that end the program wait while the encoder is started and
    // its process id noted: an interruption in between would find no encoder
    // to stop, and it would go on writing the MP3 after the program ended.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigprocmask(SIG_BLOCK, &ending, &before);

    // The encoder starts with the signal mask the program had, and with
    // SIGPIPE back at its default: the program ignores it for its console,
    // and an ignored signal would stay ignored across exec.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The encoder reads only the files it is named, or the pipe it is fed
    // through; standard input stays away from the console, where the user's
    // keys belong to this program.
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, input_ends[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);

    pid_t child = -1;
    const int failure = ::posix_spawn(&child, encoder_path.c_str(), &actions, &attributes,
                                      const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure == 0) {
        encoder_pid = child;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ::close(pipe_ends[1]);
    if (input != nullptr) {
        ::close(input_ends[0]);
    }
    if (failure != 0) {
        ::close(pipe_ends[0]);
        if (input != nullptr) {
            ::close(input_ends[1]);
        }
        char reason[512];
        std::snprintf(reason, sizeof reason, "%s could not be started: %s\n", encoder_path.c_str(),
                      std::strerror(failure));
        note_output(reason, std::strlen(reason));
        return false;
    }
    output_pipe = pipe_ends[0];
    if (input != nullptr) {
        *input = feed_stream(input_ends[1]);
        if (*input == nullptr) {
            ::close(input_ends[1]);
            platform_encoder_stop();
            close_output_pipe();
            return false;
        }
    }
    return true;
}

bool platform_encoder_wait(int timeout_ms, int* exit_status)
{
    if (encoder_pid < 0) {
        *exit_status = -1;
        return true;
    }
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
        if (output_pipe >= 0 && !drain_output()) {
            close_output_pipe();
        }
        int wait_status = 0;
        const pid_t waited_for = encoder_pid;
        pid_t ended;
        do {
            ended = ::waitpid(waited_for, &wait_status, WNOHANG);
        } while (ended < 0 && errno == EINTR);
        if (ended == waited_for || ended < 0) {
            if (output_pipe >= 0) {
                drain_output();
                close_output_pipe();
            }
            encoder_pid = -1;
            *exit_status = ended < 0 ? -1 : status_of(wait_status);
            return true;
        }
        const long long remaining = deadline - now_ms();
        if (remaining <= 0) {
            return false;
        }
        if (output_pipe >= 0) {
            struct pollfd watch {output_pipe, POLLIN, 0};
            ::poll(&watch, 1, remaining < pipe_watch_interval_ms ? static_cast<int>(remaining) : pipe_watch_interval_ms);
        } else {
            ::poll(nullptr, 0, remaining < exit_check_interval_ms ? static_cast<int>(remaining) : exit_check_interval_ms);
        }
    }
}

void platform_encoder_stop()
{
    const pid_t running = encoder_pid;
    if (running <= 0) {
        return;
    }
    // SIGKILL: the encoder's work is being thrown away, and it must end
    // now, whatever it does with the gentler signals.
    const int saved_errno = errno;
    ::kill(running, SIGKILL);
    while (::waitpid(running, nullptr, 0) < 0 && errno == EINTR) {
    }
    encoder_pid = -1;
    errno = saved_errno;
}

const char* platform_encoder_output()
{
    return captured_output;
}
