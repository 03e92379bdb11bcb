// The five single-key questions whose answers make up EncodeSettings, and
// the 3600-baud rule that follows them.
#pragma once

// Asks the questions in order; a key a question does not accept ends the
// run with error 3 (not echoed).
void ask_questions();

// The speed rules after the questions: 2400 and 3600 baud are written in
// the 16-bit form only (at 11025 Hz neither signal loads with any margin),
// each with its yellow note.
void apply_3600_baud_rule();
