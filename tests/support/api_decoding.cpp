/*
 * Decodes a WAV in two ways, through the library's tl_decoder calls and by running the program
 * with /d, and gives both as a Decoding of the same fields so that the results can be compared.
 * The library path creates a decoder, feeds it in pieces, finishes it, gathers the results and
 * destroys it. The program path rebuilds those fields from the exit status, the two output streams
 * and the files left in a scratch directory. A last helper runs the program on given inputs and
 * returns one file it wrote.
 */
#include "support/api_decoding.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/tool_runner.h"
#include "tonelux/tonelux.h"

namespace {

// Must run between finish and destroy, since it still asks the decoder for its report and files.
// The bytes are copied into `out`, which outlives the decoder.
void collect(tl_decoder* d, Decoding* out, int finish_status, const tl_status& status)
{
    out->status = finish_status;
    out->detail = status.detail;
    out->report = tl_decoder_report(d);
    // A failing status with an empty detail does not stop here: its files are still gathered.
    if (finish_status != 0 && out->detail[0] != '\0') {
        return;  // /d wrote nothing
    }
    tl_decode_result result{};
    tl_status s{};
    EXPECT_EQ(tl_decoder_result(d, &result, &s), 0) << s.detail;
    for (std::size_t i = 0; i < result.file_count; ++i) {
        tl_decoded_file f{};
        EXPECT_EQ(tl_decoder_file(d, i, &f, &s), 0) << s.detail;
        if (f.output_name[0] != '\0') {
            out->files[f.output_name] = Bytes(f.bytes, f.bytes + f.size);
        }
    }
    tl_buffer cas{};
    EXPECT_EQ(tl_decoder_cas(d, &cas, &s), 0) << s.detail;
    // The CAS gets its entry even when it is empty, so the name still counts in a comparison of
    // the files.
    out->files[tl_decoder_cas_name(d)] = cas.size > 0 ? Bytes(cas.data, cas.data + cas.size) : Bytes{};
    tl_buffer_free(&cas);
}

}  // namespace

// `chunk` must be above zero or the loop never advances. A WAV of 2500 bytes with a chunk of 1000
// is fed as 1000, 1000 and 500.
Decoding decode_with_api(const Bytes& wav, const std::string& name, std::size_t chunk)
{
    Decoding out;
    tl_status status{};
    tl_decoder* d = nullptr;
    EXPECT_EQ(tl_decoder_create_wav(name.c_str(), &d, &status), 0) << status.detail;
    // Fed to the end, as /d reads it (a failure on the way is kept: the
    // later pieces fail the same way and are only counted).
    int fed = 0;
    for (std::size_t at = 0; at < wav.size(); at += chunk) {
        const std::size_t n = std::min(chunk, wav.size() - at);
        const int code = tl_decoder_feed_wav(d, wav.data() + at, n, &status);
        // Holds the first non-zero code, against which each later piece is then checked.
        if (fed == 0) {
            fed = code;
        }
        EXPECT_EQ(code, fed);
    }
    const int finished = tl_decoder_finish(d, &status);
    if (fed != 0) {
        // A failure while feeding is the recording's end: finish says it again.
        EXPECT_EQ(finished, fed);
    }
    collect(d, &out, finished, status);
    tl_decoder_destroy(d);
    return out;
}

Decoding decode_samples_with_api(const Bytes& wav16, const std::string& name, std::size_t chunk)
{
    // The writer's plain 44-byte header (tests/support's to_wav).
    const unsigned channels = wav16[22];
    // Little-endian: bytes 44h, ACh, 0, 0 give 68 + 44032 = 44100. The cast keeps the top byte's
    // shift unsigned.
    const std::uint32_t rate = wav16[24] | wav16[25] << 8 | wav16[26] << 16 | static_cast<std::uint32_t>(wav16[27]) << 24;
    std::vector<std::int16_t> samples((wav16.size() - 44) / 2);
    std::memcpy(samples.data(), wav16.data() + 44, samples.size() * 2);
    Decoding out;
    tl_status status{};
    tl_decoder* d = nullptr;
    EXPECT_EQ(tl_decoder_create(rate, channels, name.c_str(), &d, &status), 0) << status.detail;
    const std::size_t frames = samples.size() / channels;
    // Counts in frames, not samples: in stereo, frame 500 starts at sample 1000.
    for (std::size_t at = 0; at < frames; at += chunk) {
        const std::size_t n = std::min(chunk, frames - at);
        EXPECT_EQ(tl_decoder_feed_s16(d, samples.data() + at * channels, n, &status), 0) << status.detail;
    }
    // `status` is passed by reference, so collect sees what finish wrote to it within this same
    // call.
    collect(d, &out, tl_decoder_finish(d, &status), status);
    tl_decoder_destroy(d);
    return out;
}

Decoding decode_with_program(const Bytes& wav, const std::string& name)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file(name), wav);
    const ToolResult run = run_tonelux({"/d", name}, "", dir.path());
    Decoding out;
    out.status = run.status;
    // The report: from the recording line to the farewell; a verdict of
    // files in doubt closes it on standard error, an error stands there
    // instead (its message, then its detail).
    const std::size_t begin = run.output.find("\n Decoding \"");
    std::string report = begin == std::string::npos ? "" : run.output.substr(begin);
    const std::size_t farewell = report.find("\n Have a nice day!\n");
    if (farewell != std::string::npos) {
        report.resize(farewell);
    }
    // Success leaves the message empty, and standard error then joins the report below.
    const std::string message = run.status != 0 ? tl_error_message(run.status) : "";
    const std::size_t error_at = message.empty() ? std::string::npos : run.errors.find(message);
    if (error_at != std::string::npos) {
        out.detail = run.errors.substr(error_at + message.size());
    } else {
        report += run.errors;
    }
    out.report = report;
    // Written to a pipe, ls puts one name on each line; -A adds dot files but not the directory
    // entries. The input recording is skipped below.
    const ToolResult listing = run_program_in("ls", {"-A"}, "", dir.path());
    std::string line;
    for (char c : listing.output) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (line != name) {
            out.files[line] = read_file_bytes(dir.file(line));
        }
        line.clear();
    }
    return out;
}

Bytes encode_with_program(const std::vector<std::pair<std::string, Bytes>>& inputs,
                          const std::vector<std::string>& args, const std::string& answers,
                          const std::string& wav_name)
{
    ScratchDirectory dir;
    std::vector<std::string> arguments = args;
    for (const auto& [name, bytes] : inputs) {
        write_file_bytes(dir.file(name), bytes);
        arguments.push_back(name);
    }
    const ToolResult run = run_tonelux(arguments, answers, dir.path());
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    return read_file_bytes(dir.file(wav_name));
}
