// The page: the choices and files of a tape, its playback and downloads,
// and the reading of a recording, with the engine in a Worker.
"use strict";

const $ = (id) => document.getElementById(id);

// ---- the engine's Worker -------------------------------------------------------

const worker = new Worker("worker.js");
let nextId = 1;
const pending = new Map();
worker.onmessage = ({ data }) => {
    const request = pending.get(data.id);
    if (!request) return;
    if (data.partial) {
        if (request.onPartial) request.onPartial(data);
        return;
    }
    pending.delete(data.id);
    request.resolve(data);
};
function ask(op, data = {}, onPartial = null, transfer = []) {
    const id = nextId++;
    return new Promise((resolve) => {
        pending.set(id, { resolve, onPartial });
        worker.postMessage({ id, op, ...data }, transfer);
    });
}

// ---- texts ---------------------------------------------------------------------------

function clock(seconds) {
    const whole = Math.floor(seconds);
    return Math.floor(whole / 60) + ":" + String(whole % 60).padStart(2, "0");
}

// A place in a recording as the program's report gives it, "00:08".
function position(seconds) {
    const whole = Math.floor(seconds);
    return String(Math.floor(whole / 60)).padStart(2, "0") + ":" + String(whole % 60).padStart(2, "0");
}

function stem(name) {
    const last = name.split(/[\\/]/).pop();
    const dot = last.lastIndexOf(".");
    return dot > 0 ? last.slice(0, dot) : last;
}

// A failure as the program prints it: its message, then the detail lines
// (which name the file where the engine knows it; the page names it
// otherwise).
function failureText(failure) {
    const lines = [];
    const message = failure.message.replace(/^\s+|\s+$/g, "");
    const detail = failure.detail.replace(/\s+$/, "");
    if (failure.file && !detail.includes(failure.file)) lines.push(failure.file + ":");
    if (message) lines.push(message);
    if (detail) lines.push(detail);
    return lines.join("\n");
}

function showError(element, failure) {
    element.textContent = failureText(failure);
    element.hidden = false;
}

function hideError(element) {
    element.hidden = true;
    element.textContent = "";
}

function cell(row, text, number = false) {
    const td = row.insertCell();
    td.textContent = text;
    if (number) td.className = "number";
    return td;
}

function download(link, bytes, name, type) {
    if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    link.removeAttribute("aria-disabled");
    link.tabIndex = 0;
}

function disableLink(link) {
    if (link.href.startsWith("blob:")) URL.revokeObjectURL(link.href);
    link.href = "#";
    link.setAttribute("aria-disabled", "true");
    link.tabIndex = -1;
}

// ---- playing a tape ----------------------------------------------------------------

let chosen = []; // { name, bytes }
let tape = null; // the planned tape's facts, files and blocks
let planes = null;
let building = Promise.resolve();

function options() {
    const form = $("choices");
    // The program's rule, said where the choice is made.
    const always16 = form.elements.baud.value !== "1200" || form.elements.turbo.value !== "0";
    $("sampling-note").hidden = !always16;
    return {
        baud: Number(form.elements.baud.value),
        wide: Number(form.elements.wide.value),
        inverted: Number(form.elements.inverted.value),
        turbo: Number(form.elements.turbo.value),
    };
}

// Every change of files or choices rebuilds the tape, one after another in
// the order they came, so the tape shown is always the last one asked for.
let builds = { asked: 0, done: 0, last: null }; // what the page's tests wait on
function rebuild(before = async () => {}) {
    builds.asked++;
    building = building
        .then(before)
        .then(build)
        .catch((error) => showError($("play-error"), { message: "", detail: String(error), file: "" }))
        .finally(() => {
            builds.done++;
            builds.last = { files: chosen.map((file) => file.name), options: options() };
        });
    return building;
}

function chooseFiles(fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return building;
    return rebuild(async () => {
        chosen = await Promise.all(files.map(async (file) => ({ name: file.name, bytes: await file.arrayBuffer() })));
    });
}

async function build() {
    player.stop();
    showStopped();
    tape = null;
    planes = null;
    $("tape").hidden = true;
    disableLink($("download-wav"));
    disableLink($("download-cas"));
    if (chosen.length === 0) return;
    hideError($("play-error"));
    const answer = await ask("tape", { files: chosen, options: options() });
    if (answer.failure) {
        showError($("play-error"), answer.failure);
        return;
    }
    tape = answer.tape;
    showTape();
    const name = stem(chosen[0].name);
    const wav = await ask("wav");
    if (wav.failure) return showError($("play-error"), wav.failure);
    download($("download-wav"), wav.bytes, name + ".wav", "audio/wav");
    const cas = await ask("cas");
    if (cas.failure) return showError($("play-error"), cas.failure);
    download($("download-cas"), cas.bytes, name + ".cas", "application/octet-stream");
    const pcm = await ask("pcm");
    if (pcm.failure) return showError($("play-error"), pcm.failure);
    planes = new Float32Array(pcm.bytes);
    $("play-button").disabled = false;
}

