// POSIX console: text to standard output with write(2), colours as ANSI
// sequences (only for a terminal, or when forced), keys one byte at a time.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

bool colours_on = false;
bool output_is_terminal = false;
bool input_is_terminal = false;
// True while a colour other than the terminal's own is in force, so that
// the reset on the way out is written only when it is needed.
volatile std::sig_atomic_t colour_changed = 0;
// True while the terminal is in single-key mode.
volatile std::sig_atomic_t key_mode_on = 0;
struct termios saved_mode;

void write_all(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

const char colour_reset[] = "\x1b[0m";

// Only async-signal-safe calls: it also runs from the signal handler.
void restore_terminal()
{
    if (key_mode_on) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        key_mode_on = 0;
    }
    if (colour_changed) {
        write_all(STDOUT_FILENO, colour_reset, sizeof colour_reset - 1);
        colour_changed = 0;
    }
}

void on_termination_signal(int signal_number)
{
    restore_terminal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

void platform_console_open()
{
    output_is_terminal = isatty(STDOUT_FILENO) == 1;
    input_is_terminal = isatty(STDIN_FILENO) == 1;
    const char* force = std::getenv("CLICOLOR_FORCE");
    const bool forced = force != nullptr && std::strcmp(force, "1") == 0;
    colours_on = forced || (output_is_terminal && !variable_set("NO_COLOR"));

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::atexit(platform_console_restore);
}

void platform_console_write(const char* text, std::size_t length)
{
    write_all(STDOUT_FILENO, text, length);
}

void platform_console_colour(int attribute)
{
    if (!colours_on) {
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
    write_all(STDOUT_FILENO, sequence, std::strlen(sequence));
    colour_changed = sequence != colour_reset;
}

void platform_console_title(const char* title)
{
    if (!output_is_terminal) {
        return;
    }
    write_all(STDOUT_FILENO, "\x1b]0;", 4);
    write_all(STDOUT_FILENO, title, std::strlen(title));
    write_all(STDOUT_FILENO, "\x07", 1);
}

int platform_console_read_key()
{
    if (input_is_terminal && tcgetattr(STDIN_FILENO, &saved_mode) == 0) {
        struct termios key_mode = saved_mode;
        // No line editing and no echo; ISIG stays on, so Ctrl-C still
        // interrupts (and the handler puts this mode back).
        key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        key_mode.c_cc[VMIN] = 1;
        key_mode.c_cc[VTIME] = 0;
        key_mode_on = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
    }
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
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

bool platform_console_output_is_terminal()
{
    return output_is_terminal;
}
