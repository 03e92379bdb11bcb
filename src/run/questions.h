// The five single-key questions whose answers make up EncodeSettings, and
// the 3600-baud rule that follows them.
#pragma once

// Asks the questions in order; a key a question does not accept ends the
// run with error 3 (not echoed). A question whose answer an option gave
// reads no key: it shows itself and its echo as if the key were typed
// (nothing at all under --quiet).
void ask_questions();

// Whether the speed offers the sampling question, that is an 8-bit form as
// well as the 16-bit one. The one rule both the dialogue and --bits follow.
bool speed_has_sampling_choice(int baud);

// The speed (1200, 2400, 3600) that a key of the speed question stands for.
int speed_of_key(int key);

// The speed rules after the questions: 2400 and 3600 baud are written in
// the 16-bit form only (at 11025 Hz neither signal loads with any margin),
// each with its yellow note.
void apply_3600_baud_rule();
