// What /d and /l make of a recording, apart from the file it is read from
// and the console it is shown on: the refusal of a WAV the decoder cannot
// take, the files found in the blocks and the names they are written
// under, the CAS of every block, the report's text and the verdict. The
// program and the library both build their answer here, so a recording
// gives the same files, names, texts and status through either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/report.h"
#include "decode/tape_files.h"
#include "decode/turbo_blocks.h"
#include "signal/wav_reader.h"

// The detail lines of the recordings the decoder gives up on (error 23).
inline constexpr char no_tape_signal_detail[] = " No MSX tape signal was found in the recording\n";
inline constexpr char too_many_bytes_detail[] = " The recording makes far more bytes than any tape holds\n";

// Why a WAV header cannot be decoded: 0 when it can, else the error code
// (20: no WAV at all; 23: a WAV the reader or the decoder cannot take) with
// its detail line in `detail`. `name` is the recording as the user named it.
int wav_header_refusal(const WavReadResult& read, const char* name, std::string* detail);

// The facts of the recording line: the header as read, the file's length
// deciding how many frames are present.
RecordingFacts recording_facts(const char* name, const WavDescription& wav);

// The tape read from a recording's blocks.
struct DecodedTape {
    std::vector<DecodedBlock> blocks;  // cut to their files' lengths
    std::vector<DecodedFile> files;
    std::vector<std::string> names;    // output name of each file, "" when it is not written
    DoubtCount doubts;
};

// The files in `blocks` (the decoder's, with the turbo blocks it found).
// False when the recording holds no block at all: no tape (error 23 with
// no_tape_signal_detail).
bool read_decoded_tape(std::vector<DecodedBlock> blocks, const std::vector<FoundTurboBlock>& turbo,
                       DecodedTape* tape);

// The CAS image of every block read, as /d writes it, and its name.
std::vector<std::uint8_t> decoded_tape_cas(const DecodedTape& tape);
std::string decoded_cas_name(const char* recording);

// 0 when no file is in doubt, else 23: the exit status of /d and /l.
int decode_verdict(const DoubtCount& doubts);

// The text after the files' paragraphs: the success line, or the line
// that counts what is in doubt (the program shows it red, as an error).
std::string decode_closing_text(const DoubtCount& doubts);

// The whole report as /d prints it, without colours: the recording line,
// each file's paragraph, the closing line.
std::string decode_report_text(const RecordingFacts& facts, const DecodedTape& tape);
