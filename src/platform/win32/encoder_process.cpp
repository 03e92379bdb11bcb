// Win32 MP3 encoder: lame.exe with lame_enc.dll in the current directory,
// run through a batch file of 1024 bytes by cmd.exe, started with no
// window. The process is kept and waited for, so a failing encoder is
// noticed and the batch file is deleted only once nothing reads it any more.
// When the encoder is fed (the 16-bit form of an 8-bit tape), cmd.exe's
// standard input, which lame.exe inherits, is the reading end of an
// anonymous pipe whose writing end the program writes the tape into.
//
// The batch file holds a line that enters the folder the program runs in,
// the command, then a line that leaves the folder again and ends the batch
// with the encoder's own status, then zero bytes up to 1024. cmd.exe does
// not start in the program's folder when that is a UNC path (\\server\share):
// it falls back to the Windows directory, where neither lame.exe nor the
// files are; pushd enters any folder (mapping a drive letter for a UNC path,
// which popd removes). Without the closing line cmd.exe goes on to read the
// zero bytes as more commands (Wine's cmd.exe spins on them for ever), and
// the exit status of the batch would not be the encoder's.
//
// cmd.exe and the lame.exe it starts run in a job object that is killed
// when it is closed. Ending cmd.exe alone would leave lame.exe running,
// holding the MP3 open (so that it cannot be deleted) and writing on into
// it; ending the job ends both, and a program that ends in any other way
// takes its encoder with it. cmd.exe is started suspended and put in the
// job before it runs at all, so the encoder it starts belongs to the job
// from its start. Where no job can be made (a program already running in a
// job that allows none inside it), only cmd.exe is ended, as before.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr std::size_t batch_file_length = 1024;
// %errorlevel% is expanded when this line is read, after the encoder ended
// and before popd runs, so the batch ends with the encoder's status.
constexpr char batch_end[] = "\r\npopd & exit /b %errorlevel%\r\n";
constexpr char enter_folder[] = "pushd";
constexpr char line_end[] = "\r\n";
constexpr std::size_t batch_end_length = sizeof batch_end - 1;
constexpr int batch_name_attempts = 100;
// How often the feed's drain looks for more of the tape.
constexpr DWORD drain_poll_ms = 5;

char batch_path[MAX_PATH];
HANDLE volatile encoder_process = nullptr;
HANDLE volatile encoder_job = nullptr;
// Our copy of the feed pipe's reading end, and the thread that empties it
// once the encoder has ended (see drain_after_the_encoder).
HANDLE volatile feed_read_copy = nullptr;
HANDLE volatile feed_drain = nullptr;
// Set once the console's control handler has stopped the encoder: the
// process is ending, and the main thread must not go on to report the
// killed encoder as a failed conversion.
volatile LONG encoder_stopped = 0;

// A job that kills its processes when its last handle closes, with the
// process in it; null when that cannot be had.
HANDLE job_holding(HANDLE process)
{
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, process)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Waits, up to five seconds, until no process of the job runs any more, so
// that the files they held open can be deleted.
void wait_until_empty(HANDLE job)
{
    for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr) ||
            accounting.ActiveProcesses == 0) {
            return;
        }
        Sleep(10);
    }
}

void wait_for_the_end_of_the_process()
{
    // The control handler's thread ends the process; this thread only
    // waits for it.
    for (;;) {
        Sleep(INFINITE);
    }
}

bool append(char* command, std::size_t& length, const char* text, std::size_t text_length)
{
    // Room stays for the closing line and a terminating zero.
    if (length + text_length + batch_end_length >= batch_file_length) {
        return false;
    }
    std::memcpy(command + length, text, text_length);
    length += text_length;
    command[length] = '\0';
    return true;
}

// Arguments made only of these characters mean the same to cmd.exe
// unquoted; anything else (a dot, a blank, a colon, & | < > ^ ( )) is
// quoted so that no file name or tag can change the command.
bool needs_no_quotes(const char* argument)
{
    if (*argument == '\0') {
        return false;
    }
    for (const char* c = argument; *c != '\0'; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// Appends one argument, quoted where needed, with every % doubled: in a
// batch file cmd.exe expands %NAME% even inside quotes, and %% is its
// literal percent sign. A double quote or a control character cannot be
// written safely inside a quoted argument, so it is refused.
bool append_argument(char* command, std::size_t& length, const char* argument, bool always_quote)
{
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == '"' || static_cast<unsigned char>(*c) < 0x20) {
            return false;
        }
    }
    const bool quoted = always_quote || !needs_no_quotes(argument);
    if (length > 0 && !append(command, length, " ", 1)) {
        return false;
    }
    if (quoted && !append(command, length, "\"", 1)) {
        return false;
    }
    for (const char* c = argument; *c != '\0'; ++c) {
        const bool ok = *c == '%' ? append(command, length, "%%", 2) : append(command, length, c, 1);
        if (!ok) {
            return false;
        }
    }
    return !quoted || append(command, length, "\"", 1);
}

