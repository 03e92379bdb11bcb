// The only door to the operating system. Everything the program needs from
// the console, the file system, the MP3 encoder process and the sound output
// is one small function here, implemented once for POSIX (posix/) and once
// for Win32 (win32/); CMake picks the folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- console ---------------------------------------------------------------

// Prepares the console: notes whether standard output and standard error
// are terminals and whether colours are wanted on each (POSIX: NO_COLOR
// and TERM=dumb turn them off, CLICOLOR_FORCE=1 on; TERM=dumb also keeps
// the title unchanged), and arranges for the terminal to be put back
// as it was on every way out (normal exit, SIGINT, SIGTERM, SIGHUP; POSIX:
// also while the program is stopped by Ctrl-Z, taken again on `fg`). A
// closed standard output (a reader such as `head` that has gone) is a
// console failure like any other, never the end of the run: SIGPIPE is
// ignored.
void platform_console_open();

// Sets the routine that runs first when SIGINT, SIGTERM or SIGHUP (Win32:
// Ctrl-C, Ctrl-Break, the console closed) ends the program, before the
// console is put back and the process ends by the signal. It runs in the
// signal handler: it may only make async-signal-safe calls.
void platform_on_interruption(void (*cleanup)());

// The two streams the console writes to: the transcript goes to standard
// output, errors and warnings to standard error (and the questions there
// when only standard error reaches a person).
enum PlatformStream : int {
    platform_standard_output = 0,
    platform_standard_error = 1,
};

// Writes the whole text to standard output; failures are ignored, as a
// console cannot report its own trouble anywhere.
void platform_console_write(const char* text, std::size_t length);

// Writes the whole text to `stream`. False when the stream did not take all
// of it (a full disk behind `>file`, a closed pipe): the one caller that
// must say so is --help or --version, whose text is the run's whole result.
bool platform_console_write_to(int stream, const char* text, std::size_t length);

// True when `stream` is a terminal (a console on Win32).
bool platform_console_is_terminal(int stream);

// As platform_console_colour(), on `stream`: each stream shows colours only
// when it is a terminal itself (or colours are forced).
void platform_console_colour_to(int stream, int attribute);

// As platform_console_read_key(), but waits at most `timeout_ms` for the
// key: platform_no_key_yet when none has come by then.
inline constexpr int platform_no_key_yet = -2;
int platform_console_read_key_within(int timeout_ms);

// True when standard output is a terminal (a console on Win32), where a
// line may be rewritten in place.
bool platform_console_output_is_terminal();

// Sets one of the colour attributes 7, 8, 10, 12, 14 or 15.
void platform_console_colour(int attribute);

// Sets the window title, on a terminal only. POSIX: the terminal's own
// title is pushed on xterm's title stack first (CSI 22;0t, once) and popped
// (CSI 23;0t) on every way out, so it is never left changed. `title` must
// stay valid for the whole run (it is set again after Ctrl-Z and `fg`).
void platform_console_title(const char* title);

// Reads one key without echo and without Enter. Returns the byte (0..255),
// or -1 when there is no key to be had (end of input).
int platform_console_read_key();

// Puts the terminal back in the mode, colour and title it had before the
// program started. Safe to call any number of times.
void platform_console_restore();

// ---- files -----------------------------------------------------------------

// Copies a file, overwriting the target. True on success.
bool platform_file_copy(const char* from, const char* to);

// Deletes a file. True on success or when there was nothing to delete.
// Async-signal-safe on POSIX.
bool platform_file_delete(const char* path);

// Replaces `to` by `from` in one step, so that `to` never goes missing:
// either the old or the new file is there at every moment.
// Async-signal-safe on POSIX.
bool platform_file_replace(const char* from, const char* to);

// True when a regular file of that name can be opened for reading. When
// false, errno holds the system's reason, or 0 for a name that is there but
// is no regular file (a directory, a pipe).
bool platform_file_exists(const char* path);

// True when the path names a directory (where output files may go).
bool platform_directory_exists(const char* path);

// True when both names reach the same existing file, whatever the names
// (a link, a second name, another spelling): POSIX compares device and
// inode, Win32 the volume serial number and file index.
bool platform_same_file(const char* first, const char* second);

// What stands at a path itself: a final symbolic link is not followed,
// so a link is seen as a link, dangling or not.
enum class PlatformFileKind : std::uint8_t { missing, regular, directory, symbolic_link, fifo, device, other };
PlatformFileKind platform_file_kind(const char* path);

