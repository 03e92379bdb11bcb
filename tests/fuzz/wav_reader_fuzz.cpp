// The WAV reader over plain bytes.
//
// Threat model: every byte of a WAV comes from outside (a file the user
// names, or one put in place of the program's own WAV while it waits), so
// any of them may lie. The reader must answer every input with a
// description or a reason and never read outside the bytes it is given;
// what it describes must lie inside the file, and converting every sample
// it describes must stay inside it too. The same bytes are also read as
// the head of a far longer file, as a caller that streams the samples
// itself does, where only the header must lie in the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "signal/wav_reader.h"

namespace {

[[noreturn]] void invariant_failed(const char* what)
{
    std::fprintf(stderr, "wav_reader invariant: %s\n", what);
    std::abort();
}

void check_description(const WavDescription& d, std::uint64_t file_size)
{
    if (d.channels < 1 || d.channels > 8 || d.sample_rate == 0) invariant_failed("channels or rate out of range");
    if (d.block_align != d.channels * (d.bits_per_sample / 8)) invariant_failed("block align is not the frame");
    if (d.data_offset > file_size || d.data_bytes > file_size - d.data_offset) invariant_failed("data outside the file");
    if (d.data_bytes != d.frame_count * d.block_align) invariant_failed("data bytes are not whole frames");
    if (d.data_bytes > d.declared_data_bytes) invariant_failed("more data than declared");
    if (d.data_truncated != (d.data_offset + d.declared_data_bytes > file_size)) invariant_failed("truncation flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const WavReadResult whole = read_wav(data, size, size);
    if (whole.verdict == WavVerdict::ok) {
        const WavDescription& d = whole.description;
        check_description(d, size);
        std::vector<float> out(static_cast<std::size_t>(d.frame_count));
        for (unsigned channel = 0; channel < d.channels; ++channel) {
            wav_channel_to_float(d, data + d.data_offset, out.size(), channel, out.data());
            for (float v : out) {
                if (!(v >= -1.0f && v < 1.0f)) invariant_failed("sample outside [-1, 1)");
            }
        }
    }

    const std::uint64_t streamed_size = static_cast<std::uint64_t>(size) + 0xFFFFFFFFull;
    const WavReadResult head = read_wav(data, size, streamed_size);
    if (head.verdict == WavVerdict::ok) {
        check_description(head.description, streamed_size);
        if (head.description.data_offset > size) invariant_failed("data header outside the head");
    }
    return 0;
}
