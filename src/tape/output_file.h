// The output WAV file: the overwrite question and its creation, which
// also points the sample sink at it.
#pragma once

// Asks `question` when a file already stands at the WAV path (or, with
// --cas, at the CAS path). "N", or no key at all, keeps it (error 11); any
// other key is echoed and goes on.
void confirm_overwrite(const char* question);

// Creates the WAV at the WAV path (error 12) and points the sample sink
// at it.
void create_wav_file();
