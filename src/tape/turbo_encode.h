// Turbo tapes in the encoders (--turbo): the payload of a checked input,
// the plan the run keeps (the WAV header, the tape and the MP3's 16-bit
// form all come from the same one), and its walk through the sample sink,
// so that the WAV, the MP3 and playback carry the same tape.
#pragma once

#include <cstdint>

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

// The whole tape: the WAV header, the reader's file at the BIOS speed, the
// turbo part, the tape's end. A short write is error 13.
void write_turbo_tape(const TurboTape& tape, const char tape_name[6]);

// The dark grey line under the file's format: the level, the blocks and
// whether the payload travels compressed.
void print_turbo_line(const TurboTape& tape);
