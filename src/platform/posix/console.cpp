// POSIX console: text to standard output or standard error with write(2),
// colours as ANSI sequences (only on a stream that is a terminal, or when
// forced), keys one byte at a time.
// The terminal is borrowed: its mode (single-key at a question), its colour
// and its title are changed only while the program runs, and given back on
// every way out, on Ctrl-Z (taken again on `fg`) and on the signals that
// end the program.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Indexed by PlatformStream.
constexpr int stream_count = 2;
const int stream_fd[stream_count] = {STDOUT_FILENO, STDERR_FILENO};
bool colours_on[stream_count] = {false, false};
bool is_terminal[stream_count] = {false, false};
bool output_is_terminal = false;
bool input_is_terminal = false;
bool title_wanted = false;

// What the program has changed on the terminal now, and what it wants
// changed while it runs: the handlers of Ctrl-Z and `fg` give the one back
// and take the other again. Everything the handlers read is set before the
// flag that makes them read it.
// Per stream: a colour other than the terminal's own is on, and its sequence.
volatile std::sig_atomic_t colour_changed[stream_count] = {0, 0};
const char* volatile colour_sequence[stream_count] = {nullptr, nullptr};
volatile std::sig_atomic_t key_mode_on = 0;         // the terminal is in single-key mode
volatile std::sig_atomic_t reading_key = 0;         // a question waits for its key
volatile std::sig_atomic_t title_pushed = 0;        // the terminal's title is on its stack
const char* volatile title_text = nullptr;          // the program's title, once set
struct termios saved_mode;
struct termios key_mode;
void (*volatile interruption_cleanup)() = nullptr;

// xterm's window operations 22 and 23 with 0: push and pop the icon and
// window titles together. Terminals without a title stack ignore both.
const char title_push[] = "\x1b[22;0t";
const char title_pop[] = "\x1b[23;0t";
const char colour_reset[] = "\x1b[0m";

