// Every file the program writes: the WAV, its CAS (--cas), the MP3, the
// files decoded from a recording (/d). One rule for all of them:
// - no output may be an input (error 8, before any question);
// - a symbolic link, a FIFO or a device at an output name is refused
//   (error 12, the name and why), and nothing is written through it;
// - an existing file is replaced only after the overwrite question, which
//   --force and --no-clobber answer for every output at once;
// - new content goes to a temporary file beside the output, created
//   exclusively, and takes the output's name only when it is complete and
//   on the disk. A full disk, a failed write, an error or a signal leaves
//   the older file whole and no partial file anywhere.
// A sink already pointed at memory keeps the tape there: then there is no
// file to ask about or create.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/settings.h"

// Room for an output path and the temporary name made from it.
inline constexpr std::size_t output_path_size = max_path_size + 32;

// ---- the checks before a run writes anything ---------------------------

// The WAV path with `suffix` for its ".wav" (".cas", ".mp3"): the file
// beside the WAV, in the output directory when one is given.
void wav_sibling_path(const char* suffix, char* out, std::size_t size);

// Error 8 when `output` reaches one of `inputs` (device and inode, or the
// volume and file index: a link or a second name is the same file).
void refuse_input_as_output(const char* output, const char* const* inputs, int input_count);

// Error 12 when a symbolic link (dangling or not), a FIFO, a device or
// anything else but a regular file or a directory stands at `output`.
// True when a regular file stands there, which the overwrite question
// covers.
bool output_name_taken(const char* output);

// Asks `question` once a file stands at some output (`existing`, the
// first of them): "N", or no key at all, keeps every file (error 11); any
// other key is echoed and goes on. --force and --no-clobber answer it
// before the run began.
void ask_before_replacing(const char* question, const char* existing);

// ---- writing one output ------------------------------------------------

struct NewOutput {
    char path[output_path_size];       // the name it takes when complete
    char temporary[output_path_size];  // where it is made until then
};

// Makes the temporary file for an output at `path` and returns it open
// for writing (error 12 naming `path` and the system's reason when it
// cannot be made, or when a directory stands at `path`). Until
// complete_output() an error or a signal deletes it.
std::FILE* begin_output(NewOutput& output, const char* path);

// Empties `slot` (which holds the stream of begin_output), puts the bytes
// on the disk, closes the file and renames it over the output's name:
// error 13 naming the output and the system's reason when any step fails,
// after deleting the temporary file. A null `slot` (a stream that could
// not be opened) fails with the reason errno holds.
void complete_output(NewOutput& output, std::FILE*& slot);

// ---- the WAV of an encoder ---------------------------------------------

// The checks above for the WAV and every file the run makes beside it
// (its CAS with --cas, its MP3 when one is wanted and an encoder is there),
// then `question` when a file stands at any of them.
void confirm_overwrite(const char* question);

// Creates the WAV's temporary file and points the sample sink at it.
void create_wav_file();

// The tape's last byte has gone to the WAV: the WAV is put on the disk and
// takes its name (error 13 when that fails). Its stream is closed.
void wav_file_complete();
