// Where the sample writers' bytes go: memory (tests, fuzz targets, the
// library's WAV image), or a writer the caller gives (the program's WAV
// file, the library's render callback, the MP3 encoder's pipe), so that
// encoding itself needs no file or directory at all. A tap, when set, sees
// every byte on its way (the verifying decoder reads the tape as it is
// written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class SinkTarget : std::uint8_t {
    none,    // nowhere: every write fails
    memory,  // the vector `memory` points at (owned by whoever set it)
    writer,  // the writer function, with its context
};

using SinkTap = void (*)(void* context, const std::uint8_t* bytes, std::size_t count);
// 0 when every byte was taken, nonzero otherwise.
using SinkWriter = int (*)(void* context, const std::uint8_t* bytes, std::size_t count);
// Hands buffered bytes on; 0 when that worked.
using SinkFlush = int (*)(void* context);

struct SampleSink {
    SinkTarget target;
    std::vector<std::uint8_t>* memory;
    SinkWriter writer;
    SinkFlush flush;        // may be null: nothing is buffered
    void* writer_context;
    SinkTap tap;
    void* tap_context;
    std::uint64_t bytes_written;  // since the sink was last pointed somewhere
};

// Points the thread's sink at `memory` (cleared first), or at a writer.
// Either clears the byte count; neither touches the tap.
void sink_to_memory(std::vector<std::uint8_t>* memory);
void sink_to_writer(SinkWriter writer, SinkFlush flush, void* context);
void sink_set_tap(SinkTap tap, void* context);

// Writes `count` bytes; 0 when all of them were taken, 1 otherwise, like
// every sample writer.
int sink_write(const void* bytes, std::size_t count);

// Hands buffered bytes on to the writer; 0 or 1. Nothing to do for memory.
int sink_flush();