// The batch file is named after the MP3 the encoder writes, the last
// argument: the stem (its name up to the first dot, without any
// directory part) plus ".bat", beside it in the current directory. The
// shell starts a batch file as `cmd /c "path"`, and on that command line
// cmd.exe expands %NAME% with no way to escape it, so a stem such as %path%
// would start some other file; each % of the stem becomes _ in the batch
// file's name (the names inside the batch file keep theirs).
bool form_batch_path(const char* mp3_path)
{
    const char* name = mp3_path;
    for (const char* c = mp3_path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':') {
            name = c + 1;
        }
    }
    std::size_t stem_length = 0;
    while (name[stem_length] != '\0' && name[stem_length] != '.') {
        ++stem_length;
    }
    // Room for ".bat" and a "~N" the name may need.
    if (stem_length == 0 || stem_length + 9 > sizeof batch_path) {
        return false;
    }
    for (std::size_t i = 0; i < stem_length; ++i) {
        batch_path[i] = name[i] == '%' ? '_' : name[i];
    }
    std::memcpy(batch_path + stem_length, ".bat", 5);
    return true;
}

bool write_batch_file(const char* command)
{
    char contents[batch_file_length] = {};
    const std::size_t command_length = std::strlen(command);
    std::memcpy(contents, command, command_length);
    std::memcpy(contents + command_length, batch_end, batch_end_length);
    // A new file, never a user's own of that name: when the name is taken,
    // the stem gets ~1, ~2 ... until a free one is found.
    const std::size_t stem_length = std::strlen(batch_path) - 4;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < batch_name_attempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        if (attempt > 0) {
            std::snprintf(batch_path + stem_length, sizeof batch_path - stem_length, "~%d.bat", attempt);
        }
        file = CreateFileA(batch_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, contents, batch_file_length, &written, nullptr);
    const BOOL closed = CloseHandle(file);
    return ok && closed && written == batch_file_length;
}

bool openable(const char* name)
{
    const HANDLE probe = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(probe);
    return true;
}

// An encoder that gives up early (an output it cannot write) would leave
// the program's writes into the feed failing, or blocked for ever on a
// full pipe. So the program keeps a reading end of its own, which this
// thread empties once the encoder has ended, until the program closes the
// writing end; the encoder's status then says what went wrong.
// It only reads what is there (PeekNamedPipe first), never waiting inside
// ReadFile: a thread blocked in a pipe read is not always ended with the
// process (Wine leaves it, and the process with it, hanging).
DWORD WINAPI drain_after_the_encoder(LPVOID process)
{
    WaitForSingleObject(static_cast<HANDLE>(process), INFINITE);
    char block[65536];
    for (;;) {
        DWORD waiting = 0;
        if (encoder_stopped != 0 || !PeekNamedPipe(feed_read_copy, nullptr, 0, nullptr, &waiting, nullptr)) {
            return 0;  // the writing end is closed, or the program is ending
        }
        if (waiting == 0) {
            Sleep(drain_poll_ms);
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(feed_read_copy, block, waiting < sizeof block ? waiting : sizeof block, &got, nullptr)) {
            return 0;
        }
    }
}

void close_feed_handles()
{
    const HANDLE drain = InterlockedExchangePointer(&feed_drain, nullptr);
    if (drain != nullptr) {
        WaitForSingleObject(drain, INFINITE);
        CloseHandle(drain);
    }
    const HANDLE copy = InterlockedExchangePointer(&feed_read_copy, nullptr);
    if (copy != nullptr) {
        CloseHandle(copy);
    }
}

// cmd.exe as the system names it.
bool command_interpreter(char* path, DWORD size)
{
    const DWORD length = GetEnvironmentVariableA("ComSpec", path, size);
    if (length > 0 && length < size) {
        return true;
    }
    const UINT system = GetSystemDirectoryA(path, size);
    if (system == 0 || system + 9 > size) {
        return false;
    }
    std::memcpy(path + system, "\\cmd.exe", 9);
    return true;
}

}  // namespace

bool platform_encoder_present()
{
    // The encoder program and its library, both in the current directory.
    return openable("lame.exe") && openable("lame_enc.dll");
}