// Only async-signal-safe calls from here to the handlers: all of it also
// runs inside a signal handler.
bool write_all(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // EPIPE among the rest: a console that cannot take its text is
            // ignored by the transcript, the run goes on.
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void write_text(int fd, const char* text)
{
    write_all(fd, text, std::strlen(text));
}

void write_title(const char* title)
{
    write_all(STDOUT_FILENO, "\x1b]0;", 4);
    write_text(STDOUT_FILENO, title);
    write_all(STDOUT_FILENO, "\x07", 1);
}

// Gives the terminal back as it was before the program.
void restore_terminal()
{
    if (key_mode_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        key_mode_on = 0;
    }
    for (int s = 0; s < stream_count; ++s) {
        if (colour_changed[s]) {
            write_all(stream_fd[s], colour_reset, sizeof colour_reset - 1);
            colour_changed[s] = 0;
        }
    }
    if (title_pushed) {
        write_all(STDOUT_FILENO, title_pop, sizeof title_pop - 1);
        title_pushed = 0;
    }
}

// Takes the terminal again after `fg`: the shell has had it in line mode
// with its own title and colours meanwhile.
void take_terminal_again()
{
    if (reading_key) {
        tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
        key_mode_on = 1;
    }
    if (title_text != nullptr) {
        if (!title_pushed) {
            write_all(STDOUT_FILENO, title_push, sizeof title_push - 1);
            title_pushed = 1;
        }
        write_title(title_text);
    }
    for (int s = 0; s < stream_count; ++s) {
        if (colour_sequence[s] != nullptr) {
            write_text(stream_fd[s], colour_sequence[s]);
            colour_changed[s] = 1;
        }
    }
}

void install(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    // One handler at a time: an interruption during Ctrl-Z's handover, or
    // the other way round, would find the terminal half given back.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaddset(&action.sa_mask, SIGCONT);
    sigaction(signal_number, &action, nullptr);
}

void on_termination_signal(int signal_number)
{
    if (interruption_cleanup != nullptr) {
        interruption_cleanup();
    }
    restore_terminal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z: the terminal goes back to the shell as the shell lent it, then
// the program stops as it would have without this handler.
void on_stop_signal(int)
{
    const int saved_errno = errno;
    restore_terminal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // Pending while this handler blocks it, delivered with its default
    // action once unblocked: the process stops there and goes on from there
    // after `fg`. (In an orphaned process group the kernel drops the stop,
    // and the program goes on at once.)
    std::raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    take_terminal_again();
    errno = saved_errno;
}

// `fg` (or any SIGCONT): a question that was waiting for its key needs
// single-key mode again, or the key would echo and wait for Enter.
void on_continue_signal(int)
{
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

int checked_stream(int stream)
{
    return stream == platform_standard_error ? platform_standard_error : platform_standard_output;
}

}  // namespace

void platform_console_open()
{
    input_is_terminal = isatty(STDIN_FILENO) == 1;
    const char* force = std::getenv("CLICOLOR_FORCE");
    const bool forced = force != nullptr && std::strcmp(force, "1") == 0;
    // TERM=dumb is a terminal that understands no escape sequence at all
    // (Emacs' shell buffer, some editors' consoles): neither colours nor a
    // title, unless colours are asked for by name.
    const char* term = std::getenv("TERM");
    const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
    for (int s = 0; s < stream_count; ++s) {
        is_terminal[s] = isatty(stream_fd[s]) == 1;
        colours_on[s] = forced || (is_terminal[s] && !dumb && !variable_set("NO_COLOR"));
    }
    output_is_terminal = is_terminal[platform_standard_output];
    title_wanted = output_is_terminal && !dumb;

    // A reader of standard output that has gone (`| head -c 20`) must not
    // end the run: the tape is still written and the status is the run's.
    std::signal(SIGPIPE, SIG_IGN);
    install(SIGINT, on_termination_signal, 0);
    install(SIGTERM, on_termination_signal, 0);
    install(SIGHUP, on_termination_signal, 0);
    // SA_RESTART: the read of a key goes on after `fg` instead of failing.
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    install(SIGCONT, on_continue_signal, SA_RESTART);
    std::atexit(platform_console_restore);
}

void platform_on_interruption(void (*cleanup)())
{
    interruption_cleanup = cleanup;
}

void platform_console_write(const char* text, std::size_t length)
{
    write_all(STDOUT_FILENO, text, length);
}

bool platform_console_write_to(int stream, const char* text, std::size_t length)
{
    return write_all(stream_fd[checked_stream(stream)], text, length);
}

bool platform_console_is_terminal(int stream)
{
    return is_terminal[checked_stream(stream)];
}

void platform_console_colour(int attribute)
{
    platform_console_colour_to(platform_standard_output, attribute);
}

void platform_console_colour_to(int stream, int attribute)
{
    const int s = checked_stream(stream);
    if (!colours_on[s]) {
        return;
    }
    const char* sequence = colour_reset;
    switch (attribute) {
    case 7: sequence = "\x1b[0;37m"; break;   // grey
    case 8: sequence = "\x1b[0;90m"; break;   // dark grey
    case 10: sequence = "\x1b[0;92m"; break;  // bright green
    case 12: sequence = "\x1b[0;91m"; break;  // bright red
    case 14: sequence = "\x1b[0;93m"; break;  // yellow
    default: break;                           // 15: the terminal's own colour
    }
    const bool own_colour = sequence == colour_reset;
    colour_sequence[s] = own_colour ? nullptr : sequence;
    write_text(stream_fd[s], sequence);
    colour_changed[s] = !own_colour;
}

void platform_console_title(const char* title)
{
    if (!title_wanted) {
        return;
    }
    if (!title_pushed) {
        write_all(STDOUT_FILENO, title_push, sizeof title_push - 1);
        title_pushed = 1;
    }
    title_text = title;
    write_title(title);
}

int platform_console_read_key()
{
    if (input_is_terminal && tcgetattr(STDIN_FILENO, &saved_mode) == 0) {
        key_mode = saved_mode;
        // No line editing and no echo; ISIG stays on, so Ctrl-C still
        // interrupts (and the handler puts this mode back).
        key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_mode.c_cc[VMIN] = 1;
        key_mode.c_cc[VTIME] = 0;
        reading_key = 1;
        key_mode_on = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
    }
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    reading_key = 0;
    if (key_mode_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        key_mode_on = 0;
    }
    return got == 1 ? byte : -1;
}

void platform_console_restore()
{
    restore_terminal();
}

int platform_console_read_key_within(int timeout_ms)
{
    // The terminal is in single-key mode while it is watched, or a key
    // would wait in the line editor for an Enter that never comes.
    struct termios line_mode;
    const bool watch_in_key_mode = input_is_terminal && tcgetattr(STDIN_FILENO, &line_mode) == 0;
    if (watch_in_key_mode) {
        saved_mode = line_mode;
        struct termios watch_mode = line_mode;
        watch_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        watch_mode.c_cc[VMIN] = 1;
        watch_mode.c_cc[VTIME] = 0;
        key_mode_on = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &watch_mode);
    }
    // End of input and errors count as ready: the read reports them.
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (watch_in_key_mode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &line_mode);
        key_mode_on = 0;
    }
    return ready == 0 ? platform_no_key_yet : platform_console_read_key();
}

bool platform_console_output_is_terminal()
{
    return output_is_terminal;
}
