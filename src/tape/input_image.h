// Loading the input file into memory and deciding what kind of MSX file
// it is.
#pragma once

#include <cstddef>
#include <cstdint>

enum TapeFileType : std::uint8_t {
    tape_type_none = 0,
    tape_type_bas = 1,  // tokenized MSX BASIC: first byte 0xFF
    tape_type_bin = 2,  // BLOAD binary: first byte 0xFE, then start, end, exec
    tape_type_rom = 3,  // cartridge image: "AB"
    tape_type_asc = 4,  // BASIC listing as plain text
    tape_type_unknown = 5,
    tape_type_cas = 6,  // CAS tape image: starts with the block marker, whatever its name
};

inline constexpr int format_name_size = 50;
// Indexed by TapeFileType - 1.
extern const char format_names[6][format_name_size];

inline constexpr std::uint32_t min_input_size = 5;
inline constexpr std::uint32_t max_input_size = 33000;
// A CAS image is a whole tape, often several files of a multi-load game,
// and is not bound by the 33000 bytes of one MSX file. Beyond this size its
// tape would not fit the 4 GB of a WAV file at any speed (at least 55
// samples a byte), so it is refused as it is measured, before it is read.
inline constexpr std::uint32_t max_cas_input_size = 96u << 20;

inline constexpr std::uint8_t bas_marker = 0xFF;
inline constexpr std::uint8_t bin_marker = 0xFE;
inline constexpr std::size_t bin_header_size = 7;

// Opens `path`, checks its size (5..33000, or up to max_cas_input_size for
// a CAS image) and reads it whole into the input_buffer slot; the file
// stays open in the input_file slot. Errors 5 to 9 end the run.
void load_input(const char* path);

// The kind of an image (a CAS image first: its marker begins with a
// control byte that no listing holds), or the error code that refuses it (10: a control
// character a BASIC listing cannot hold, 24: a line feed without carriage
// return). Returns 0 when the image is accepted.
int classify_image(const std::uint8_t* image, std::size_t size, TapeFileType* type);

// The three addresses of a BIN image.
struct BinAddresses {
    std::uint16_t start;
    std::uint16_t end;   // address of the last byte, inclusive
    std::uint16_t exec;
};

BinAddresses bin_addresses(const std::uint8_t* image);

// 0 when a BIN image can go to tape behind a loader whose payload lands at
// `payload_address` (0: the image goes to its own addresses, no loader);
// otherwise the error code that refuses it: 8 for an
// image without a whole header or with more program bytes than fit between
// the payload address and the MSX's work area, 25 for conflicting addresses
// or a range longer than the bytes the file holds.
int check_bin_image(const std::uint8_t* image, std::size_t size, std::uint16_t payload_address);
