// Names for the decoded files. A tape name is six bytes from outside: it
// may hold path separators, a leading dot or dash, control bytes or a name
// Windows keeps for a device. The name made from it is a plain file name
// in the output directory and nothing else, and two files of one tape
// never get the same name.
#pragma once

#include <string>
#include <vector>

#include "decode/tape_files.h"

// The file name stem of a tape name (no extension): blanks at its end
// dropped, every byte that is no plain character replaced by '_', a
// leading '.' or '-' and a trailing '.' too, a device name prefixed with
// '_'; "noname" when nothing is left.
std::string safe_stem(const char tape_name[6]);

// The output name of each file ("" for a loader program, which is not
// written, and for a header without data): stem and extension, a number
// after the stem where a name (in any case) is taken already.
std::vector<std::string> output_names(const std::vector<DecodedFile>& files);
