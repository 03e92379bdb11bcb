// The decoder through the public API: a recording fed in pieces (samples
// or the bytes of a WAV file), events as the tape's blocks appear, and at
// the end the answer /d gives for the same recording: the report's text,
// the files under the names /d writes them, the CAS of every block and the
// verdict (decode/decode_report.h, shared with the program).
#include "tonelux/tonelux.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/engine_call.h"
#include "decode/decode_report.h"
#include "decode/decoder.h"
#include "decode/wav_file_feed.h"
#include "decode/wav_stream.h"

namespace {

// Frames converted and handed to the decoder at a time.
constexpr std::size_t raw_chunk_frames = 4096;

// The raw channel counts taken: a mono or stereo line in (the decoder
// itself takes up to eight, as a WAV may hold).
constexpr unsigned max_raw_channels = 2;

enum class Input : std::uint8_t { raw, wav };

}  // namespace

struct tl_decoder {
    Input input;
    std::string name;
    // Raw samples.
    std::uint32_t rate;
    unsigned channels;
    unsigned bits;  // of the first samples fed: 16 or 32 (float)
    std::uint64_t frames_fed;
    Decoder raw;
    std::vector<float> planes;
    // A WAV file.
    WavFileFeed wav;
    // Both.
    std::uint64_t byte_limit;
    int failure;  // a failure that ends the recording, sticky
    std::string failure_detail;
    bool finished;
    std::size_t blocks_announced;
    std::vector<double> announced_starts;  // where they begin, in order
    double last_progress;
    std::deque<tl_event> events;
    // After finish.
    RecordingFacts facts;
    DecodedTape tape;
    std::string report;
    std::string cas_name;
};

namespace {

const char no_decoder_detail[] = " no decoder was given\n";
const char finished_detail[] = " the decoder has finished: no more of the recording can be fed\n";
const char not_finished_detail[] = " the decoder has not been finished yet\n";
const char no_samples_detail[] = " samples to feed were not given\n";
const char wrong_feed_detail[] = " the decoder was made for the other kind of input\n";

int refuse(tl_status* status, int code, const char* detail)
{
    set_status(status, code, detail);
    return code;
}

const Decoder& decoder_of(const tl_decoder& d)
{
    return d.input == Input::raw ? d.raw : d.wav.stream.decoder;
}

std::uint32_t rate_of(const tl_decoder& d)
{
    return d.input == Input::raw ? d.rate : d.wav.read.description.sample_rate;
}

bool decoding(const tl_decoder& d)
{
    return d.input == Input::raw || d.wav.state == WavFeedState::samples;
}

void push_event(tl_decoder& d, const tl_event& e)
{
    d.events.push_back(e);
}

bool block_in_doubt(const DecodedBlock& b)
{
    for (ByteStatus s : b.status) {
        if (s == ByteStatus::bad) {
            return true;
        }
    }
    return false;
}

void announce_block(tl_decoder& d, const DecodedBlock& b, std::uint32_t rate)
{
    tl_event e{};
    e.type = TL_EVENT_BLOCK;
    e.index = d.blocks_announced++;
    e.bytes = b.bytes.size();
    e.time = rate > 0 ? b.start / rate : 0.0;
    e.in_doubt = block_in_doubt(b) ? 1 : 0;
    push_event(d, e);
    d.announced_starts.insert(std::upper_bound(d.announced_starts.begin(), d.announced_starts.end(), b.start),
                              b.start);
}

// The blocks the decoder has joined since the last call, and how far it
// is. A caller that never takes the events keeps one progress event, not
// one per call.
void announce_progress(tl_decoder& d)
{
    if (!decoding(d)) {
        return;
    }
    const Decoder& decoder = decoder_of(d);
    const std::uint32_t rate = rate_of(d);
    while (d.blocks_announced < decoder.joined.size()) {
        announce_block(d, decoder.joined[d.blocks_announced], rate);
    }
    const double time = rate > 0 ? decoder.position / rate : 0.0;
    if (time == d.last_progress) {
        return;
    }
    d.last_progress = time;
    if (!d.events.empty() && d.events.back().type == TL_EVENT_PROGRESS) {
        d.events.back().time = time;
        return;
    }
    tl_event e{};
    e.type = TL_EVENT_PROGRESS;
    e.time = time;
    push_event(d, e);
}

// The memory guard: a recording that makes more bytes than any tape holds
// is given up (error 23), as /d gives it up.
int check_guard(tl_decoder& d)
{
    if (d.input == Input::raw) {
        if (decoder_bytes(d.raw) > d.byte_limit) {
            d.failure = TL_ERROR_WAV_NOT_PROCESSABLE;
            d.failure_detail = too_many_bytes_detail;
        }
    } else if (d.wav.state == WavFeedState::samples && d.wav.stream.overflow) {
        d.failure = TL_ERROR_WAV_NOT_PROCESSABLE;
        d.failure_detail = too_many_bytes_detail;
    }
    return d.failure;
}

int sticky(tl_decoder& d, tl_status* status)
{
    return refuse(status, d.failure, d.failure_detail.c_str());
}

// Checks common to every feed; 0 when the samples may go in.
int feed_allowed(tl_decoder* d, Input input, const void* data, std::size_t count, tl_status* status)
{
    if (d == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, no_decoder_detail);
    }
    if (d->input != input) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, wrong_feed_detail);
    }
    if (d->finished) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, finished_detail);
    }
    if (data == nullptr && count > 0) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, no_samples_detail);
    }
    if (d->failure != 0) {
        // Counted, not decoded: the recording line and the reading of a
        // refused header are then those of the whole recording.
        if (input == Input::wav) {
            d->wav.received += count;
        } else {
            d->frames_fed += count;
        }
        return sticky(*d, status);
    }
    return 0;
}

