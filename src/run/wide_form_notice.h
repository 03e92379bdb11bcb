// The console line of the 16-bit form. The 16-bit tape is synthesised
// directly at 44100 Hz, but the line the user has always seen when a tape
// turns 16-bit keeps its place: after the tape is written, and in the MP3
// export before its 16-bit form is made for the encoder.
#pragma once

inline constexpr char wide_form_notice_text[] = "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n";

void announce_wide_form();
