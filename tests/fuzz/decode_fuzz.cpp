// Bytes taken as a WAV file: the bounded reader, then the whole decoder
// (conditioning, edges, cycles, framing, blocks, files, names, report).
//
// Threat model: the bytes are a recording from outside. Any header field
// may lie (sizes past the end, zero or huge rates, odd block alignments),
// and the samples may be anything: silence, noise, a tape with a hostile
// name, a leader that never ends, a frame cut anywhere. What must hold:
// no read outside the bytes, no crash, and every decoded file's name is a
// plain file name (no separator, no leading dot or dash).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/report.h"
#include "decode/safe_names.h"
#include "decode/tape_files.h"
#include "decode/wav_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WavDecoding decoding = decode_wav_image(data, size);
    if (decoding.read.verdict != WavVerdict::ok || decoding.refusal != nullptr) {
        return 0;
    }
    const std::vector<DecodedFile> files = assemble_files(decoding.blocks);
    const std::vector<std::string> names = output_names(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& n = names[i];
        if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
            (!n.empty() && (n[0] == '.' || n[0] == '-'))) {
            std::fprintf(stderr, "unsafe output name: %s\n", n.c_str());
            std::abort();
        }
        // The report is built for every file, as the program prints it.
        (void)file_report(files[i], n, decoding.read.description.sample_rate);
    }
    (void)count_doubts(files);
    return 0;
}
