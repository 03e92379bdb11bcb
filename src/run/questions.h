// The five single-key questions whose answers make up EncodeSettings, and
// the 3600-baud rule that follows them.
#pragma once

// Asks the questions in order; a key a question does not accept ends the
// run with error 3 (not echoed).
void ask_questions();

// 3600 baud is the 2400-baud signal widened with each sample repeated 3
// times instead of 4, so it plays four thirds as fast.
void apply_3600_baud_rule();
