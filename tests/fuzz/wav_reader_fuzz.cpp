// The WAV reader over plain bytes.
//
// Threat model: every byte of a WAV comes from outside (a file the user
// names, or one put in place of the program's own WAV while it waits), so
// any of them may lie. The reader must answer every input with a
// description or a reason and never read outside the bytes it is given;
// what it describes must lie inside the file, and converting every sample
// it describes must stay inside it too. The same bytes are also read as
// the head of a far longer file, as a caller that streams the samples
// itself does, where only the header must lie in the bytes given. And the
// library's decoder, fed the same bytes from the first on, a few at a time,
// decides the header as the reader does: refused exactly when the reader
// refuses it or the decoder cannot take its rate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "signal/wav_reader.h"
#include "tonelux/tonelux.h"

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

    // The header through the library, in pieces of one to eight bytes; the
    // samples behind it are decoded only while they are few.
    constexpr std::size_t decoded_samples_at_most = 4096;
    const std::size_t fed = whole.verdict == WavVerdict::ok
                                ? static_cast<std::size_t>(whole.description.data_offset) + decoded_samples_at_most
                                : size;
    tl_decoder* d = nullptr;
    tl_status status{};
    if (tl_decoder_create_wav("tape.wav", &d, &status) != 0) invariant_failed("a WAV decoder is made");
    int code = 0;
    for (std::size_t at = 0; at < size && at < fed;) {
        const std::size_t piece = 1 + (data[at] & 7u);
        const std::size_t n = piece < size - at ? piece : size - at;
        const int fed_code = tl_decoder_feed_wav(d, data + at, n, &status);
        if (code != 0 && fed_code != code) invariant_failed("a refusal stays");
        code = fed_code;
        at += n;
    }
    if (code == 0 && fed >= size) {
        code = tl_decoder_finish(d, &status);
    }
    tl_decoder_destroy(d);
    const bool rate_taken = whole.verdict == WavVerdict::ok && whole.description.sample_rate >= 8000 &&
                            whole.description.sample_rate <= 192000;
    if (fed < size) {
        // Part of the samples fed: a header both take is never refused.
        if (rate_taken && code != 0) invariant_failed("a WAV the reader and the decoder take is not refused");
        return 0;
    }
    switch (whole.verdict) {
    case WavVerdict::not_riff_wave:
        if (code != TL_ERROR_NOT_A_WAV) invariant_failed("no RIFF/WAVE: error 20");
        break;
    case WavVerdict::unsupported:
        if (code != TL_ERROR_WAV_NOT_PROCESSABLE) invariant_failed("a WAV the reader refuses: error 23");
        break;
    case WavVerdict::ok:
        if (!rate_taken && code != TL_ERROR_WAV_NOT_PROCESSABLE) invariant_failed("a rate refused: error 23");
        if (rate_taken && code != 0 && code != TL_ERROR_WAV_NOT_PROCESSABLE) invariant_failed("0 or no tape");
        break;
    }
    return 0;
}
