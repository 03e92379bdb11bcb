// The rules for the file names a user gives: the name check and the stem
// that the WAV, MP3 and tape names are made from.
#pragma once

// The name check applied to every input name: at most 12 characters, and
// a second character from '0' to 'z'.
bool name_acceptable(const char* name);

// Why the name check refuses a name ("more than 12 characters"), or null
// when it accepts it.
const char* name_refusal(const char* name);

// The file's own name in a path: what follows the last directory
// separator ('/', and on Windows also '\\' and a drive's ':'), or the
// whole path when there is none. The name rules apply to it alone.
const char* path_file_name(const char* path);

// "game.bas" -> "game": up to the first '.' or the end, at most `limit`
// characters, into `out` (zero-terminated, room for limit + 1).
void name_stem(const char* name, unsigned limit, char* out);
