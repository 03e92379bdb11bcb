// Where the sample writers' bytes go. In the program that is the WAV file
// in the wav_file slot; tests, fuzz targets and the encoders' own
// verification send a whole tape to memory instead, so that encoding needs
// no file or directory at all, and the library hands it to a function of
// its caller's. A tap, when set, sees every byte on its way
// (the verifying decoder reads the tape as it is written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class SinkTarget : std::uint8_t {
    wav_file,  // the wav_file resource slot
    memory,    // the vector `memory` points at (owned by whoever set it)
    callback,  // a function of the caller's (the library's renders)
};

using SinkTap = void (*)(void* context, const std::uint8_t* bytes, std::size_t count);
// Takes `count` bytes; 0 when it took them all, anything else when not.
using SinkCallback = int (*)(void* context, const std::uint8_t* bytes, std::size_t count);

struct SampleSink {
    SinkTarget target;
    std::vector<std::uint8_t>* memory;
    SinkCallback callback;
    void* callback_context;
    SinkTap tap;
    void* tap_context;
    std::uint64_t bytes_written;  // since the sink was last pointed somewhere
};

// Points the program's sink at the wav_file slot, or at `memory` (cleared
// first). Either clears the byte count; neither touches the tap.
void sink_to_wav_file();
void sink_to_memory(std::vector<std::uint8_t>* memory);
// Points the sink at `callback`, which gets every byte in order, in the
// pieces the writers make (clears the byte count too).
void sink_to_callback(SinkCallback callback, void* context);
void sink_set_tap(SinkTap tap, void* context);

// Writes `count` bytes; 0 when all of them were taken, 1 otherwise, like
// every sample writer.
int sink_write(const void* bytes, std::size_t count);

// Hands buffered bytes on to the file; 0 or 1. Nothing to do for memory
// or a callback.
int sink_flush();
