#pragma once

// Loads the input named by the first name and runs every check on it
// (size, kind, addresses, cartridge rules), so that a refused input ends
// the run before anything is asked or written. Leaves the image in the
// input_buffer slot and its kind in run_state.single_type.
void prepare_single_input();

// The checks of prepare_single_input on an image already in the
// input_buffer slot (tests and fuzz targets put it there from memory).
void check_single_image();

// Writes the whole tape of the checked image through the sample sink:
// WAV header, every file of the tape, final silence and trailer.
// wav_header must hold the planned sizes.
void write_single_tape();

// Fills wav_header for the checked image in the form in use.
void plan_single_tape_header();

// Everything before the tape is written: prepares the input unless that
// was done, puts a turbo tape in its 16-bit form and plans it, refuses a
// tape too long for a WAV, and fills wav_header.
void plan_single_tape();