// Interleaved frames to the decoder, `convert` turning sample i of the
// input into a float in [-1, 1).
template <class Convert>
int feed_raw(tl_decoder& d, std::size_t frame_count, Convert convert)
{
    d.frames_fed += frame_count;
    const unsigned channels = d.channels;
    d.planes.resize(raw_chunk_frames * channels);
    float* planes[max_raw_channels];
    for (unsigned c = 0; c < channels; ++c) {
        planes[c] = d.planes.data() + static_cast<std::size_t>(c) * raw_chunk_frames;
    }
    std::size_t at = 0;
    while (at < frame_count) {
        const std::size_t n = std::min(frame_count - at, raw_chunk_frames);
        for (std::size_t i = 0; i < n; ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                planes[c][i] = convert((at + i) * channels + c);
            }
        }
        decoder_feed_frames(d.raw, planes, n);
        at += n;
        if (check_guard(d) != 0) {
            break;  // the rest is not decoded: memory stays bounded
        }
    }
    announce_progress(d);
    return d.failure;
}

// As the WAV reader takes IEEE float samples: NaN as silence, clamped to
// [-1, 1).
float clamped(float value)
{
    constexpr float largest_below_one = 0x1.fffffep-1f;
    if (std::isnan(value)) {
        return 0.0f;
    }
    return value < -1.0f ? -1.0f : value > largest_below_one ? largest_below_one : value;
}

int kind_of(DecodedKind kind)
{
    switch (kind) {
    case DecodedKind::bas: return TL_KIND_BAS;
    case DecodedKind::asc: return TL_KIND_ASC;
    case DecodedKind::bin: return TL_KIND_BIN;
    case DecodedKind::rom: return TL_KIND_ROM;
    case DecodedKind::loader: return TL_KIND_LOADER;
    case DecodedKind::custom: return TL_KIND_CUSTOM;
    case DecodedKind::broken: return TL_KIND_BROKEN;
    }
    return 0;
}

