#include "signal/widen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/platform.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/interrupted_outputs.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/wav_header.h"

namespace {

constexpr std::uint32_t wide_sample_rate = 44100;
constexpr std::uint16_t wide_channels = 2;
constexpr std::uint16_t wide_bits = 16;
constexpr std::uint16_t wide_frame_bytes = wide_channels * wide_bits / 8;  // 4

// Samples converted per write: 16384 samples become at most 256 KB.
constexpr std::size_t samples_per_block = 16384;
constexpr std::size_t max_stretch = 4;
std::uint8_t output_block[samples_per_block * max_stretch * wide_frame_bytes];

// The system's reason names what went wrong (a full disk, a file taken
// away); a WAV the program cannot read back has none.
[[noreturn]] void conversion_failed()
{
    fatal_error_detail(error_convert_wav, " %s: %s\n", run_state.wav_path,
                       errno != 0 ? std::strerror(errno) : "not a WAV file this program wrote");
}

}  // namespace

std::int16_t widened_level(std::uint8_t sample, bool inverted)
{
    if (sample == 128) {
        return 0;
    }
    const bool high = sample > 128;
    return high != inverted ? std::int16_t{32767} : std::int16_t{-32768};
}

void widen_samples(const std::uint8_t* samples, std::size_t count, unsigned stretch, bool inverted,
                   std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint16_t>(widened_level(samples[i], inverted));
        const std::uint8_t low = static_cast<std::uint8_t>(value);
        const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
        for (unsigned r = 0; r < stretch; ++r) {
            out[0] = low;   // left
            out[1] = high;
            out[2] = low;   // right
            out[3] = high;
            out += wide_frame_bytes;
        }
    }
}

int widen_wav()
{
    release_resources();
    console_write("\n Converting WAV file into 16 bit/stereo/44 kHz format...\n");
    errno = 0;

    char temporary_path[max_path_size + 8];
    std::snprintf(temporary_path, sizeof temporary_path, "%s.tmp", run_state.wav_path);

    if (read_file_into_slots(run_state.wav_path, wav_overhead, std::numeric_limits<long>::max()) !=
        FileReadStep::done) {
        conversion_failed();
    }
    const std::size_t file_length = slots.input_buffer_size;
    parse_header(slots.input_buffer, &wav_header);
    const std::uint8_t* samples = slots.input_buffer + wav_header_size;

    // Every byte between the header and the trailer is a sample.
    const std::size_t sample_count = file_length - wav_overhead;
    unsigned stretch = settings.stretch_factor;
    if (stretch < 1 || stretch > max_stretch) {
        stretch = max_stretch;
    }
    const bool inverted = settings.inverted != 0;

    // Cut short by an interruption, the temporary is deleted.
    note_output_in_progress(temporary_path);
    slots.wav_file = std::fopen(temporary_path, "wb");
    if (slots.wav_file == nullptr) {
        conversion_failed();
    }

    wav_header.block_align = wide_frame_bytes;
    wav_header.format_tag = 1;
    wav_header.channels = wide_channels;
    wav_header.bits_per_sample = wide_bits;
    wav_header.sample_rate = wide_sample_rate;
    wav_header.byte_rate = wide_sample_rate * wide_frame_bytes;
    wav_header.data_size = static_cast<std::uint32_t>(sample_count * stretch * wide_frame_bytes);
    wav_header.riff_size = wav_header.data_size + riff_size_overhead;
    if (write_wav_header() != 0) {
        conversion_failed();
    }

    for (std::size_t done = 0; done < sample_count; done += samples_per_block) {
        const std::size_t count = sample_count - done < samples_per_block ? sample_count - done : samples_per_block;
        widen_samples(samples + done, count, stretch, inverted, output_block);
        const std::size_t bytes = count * stretch * wide_frame_bytes;
        if (std::fwrite(output_block, 1, bytes, slots.wav_file) != bytes) {
            conversion_failed();
        }
    }
    if (write_wav_trailer() != 0) {
        conversion_failed();
    }
    // fclose flushes the last buffered bytes: a failure there is a short
    // write too.
    std::FILE* converted = slots.wav_file;
    slots.wav_file = nullptr;
    if (std::fclose(converted) != 0) {
        conversion_failed();
    }
    release_resources();

    // One rename over the old file: at every moment there is a complete
    // WAV under the WAV path, first the 8-bit one, then the 16-bit one.
    if (!platform_file_replace(temporary_path, run_state.wav_path)) {
        conversion_failed();
    }
    forget_output_in_progress(temporary_path);
    return 0;
}
