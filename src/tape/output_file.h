// The output WAV file: the overwrite question and its creation, which
// also points the sample sink at it. A sink already pointed at memory
// keeps the tape there: then there is no file to ask about or create.
#pragma once

// Refuses a WAV path that reaches one of the run's inputs (error 8, the
// input named in the detail line). Then asks `question` when a file
// already stands at the WAV path (or, with --cas, at the CAS path): "N",
// or no key at all, keeps it (error 11); any other key is echoed and goes
// on.
void confirm_overwrite(const char* question);

// Creates the WAV at the WAV path (error 12) and points the sample sink
// at it. Until wav_file_complete() an interruption deletes it.
void create_wav_file();

// The tape's last byte has gone to the WAV: from here an interruption
// leaves it.
void wav_file_complete();
