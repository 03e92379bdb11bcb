// The plan of a turbo tape, as data: a pure function of the payload.
//
// A turbo tape is two parts:
//   1. the first part: one standard BIOS binary file at a BIOS speed
//      (1200 baud by default: it loads everywhere), which BLOAD"CAS:",R
//      puts at LOADAD and starts: our turbo reader (reader, patched);
//   2. the turbo part (signal/turbo_signal.h): the payload in blocks of
//      turbo_block_payload_bytes, which the reader reads at the level's
//      speed into memory at stream_address, then unpacks when compressed,
//      and finishes by kind.
// The encoder writes: the first part's header part and loader block
// (tape_format.h, write_loader_file with `reader` and first_part_payload
// behind it) in first_part_form, then write_turbo_tape_part(tape,
// inverted), then the tape's end. total_data_bytes is the WAV's data size.
//
// Memory: the reader moves itself to turbo_reader_address, above BASIC's
// stack, and keeps its block buffer and block map in BASIC's line buffers
// (msx_memory.h); nothing a tape loads reaches them. The stream and the
// unpacked program keep the limits of today's loaders (load_limits.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "signal/signal_forms.h"
#include "signal/turbo_signal.h"

enum class TurboKind : std::uint8_t {
    bin = 0,        // a BLOAD binary: started at its exec address
    rom = 1,        // a 16 or 32 KB cartridge image at 4000h or 8000h: RAM mapped there, started at INIT
    bas = 2,        // a tokenized BASIC program: at TXTTAB, BASIC's pointers set, RUN typed
    bin_chain = 3,  // the BIN files of a /m chain, each started in turn, the next read when it returns
};

// One BIN file of a chain.
struct TurboChainFile {
    std::vector<std::uint8_t> bytes;  // without the 7-byte header
    std::uint16_t load_address = 0;
    std::uint16_t exec_address = 0;
};

// The most files a chain may hold on a turbo tape: the first, and the
// records of the others that the reader keeps (TURBO_CHAIN_MAX_RECORDS).
inline constexpr std::size_t turbo_max_chain_files = 7;

// What the tape carries, after the input's own checks.
struct TurboPayload {
    TurboKind kind = TurboKind::bin;
    // BIN: the program bytes without the 7-byte header; ROM: the image;
    // BAS: the program without its leading 0xFF.
    std::vector<std::uint8_t> bytes;
    std::uint16_t load_address = 0;  // BIN start, ROM origin, BAS TXTTAB (basic_program_start)
    std::uint16_t exec_address = 0;  // BIN exec, ROM INIT; unused for BAS
    std::vector<TurboChainFile> chain;  // bin_chain: every file in order (the fields above unused)
};

// How one file travels in the turbo part.
struct TurboFilePlan {
    bool compressed = false;
    std::uint16_t stream_address = 0;
    std::uint16_t stream_length = 0;
    std::uint16_t destination = 0;
    std::uint16_t payload_length = 0;
    std::uint16_t exec_address = 0;
    std::size_t first_block = 0;  // index into TurboTape::blocks, and the first block's number
    std::size_t block_count = 0;
};

struct TurboOptions {
    int level = default_turbo_level;
    SignalForm first_part_form = SignalForm::sixteen_bit_1200;  // 16-bit forms only: the turbo part is 16-bit
    bool compress = true;  // compress when the tape gets shorter for it
};

struct TurboTape {
    TurboKind kind = TurboKind::bin;
    int level = default_turbo_level;
    SignalForm first_part_form = SignalForm::sixteen_bit_1200;

    bool compressed = false;
    std::uint16_t stream_address = 0;  // where the blocks' bytes go
    std::uint16_t stream_length = 0;   // bytes in the blocks (the compressed stream, or the payload)
    std::uint16_t destination = 0;     // where the program ends up (== stream_address unless compressed)
    std::uint16_t payload_length = 0;  // bytes of the program
    std::uint16_t exec_address = 0;    // BIN exec, ROM INIT, BAS: the end of the program (VARTAB)

    std::vector<std::uint8_t> reader;  // the first part's program, patched
    // Bytes behind the reader in the first part's file: a chain's records
    // of its further files (empty for one file). The first part's data
    // block is the address header, `reader`, then these.
    std::vector<std::uint8_t> first_part_payload;
    std::vector<TurboBlock> blocks;
    // Every file (one, or a chain's), and the blocks that start a file
    // after the first (for write_turbo_part's file_starts).
    std::vector<TurboFilePlan> files;
    std::vector<std::size_t> file_starts;

    // Frames at 44100 Hz of each part, and the WAV's data bytes.
    std::uint64_t first_part_frames = 0;    // header part and data block of the reader's file
    std::uint64_t turbo_part_frames = 0;    // as turbo_part_frames() counts them
    std::uint64_t final_silence_frames = 0; // the tape's end, as every tape
    std::uint64_t total_frames = 0;
    std::uint64_t total_data_bytes = 0;     // total_frames * 4

    double seconds() const { return static_cast<double>(total_frames) / turbo_sample_rate; }
};

struct TurboPlan {
    std::optional<TurboTape> tape;
    std::string refusal;  // why there is no tape: a line for the user
};

// The plan of `payload`, or a refusal (a kind not offered, a payload that
// does not fit, an 8-bit first part).
TurboPlan plan_turbo_tape(const TurboPayload& payload, const TurboOptions& options = {});

// Frames of one standard tape file in a BIOS form: its header part and one
// data block of `data_bytes` bytes (a binary's 6 address bytes included),
// without the tape's final silence.
std::uint64_t bios_file_frames(SignalForm form, std::size_t data_bytes);

// The turbo part of `tape`: write_turbo_part with its level, blocks and
// file starts. 0 or 1 as every writer.
int write_turbo_tape_part(const TurboTape& tape, bool inverted);

// The first part's program for `tape`'s parameters, patched: the image of
// turbo_reader.asm with the resident's parameters filled in.
std::vector<std::uint8_t> patched_turbo_reader(const TurboTape& tape);
