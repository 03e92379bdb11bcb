/*
 * The page's door into libtonelux: the public C API flattened into calls
 * that JavaScript can make with numbers and pointers only.
 *
 * Structures are never read field by field from JavaScript (their layout is
 * the compiler's business); what the page needs of them comes back as one
 * JSON text, and bytes come back as a pointer and a size in memory the page
 * copies out and then releases. The module is single-threaded (each Worker
 * has its own instance), so the last status and the last buffer are plain
 * statics.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <emscripten/emscripten.h>

#include "tonelux/tonelux.h"

static tl_status last_status;
static tl_buffer last_buffer;

EMSCRIPTEN_KEEPALIVE int tw_status_code(void) { return last_status.code; }
EMSCRIPTEN_KEEPALIVE const char* tw_status_detail(void) { return last_status.detail; }
EMSCRIPTEN_KEEPALIVE const char* tw_error_message(int code) { return tl_error_message(code); }
EMSCRIPTEN_KEEPALIVE const char* tw_version(void) { return tl_version(); }

/* A refusal made here, worded as the library words its own. */
static int refuse(int code, const char* detail)
{
    last_status.code = code;
    snprintf(last_status.detail, sizeof last_status.detail, "%s", detail);
    return code;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* tw_buffer_data(void) { return last_buffer.data; }
EMSCRIPTEN_KEEPALIVE size_t tw_buffer_size(void) { return last_buffer.size; }
EMSCRIPTEN_KEEPALIVE void tw_buffer_release(void) { tl_buffer_free(&last_buffer); }

/* ---- JSON ------------------------------------------------------------------ */

enum { json_max_depth = 4 };

typedef struct json {
    char* text;
    size_t length;
    size_t capacity;
    int failed; /* memory ran out: the text is dropped */
    int depth;  /* objects and arrays open */
    int empty[json_max_depth + 1]; /* per level: nothing written in it yet */
} json;

static json out;

static void json_reset(void)
{
    out.length = 0;
    out.failed = 0;
    out.depth = 0;
    out.empty[0] = 1;
    if (out.text != NULL) {
        out.text[0] = '\0';
    }
}

static void json_raw(const char* text, size_t length)
{
    if (out.failed) {
        return;
    }
    if (out.length + length + 1 > out.capacity) {
        size_t capacity = out.capacity == 0 ? 4096 : out.capacity;
        while (out.length + length + 1 > capacity) {
            capacity *= 2;
        }
        char* grown = realloc(out.text, capacity);
        if (grown == NULL) {
            out.failed = 1;
            return;
        }
        out.text = grown;
        out.capacity = capacity;
    }
    memcpy(out.text + out.length, text, length);
    out.length += length;
    out.text[out.length] = '\0';
}

static void json_text(const char* text) { json_raw(text, strlen(text)); }

static void json_format(const char* format, double value)
{
    char number[64];
    int length = snprintf(number, sizeof number, format, value);
    json_raw(number, (size_t)length);
}

static void json_uint(uint64_t value)
{
    char number[32];
    int length = snprintf(number, sizeof number, "%llu", (unsigned long long)value);
    json_raw(number, (size_t)length);
}

/* A JSON string of bytes from outside (a tape name may hold any byte): each
   byte above 7Eh or below 20h is written as the character of that number,
   so nothing the page shows is lost or made invalid. */
static void json_string(const char* text)
{
    json_raw("\"", 1);
    for (const unsigned char* at = (const unsigned char*)text; *at != '\0'; ++at) {
        if (*at == '"' || *at == '\\') {
            char escaped[2] = {'\\', (char)*at};
            json_raw(escaped, 2);
        } else if (*at < 0x20 || *at > 0x7e) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", *at);
            json_raw(escaped, 6);
        } else {
            json_raw((const char*)at, 1);
        }
    }
    json_raw("\"", 1);
}

static void json_key(const char* key)
{
    json_string(key);
    json_raw(":", 1);
}

/* What comes next in the object or array open: after a comma unless it is
   the first, and after its key when it is a field (key not NULL). */
