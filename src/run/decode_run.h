// The decode step of the run (/d and /l): the recording named by the
// first name read through the bounded WAV reader block by block, decoded,
// reported, and (for /d) its files and a CAS image of all its blocks
// written.
#pragma once

// Returns the exit status: 0 when every byte passed its checks, 23 when
// files or bytes are in doubt. Ends the run through fail_with for a file
// that cannot be read (6, 7, 9), is no WAV (20), cannot be taken or holds
// no tape (23), or for an output that cannot be written (11, 12, 13).
int decode_recording(bool list_only);
