#pragma once

// Plays the WAV at the WAV path until a key is pressed. Every failure ends
// the run with error 19.
void play_wav();
