#pragma once

// Plays the WAV at the WAV path until a key is pressed or the sound has
// been played to its end; on a terminal a line shows the time played and
// the total, rewritten in place. Every failure ends the run with error 19
// and a detail line that says why.
void play_wav();
