#pragma once

#include "tape/turbo_tape.h"

// Examines every file of the list (open, size, kind, the order rules of a
// tape) before anything is asked or written, so that a refused list costs
// no answers. `argument_count` as for encode_multi.
void prescan_multi_inputs(int argument_count);

// Everything before the tape of up to 15 files of the file list is
// written: the pre-scan unless it was made, a turbo chain in its 16-bit
// form and its plan, the refusal of a tape too long for a WAV, and
// wav_header. `argument_count` is the entry point's own count, program and
// key included.
void plan_multi_tape(int argument_count);

// After the pre-scan: fills wav_header for the tape in the form in use, and
// writes the tape through the sample sink (each input read again and
// checked against the pre-scan), naming each file in a note (and for a
// turbo tape then asking for the plan's line, NoteKind::turbo_plan) only
// when `show_names` is set.
void plan_multi_tape_header();
void write_multi_tape(bool show_names);

// The turbo chain's plan (a turbo run, after the pre-scan).
const TurboTape& multi_turbo_tape();

// --cas of a turbo tape: the tape record made the standard tape's (the
// same files at the BIOS speed), for write_cas_output.
void record_standard_multi_tape();