function showTape() {
    $("load-command").textContent = tape.loadCommand;
    const form = tape.bits === 8 ? "8 bit, mono" : "16 bit, stereo";
    $("tape-summary").textContent =
        `${tape.files.length} file${tape.files.length === 1 ? "" : "s"}, ${tape.blocks.length} blocks, ` +
        `${clock(tape.seconds)} (${tape.seconds.toFixed(1)} s) at ${tape.sampleRate} Hz, ${form}; ` +
        `WAV ${tape.wavBytes.toLocaleString("en")} bytes`;
    const files = $("tape-files").tBodies[0];
    files.replaceChildren();
    for (const file of tape.files) {
        const row = files.insertRow();
        cell(row, file.name);
        cell(row, file.tapeName || "(none)");
        cell(row, file.kindName);
        cell(row, file.size.toLocaleString("en"), true);
    }
    const blocks = $("tape-blocks").tBodies[0];
    blocks.replaceChildren();
    tape.blocks.forEach((block, index) => {
        const row = blocks.insertRow();
        cell(row, String(index + 1));
        cell(row, block.longLeader ? "long" : "short");
        cell(row, block.bytes.toLocaleString("en"), true);
        cell(row, clock(block.firstFrame / tape.sampleRate), true);
        cell(row, block.seconds.toFixed(2) + " s", true);
    });
    $("total").textContent = clock(tape.seconds);
    $("tape").hidden = false;
}

// The block whose leader or bytes are playing at `seconds`.
function blockAt(seconds) {
    const frame = seconds * tape.sampleRate;
    for (let i = tape.blocks.length - 1; i >= 0; --i) {
        if (frame >= tape.blocks[i].firstFrame) return i;
    }
    return -1;
}

let shownBlock = -1;
function markBlock(index) {
    if (index === shownBlock) return;
    const rows = $("tape-blocks").tBodies[0].rows;
    if (shownBlock >= 0 && rows[shownBlock]) rows[shownBlock].classList.remove("playing");
    if (index >= 0 && rows[index]) rows[index].classList.add("playing");
    shownBlock = index;
}

function showProgress(elapsed) {
    const share = tape && tape.seconds > 0 ? Math.min(100, (elapsed / tape.seconds) * 100) : 0;
    $("progress-bar").firstElementChild.style.width = share.toFixed(2) + "%";
    $("progress-bar").setAttribute("aria-valuenow", share.toFixed(0));
    $("progress-bar").setAttribute("aria-valuetext", `${clock(elapsed)} of ${clock(tape ? tape.seconds : 0)}`);
    $("elapsed").textContent = clock(elapsed);
}

// The waveform of what is playing now (a flat line when nothing plays).
function drawScope(analyser) {
    const canvas = $("scope");
    const g = canvas.getContext("2d");
    const samples = new Float32Array(analyser ? analyser.fftSize : 2);
    if (analyser) analyser.getFloatTimeDomainData(samples);
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.strokeStyle = "#0b5cad";
    g.lineWidth = 2;
    g.beginPath();
    for (let i = 0; i < samples.length; ++i) {
        const x = (i / (samples.length - 1)) * canvas.width;
        const y = (0.5 - samples[i] * 0.45) * canvas.height;
        if (i === 0) g.moveTo(x, y);
        else g.lineTo(x, y);
    }
    g.stroke();
}

function showStopped() {
    showProgress(0);
    drawScope(null);
    markBlock(-1);
    $("playing-block").textContent = "stopped";
    $("play-button").disabled = planes === null;
    $("pause-button").disabled = true;
    $("pause-button").textContent = "Pause";
    $("pause-button").setAttribute("aria-pressed", "false");
    $("stop-button").disabled = true;
}

const player = new Player(
    (elapsed, analyser) => {
        showProgress(elapsed);
        const block = blockAt(elapsed);
        markBlock(block);
        $("playing-block").textContent =
            (player.paused ? "paused at " : "playing ") + `block ${block + 1} of ${tape.blocks.length}`;
        drawScope(analyser);
    },
    () => {
        showStopped();
        showProgress(tape ? tape.seconds : 0);
        $("playing-block").textContent = "played to the end";
    }
);

