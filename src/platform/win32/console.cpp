// Win32 console: whole texts with WriteConsoleA in the attribute colours
// themselves, on standard output or standard error, keys with _getch. When
// a stream or the input is redirected
// (a file or a pipe) the console calls fail on those handles, so text then
// goes out with WriteFile and no colours, and keys are read byte by byte,
// which keeps the program scriptable as on POSIX.
#include <windows.h>

#include <conio.h>

#include "platform/platform.h"

namespace {

HANDLE output_handle = INVALID_HANDLE_VALUE;
HANDLE error_handle = INVALID_HANDLE_VALUE;
HANDLE input_handle = INVALID_HANDLE_VALUE;
bool output_is_console = false;
bool error_is_console = false;
bool input_is_console = false;
void (*volatile interruption_cleanup)() = nullptr;

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Ctrl-C, Ctrl-Break and the console's closing end the process: first the
// half-made outputs go, and the console gets bright white back, the colour
// it keeps after every end of the program. The process then ends here with
// the status the system's own handler gives an interrupted program, so
// that no caller can take the interruption for success (Wine's own handler
// ends it with 0).
BOOL WINAPI on_console_break(DWORD)
{
    if (interruption_cleanup != nullptr) {
        interruption_cleanup();
    }
    if (output_is_console) {
        SetConsoleTextAttribute(output_handle, 15);
    }
    if (error_is_console) {
        SetConsoleTextAttribute(error_handle, 15);
    }
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

HANDLE handle_of(int stream)
{
    return stream == platform_standard_error ? error_handle : output_handle;
}

bool console_of(int stream)
{
    return stream == platform_standard_error ? error_is_console : output_is_console;
}

}  // namespace

void platform_console_open()
{
    output_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    error_handle = GetStdHandle(STD_ERROR_HANDLE);
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    output_is_console = is_console(output_handle);
    error_is_console = is_console(error_handle);
    input_is_console = is_console(input_handle);
    SetConsoleCtrlHandler(on_console_break, TRUE);
}

void platform_on_interruption(void (*cleanup)())
{
    interruption_cleanup = cleanup;
}

bool platform_console_write_to(int stream, const char* text, std::size_t length)
{
    const HANDLE handle = handle_of(stream);
    const bool console = console_of(stream);
    while (length > 0) {
        const DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD written = 0;
        const BOOL ok = console ? WriteConsoleA(handle, text, chunk, &written, nullptr)
                                : WriteFile(handle, text, chunk, &written, nullptr);
        if (!ok || written == 0) {
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

void platform_console_write(const char* text, std::size_t length)
{
    platform_console_write_to(platform_standard_output, text, length);
}

bool platform_console_is_terminal(int stream)
{
    return console_of(stream);
}

void platform_console_colour_to(int stream, int attribute)
{
    // The value is the whole attribute: foreground bits only, so the
    // background is always black.
    if (console_of(stream)) {
        SetConsoleTextAttribute(handle_of(stream), static_cast<WORD>(attribute));
    }
}

void platform_console_colour(int attribute)
{
    platform_console_colour_to(platform_standard_output, attribute);
}

void platform_console_title(const char* title)
{
    SetConsoleTitleA(title);
}

int platform_console_read_key()
{
    if (input_is_console) {
        // Extended keys arrive as a 0 or 0xE0 prefix byte first, which no
        // question accepts; the second byte stays for the next read.
        const int key = _getch();
        return key < 0 ? -1 : (key & 0xFF);
    }
    unsigned char byte = 0;
    DWORD got = 0;
    if (!ReadFile(input_handle, &byte, 1, &got, nullptr) || got != 1) {
        return -1;  // end of input, a closed pipe, or no standard input at all
    }
    return byte;
}

int platform_console_read_key_within(int timeout_ms)
{
    const ULONGLONG start = GetTickCount64();
    const auto timed_out = [&] {
        return timeout_ms >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeout_ms);
    };
    // Neither a console nor a pipe can be waited on for one byte, so both
    // are looked at every few milliseconds until the time is up.
    constexpr DWORD look_interval_ms = 10;
    if (input_is_console) {
        while (_kbhit() == 0) {
            if (timed_out()) {
                return platform_no_key_yet;
            }
            Sleep(look_interval_ms);
        }
        return platform_console_read_key();
    }
    if (GetFileType(input_handle) == FILE_TYPE_PIPE) {
        DWORD waiting = 0;
        while (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0) {
            if (timed_out()) {
                return platform_no_key_yet;
            }
            Sleep(look_interval_ms);
        }
        // A pipe that cannot be looked at has been closed: the read below
        // then reports the end of input.
    }
    // A file never makes a read wait.
    return platform_console_read_key();
}

bool platform_console_output_is_terminal()
{
    return output_is_console;
}

void platform_console_restore()
{
    // Nothing to put back: _getch leaves the console mode as it was, and
    // bright white, the colour every path ends with, is the one the console
    // keeps after the program.
}

