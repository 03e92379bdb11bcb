// The only door to the operating system. Everything the program needs from
// the console, the file system, the MP3 encoder process and the sound output
// is one small function here, implemented once for POSIX (posix/) and once
// for Win32 (win32/); CMake picks the folder.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- console ---------------------------------------------------------------

// Prepares the console: notes whether standard output is a terminal and
// whether colours are wanted, and arranges for the terminal to be put back
// as it was on every way out (normal exit, SIGINT, SIGTERM).
void platform_console_open();

// Writes the whole text; failures are ignored, as a console cannot report
// its own trouble anywhere.
void platform_console_write(const char* text, std::size_t length);

// True when standard output is a terminal (a console on Win32), where a
// line may be rewritten in place.
bool platform_console_output_is_terminal();

// Sets one of the colour attributes 7, 8, 10, 12, 14 or 15.
void platform_console_colour(int attribute);

void platform_console_title(const char* title);

// Reads one key without echo and without Enter. Returns the byte (0..255),
// or -1 when there is no key to be had (end of input).
int platform_console_read_key();

// Puts the terminal back in the mode and colour it had before the program
// started. Safe to call any number of times.
void platform_console_restore();

// ---- files -----------------------------------------------------------------

// Copies a file, overwriting the target. True on success.
bool platform_file_copy(const char* from, const char* to);

// Deletes a file. True on success or when there was nothing to delete.
bool platform_file_delete(const char* path);

// Replaces `to` by `from` in one step, so that `to` never goes missing:
// either the old or the new file is there at every moment.
bool platform_file_replace(const char* from, const char* to);

// True when a regular file of that name can be opened for reading.
bool platform_file_exists(const char* path);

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
// with a null pointer. The arguments reach the encoder exactly as given, so
// no file name can change the command (POSIX: started directly, no shell;
// Win32: through a batch file named after the input WAV's stem with ".bat",
// every file name quoted and every % doubled, deleted once the encoder has
// ended). Nothing of the encoder is shown (POSIX: its output is captured
// for platform_encoder_output(); Win32: a hidden window). False when it
// could not be started.
bool platform_encoder_start(const char* const* argv);

// Waits up to `timeout_ms` for the started encoder to end. True when it has
// ended; then `exit_status` holds its status (0 = success, anything else a
// failure, including an encoder ended by a signal). False when it is still
// running after `timeout_ms`, so the caller can show progress and wait again.
// True with status -1 when no encoder was started.
bool platform_encoder_wait(int timeout_ms, int* exit_status);

// What the encoder printed, zero-terminated (possibly cut short), or why it
// could not be started; empty where the platform does not collect it.
const char* platform_encoder_output();

// ---- sound -----------------------------------------------------------------

// Starts playing a whole WAV file image in the background (once, no loop).
// The image must stay valid until platform_sound_stop() has returned. False
// when the sound output refuses it: no device, or an image it cannot play
// (not RIFF/WAVE, not PCM, no data chunk, a format the device will not take).
bool platform_sound_start(const std::uint8_t* wav_image, std::size_t size);

// Stops the sound if any is playing and waits until the image is no longer
// in use. Safe to call when nothing plays, and any number of times.
void platform_sound_stop();
