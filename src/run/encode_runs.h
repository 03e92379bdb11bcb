// The encoders' runs as the program makes them: the engine plans and writes
// the tape; the run asks before overwriting, names the file on the
// console, creates the WAV (and the CAS), verifies when asked, and says
// what it made.
#pragma once

// Turns the input named by the first name into one WAV file holding a
// complete MSX cassette tape. Every failure ends the run.
void encode_single();

// Puts up to 15 files of the file list onto one tape. `argument_count` is
// the entry point's own count, program and key included.
void encode_multi(int argument_count);
