// The microphone's samples, taken off the audio thread as they arrive: every
// frame of the first channel, posted in runs of `run` frames (the decoder
// reads one channel; a run per message keeps the messages few).
"use strict";

const run = 4096;

class Tap extends AudioWorkletProcessor {
    constructor() {
        super();
        this.samples = new Float32Array(run);
        this.filled = 0;
        this.port.onmessage = (message) => {
            if (message.data === "flush" && this.filled > 0) {
                this.port.postMessage(this.samples.slice(0, this.filled));
                this.filled = 0;
            }
        };
    }

    process(inputs) {
        const channel = inputs[0] && inputs[0][0];
        if (channel) {
            let at = 0;
            while (at < channel.length) {
                const take = Math.min(channel.length - at, run - this.filled);
                this.samples.set(channel.subarray(at, at + take), this.filled);
                this.filled += take;
                at += take;
                if (this.filled === run) {
                    this.port.postMessage(this.samples);
                    this.samples = new Float32Array(run);
                    this.filled = 0;
                }
            }
        }
        return true;
    }
}

registerProcessor("tonelux-tap", Tap);