// The tape name as the report shows it: printable characters, '?' for the
// others, the blanks at its end dropped.
void shown_tape_name(const DecodedFile& f, char out[7])
{
    std::size_t length = 0;
    if (f.has_name) {
        for (int i = 0; i < 6; ++i) {
            const auto c = static_cast<unsigned char>(f.tape_name[i]);
            out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
        length = 6;
        while (length > 0 && out[length - 1] == ' ') {
            --length;
        }
    }
    out[length] = '\0';
}

void finish_decoding(tl_decoder& d)
{
    std::vector<DecodedBlock> blocks;
    std::vector<FoundTurboBlock> turbo;
    WavDescription wav{};
    if (d.input == Input::raw) {
        if (d.bits == 0) {
            d.bits = 16;  // nothing fed: no sample was of either kind
        }
        blocks = decoder_finish(d.raw);
        turbo = std::move(d.raw.turbo_blocks);
        wav.sample_rate = d.rate;
        wav.channels = static_cast<std::uint16_t>(d.channels);
        wav.bits_per_sample = static_cast<std::uint16_t>(d.bits);
        wav.frame_count = d.frames_fed;
    } else {
        blocks = wav_stream_finish(d.wav.stream);
        turbo = std::move(d.wav.stream.decoder.turbo_blocks);
        wav = d.wav.read.description;
    }
    d.facts = recording_facts(d.name.c_str(), wav);
    if (d.failure != 0) {
        // The recording line was shown before /d gave up.
        d.report = recording_line(d.facts);
        return;
    }
    if (!read_decoded_tape(std::move(blocks), turbo, &d.tape)) {
        d.failure = TL_ERROR_WAV_NOT_PROCESSABLE;
        d.failure_detail = no_tape_signal_detail;
        d.report = recording_line(d.facts);
        return;
    }
    // The blocks joined only now, and those the decoder finds at the end
    // (one the recording starts inside, a leader no block followed).
    for (const DecodedBlock& b : d.tape.blocks) {
        if (!std::binary_search(d.announced_starts.begin(), d.announced_starts.end(), b.start)) {
            announce_block(d, b, d.facts.sample_rate);
        }
    }
    d.report = decode_report_text(d.facts, d.tape);
    d.cas_name = decoded_cas_name(d.name.c_str());
    for (std::size_t i = 0; i < d.tape.files.size(); ++i) {
        const DecodedFile& f = d.tape.files[i];
        tl_event e{};
        e.type = TL_EVENT_FILE;
        e.index = i;
        e.bytes = f.content.size();
        e.time = d.facts.sample_rate > 0 ? f.time / d.facts.sample_rate : 0.0;
        e.in_doubt = file_in_doubt(f) ? 1 : 0;
        push_event(d, e);
    }
}

// The checks and the call both raw feeds share: `bits` is what the
// decoder reports as the recording's sample size unless it was told.
template <class Sample, class Convert>
int feed_samples(tl_decoder* decoder, const Sample* samples, std::size_t frame_count, unsigned bits,
                 Convert convert, tl_status* status)
{
    const int refused = feed_allowed(decoder, Input::raw, samples, frame_count, status);
    if (refused != 0) {
        return refused;
    }
    return engine_call(status, [&] {
        tl_decoder& d = *decoder;
        if (d.bits == 0) {
            d.bits = bits;
        }
        if (feed_raw(d, frame_count, [&](std::size_t i) { return convert(samples[i]); }) != 0) {
            return sticky(d, status);
        }
        return 0;
    });
}

}  // namespace

extern "C" {

int tl_decoder_create(uint32_t sample_rate, unsigned channels, const char* name, tl_decoder** decoder,
                      tl_status* status)
{
    if (decoder == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, " no place for the decoder was given\n");
    }
    *decoder = nullptr;
    return engine_call(status, [&] {
        if (sample_rate < min_decoder_rate || sample_rate > max_decoder_rate) {
            WavDescription wav{};
            wav.sample_rate = sample_rate;
            const std::string detail = std::string(" ") + decoder_refusal(wav) + "\n";
            set_status(status, TL_ERROR_WAV_NOT_PROCESSABLE, detail.c_str());
            return static_cast<int>(TL_ERROR_WAV_NOT_PROCESSABLE);
        }
        if (channels < 1 || channels > max_raw_channels) {
            char detail[120];
            std::snprintf(detail, sizeof detail, " %u channels lie outside 1..%u\n", channels, max_raw_channels);
            set_status(status, TL_ERROR_WAV_NOT_PROCESSABLE, detail);
            return static_cast<int>(TL_ERROR_WAV_NOT_PROCESSABLE);
        }
        auto d = std::make_unique<tl_decoder>();
        d->input = Input::raw;
        d->name = name != nullptr ? name : "";
        d->rate = sample_rate;
        d->channels = channels;
        d->bits = 0;
        decoder_init(d->raw, sample_rate, channels);
        d->byte_limit = max_decoded_bytes;
        *decoder = d.release();
        return 0;
    });
}

