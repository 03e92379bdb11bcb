// Playing a tape through Web Audio.
//
// The tape's samples go into an AudioBuffer made at the tape's own rate
// (11025 or 44100 Hz), holding exactly the WAV's sample values, and the
// browser resamples it to the output device's rate as it plays. Its
// resampler is band-limited and linear in phase, so every edge of a cell
// lands at the same instant at the device's rate as in the WAV, with no
// sample-sized jitter that rounding each edge to a device sample would add,
// and the tape lasts exactly frames / rate seconds. The same graph renders
// offline (tonelux.renderOffline) for the tests that decode what it plays.
"use strict";

// The tape's float planes (one per channel, from the worker) as an
// AudioBuffer of any context.
function tapeBuffer(context, planes, channels, sampleRate) {
    const frames = planes.length / channels;
    const buffer = context.createBuffer(channels, frames, sampleRate);
    for (let c = 0; c < channels; ++c) {
        buffer.copyToChannel(planes.subarray(c * frames, (c + 1) * frames), c);
    }
    return buffer;
}

// source → analyser → output: the analyser only watches.
function connectTape(context, buffer) {
    const source = context.createBufferSource();
    source.buffer = buffer;
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    source.connect(analyser);
    analyser.connect(context.destination);
    return { source, analyser };
}

// What the tape sounds like at `sampleRate`, rendered through the same
// graph: one Float32Array per channel.
async function renderOffline(planes, channels, tapeRate, sampleRate) {
    const seconds = planes.length / channels / tapeRate;
    const context = new OfflineAudioContext(channels, Math.ceil(seconds * sampleRate), sampleRate);
    const { source } = connectTape(context, tapeBuffer(context, planes, channels, tapeRate));
    source.start(0);
    const rendered = await context.startRendering();
    const out = [];
    for (let c = 0; c < channels; ++c) out.push(rendered.getChannelData(c));
    return out;
}

class Player {
    constructor(onTick, onEnd) {
        this.context = null;
        this.buffer = null;
        this.playing = null; // { source, analyser, startedAt }
        this.onTick = onTick;
        this.onEnd = onEnd;
        this.frame = 0;
    }

    // The tape to play next (stops the one playing).
    async load(planes, channels, sampleRate) {
        this.stop();
        if (!this.context) this.context = new AudioContext();
        this.buffer = tapeBuffer(this.context, planes, channels, sampleRate);
    }

    get duration() {
        return this.buffer ? this.buffer.duration : 0;
    }

    // Seconds of the tape played so far: the context's clock stands still
    // while it is suspended, so a pause holds the position exactly.
    get elapsed() {
        if (!this.playing) return 0;
        return Math.min(this.duration, Math.max(0, this.context.currentTime - this.playing.startedAt));
    }

    get paused() {
        return this.playing !== null && this.context.state === "suspended";
    }

    async play() {
        if (!this.buffer) return;
        this.stop();
        await this.context.resume();
        const { source, analyser } = connectTape(this.context, this.buffer);
        // A little ahead, so the first cell is not cut by the start's latency.
        const startedAt = this.context.currentTime + 0.05;
        this.playing = { source, analyser, startedAt };
        source.onended = () => {
            if (this.playing && this.playing.source === source) {
                this.playing = null;
                this.onEnd();
            }
        };
        source.start(startedAt);
        this.tick();
    }

    async pause() {
        if (this.playing && this.context.state === "running") await this.context.suspend();
    }

    async resume() {
        if (this.playing) await this.context.resume();
    }

    stop() {
        if (!this.playing) return;
        const { source, analyser } = this.playing;
        this.playing = null;
        source.onended = null;
        try {
            source.stop();
        } catch (e) {
            // already ended
        }
        source.disconnect();
        analyser.disconnect();
        cancelAnimationFrame(this.frame);
        if (this.context.state === "suspended") this.context.resume();
    }

    tick() {
        if (!this.playing) return;
        this.onTick(this.elapsed, this.playing.analyser);
        this.frame = requestAnimationFrame(() => this.tick());
    }
}
