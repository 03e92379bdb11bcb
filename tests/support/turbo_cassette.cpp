/*
 * Renders a turbo tape into samples in memory and can pass samples through LAME and back.
 * turbo_part_signal points the sample sink at a buffer, lets the tape writer fill it and converts
 * the bytes. mp3_round_trip writes a signal out through mono_wav, runs lame once to encode and
 * once to decode, and parses the result with read_wav. random_bytes stands apart and yields
 * repeatable data for a given seed.
 */
#include "support/turbo_cassette.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "signal/sample_sink.h"
#include "signal/turbo_signal.h"
#include "support/tool_runner.h"

namespace {

// Low byte first, as WAV fields are stored: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A 16-bit mono WAV of the signal (LAME takes it as it is).
std::vector<std::uint8_t> mono_wav(const SampledSignal& signal)
{
    std::vector<std::uint8_t> wav;
    const auto data = static_cast<std::uint32_t>(signal.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(signal.sample_rate);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. For 100 samples, data is 200 and the field 236.
    put32(wav, 36 + data);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, data);
    for (float s : signal.samples) {
        // Clamped first, because converting a float outside the int16 range is undefined. Full
        // scale becomes 32767 or -32767.
        const float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
        put16(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
    }
    return wav;
}

// The first channel of a PCM 16-bit WAV that LAME wrote, its chunks walked
// with every length checked.
bool read_wav(const std::vector<unsigned char>& wav, SampledSignal* out)
{
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(wav[at] | (wav[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    std::size_t at = 12;
    unsigned channels = 0;
    std::uint32_t rate = 0;
    // Each pass needs a whole 8-byte chunk header; a file that runs out before its data chunk
    // gives false.
    while (at + 8 <= wav.size()) {
        const std::uint32_t length = u32(at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && length >= 16 && body + 16 <= wav.size()) {
            channels = u16(body + 2);
            rate = u32(body + 4);
            if (u16(body + 14) != 16) {
                return false;
            }
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0 && channels > 0) {
            // A stated length that runs past the file is cut to the bytes present.
            const std::size_t end = std::min<std::size_t>(wav.size(), body + length);
            out->sample_rate = rate;
            // Steps over whole frames and keeps the first channel: with 2 channels, 2 of each 4
            // bytes. An incomplete last frame is left out.
            for (std::size_t p = body; p + 2 * channels <= end; p += 2 * channels) {
                out->samples.push_back(static_cast<std::int16_t>(u16(p)) / 32768.0f);
            }
            return true;
        }
        // Chunks are padded to an even length, so a body of 5 bytes takes 6.
        at = body + length + (length & 1);
    }
    return false;
}

}  // namespace

SampledSignal turbo_part_signal(const TurboTape& tape, bool inverted)
{
    std::vector<std::uint8_t> bytes;
    // The sink must point at `bytes` before the writer runs, as the samples come back only through
    // it.
    sink_to_memory(&bytes);
    sink_set_tap(nullptr, nullptr);
    write_turbo_tape_part(tape, inverted);
    return sampled_signal(bytes, turbo_frame_bytes, turbo_sample_rate);
}

SampledSignal mp3_round_trip(const SampledSignal& signal, int kbps, std::string* failure)
{
    // A directory of this call's own, under a prefix no other test's
    // clean-up matches.
    char pattern[] = "/tmp/tonelux-turbo-mp3-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        *failure = "no scratch directory";
        return {};
    }
    // Its destructor removes the directory on each return below, the failed one included.
    struct Scratch {
        std::string path;
        std::string file(const std::string& name) const { return path + "/" + name; }
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } dir{pattern};
    write_file_bytes(dir.file("tape.wav"), mono_wav(signal));
    // Both runs start in the scratch directory, so plain file names suffice. A status of 127 means
    // lame could not be started.
    const ToolResult encode = run_program_in("lame", {"--silent", "-b", std::to_string(kbps), "tape.wav", "tape.mp3"},
                                             "", dir.path);
    const ToolResult decode = run_program_in("lame", {"--silent", "--decode", "tape.mp3", "back.wav"}, "", dir.path);
    SampledSignal back;
    if (encode.status != 0 || decode.status != 0 || !read_wav(read_file_bytes(dir.file("back.wav")), &back)) {
        *failure = "lame failed (" + std::to_string(encode.status) + ", " + std::to_string(decode.status) + "): " + encode.output + encode.errors + decode.output + decode.errors;
        return {};
    }
    return back;
}

std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    // A xorshift generator, which would stay at zero if it started there; the + 1 makes seed 0
    // start from 1. That first step gives 0x42021, whose top byte, 0, is the first output.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}