int tl_decoder_create_wav(const char* name, tl_decoder** decoder, tl_status* status)
{
    if (decoder == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, " no place for the decoder was given\n");
    }
    *decoder = nullptr;
    return engine_call(status, [&] {
        auto d = std::make_unique<tl_decoder>();
        d->input = Input::wav;
        d->name = name != nullptr ? name : "";
        wav_file_feed_begin(d->wav, d->name.c_str());
        d->byte_limit = max_decoded_bytes;
        *decoder = d.release();
        return 0;
    });
}

void tl_decoder_destroy(tl_decoder* decoder)
{
    delete decoder;
}

int tl_decoder_limit_bytes(tl_decoder* decoder, uint64_t max_bytes, tl_status* status)
{
    if (decoder == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, no_decoder_detail);
    }
    set_status(status, TL_OK, "");
    if (max_bytes < decoder->byte_limit) {
        decoder->byte_limit = max_bytes;
        decoder->wav.byte_limit = max_bytes;
        decoder->wav.stream.byte_limit = max_bytes;
    }
    return 0;
}

int tl_decoder_feed_s16(tl_decoder* decoder, const int16_t* samples, size_t frame_count, tl_status* status)
{
    return feed_samples(decoder, samples, frame_count, 16, [](int16_t v) { return v * (1.0f / 32768.0f); }, status);
}

int tl_decoder_feed_float(tl_decoder* decoder, const float* samples, size_t frame_count, tl_status* status)
{
    return feed_samples(decoder, samples, frame_count, 32, clamped, status);
}

int tl_decoder_feed_wav(tl_decoder* decoder, const uint8_t* bytes, size_t size, tl_status* status)
{
    const int refused = feed_allowed(decoder, Input::wav, bytes, size, status);
    if (refused != 0) {
        return refused;
    }
    return engine_call(status, [&] {
        tl_decoder& d = *decoder;
        const int code = wav_file_feed(d.wav, bytes, size);
        if (code != 0) {
            d.failure = code;
            d.failure_detail = d.wav.detail;
            return sticky(d, status);
        }
        if (check_guard(d) != 0) {
            return sticky(d, status);
        }
        announce_progress(d);
        return 0;
    });
}

int tl_decoder_next_event(tl_decoder* decoder, tl_event* event)
{
    if (decoder == nullptr || event == nullptr || decoder->events.empty()) {
        return 0;
    }
    *event = decoder->events.front();
    decoder->events.pop_front();
    return 1;
}

int tl_decoder_finish(tl_decoder* decoder, tl_status* status)
{
    if (decoder == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, no_decoder_detail);
    }
    if (decoder->finished) {
        if (decoder->failure != 0) {
            return sticky(*decoder, status);
        }
        const int verdict = decode_verdict(decoder->tape.doubts);
        set_status(status, verdict, "");
        return verdict;
    }
    return engine_call(status, [&] {
        tl_decoder& d = *decoder;
        d.finished = true;
        if (d.input == Input::wav) {
            const int code = wav_file_feed_end(d.wav);
            if (code != 0) {
                // The header's refusal as the reader gives it for a file of
                // this length.
                d.failure = code;
                d.failure_detail = d.wav.detail;
                return sticky(d, status);
            }
            if (d.failure == 0 && d.wav.stream.overflow) {
                check_guard(d);
            }
        }
        announce_progress(d);
        finish_decoding(d);
        if (d.failure != 0) {
            return sticky(d, status);
        }
        // Files in doubt: 23, as /d's exit status, with no detail (the
        // report's closing line says what is in doubt).
        const int verdict = decode_verdict(d.tape.doubts);
        set_status(status, verdict, "");
        return verdict;
    });
}

