// The program's WAV file as the engine's sample sink.
#pragma once

// Points the sink at the stream in the wav_file slot: every byte is written
// to it, and the tape's end flushes it, so a full disk shows before the tape
// is reported done.
void sink_to_wav_file();
