// Loading the input file into memory and deciding what kind of MSX file
// it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// The MSX's system work area begins at 0xF380; a program loaded over it
// destroys the variables that BASIC and the BIOS are running on.
inline constexpr std::uint32_t msx_work_area_start = 0xF380;

inline constexpr std::uint8_t bas_marker = 0xFF;
inline constexpr std::uint8_t bin_marker = 0xFE;
inline constexpr std::size_t bin_header_size = 7;

// Opens `path`, checks its size (5..33000, or up to max_cas_input_size for
// a CAS image) and reads it whole into the input_buffer slot; the file
// stays open in the input_file slot. Errors 5 to 9 end the run.
// A refusal's detail line names the path, followed by `list_note` (which
// input of a list it is, or nothing).
void load_input(const char* path, const char* list_note = "");

// The kind of an image (a CAS image first: its marker begins with a
// control byte that no listing holds), or the error code that refuses it
// (10: a control character a BASIC listing cannot hold). Returns 0 when
// the image is accepted; a listing with Unix line ends is one (see
// convert_listing_line_ends).
int classify_image(const std::uint8_t* image, std::size_t size, TapeFileType* type);

// Whether a byte may stand in a BASIC listing (text, line ends, the
// bytes 0x00..0x02 and the MSX end-of-file mark).
bool listing_byte(std::uint8_t byte);

// MSX BASIC reads a listing line by line, each ending in CR LF; a line
// that ends in LF alone (as every editor on Linux writes them) would run
// into the next one. The number of such bare line feeds in `image`.
std::size_t bare_line_feed_count(const std::uint8_t* image, std::size_t size);

// Writes `image` to `out` with a CR put before every bare line feed; `out`
// holds size + bare_line_feed_count(image, size) bytes.
void add_carriage_returns(const std::uint8_t* image, std::size_t size, std::uint8_t* out);

// Puts the listing held in the input_buffer slot in its CR LF form, and
// when `announce` prints one note line naming `name` if any line end was
// changed (under --quiet nothing). Error 5 ends the run when the longer
// form finds no memory.
void convert_listing_line_ends(const char* name, bool announce = true);

// The three addresses of a BIN image.
struct BinAddresses {
    std::uint16_t start;
    std::uint16_t end;   // address of the last byte, inclusive
    std::uint16_t exec;
};

BinAddresses bin_addresses(const std::uint8_t* image);

// 0 when a BIN image can go to tape behind a loader whose payload lands at
// `payload_address` (0: the image goes to its own addresses, no loader);
// otherwise the error code that refuses it: 25 for conflicting addresses
// (the end address is inclusive: a one-byte program has start == end, and
// a program may start at its last byte)
// or a range longer than the bytes the file holds, 8 for an image without
// a whole header, and 8 for one that would not fit the MSX's memory
// (load_limits.h): behind a loader, the loaded bytes or the destination
// reach BASIC's stack, the work area or the copier; on its own, its range
// covers BASIC's stack. For the memory refusals `detail` (when given)
// receives a line that names the range and the limit.
int check_bin_image(const std::uint8_t* image, std::size_t size, std::uint16_t payload_address,
                    std::string* detail = nullptr);
