/*
 * Feeds the sample sink's bytes to the stream in the wav_file slot.
 */
#include "run/wav_sink.h"

#include <cstdio>

#include "core/program_state.h"
#include "signal/sample_sink.h"
#include "run/file_slots.h"

namespace {

int write_to_wav_file(void*, const std::uint8_t* bytes, std::size_t count)
{
    // The slot is read on each call, so it may be filled after sink_to_wav_file(); while it is
    // empty, writes fail.
    std::FILE* file = file_slots.wav_file;
    return file == nullptr || std::fwrite(bytes, 1, count, file) != count ? 1 : 0;
}

int flush_wav_file(void*)
{
    std::FILE* file = file_slots.wav_file;
    return file == nullptr || std::fflush(file) != 0 ? 1 : 0;
}

}  // namespace

void sink_to_wav_file()
{
    sink_to_writer(write_to_wav_file, flush_wav_file, nullptr);
}
