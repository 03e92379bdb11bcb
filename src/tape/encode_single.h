#pragma once

// Turns the input named by the first name into one WAV file holding a
// complete MSX cassette tape. Every failure ends the run through
// fatal_error.
void encode_single();
