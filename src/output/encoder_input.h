// The tape as the MP3 encoder is given it: the 16-bit 44100 Hz form of the
// tape just written, synthesised from its cells like every 16-bit tape
// (never widened from the 8-bit file), so that the MP3 carries the same
// signal as a 16-bit WAV of the tape would.
#pragma once

#include <cstdio>

// Writes the 16-bit form of the tape the encoder of this run wrote into
// `stream` (the pipe the encoder reads), and closes it, which is the
// encoder's end of input. A short write ends the run with error 13 like any
// tape write.
void write_encoder_input(std::FILE* stream);
