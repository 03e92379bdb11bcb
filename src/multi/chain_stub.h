// The run's copy of ChainedBinStub, patched file by file. Pure routines
// over the image, called in this order for every input file.
#pragma once

#include <cstddef>
#include <cstdint>

// Once per input file: the tape name and the next part number. The number
// carries over from file to file, so input file k of the tape types
// part k + 1.
void advance_chained_stub(std::uint8_t* stub, const char tape_name[6]);

// For a BIN file of the chain: the program's start, end + 1 and exec
// words and the sum of the end - start + 1 program bytes behind the 7-byte
// header. The last file of the tape gets its announcing code zeroed, so
// that it starts its program without typing a command for a further part.
void patch_chained_stub_payload(std::uint8_t* stub, const std::uint8_t* bin_image, bool last_file);
