// Turbo tapes in the encoders (--turbo): the payload of a checked input,
// the plan the run keeps (the WAV header, the tape and the MP3's 16-bit
// form all come from the same one), and its walk through the sample sink,
// so that the WAV, the MP3 and playback carry the same tape.
#pragma once

#include <cstdint>
#include <vector>

#include "tape/input_image.h"
#include "tape/turbo_tape.h"

// TXTTAB on an MSX without a disk drive: where a tokenized BASIC program's
// first line begins.
inline constexpr std::uint16_t basic_text_address = 0x8001;

// The payload of a checked BIN, ROM or tokenized BASIC image. A BIN
// carries the range its header names (bytes past it are not loaded).
TurboPayload turbo_payload_of(TapeFileType type, const std::uint8_t* image, std::uint32_t size);

// The options of the run: its level, its BIOS speed in the 16-bit form.
TurboOptions turbo_options_of_run();

// The plan of the single input in the slots, made once per run; a payload
// the plan refuses ends the run with error 8 and the plan's reason.
const TurboTape& single_turbo_tape();

// Forgets the plans kept above. They are known again by the place of their
// input in memory, which a later run's input may take with other bytes
// (the library runs one tape after another on a thread).
void forget_turbo_tapes();

// The whole tape: the WAV header, the reader's file at the BIOS speed, the
// turbo part, the tape's end. A short write is error 13.
void write_turbo_tape(const TurboTape& tape, const char tape_name[6]);

// /m --turbo: one file of the chain (a checked BIN image: its range).
TurboChainFile turbo_chain_file_of(const std::uint8_t* image);

// The plan of the chain's files, made again when the run's level or speed
// changed; a chain the plan refuses ends the run with error 8 and the
// plan's reason, naming the first file.
const TurboTape& chain_turbo_tape(const std::vector<TurboChainFile>& files, const char* first_name);

// --cas of a turbo tape: a CAS cannot hold the turbo signal, so the tape
// record is made the standard tape's (the same files at the BIOS speed),
// for write_cas_output. `write_standard_tape` writes the tape as the run
// would without --turbo (the single-file or the multi-file encoder).
void record_standard_tape(void (*write_standard_tape)());
void record_standard_single_tape();
inline constexpr char turbo_cas_note[] =
    "\n NOTE: A CAS image cannot hold the turbo signal: the CAS holds the standard tape instead.\n";

// The dark grey line under the file's format: the level, the blocks and
// whether the payload travels compressed.
void print_turbo_line(const TurboTape& tape);