bool platform_encoder_start(const char* const* argv, std::FILE** input)
{
    std::size_t count = 0;
    while (argv[count] != nullptr) {
        ++count;
    }
    // At least the program, the input and the output.
    if (count < 3 || !form_batch_path(argv[count - 1])) {
        return false;
    }

    char folder[MAX_PATH];
    const DWORD folder_length = GetCurrentDirectoryA(sizeof folder, folder);
    if (folder_length == 0 || folder_length >= sizeof folder) {
        return false;
    }
    char command[batch_file_length] = {};
    std::size_t length = 0;
    if (!append(command, length, enter_folder, sizeof enter_folder - 1) ||
        !append_argument(command, length, folder, true) ||
        !append(command, length, line_end, sizeof line_end - 1)) {
        return false;
    }
    // The program is the one in the current directory, whatever name the
    // caller knows it by; cmd.exe looks in the current directory first.
    if (!append(command, length, "lame.exe", 8)) {
        return false;
    }
    for (std::size_t i = 1; i < count; ++i) {
        // The input and output names are always quoted.
        if (!append_argument(command, length, argv[i], i + 2 >= count)) {
            return false;
        }
    }

    if (!write_batch_file(command)) {
        return false;
    }

    char full_path[MAX_PATH];
    const DWORD full_length = GetFullPathNameA(batch_path, sizeof full_path, full_path, nullptr);
    char interpreter[MAX_PATH];
    // /s /c ""path"": cmd.exe takes off the outer quotes only, so the path
    // stays quoted whatever it holds (& ( ) blanks).
    char command_line[2 * MAX_PATH + 32];
    if (full_length == 0 || full_length >= sizeof full_path || !command_interpreter(interpreter, sizeof interpreter)) {
        DeleteFileA(batch_path);
        return false;
    }
    std::snprintf(command_line, sizeof command_line, "\"%s\" /d /s /c \"\"%s\"\"", interpreter, full_path);

    // The encoder's standard handles: inherited, the feed's reading end or
    // the null device for its input, the null device for what it prints
    // (nothing of it is shown).
    SECURITY_ATTRIBUTES inherited = {};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    const HANDLE null_device = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE feed_read = nullptr;
    HANDLE feed_write = nullptr;
    if (input != nullptr) {
        if (!CreatePipe(&feed_read, &feed_write, &inherited, 0)) {
            CloseHandle(null_device);
            DeleteFileA(batch_path);
            return false;
        }
        // The writing end is the program's alone: an encoder that held it
        // too would never see the end of its input.
        SetHandleInformation(feed_write, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = input != nullptr ? feed_read : null_device;
    startup.hStdOutput = null_device;
    startup.hStdError = null_device;
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(interpreter, command_line, nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started);
    if (null_device != INVALID_HANDLE_VALUE) {
        CloseHandle(null_device);
    }
    if (!ok) {
        if (input != nullptr) {
            CloseHandle(feed_read);
            CloseHandle(feed_write);
        }
        DeleteFileA(batch_path);
        return false;
    }
    // The job first: a control handler that finds the process finds its
    // job too.
    encoder_job = job_holding(started.hProcess);
    encoder_process = started.hProcess;
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);

    if (input != nullptr) {
        feed_read_copy = feed_read;
        feed_drain = CreateThread(nullptr, 0, drain_after_the_encoder, started.hProcess, 0, nullptr);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(feed_write), _O_WRONLY | _O_BINARY);
        *input = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
        if (*input == nullptr) {
            if (fd >= 0) {
                _close(fd);
            } else {
                CloseHandle(feed_write);
            }
            platform_encoder_stop();
            encoder_stopped = 0;
            close_feed_handles();
            return false;
        }
    }
    return true;
}

bool platform_encoder_wait(int timeout_ms, int* exit_status)
{
    if (encoder_stopped != 0) {
        wait_for_the_end_of_the_process();
    }
    const HANDLE process = encoder_process;
    if (process == nullptr) {
        *exit_status = -1;
        return true;
    }
    if (WaitForSingleObject(process, static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT) {
        return false;
    }
    if (encoder_stopped != 0) {
        wait_for_the_end_of_the_process();
    }
    DWORD code = 0;
    *exit_status = GetExitCodeProcess(process, &code) ? static_cast<int>(code) : -1;
    // The handles belong to whichever thread takes them first: the control
    // handler, once it has taken the process, also uses the job.
    if (InterlockedExchangePointer(&encoder_process, nullptr) == nullptr) {
        wait_for_the_end_of_the_process();
    }
    close_feed_handles();
    CloseHandle(process);
    const HANDLE job = InterlockedExchangePointer(&encoder_job, nullptr);
    if (job != nullptr) {
        CloseHandle(job);
    }
    DeleteFileA(batch_path);
    return true;
}

void platform_encoder_stop()
{
    // Called from the console's control handler, on a thread of its own
    // while the main thread may still be waiting for the encoder; the
    // process is about to end, so the handles are left open. Once the
    // encoder has ended, the files it held can go. Also called by the main
    // thread on every release of the program's resources, mostly with no
    // encoder there: then nothing is noted, and the main thread goes on.
    const HANDLE running = InterlockedExchangePointer(&encoder_process, nullptr);
    if (running == nullptr) {
        return;
    }
    InterlockedExchange(&encoder_stopped, 1);
    const HANDLE job = encoder_job;
    if (job != nullptr && TerminateJobObject(job, 1)) {
        wait_until_empty(job);
    } else {
        TerminateProcess(running, 1);
    }
    WaitForSingleObject(running, INFINITE);
    DeleteFileA(batch_path);
    // With the encoder gone and our reading end closed, the feed has no
    // reader left: what the C runtime still holds of the tape fails to be
    // written when the process ends, rather than waiting for ever on a
    // full pipe.
    const HANDLE copy = InterlockedExchangePointer(&feed_read_copy, nullptr);
    if (copy != nullptr) {
        CloseHandle(copy);
    }
}

const char* platform_encoder_output()
{
    // The encoder runs in a hidden window of its own; what it prints is not
    // collected on Windows.
    return "";
}
