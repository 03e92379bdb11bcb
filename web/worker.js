// The engine's thread: every tape and every decode runs here, so the page
// stays responsive however long a recording is. One tape and one decoder at
// a time; each request names what it wants and gets one answer (a decode
// also sends its events as it goes).
"use strict";

importScripts("tonelux.js");

let engine = null;
const ready = createTonelux().then((module) => {
    engine = module;
});

const chunk_bytes = 1 << 22; // what a decode reads of a file at a time
let chunk = 0;               // the engine's copy of the chunk being fed
let chunk_size = 0;

let tape = 0;
let decoder = null; // { handle, name, started, samples }

function text(pointer) {
    return pointer ? engine.UTF8ToString(pointer) : "";
}

// A failure as the program gives it: the message of its code and the detail
// under it, with the file it concerns when there is one.
function failure(code, file) {
    return {
        code,
        message: text(engine._tw_error_message(code)),
        detail: text(engine._tw_status_detail()),
        file: file || "",
    };
}

function withString(value, body) {
    const size = engine.lengthBytesUTF8(value) + 1;
    const pointer = engine._malloc(size);
    engine.stringToUTF8(value, pointer, size);
    try {
        return body(pointer);
    } finally {
        engine._free(pointer);
    }
}

function input(bytes) {
    if (bytes.length > chunk_size) {
        if (chunk) engine._free(chunk);
        chunk_size = Math.max(bytes.length, 1 << 16);
        chunk = engine._malloc(chunk_size);
        if (!chunk) {
            chunk_size = 0;
            throw new Error("no memory for " + bytes.length + " bytes");
        }
    }
    engine.HEAPU8.set(bytes, chunk);
    return chunk;
}

// The last buffer the engine handed over, copied out and released.
function takeBuffer() {
    const copy = engine.HEAPU8.slice(engine._tw_buffer_data(), engine._tw_buffer_data() + engine._tw_buffer_size());
    engine._tw_buffer_release();
    return copy.buffer;
}

function json(pointer, file) {
    if (!pointer) throw { failure: failure(engine._tw_status_code(), file) };
    return JSON.parse(text(pointer));
}

// ---- tapes -------------------------------------------------------------------

function makeTape({ files, options }) {
    if (tape) engine._tw_tape_free(tape);
    tape = engine._tw_tape_new(options.baud, options.wide, options.inverted, options.turbo);
    if (!tape) return { failure: failure(engine._tw_status_code(), "") };
    for (const file of files) {
        const bytes = new Uint8Array(file.bytes);
        const code = withString(file.name, (name) => engine._tw_tape_add(tape, name, input(bytes), bytes.length));
        if (code !== 0) return { failure: failure(code, file.name) };
    }
    const code = engine._tw_tape_plan(tape);
    if (code !== 0) return { failure: failure(code, "") };
    return { tape: json(engine._tw_tape_json(tape)) };
}

function tapeBytes(render) {
    if (!tape) return { failure: { code: 2, message: "", detail: "no tape\n", file: "" } };
    const code = render(tape);
    if (code !== 0) return { failure: failure(code, "") };
    return { bytes: takeBuffer() };
}

// ---- decoding ------------------------------------------------------------------

function events() {
    return json(engine._tw_decoder_events(decoder.handle));
}

function endDecode() {
    const finished = engine._tw_decoder_finish(decoder.handle);
    const result = json(engine._tw_decoder_json(decoder.handle));
    const report = text(engine._tw_decoder_report(decoder.handle));
    const files = result.files.map((file, index) => {
        const at = engine._tw_decoder_file_bytes(decoder.handle, index);
        return at ? engine.HEAPU8.slice(at, at + file.size).buffer : new ArrayBuffer(0);
    });
    let cas = null;
    if (engine._tw_decoder_cas(decoder.handle) === 0) cas = takeBuffer();
    const answer = {
        finished: finished === 0 ? null : failure(finished, decoder.name),
        result,
        report,
        files,
        cas,
        events: events(),
        seconds: (performance.now() - decoder.started) / 1000,
    };
    engine._tw_decoder_free(decoder.handle);
    decoder = null;
    return answer;
}

function startDecoder(handle, name) {
    if (decoder) engine._tw_decoder_free(decoder.handle);
    decoder = { handle, name, started: performance.now() };
}

// A WAV file, read and fed a chunk at a time: memory stays the same however
// long the recording is.
async function decodeFile({ file }, reply) {
    const handle = withString(file.name, (name) => engine._tw_decoder_new_wav(name));
    if (!handle) return { failure: failure(engine._tw_status_code(), file.name) };
    startDecoder(handle, file.name);
    for (let at = 0; at < file.size; at += chunk_bytes) {
        const bytes = new Uint8Array(await file.slice(at, at + chunk_bytes).arrayBuffer());
        const code = engine._tw_decoder_feed_wav(decoder.handle, input(bytes), bytes.length);
        if (code !== 0) {
            const refused = failure(code, file.name);
            engine._tw_decoder_free(decoder.handle);
            decoder = null;
            return { failure: refused };
        }
        reply({ progress: { events: events(), read: Math.min(file.size, at + chunk_bytes), size: file.size } });
    }
    return { decoded: endDecode() };
}

function decodeStart({ sampleRate, channels, name }) {
    const handle = withString(name, (pointer) => engine._tw_decoder_new_samples(sampleRate, channels, pointer));
    if (!handle) return { failure: failure(engine._tw_status_code(), name) };
    startDecoder(handle, name);
    return { started: true };
}

function decodeSamples({ samples }) {
    if (!decoder) return { failure: { code: 2, message: "", detail: "no recording\n", file: "" } };
    const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
    const code = engine._tw_decoder_feed_float(decoder.handle, input(bytes), samples.length);
    if (code !== 0) return { failure: failure(code, decoder.name) };
    return { progress: { events: events() } };
}

function decodeEnd() {
    if (!decoder) return { failure: { code: 2, message: "", detail: "no recording\n", file: "" } };
    return { decoded: endDecode() };
}

// ---- requests --------------------------------------------------------------------

const operations = {
    tape: makeTape,
    wav: () => tapeBytes((t) => engine._tw_tape_wav(t)),
    cas: () => tapeBytes((t) => engine._tw_tape_cas(t)),
    pcm: () => tapeBytes((t) => engine._tw_tape_pcm(t)),
    decodeFile,
    decodeStart,
    decodeSamples,
    decodeEnd,
    version: () => ({ version: text(engine._tw_version()) }),
};

function transfers(answer) {
    const list = [];
    if (answer.bytes) list.push(answer.bytes);
    if (answer.decoded) {
        list.push(...answer.decoded.files);
        if (answer.decoded.cas) list.push(answer.decoded.cas);
    }
    return list;
}

// Requests are served one after another, in the order they came.
let queue = Promise.resolve();
self.onmessage = (message) => {
    const { id, op } = message.data;
    queue = queue.then(async () => {
        await ready;
        const reply = (answer) => self.postMessage({ id, ...answer }, transfers(answer));
        let answer;
        try {
            answer = await operations[op](message.data, (partial) => reply({ partial: true, ...partial }));
        } catch (error) {
            answer = error && error.failure ? error : { failure: { code: 0, message: "", detail: String(error) + "\n", file: "" } };
        }
        reply(answer);
    });
};
