// A whole WAV file fed from its first byte on, in pieces of any size, when
// its length is not known until it ends: a file dropped on a web page, a
// download, a pipe. The header is read as the program reads a file it
// opens (the same bounded reader over the same head, the first
// wav_head_bytes bytes or the whole file when it is shorter), so a file
// gives the same description, refusal and samples either way; the samples
// behind the header go to the decoder as they arrive.
//
// The header is decided as early as the bytes allow: a reading that
// succeeds on part of the head succeeds on all of it with the same
// description (every chunk header it walked lies in the part; only the
// counts of present frames depend on the length, and those are made when
// the file ends). A reading that fails waits for the whole head, since
// later bytes may hold the chunk headers it lacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/wav_stream.h"
#include "signal/wav_reader.h"

// The head of a recording the reader looks at: the block the program
// reads first.
inline constexpr std::size_t wav_head_bytes = std::size_t{1} << 20;

enum class WavFeedState : std::uint8_t {
    header,   // gathering the head
    samples,  // the header was taken: bytes go to the decoder
    refused,  // the header was refused; the rest is only counted
};

struct WavFileFeed {
    std::string name;  // as the user named the recording, for the details
    WavFeedState state;
    std::vector<std::uint8_t> head;
    std::size_t next_attempt;  // head size at which the header is read again
    std::uint64_t received;    // bytes of the file so far
    int refusal;               // the error code while refused
    std::string detail;        // its detail line(s)
    WavReadResult read;        // the header as read
    std::uint64_t byte_limit;  // the stream's guard (max_decoded_bytes unless lowered)
    WavStream stream;          // valid in state samples
};

void wav_file_feed_begin(WavFileFeed& f, const char* name);

// The next `count` bytes of the file: 0, or the code of the header's
// refusal (20 or 23, the detail in f.detail) once it is known.
int wav_file_feed(WavFileFeed& f, const std::uint8_t* bytes, std::size_t count);

// The file has ended: the header is decided now if it was not (0, 20 or
// 23 as above, the detail being the one the reader gives for a file of
// this length), and the description's counts of present data are made
// from the file's length. The stream is then ready for wav_stream_finish.
int wav_file_feed_end(WavFileFeed& f);
