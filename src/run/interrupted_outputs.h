// What an interrupted run must not leave behind. When SIGINT, SIGTERM or
// SIGHUP (Windows: Ctrl-C, Ctrl-Break, the console closed) ends the program
// in the middle of a step, the file that step was writing is half made: a
// WAV cut in mid-tape, a 16-bit form cut in mid-widening, an MP3 cut in
// mid-encoding. Each step names here the files it is making and forgets
// them once they are whole; on the signal the encoder is stopped first (so
// that it cannot write on after the deletion), every named file is deleted,
// and a WAV moved aside is put back under its name. Then the console is put
// back and the process ends by the signal (status 128 + signal).
//
// The table is read from the signal handler, so it holds copies of the
// paths in fixed storage and every entry is published only once it is
// complete.
#pragma once

#include <cstddef>

// Room for a path of the output directory (--output) and a file name.
inline constexpr std::size_t interrupted_path_size = 4200;
// The WAV's temporary file, the CAS's, the MP3's and spares (a decoded
// file is written one at a time).
inline constexpr std::size_t interrupted_output_count = 8;

// `path` is being written: deleted if the run is interrupted before it is
// forgotten. A path too long for the table, or a full table, is not kept
// (the file then stays as before this module existed).
void note_output_in_progress(const char* path);
void forget_output_in_progress(const char* path);

// `moved` holds the file that belongs under `path` while something else
// stands there: on interruption `moved` is renamed over `path`.
void note_moved_aside(const char* moved, const char* path);
void forget_moved_aside();

// What the signal handler runs: async-signal-safe, only calls of the
// platform layer that are (stopping the encoder, deleting and renaming).
void clean_interrupted_outputs();

// Forgets every entry (a fresh run's first step: it has made
// nothing yet).
void forget_all_interrupted_outputs();