static void json_next(const char* key)
{
    if (!out.empty[out.depth]) {
        json_raw(",", 1);
    }
    out.empty[out.depth] = 0;
    if (key != NULL) {
        json_key(key);
    }
}

/* Opens an object ("{") or an array ("["), as a field or an element. */
static void json_open(const char* key, const char* bracket)
{
    json_next(key);
    json_text(bracket);
    if (out.depth < json_max_depth) {
        out.empty[++out.depth] = 1;
    }
}

static void json_close(const char* bracket)
{
    json_text(bracket);
    if (out.depth > 0) {
        --out.depth;
    }
}

static void json_uint_field(const char* key, uint64_t value)
{
    json_next(key);
    json_uint(value);
}

static void json_string_field(const char* key, const char* value)
{
    json_next(key);
    json_string(value);
}

static void json_seconds_field(const char* key, double seconds)
{
    json_next(key);
    json_format("%.6f", seconds);
}

static const char* json_done(void) { return out.failed ? NULL : out.text; }

/* ---- tapes ----------------------------------------------------------------- */

EMSCRIPTEN_KEEPALIVE tl_tape* tw_tape_new(int baud, int wide, int inverted, int turbo_level)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    options.baud = baud;
    options.wide = wide;
    options.inverted = inverted;
    options.turbo_level = turbo_level;
    tl_tape* tape = NULL;
    if (tl_tape_create(&options, &tape, &last_status) != TL_OK) {
        return NULL;
    }
    return tape;
}

EMSCRIPTEN_KEEPALIVE void tw_tape_free(tl_tape* tape) { tl_tape_destroy(tape); }

EMSCRIPTEN_KEEPALIVE int tw_tape_add(tl_tape* tape, const char* name, const uint8_t* bytes, size_t size)
{
    return tl_tape_add_file(tape, name, bytes, size, &last_status);
}

EMSCRIPTEN_KEEPALIVE int tw_tape_plan(tl_tape* tape) { return tl_tape_plan(tape, &last_status); }

/* The planned tape as JSON: its form, files, blocks and load command. NULL
   with the status set when the tape cannot be planned. */
EMSCRIPTEN_KEEPALIVE const char* tw_tape_json(tl_tape* tape)
{
    tl_tape_facts facts;
    if (tl_tape_facts_get(tape, 0, &facts, &last_status) != TL_OK) {
        return NULL;
    }
    json_reset();
    json_open(NULL, "{");
    json_uint_field("sampleRate", facts.sample_rate);
    json_uint_field("channels", facts.channels);
    json_uint_field("bits", facts.bits);
    json_uint_field("frames", facts.frames);
    json_uint_field("dataBytes", facts.data_bytes);
    json_uint_field("wavBytes", facts.wav_bytes);
    json_seconds_field("seconds", facts.seconds);
    json_string_field("loadCommand", tl_tape_load_command(tape));
    json_open("files", "[");
    for (size_t i = 0; i < facts.file_count; ++i) {
        tl_file_info info;
        if (tl_tape_file(tape, i, &info, &last_status) != TL_OK) {
            return NULL;
        }
        json_open(NULL, "{");
        json_string_field("name", info.name);
        json_string_field("tapeName", info.tape_name);
        json_uint_field("kind", (uint64_t)info.kind);
        json_string_field("kindName", tl_kind_name(info.kind));
        json_uint_field("size", info.size);
        json_close("}");
    }
    json_close("]");
    json_open("blocks", "[");
    for (size_t i = 0; i < facts.block_count; ++i) {
        tl_block_info info;
        if (tl_tape_block(tape, i, &info, &last_status) != TL_OK) {
            return NULL;
        }
        json_open(NULL, "{");
        json_uint_field("longLeader", (uint64_t)info.long_leader);
        json_uint_field("bytes", info.bytes);
        json_uint_field("firstFrame", info.first_frame);
        json_uint_field("frames", info.frames);
        json_seconds_field("seconds", info.seconds);
        json_close("}");
    }
    json_close("]");
    json_close("}");
    const char* text = json_done();
    if (text == NULL) {
        refuse(TL_ERROR_OUTPUT_BUFFER_MEMORY, " out of memory\n");
    }
    return text;
}

