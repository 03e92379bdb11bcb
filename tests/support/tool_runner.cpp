/*
 * Runs a child program with its three standard streams on pipes and returns its output, its errors
 * and a single status number, and also gives tests scratch directories and small file helpers. The
 * run functions all end in run_child, which builds the argument and environment vectors, forks,
 * has the child set itself up through prepare_child, and then serves the pipes from one poll loop
 * until both output pipes have ended. Only then does it collect the exit status. ScratchDirectory
 * makes its directories under scratch_root and removes them in its destructor.
 */
#include "support/tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. child_environment reads it, and the forked child
// replaces it before execvp.
extern char** environ;

// Entries are matched by name, the text before the first '=': an extra "A=2" suppresses an
// inherited "A=1" and is appended at the end. `extra` itself is not filtered, so a test can still
// set NO_COLOR, and a name in both lists ends up set.
std::vector<std::string> child_environment(const std::vector<std::string>& extra,
                                           const std::vector<std::string>& dropped)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& e : extra) {
            if (e.substr(0, e.find('=')) == name) {
                replaced = true;
            }
        }
        for (const std::string& d : dropped) {
            if (d == name) {
                replaced = true;
            }
        }
        // Colours follow the tests' own choice only.
        if (!replaced && name != "CLICOLOR_FORCE" && name != "NO_COLOR") {
            result.push_back(text);
        }
    }
    for (const std::string& e : extra) {
        result.push_back(e);
    }
    return result;
}

// The pointers lead into the strings' own buffers. Adding to or changing `strings` afterwards can
// leave them dangling, because a short string may keep its characters inside the string object.
std::vector<char*> c_string_array(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

namespace {

// Limits and identity, set in the child between fork and exec.
void prepare_child(const ChildOptions& options)
{
    if (options.file_size_limit >= 0) {
        // An ignored signal stays ignored across exec, while a handler would be reset. With the
        // default action the signal would end the program before it could see the failed write.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are equal, so an ordinary user cannot raise it again. Zero is a real
        // limit here; only a negative value means none.
        const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(125);
        }
    }
    if (options.unprivileged && geteuid() == 0) {
        // The order matters: clearing the groups and changing the group need root, which setuid
        // gives up, so setuid comes last.
        if (setgroups(0, nullptr) != 0 || setgid(unprivileged_user_id) != 0 || setuid(unprivileged_user_id) != 0) {
            _exit(125);
        }
    }
}

// Throws when a pipe or the fork fails. Trouble inside the child shows only as its status: 125 for
// limits or identity, 126 for the directory, 127 when the program could not be started.
ToolResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input, const std::string& directory,
                     const std::vector<std::string>& environment, const ChildOptions& options)
{
    int to_child[2];
    int from_child[2];
    int errors_from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors_from_child) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Built before the fork, so the child finds its vectors ready. The string vectors must stay
    // unchanged until exec, as `env` and `argv` only point into them.
    std::vector<std::string> env_strings = child_environment(environment);
    std::vector<char*> env = c_string_array(env_strings);
    std::vector<std::string> argv_strings;
    argv_strings.push_back(program);
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_strings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        dup2(errors_from_child[1], STDERR_FILENO);
        // After dup2 the originals must go. A child still holding to_child[1] would be a writer of
        // its own standard input and would never see it end.
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        close(errors_from_child[0]);
        close(errors_from_child[1]);
        // The directory changes before exec, so a relative `program` containing a '/' is resolved
        // from `directory`.
        if (chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        prepare_child(options);
        if (program.find('/') == std::string::npos) {
            // execvp has no environment parameter and takes it from environ, so the PATH it
            // searches is the one in the child's new environment.
            environ = env.data();
            execvp(program.c_str(), argv.data());
        } else {
            execve(program.c_str(), argv.data(), env.data());
        }
        // Reached only when exec failed. _exit leaves out the exit handlers and stream buffers
        // copied from the test process.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end itself, reading the output
    // would never reach end of file and the loop below would not finish.
    close(to_child[0]);
    close(from_child[1]);
    close(errors_from_child[1]);
    // A child may exit without reading its input. The write then fails with EPIPE instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);

    ToolResult result{};
    std::size_t written = 0;
    int in_fd = to_child[1];
    // With a pause to come, input stays open (but is not polled) once
    // `input` is written, until the pause text has been seen.
    bool pause_pending = !options.pause_text.empty();
    bool input_done = input.empty();
    if (input_done && !pause_pending) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = from_child[0];
    int err_fd = errors_from_child[0];
    // Both outputs are drained in the same loop, so a child filling the error pipe is not left
    // stuck while the parent waits for standard output. The poll set is rebuilt on each pass
    // because finished pipes drop out of it.
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int count = 0;
        if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0 && !input_done) fds[count++] = {in_fd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            // A hang-up or error also sets revents, without being asked for. It is handled by the
            // read or write below, which then returns its end or failure.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == in_fd) {
                const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // A failed write counts as finished input, not as an error of the run: the child
                // may have closed its standard input early.
                if (n < 0 || written == input.size()) {
                    input_done = true;
                    if (!pause_pending) {
                        close(in_fd);
                        in_fd = -1;
                    }
                }
                continue;
            }
            char block[65536];
            const ssize_t n = read(fds[i].fd, block, sizeof block);
            if (n <= 0) {
                close(fds[i].fd);
                if (fds[i].fd == out_fd) out_fd = -1; else err_fd = -1;
                continue;
            }
            (fds[i].fd == out_fd ? result.output : result.errors).append(block, static_cast<std::size_t>(n));
            // The whole output so far is searched, so a pause text split over two reads is still
            // found. Text on the error stream does not count.
            if (pause_pending && input_done && result.output.find(options.pause_text) != std::string::npos) {
                pause_pending = false;
                if (options.meanwhile) {
                    options.meanwhile();
                }
                // While the pause was pending nothing closed this end. Closing it now gives the
                // child its end of input, also when `after` is empty.
                if (in_fd >= 0) {
                    (void)!write(in_fd, options.after.data(), options.after.size());
                    close(in_fd);
                    in_fd = -1;
                }
            }
        }
    }
    // Input is still open when the output ended before the pause text came or before all input was
    // taken. It is closed ahead of waitpid, since a child still reading it would otherwise never
    // exit.
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; a death by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

