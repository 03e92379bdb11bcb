// The MSX cassette file format, written through the sample writers. Every
// file on a tape, the user's or a loader program, is a header part (long
// silence, long sync, 10 identification bytes, 6-byte name, short silence)
// and data blocks (short sync, bytes). Both encoders write through these
// routines; a short write ends the run with error 13. Where the samples go
// is the sink's business: nothing here knows of files or the dialogue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tape/input_image.h"

// Identification bytes: what the MSX's CLOAD, LOAD and BLOAD look for.
inline constexpr std::uint8_t identification_bas = 0xD3;
inline constexpr std::uint8_t identification_bin = 0xD0;
inline constexpr std::uint8_t identification_asc = 0xEA;
inline constexpr std::size_t identification_count = 10;
inline constexpr std::uint8_t asc_end_of_file = 0x1A;

// The 6-character tape name of a first name: up to its first '.', at most
// six characters, padded with blanks. Not zero-terminated.
void make_tape_name(const char* first_name, char tape_name[6]);

// The identification bytes of a tape file of the given kind: BAS and ASC
// have their own, everything else travels as a binary file.
std::uint8_t identification_of(TapeFileType type);

// The WAV header (wav_header) through the sink.
void write_tape_start();

void write_header_part(std::uint8_t identification, const char tape_name[6]);
void write_data_block_sync();
// A block that is no file header but stands behind a long leader (a turbo
// loader's data or a protection block of a CAS image): the silences and
// sync of a header part around any number of bytes, so a loader of its own
// that waits for the long tone finds it.
void write_long_block(const std::uint8_t* bytes, std::size_t count);
void write_tape_bytes(const std::uint8_t* bytes, std::size_t count);
void write_repeated_byte(std::uint8_t value, std::size_t count);
void write_address_header(std::uint16_t start, std::uint16_t end, std::uint16_t exec);

// The data part of a tokenized BASIC file: one block of the image from
// offset 1 (the 0xFF marker stays behind) and 7 zero bytes.
void write_bas_data_part(const std::uint8_t* image, std::uint32_t size);

// The data part of a BASIC listing: blocks of 256 bytes, each opened by a
// short sync run, then 256 bytes 0x1A with no sync before them.
void write_asc_data_part(const std::uint8_t* image, std::uint32_t size);

// The final silence and the trailer.
void write_tape_end();

// One data block of a loader program: short sync, the address header of a
// program loaded and started at 0x9000, the loader, and its payload right
// behind it.
void write_loader_block(const std::uint8_t* loader, std::size_t loader_length, const std::uint8_t* payload,
                        std::size_t payload_length);

// One binary tape file carrying a loader program (and, behind it,
// `payload`): header part with 0xD0, then one data block with the address
// header 0x9000 / 0x9000 + length + payload - 1 / 0x9000.
void write_loader_file(const char tape_name[6], const std::uint8_t* loader, std::size_t loader_length,
                       const std::uint8_t* payload, std::size_t payload_length);
