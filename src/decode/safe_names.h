// Names for the decoded files. A tape name is six bytes from outside: it
// may hold path separators, a leading dot or dash, control bytes or a name
// Windows keeps for a device. The name made from it is a plain file name
// in the output directory and nothing else, and two files of one tape
// never get the same name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "decode/tape_files.h"

// The file name stem of a tape name (no extension): blanks at its end
// dropped, every byte that is no plain character replaced by '_', a
// leading '.' or '-' and a trailing '.' too, a device name prefixed with
// '_'; "noname" when nothing is left.
std::string safe_stem(const char tape_name[6]);

// Longest stem of the CAS of all blocks: with ".cas" it fits the 255
// bytes every file system takes for a name.
inline constexpr std::size_t max_recording_stem = 251;

// The stem of the CAS of all blocks: the recording's own name (the last
// component of `path`) up to its first '.', lower-cased, not cut to eight
// characters (decoding makes no DOS names). Blanks inside stay; control
// bytes and the characters Windows keeps for itself become '_', as do a
// leading '-' or blank; a device name gets a '_' in front; "tape" when
// nothing is left.
std::string recording_stem(const char* path);

// The output name of each file ("" for a loader program, which is not
// written, and for a header without data): stem and extension, a number
// after the stem where a name (in any case) is taken already.
std::vector<std::string> output_names(const std::vector<DecodedFile>& files);