ToolResult run_program_in(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::string& directory,
                          const std::vector<std::string>& environment)
{
    return run_child(program, arguments, input, directory, environment, ChildOptions{});
}

namespace {

// The unprivileged user may be unable to reach the build tree (a clone
// under /root is closed to others), so that child runs a copy of the
// program from a directory of its own that everyone may enter.
const std::string& program_for_unprivileged_child()
{
    static ScratchDirectory place;
    static std::string copy;
    // The copy is made on the first call and shared by later ones. `place` is static, so the
    // directory lasts until the test process exits normally.
    if (copy.empty()) {
        copy = place.file("tonelux2");
        std::filesystem::copy_file(TONELUX2_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
        // mkdtemp creates the directory with mode 0700, which would keep the other user out.
        chmod(place.path().c_str(), 0755);
    }
    return copy;
}

}  // namespace

ToolResult run_tonelux_with(const ChildOptions& options, const std::vector<std::string>& arguments,
                            const std::string& input, const std::string& directory,
                            const std::vector<std::string>& environment)
{
    // The same condition as in prepare_child, so the copy is used exactly when the child changes
    // its user. Without root the option has no effect.
    const bool as_nobody = options.unprivileged && geteuid() == 0;
    return run_child(as_nobody ? program_for_unprivileged_child() : std::string(TONELUX2_PROGRAM), arguments, input,
                     directory, environment, options);
}

ToolResult run_tonelux(const std::vector<std::string>& arguments, const std::string& input,
                       const std::string& directory, const std::vector<std::string>& environment)
{
    return run_program_in(TONELUX2_PROGRAM, arguments, input, directory, environment);
}

std::string scratch_root()
{
    // Under ctest: the directory of this run (tests/support/test_run), named
    // in the file the environment points to. A test program started by hand
    // uses TMPDIR, or /tmp.
    if (const char* pointer = std::getenv("TONELUX_TEST_RUN_FILE"); pointer != nullptr && pointer[0] != '\0') {
        std::ifstream in(pointer);
        std::string root;
        std::getline(in, root);
        // A run file that names no directory is an error; there is no silent fall back to TMPDIR.
        if (root.empty() || !std::filesystem::is_directory(root)) {
            throw std::runtime_error(std::string("no test run directory: ") + pointer +
                                     " names none (ctest starts one with the test test_run.start)");
        }
        return root;
    }
    const char* tmpdir = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = scratch_root() + "/tonelux-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed under " + pattern);
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // Errors are dropped because a destructor must not throw. Owner rights come back first, since
    // the entries of a directory without write permission cannot be deleted.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> read_file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// True for directories too. stat follows links, so a link to nothing counts as absent.
bool file_present(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// -1 means stat failed, which keeps a missing file apart from an empty one of length 0.
long file_length(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}