$("play-button").addEventListener("click", async () => {
    if (!planes) return;
    await player.load(planes, tape.channels, tape.sampleRate);
    await player.play();
    $("play-button").disabled = true;
    $("pause-button").disabled = false;
    $("stop-button").disabled = false;
    $("pause-button").focus();
});

$("pause-button").addEventListener("click", async () => {
    const button = $("pause-button");
    if (player.paused) {
        await player.resume();
        button.textContent = "Pause";
        button.setAttribute("aria-pressed", "false");
    } else {
        await player.pause();
        button.textContent = "Resume";
        button.setAttribute("aria-pressed", "true");
    }
});

$("stop-button").addEventListener("click", () => {
    player.stop();
    showStopped();
    $("play-button").focus();
});

$("play-files").addEventListener("change", (event) => chooseFiles(event.target.files));
$("choices").addEventListener("change", () => rebuild());

function dropZone(zone, onFiles) {
    zone.addEventListener("dragover", (event) => {
        event.preventDefault();
        zone.classList.add("over");
    });
    zone.addEventListener("dragleave", () => zone.classList.remove("over"));
    zone.addEventListener("drop", (event) => {
        event.preventDefault();
        zone.classList.remove("over");
        onFiles(event.dataTransfer.files);
    });
}
dropZone($("drop"), chooseFiles);

// ---- reading a tape -----------------------------------------------------------------

const blockList = $("read-blocks");

function showEvents(events) {
    for (const event of events) {
        if (event.type !== 1) continue; // blocks; files come with the report
        const item = document.createElement("li");
        item.textContent =
            `[ ${position(event.time)} ] block ${event.index + 1}: ${event.bytes.toLocaleString("en")} bytes` +
            (event.inDoubt ? " (in doubt)" : "");
        blockList.appendChild(item);
        item.scrollIntoView({ block: "nearest" });
    }
}

function startReading(status) {
    hideError($("read-error"));
    blockList.replaceChildren();
    $("read-result").hidden = true;
    $("read-status").textContent = status;
}

function showDecoded(decoded, recordingName) {
    showEvents(decoded.events);
    $("report").textContent = decoded.report;
    const list = $("read-files");
    list.replaceChildren();
    decoded.result.files.forEach((file, index) => {
        const item = document.createElement("li");
        const name = file.outputName;
        let text = `${file.kindName}${file.tapeName ? ` "${file.tapeName}"` : ""}, ${file.size.toLocaleString("en")} bytes`;
        if (file.inDoubt) text += `, in doubt (${file.doubtBytes} bytes)`;
        if (name) {
            const link = document.createElement("a");
            link.className = "button";
            download(link, decoded.files[index], name, "application/octet-stream");
            link.textContent = "Download " + name;
            item.append(link, " " + text);
        } else {
            item.textContent = text + " (not written)";
        }
        list.appendChild(item);
    });
    if (decoded.cas) {
        const item = document.createElement("li");
        const link = document.createElement("a");
        link.className = "button";
        const name = stem(recordingName) + ".cas";
        download(link, decoded.cas, name, "application/octet-stream");
        link.textContent = "Download " + name;
        item.append(link, " every block read, as a CAS image");
        list.appendChild(item);
    }
    if (decoded.finished) showError($("read-error"), decoded.finished);
    $("read-result").hidden = false;
    $("read-status").textContent = `Read in ${decoded.seconds.toFixed(2)} s.`;
    window.tonelux.lastDecode = decoded;
}

$("read-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    startReading(`Reading ${file.name}...`);
    const answer = await ask("decodeFile", { file }, (partial) => {
        showEvents(partial.progress.events);
        const share = Math.floor((partial.progress.read / partial.progress.size) * 100);
        $("read-status").textContent = `Reading ${file.name}: ${share}%`;
    });
    if (answer.failure) {
        $("read-status").textContent = "";
        showError($("read-error"), answer.failure);
        return;
    }
    showDecoded(answer.decoded, file.name);
});
dropZone($("read-drop"), (files) => {
    const input = $("read-file");
    input.files = files;
    input.dispatchEvent(new Event("change"));
});

// The microphone: its samples go to the decoder as they come; the level
// meter shows each run's peak.
let recording = null;
const recordingName = "recording";