EMSCRIPTEN_KEEPALIVE int tw_tape_wav(tl_tape* tape)
{
    tw_buffer_release();
    return tl_tape_wav(tape, 0, &last_buffer, &last_status);
}

EMSCRIPTEN_KEEPALIVE int tw_tape_cas(tl_tape* tape)
{
    tw_buffer_release();
    return tl_tape_cas(tape, &last_buffer, &last_status);
}

/* The tape's sample frames as floats for Web Audio, one plane per channel
   (all of channel 0, then all of channel 1), each sample exactly the WAV's
   value scaled to -1..1: the 8-bit form's bytes are unsigned around 128,
   the 16-bit form's little-endian signed words. */
typedef struct pcm_target {
    float* planes;
    uint64_t frames;
    unsigned channels;
    unsigned bytes_per_sample;
    uint64_t sample; /* samples taken so far, over all channels */
    uint8_t carry;   /* the first byte of a 16-bit sample split across chunks */
    int carrying;
} pcm_target;

static void pcm_put(pcm_target* target, float value)
{
    const uint64_t frame = target->sample / target->channels;
    const unsigned channel = (unsigned)(target->sample % target->channels);
    if (frame < target->frames) {
        target->planes[(uint64_t)channel * target->frames + frame] = value;
    }
    ++target->sample;
}

static int pcm_write(void* context, const uint8_t* bytes, size_t count)
{
    pcm_target* target = context;
    size_t at = 0;
    if (target->bytes_per_sample == 1) {
        for (; at < count; ++at) {
            pcm_put(target, ((float)bytes[at] - 128.0f) / 128.0f);
        }
        return 0;
    }
    if (target->carrying && count > 0) {
        pcm_put(target, (float)(int16_t)(uint16_t)(target->carry | bytes[0] << 8) / 32768.0f);
        target->carrying = 0;
        at = 1;
    }
    for (; at + 1 < count; at += 2) {
        pcm_put(target, (float)(int16_t)(uint16_t)(bytes[at] | bytes[at + 1] << 8) / 32768.0f);
    }
    if (at < count) {
        target->carry = bytes[at];
        target->carrying = 1;
    }
    return 0;
}

/* Fills the last buffer with the float planes; its size is in bytes. */
EMSCRIPTEN_KEEPALIVE int tw_tape_pcm(tl_tape* tape)
{
    tw_buffer_release();
    tl_tape_facts facts;
    if (tl_tape_facts_get(tape, 0, &facts, &last_status) != TL_OK) {
        return last_status.code;
    }
    const uint64_t samples = facts.frames * facts.channels;
    if (samples > SIZE_MAX / sizeof(float)) {
        return refuse(TL_ERROR_OUTPUT_BUFFER_MEMORY, " the tape's samples do not fit in the page's memory\n");
    }
    pcm_target target = {0};
    target.planes = calloc((size_t)samples, sizeof(float));
    if (target.planes == NULL && samples > 0) {
        return refuse(TL_ERROR_OUTPUT_BUFFER_MEMORY, " the tape's samples do not fit in the page's memory\n");
    }
    target.frames = facts.frames;
    target.channels = facts.channels;
    target.bytes_per_sample = facts.bits / 8;
    const int code = tl_tape_render(tape, 0, 0, pcm_write, &target, &last_status);
    if (code != TL_OK) {
        free(target.planes);
        return code;
    }
    last_buffer.data = (uint8_t*)target.planes;
    last_buffer.size = (size_t)samples * sizeof(float);
    return TL_OK;
}

/* ---- decoding -------------------------------------------------------------- */

EMSCRIPTEN_KEEPALIVE tl_decoder* tw_decoder_new_wav(const char* name)
{
    tl_decoder* decoder = NULL;
    if (tl_decoder_create_wav(name, &decoder, &last_status) != TL_OK) {
        return NULL;
    }
    return decoder;
}

