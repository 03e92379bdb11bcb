#include "tape/output_file.h"

#include <cstdio>

#include "core/console.h"
#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "signal/sample_sink.h"
#include "signal/wav_header.h"
#include "tape/cas_output.h"

namespace {

constexpr std::size_t wav_stream_buffer_size = 1 << 20;

}  // namespace

void confirm_overwrite(const char* question)
{
    if (!platform_file_exists(run_state.wav_path) && !cas_output_exists()) {
        return;
    }
    console_write_coloured(colour_yellow, question);
    const int key = console_read_key();
    if (key < 0 || upper_key(key) == 'N') {
        fatal_error(error_overwrite_canceled);
    }
    console_print("%c\n", upper_key(key));
}

void create_wav_file()
{
    slots.wav_file = std::fopen(run_state.wav_path, "wb");
    if (slots.wav_file == nullptr) {
        fatal_error(error_create_output);
    }
    // A large stream buffer: the tape is written in many small units, and
    // the cost of writing a file grows with the number of write calls. The
    // buffer is given, not left to the library: with a null buffer glibc
    // ignores the size and keeps its 4 KB one. It is static because it
    // must outlive the stream, which fatal_error may close at any moment.
    static char wav_stream_buffer[wav_stream_buffer_size];
    std::setvbuf(slots.wav_file, wav_stream_buffer, _IOFBF, sizeof wav_stream_buffer);
    sink_to_wav_file();
}
