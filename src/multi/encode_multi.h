#pragma once

// Examines every file of the list (open, size, kind, the order rules of a
// tape) before anything is asked or written, so that a refused list costs
// no answers. `argument_count` as for encode_multi.
void prescan_multi_inputs(int argument_count);

// Puts up to 15 files of the file list onto one tape. `argument_count` is
// the entry point's own count, program and key included.
void encode_multi(int argument_count);

// After encode_multi: fills wav_header for the same tape in the form in
// use, and writes that tape through the sample sink once more (each input
// read again and checked against the pre-scan), naming the files on the
// console only when `show_names` is set.
void plan_multi_tape_header();
void write_multi_tape(bool show_names);

// --cas of a turbo tape: the tape record made the standard tape's (the
// same files at the BIOS speed), for write_cas_output.
void record_standard_multi_tape();