function showLevel(samples) {
    let peak = 0;
    for (let i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    const db = peak > 0 ? Math.max(-60, 20 * Math.log10(peak)) : -60;
    $("level").value = db;
    $("level-text").textContent = `${db.toFixed(0)} dB${peak >= 0.999 ? " (clipping)" : ""}`;
}

$("record-button").addEventListener("click", async () => {
    startReading("Asking for the microphone...");
    let stream;
    try {
        stream = await navigator.mediaDevices.getUserMedia({
            audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
        });
    } catch (error) {
        $("read-status").textContent = "";
        showError($("read-error"), { message: "", detail: `the microphone could not be opened: ${error.message}`, file: "" });
        return;
    }
    const context = new AudioContext();
    await context.audioWorklet.addModule("tap.js");
    const source = context.createMediaStreamSource(stream);
    const tap = new AudioWorkletNode(context, "tonelux-tap", { numberOfInputs: 1, numberOfOutputs: 0 });
    const started = await ask("decodeStart", { sampleRate: context.sampleRate, channels: 1, name: recordingName });
    if (started.failure) {
        showError($("read-error"), started.failure);
        stream.getTracks().forEach((track) => track.stop());
        context.close();
        return;
    }
    recording = { stream, context, tap, kept: window.tonelux.keepRecording ? [] : null, frames: 0 };
    tap.port.onmessage = ({ data }) => {
        if (!recording) return;
        showLevel(data);
        recording.frames += data.length;
        if (recording.kept) recording.kept.push(data.slice());
        $("read-status").textContent = `Recording: ${clock(recording.frames / context.sampleRate)}`;
        ask("decodeSamples", { samples: data }, null, [data.buffer]).then((answer) => {
            if (answer.failure) showError($("read-error"), answer.failure);
            else showEvents(answer.progress.events);
        });
    };
    source.connect(tap);
    $("record-button").disabled = true;
    $("record-stop").disabled = false;
    $("record-stop").focus();
});

$("record-stop").addEventListener("click", async () => {
    if (!recording) return;
    const { stream, context, tap, kept } = recording;
    tap.port.postMessage("flush");
    await new Promise((resolve) => setTimeout(resolve, 100));
    recording = null;
    stream.getTracks().forEach((track) => track.stop());
    tap.disconnect();
    const rate = context.sampleRate;
    await context.close();
    $("record-button").disabled = false;
    $("record-stop").disabled = true;
    window.tonelux.recorded = kept ? { rate, runs: kept } : null;
    const answer = await ask("decodeEnd");
    if (answer.failure) return showError($("read-error"), answer.failure);
    showDecoded(answer.decoded, recordingName);
    $("record-button").focus();
});

// ---- hooks for the page's own tests ---------------------------------------------------

function floatWav(channels, rate) {
    const frames = channels[0].length;
    const data = frames * channels.length * 4;
    const bytes = new DataView(new ArrayBuffer(44 + data));
    const ascii = (at, text) => [...text].forEach((c, i) => bytes.setUint8(at + i, c.charCodeAt(0)));
    ascii(0, "RIFF"), bytes.setUint32(4, 36 + data, true), ascii(8, "WAVE");
    ascii(12, "fmt "), bytes.setUint32(16, 16, true), bytes.setUint16(20, 3, true);
    bytes.setUint16(22, channels.length, true), bytes.setUint32(24, rate, true);
    bytes.setUint32(28, rate * channels.length * 4, true), bytes.setUint16(32, channels.length * 4, true);
    bytes.setUint16(34, 32, true), ascii(36, "data"), bytes.setUint32(40, data, true);
    let at = 44;
    for (let i = 0; i < frames; ++i) {
        for (const channel of channels) {
            bytes.setFloat32(at, channel[i], true);
            at += 4;
        }
    }
    return new Uint8Array(bytes.buffer);
}

window.tonelux = {
    keepRecording: false,
    recorded: null,
    lastDecode: null,
    tape: () => tape,
    // The files and choices of the tape shown, once no other is on its way.
    built: () => (builds.done === builds.asked ? builds.last : null),
    buildsAsked: () => builds.asked,
    // What Play sends to the speakers, rendered offline at `rate`, as a
    // 32-bit float WAV.
    playedWav: async (rate) => floatWav(await renderOffline(planes, tape.channels, tape.sampleRate, rate), rate),
    recordedWav: () => {
        const runs = window.tonelux.recorded.runs;
        const all = new Float32Array(runs.reduce((n, run) => n + run.length, 0));
        let at = 0;
        for (const run of runs) all.set(run, (at += run.length) - run.length);
        return floatWav([all], window.tonelux.recorded.rate);
    },
};

ask("version").then((answer) => {
    $("version").textContent = answer.version || "";
});
