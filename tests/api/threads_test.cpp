// Tapes and decoders in many threads at once: each thread encodes its own
// tape through the library (WAV, CAS, verification), decodes the WAV in
// pieces and a degraded recording as raw samples, and every result is the
// one the same work gives done alone, one piece of work after the other.
// Run under ThreadSanitizer (scripts/tsan) it also shows that no call
// touches another's state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/degraded_recording.h"
#include "support/msx_images.h"
#include "tonelux/tonelux.h"

namespace {

struct Work {
    std::vector<std::pair<std::string, Bytes>> files;
    tl_tape_options options;
    std::size_t chunk;  // WAV bytes fed at a time
};

struct Result {
    int created = -1, added = -1, wav_status = -1, cas_status = -1, verified = -1, decoded = -1, raw_decoded = -1;
    std::string details;
    Bytes wav, cas, decoded_cas;
    std::string report, raw_report;
    std::vector<Bytes> files;
    std::vector<std::string> names;
    std::size_t block_events = 0;

    bool operator==(const Result&) const = default;
};

tl_tape_options options(int baud, int wide, int inverted, int turbo)
{
    tl_tape_options o;
    tl_tape_options_default(&o);
    o.baud = baud;
    o.wide = wide;
    o.inverted = inverted;
    o.turbo_level = turbo;
    return o;
}

// Small tapes of every kind, so that the run stays short under the
// sanitizer.
std::vector<Work> work_list()
{
    const Bytes bin = bin_image(0xC000, 0xC1FF, 0xC000, 512);
    return {
        {{{"game.bas", bas_image(200)}}, options(1200, 0, 0, 0), 4096},
        {{{"list.asc", asc_image(300)}}, options(2400, 1, 1, 0), 777},
        {{{"prog.bin", bin}}, options(3600, 1, 0, 0), 65536},
        {{{"cart.rom", rom_image(8192, 0x4010)}}, options(3600, 1, 1, 0), 10000},
        {{{"prog.bin", bin}, {"next.bin", bin_image(0xB000, 0xB0FF, 0xB000, 256, 3)}}, options(2400, 1, 0, 0), 3000},
        {{{"turbo.bin", bin}}, options(1200, 1, 0, 2), 8192},
        {{{"game.bas", bas_image(150)}, {"more.bin", bin}}, options(1200, 1, 1, 0), 50000},
        {{{"cart.rom", rom_image(8192, 0x8010)}}, options(2400, 1, 0, 4), 12345},
    };
}

// A degraded recording of a classic tape for the raw samples path; its
// noise is seeded by the work's number, so each thread's differs.
std::vector<float> degraded(unsigned seed)
{
    Bytes header(10, 0xD0);
    for (char c : std::string("thread")) {
        header.push_back(static_cast<std::uint8_t>(c));
    }
    const Bytes bin = bin_image(0xA000, 0xA0FF, 0xA000, 256, seed);
    Recording r = classic_tape({{true, header}, {false, slice(bin, 1, bin.size() - 1)}}, 2400, false, 22050);
    add_white_noise(r, 25.0, seed);
    return r.samples;
}

void record_status(Result& r, int code, const tl_status& status)
{
    if (code != 0) {
        r.details += std::to_string(code) + ":" + status.detail;
    }
}

Result run(const Work& w, unsigned seed)
{
    Result r;
    tl_status status{};
    tl_tape* tape = nullptr;
    r.created = tl_tape_create(&w.options, &tape, &status);
    record_status(r, r.created, status);
    r.added = 0;
    for (const auto& [name, bytes] : w.files) {
        const int code = tl_tape_add_file(tape, name.c_str(), bytes.data(), bytes.size(), &status);
        record_status(r, code, status);
        r.added = r.added != 0 ? r.added : code;
    }
    tl_buffer wav{}, cas{};
    r.wav_status = tl_tape_wav(tape, 0, &wav, &status);
    record_status(r, r.wav_status, status);
    r.wav.assign(wav.data, wav.data + wav.size);
    r.cas_status = tl_tape_cas(tape, &cas, &status);
    record_status(r, r.cas_status, status);
    r.cas.assign(cas.data, cas.data + cas.size);
    tl_buffer_free(&wav);
    tl_buffer_free(&cas);
    r.verified = tl_tape_verify(tape, &status);
    record_status(r, r.verified, status);
    tl_tape_destroy(tape);

    tl_decoder* d = nullptr;
    tl_decoder_create_wav(w.files[0].first.c_str(), &d, &status);
    for (std::size_t at = 0; at < r.wav.size(); at += w.chunk) {
        tl_decoder_feed_wav(d, r.wav.data() + at, std::min(w.chunk, r.wav.size() - at), &status);
        tl_event e;
        while (tl_decoder_next_event(d, &e) == 1) {
            r.block_events += e.type == TL_EVENT_BLOCK ? 1 : 0;
        }
    }
    r.decoded = tl_decoder_finish(d, &status);
    record_status(r, r.decoded, status);
    r.report = tl_decoder_report(d);
    tl_decode_result result{};
    tl_decoder_result(d, &result, &status);
    for (std::size_t i = 0; i < result.file_count; ++i) {
        tl_decoded_file f{};
        tl_decoder_file(d, i, &f, &status);
        r.files.emplace_back(f.bytes, f.bytes + f.size);
        r.names.emplace_back(f.output_name);
    }
    tl_buffer decoded_cas{};
    tl_decoder_cas(d, &decoded_cas, &status);
    r.decoded_cas.assign(decoded_cas.data, decoded_cas.data + decoded_cas.size);
    tl_buffer_free(&decoded_cas);
    tl_decoder_destroy(d);

    const std::vector<float> samples = degraded(seed);
    tl_decoder* raw = nullptr;
    tl_decoder_create(22050, 1, "line-in", &raw, &status);
    for (std::size_t at = 0; at < samples.size(); at += 1024) {
        tl_decoder_feed_float(raw, samples.data() + at, std::min<std::size_t>(1024, samples.size() - at), &status);
    }
    r.raw_decoded = tl_decoder_finish(raw, &status);
    record_status(r, r.raw_decoded, status);
    r.raw_report = tl_decoder_report(raw);
    tl_decoder_destroy(raw);
    return r;
}

TEST(Threads, EveryThreadGetsWhatTheWorkGivesAlone)
{
    const std::vector<Work> work = work_list();
    std::vector<Result> alone;
    for (std::size_t i = 0; i < work.size(); ++i) {
        alone.push_back(run(work[i], static_cast<unsigned>(i + 1)));
        // The work is real: a tape, verified, decoded back to its files.
        EXPECT_EQ(alone[i].details, "") << i << alone[i].report << alone[i].raw_report;
        EXPECT_FALSE(alone[i].wav.empty()) << i;
        EXPECT_GE(alone[i].files.size(), work[i].files.size()) << i;
        EXPECT_NE(alone[i].raw_report.find("thread"), std::string::npos) << alone[i].raw_report;
    }
    std::vector<Result> together(work.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < work.size(); ++i) {
        threads.emplace_back([&, i] { together[i] = run(work[i], static_cast<unsigned>(i + 1)); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
        EXPECT_TRUE(together[i] == alone[i]) << "work " << i << ": " << together[i].details << "\n"
                                             << together[i].report << "\n---\n"
                                             << alone[i].report;
    }
}

}  // namespace