// Creates a new, empty file at `path` and opens it for writing. Exclusive:
// fails (errno EEXIST) when anything at all stands there, a dangling link
// included, and follows no link, so it can neither replace nor reach
// anyone else's file. Null on failure, with errno holding the reason.
std::FILE* platform_file_create_new(const char* path);

// Makes what was written to `file` durable (the stream's buffer to the
// system, the system's to the disk) and closes the stream, which is closed
// either way. False when any step failed, with errno holding the reason.
bool platform_file_commit(std::FILE* file);

// Sizes and offsets of open files, 64 bits wide on every platform (Win32's
// long is 32 bits, and recordings of several GB are common). False on
// failure, with errno holding the reason.
bool platform_file_size(std::FILE* file, std::uint64_t* size);
bool platform_file_seek(std::FILE* file, std::uint64_t offset);

// While held, SIGINT, SIGTERM and SIGHUP wait (POSIX; a no-op on Win32,
// whose control handler runs on a thread of its own), so that a file can be
// created and noted for deletion in one step.
void platform_hold_interruptions(bool hold);

// ---- MP3 encoder process ---------------------------------------------------
// One encoder run at a time: present, start, wait until it has ended, then
// its output if it failed.

// Finds the MP3 encoder. True when one is there to be run. POSIX: the
// executable `lame` on PATH, skipping every PATH entry that names the
// current directory (which holds the files being converted, so a `lame`
// lying there is never run). Win32: lame.exe and lame_enc.dll in the
// current directory.
bool platform_encoder_present();

// Starts the encoder found by platform_encoder_present() with the given
// argument vector: argv[0] is the program's own name ("lame"), then the
// options in order, the input WAV and, last, the output MP3; the list ends
// with a null pointer. With `input` given, the encoder's standard input is
// the reading end of a pipe, and *input the stream of its writing end
// (for an input named "-"): the caller writes the WAV into it and closes it
// with fclose, which is the encoder's end of input; without it the encoder's
// standard input is empty. The arguments reach the encoder exactly as given, so
// no file name can change the command (POSIX: started directly, no shell;
// Win32: through a batch file named after the output MP3's stem with ".bat",
// every file name quoted and every % doubled, deleted once the encoder has
// ended). Nothing of the encoder is shown (POSIX: its output is captured
// for platform_encoder_output(); Win32: no window). False when it
// could not be started.
bool platform_encoder_start(const char* const* argv, std::FILE** input = nullptr);

// Waits up to `timeout_ms` for the started encoder to end. True when it has
// ended; then `exit_status` holds its status (0 = success, anything else a
// failure, including an encoder ended by a signal). False when it is still
// running after `timeout_ms`, so the caller can show progress and wait again.
// True with status -1 when no encoder was started.
bool platform_encoder_wait(int timeout_ms, int* exit_status);

// Stops a started encoder at once and waits until it has ended; nothing
// when none runs. Async-signal-safe on POSIX: the handler of an
// interruption calls it.
void platform_encoder_stop();

// What the encoder printed, zero-terminated (possibly cut short), or why it
// could not be started; empty where the platform does not collect it.
const char* platform_encoder_output();

// ---- sound -----------------------------------------------------------------
// One sound at a time, played once in the background from memory.

// Samples as the WAV reader describes them: interleaved frames,
// little-endian, 8-bit unsigned or signed 16, 24 (packed in 3 bytes) and 32
// bits, or IEEE float.
enum class SoundSampleFormat : std::uint8_t { u8, s16, s24, s32, float32 };

struct SoundStream {
    SoundSampleFormat format;
    unsigned channels;        // 1..8
    unsigned rate;            // frames per second
    unsigned frame_bytes;     // bytes of one frame, all channels
    const std::uint8_t* frames;
    std::size_t frame_count;  // at least 1
};

// Starts playing `stream` in the background. The frames must stay valid
// until platform_sound_stop() has returned. False when the sound output
// refuses it (no device, a format the device will not take);
// platform_sound_error() then says why.
bool platform_sound_start(const SoundStream& stream);

// Why the last start failed, or why the device gave up while playing, in
// the sound system's own words (ALSA: the device and snd_strerror's text);
// empty while all is well.
const char* platform_sound_error();

// Frames heard so far: what the device has taken, less what it still holds
// (the whole count once the sound has ended by itself).
std::uint64_t platform_sound_frames_played();

// True once the sound has been played to its end, or the device gave up.
bool platform_sound_finished();

// Stops the sound if any is playing, dropping whatever is queued, and waits
// until the frames are no longer in use. Safe to call when nothing plays,
// and any number of times.
void platform_sound_stop();