EMSCRIPTEN_KEEPALIVE tl_decoder* tw_decoder_new_samples(uint32_t sample_rate, unsigned channels, const char* name)
{
    tl_decoder* decoder = NULL;
    if (tl_decoder_create(sample_rate, channels, name, &decoder, &last_status) != TL_OK) {
        return NULL;
    }
    return decoder;
}

EMSCRIPTEN_KEEPALIVE void tw_decoder_free(tl_decoder* decoder) { tl_decoder_destroy(decoder); }

EMSCRIPTEN_KEEPALIVE int tw_decoder_feed_wav(tl_decoder* decoder, const uint8_t* bytes, size_t size)
{
    return tl_decoder_feed_wav(decoder, bytes, size, &last_status);
}

EMSCRIPTEN_KEEPALIVE int tw_decoder_feed_float(tl_decoder* decoder, const float* samples, size_t frames)
{
    return tl_decoder_feed_float(decoder, samples, frames, &last_status);
}

/* Every event not taken yet, as a JSON array. */
EMSCRIPTEN_KEEPALIVE const char* tw_decoder_events(tl_decoder* decoder)
{
    json_reset();
    json_open(NULL, "[");
    tl_event event;
    while (tl_decoder_next_event(decoder, &event)) {
        json_open(NULL, "{");
        json_uint_field("type", (uint64_t)event.type);
        json_uint_field("index", event.index);
        json_uint_field("bytes", event.bytes);
        json_seconds_field("time", event.time);
        json_uint_field("inDoubt", (uint64_t)event.in_doubt);
        json_close("}");
    }
    json_close("]");
    return json_done();
}

EMSCRIPTEN_KEEPALIVE int tw_decoder_finish(tl_decoder* decoder) { return tl_decoder_finish(decoder, &last_status); }

/* The result and every file as JSON (the report comes on its own: it is
   long, and already text). */
EMSCRIPTEN_KEEPALIVE const char* tw_decoder_json(tl_decoder* decoder)
{
    tl_decode_result result;
    tl_status status;
    if (tl_decoder_result(decoder, &result, &status) != TL_OK) {
        last_status = status;
        return NULL;
    }
    json_reset();
    json_open(NULL, "{");
    json_uint_field("blockCount", result.block_count);
    json_uint_field("filesInDoubt", result.files_in_doubt);
    json_uint_field("bytesInDoubt", result.bytes_in_doubt);
    json_uint_field("baud", (uint64_t)result.baud);
    json_uint_field("inverted", (uint64_t)result.inverted);
    json_open("files", "[");
    for (size_t i = 0; i < result.file_count; ++i) {
        tl_decoded_file file;
        if (tl_decoder_file(decoder, i, &file, &status) != TL_OK) {
            last_status = status;
            return NULL;
        }
        json_open(NULL, "{");
        json_uint_field("kind", (uint64_t)file.kind);
        json_string_field("kindName", tl_kind_name(file.kind));
        json_string_field("outputName", file.output_name);
        json_string_field("tapeName", file.tape_name);
        json_uint_field("size", file.size);
        json_uint_field("hasAddresses", (uint64_t)file.has_addresses);
        json_uint_field("start", file.start);
        json_uint_field("end", file.end);
        json_uint_field("exec", file.exec);
        json_seconds_field("time", file.time);
        json_uint_field("inDoubt", (uint64_t)file.in_doubt);
        json_uint_field("doubtBytes", file.doubt_bytes);
        json_close("}");
    }
    json_close("]");
    json_close("}");
    return json_done();
}

EMSCRIPTEN_KEEPALIVE const char* tw_decoder_report(tl_decoder* decoder) { return tl_decoder_report(decoder); }

/* A decoded file's bytes: valid until the decoder is freed. */
EMSCRIPTEN_KEEPALIVE const uint8_t* tw_decoder_file_bytes(tl_decoder* decoder, size_t index)
{
    tl_decoded_file file;
    if (tl_decoder_file(decoder, index, &file, &last_status) != TL_OK) {
        return NULL;
    }
    return file.bytes;
}

EMSCRIPTEN_KEEPALIVE int tw_decoder_cas(tl_decoder* decoder)
{
    tw_buffer_release();
    return tl_decoder_cas(decoder, &last_buffer, &last_status);
}