int tl_decoder_result(tl_decoder* decoder, tl_decode_result* result, tl_status* status)
{
    if (decoder == nullptr || result == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, decoder == nullptr ? no_decoder_detail
                                                                             : " no place for the result was given\n");
    }
    if (!decoder->finished) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, not_finished_detail);
    }
    set_status(status, TL_OK, "");
    const DecodedTape& tape = decoder->tape;
    *result = tl_decode_result{};
    result->file_count = tape.files.size();
    result->block_count = tape.blocks.size();
    result->files_in_doubt = tape.doubts.files;
    result->bytes_in_doubt = tape.doubts.bytes;
    if (!tape.files.empty() && tape.files[0].cell > 0.0) {
        // Rounded as the report prints it.
        result->baud = static_cast<int>(std::nearbyint(decoder->facts.sample_rate / tape.files[0].cell));
        result->inverted = tape.files[0].falling ? 0 : 1;
    }
    return 0;
}

int tl_decoder_file(tl_decoder* decoder, size_t index, tl_decoded_file* file, tl_status* status)
{
    if (decoder == nullptr || file == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, decoder == nullptr ? no_decoder_detail
                                                                             : " no place for the file was given\n");
    }
    if (!decoder->finished) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, not_finished_detail);
    }
    const DecodedTape& tape = decoder->tape;
    if (index >= tape.files.size()) {
        char detail[120];
        std::snprintf(detail, sizeof detail, " file %zu asked for: the tape holds %zu\n", index, tape.files.size());
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, detail);
    }
    set_status(status, TL_OK, "");
    const DecodedFile& f = tape.files[index];
    *file = tl_decoded_file{};
    file->kind = kind_of(f.kind);
    std::snprintf(file->output_name, sizeof file->output_name, "%s", tape.names[index].c_str());
    shown_tape_name(f, file->tape_name);
    if (f.has_name) {
        std::memcpy(file->tape_name_bytes, f.tape_name, sizeof file->tape_name_bytes);
    }
    file->loader = f.loader != nullptr ? f.loader : "";
    file->bytes = f.content.empty() ? nullptr : f.content.data();
    file->size = f.content.size();
    file->has_addresses = f.has_addresses ? 1 : 0;
    file->start = f.start;
    file->end = f.end;
    file->exec = f.exec;
    file->time = decoder->facts.sample_rate > 0 ? f.time / decoder->facts.sample_rate : 0.0;
    file->in_doubt = file_in_doubt(f) ? 1 : 0;
    file->doubt_bytes = doubtful_bytes(f);
    return 0;
}

const char* tl_decoder_report(tl_decoder* decoder)
{
    return decoder != nullptr ? decoder->report.c_str() : "";
}

const char* tl_decoder_cas_name(tl_decoder* decoder)
{
    return decoder != nullptr ? decoder->cas_name.c_str() : "";
}

int tl_decoder_cas(tl_decoder* decoder, tl_buffer* cas, tl_status* status)
{
    if (decoder == nullptr || cas == nullptr) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, decoder == nullptr ? no_decoder_detail
                                                                             : " no place for the CAS was given\n");
    }
    *cas = tl_buffer{};
    if (!decoder->finished) {
        return refuse(status, TL_ERROR_INCORRECT_PARAMETER, not_finished_detail);
    }
    if (decoder->failure != 0) {
        return sticky(*decoder, status);
    }
    return engine_call(status, [&] {
        const std::vector<std::uint8_t> image = decoded_tape_cas(decoder->tape);
        if (!image.empty()) {
            cas->data = static_cast<uint8_t*>(std::malloc(image.size()));
            if (cas->data == nullptr) {
                throw std::bad_alloc();
            }
            std::memcpy(cas->data, image.data(), image.size());
            cas->size = image.size();
        }
        return 0;
    });
}

}  // extern "C"
