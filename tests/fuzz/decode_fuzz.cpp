// Bytes taken as a WAV file by the library's decoder: the bounded reader,
// then the whole decoder (conditioning, edges, cycles, framing, blocks,
// files, names, report), fed whole and again in two pieces.
//
// Threat model: the bytes are a recording from outside. Any header field
// may lie (sizes past the end, zero or huge rates, odd block alignments),
// and the samples may be anything: silence, noise, a tape with a hostile
// name, a leader that never ends, a frame cut anywhere. What must hold:
// no read outside the bytes, no crash, the verdict one /d can end with,
// every decoded file's name a plain file name (no separator, no leading
// dot or dash), and the same answer whatever the pieces the file comes in.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tonelux/tonelux.h"

namespace {

[[noreturn]] void invariant_failed(const char* what, const std::string& about)
{
    std::fprintf(stderr, "decode invariant: %s: %s\n", what, about.c_str());
    std::abort();
}

struct Answer {
    int status;
    std::string detail;
    std::string report;
    std::string names;
};

Answer decode(const std::uint8_t* data, std::size_t size, std::size_t split)
{
    Answer answer{};
    tl_decoder* d = nullptr;
    tl_status status{};
    if (tl_decoder_create_wav("tape.wav", &d, &status) != 0) {
        invariant_failed("a WAV decoder is made", status.detail);
    }
    tl_decoder_feed_wav(d, data, split, &status);
    tl_decoder_feed_wav(d, data + split, size - split, &status);
    answer.status = tl_decoder_finish(d, &status);
    answer.detail = status.detail;
    answer.report = tl_decoder_report(d);
    if (answer.status != 0 && answer.status != TL_ERROR_NOT_A_WAV && answer.status != TL_ERROR_WAV_NOT_PROCESSABLE) {
        invariant_failed("decoding ends with 0, 20 or 23", std::to_string(answer.status));
    }
    tl_decode_result result{};
    tl_decoder_result(d, &result, &status);
    for (std::size_t i = 0; i < result.file_count; ++i) {
        tl_decoded_file f{};
        if (tl_decoder_file(d, i, &f, &status) != 0) {
            invariant_failed("every file counted can be had", status.detail);
        }
        const std::string n = f.output_name;
        if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
            (!n.empty() && (n[0] == '.' || n[0] == '-'))) {
            invariant_failed("output names are plain file names", n);
        }
        answer.names += n + "\n";
    }
    tl_buffer cas{};
    if (tl_decoder_cas(d, &cas, &status) == 0) {
        answer.names += std::string(tl_decoder_cas_name(d)) + " " + std::to_string(cas.size) + "\n";
    }
    tl_buffer_free(&cas);
    tl_event e;
    while (tl_decoder_next_event(d, &e) == 1) {
        if (e.type == TL_EVENT_FILE && e.index >= result.file_count) {
            invariant_failed("a file event names a file", std::to_string(e.index));
        }
    }
    tl_decoder_destroy(d);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Answer whole = decode(data, size, size);
    // Two splits the input chooses: within its first 200 bytes (the last
    // byte says where: in the header, or among the first samples), and
    // anywhere in it (the two bytes before), so that the chunks the
    // decoder works in fall on other samples than in the whole file.
    std::size_t splits[2] = {0, 0};
    if (size > 0) {
        splits[0] = data[size - 1] % (size < 200 ? size : 200);
    }
    if (size >= 3) {
        splits[1] = (static_cast<std::size_t>(data[size - 2]) << 8 | data[size - 3]) % size;
    }
    for (const std::size_t split : splits) {
        const Answer pieces = decode(data, size, split);
        if (pieces.status != whole.status || pieces.detail != whole.detail || pieces.report != whole.report ||
            pieces.names != whole.names) {
            invariant_failed("a file in two pieces decodes as the whole file",
                             "split at " + std::to_string(split) + "\n" + whole.report + "\n---\n" + pieces.report);
        }
    }
    return 0;
}
