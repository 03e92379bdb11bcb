// CAS images: the tape archive format of MSX emulators and tape players.
// A CAS is a sequence of blocks, each opened by the 8-byte marker that
// stands for a leader tone; silences are not stored. Writers put each
// marker at an offset that is a multiple of 8, padding with 0x00.
//
// Threat model: the image comes from outside. Parsing goes through a
// checked cursor over the span and never reads outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t cas_marker[8] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
inline constexpr std::size_t cas_marker_size = 8;
// Markers of a written image sit on multiples of this.
inline constexpr std::size_t cas_alignment = 8;
// A file header block: ten identification bytes and the six-byte name.
inline constexpr std::size_t cas_header_id_count = 10;
inline constexpr std::size_t cas_header_block_size = 16;

enum class CasBlockKind : std::uint8_t {
    header,  // ten equal bytes 0xD0, 0xD3 or 0xEA and a six-byte name: a long leader
    data,    // a block after a header, up to the next header: a short leader
    custom,  // anything else (turbo loaders, protection): a long leader
};

struct CasBlock {
    CasBlockKind kind;
    std::size_t offset;  // of the block's first byte (after its marker) in the image
    // A header: its 16 bytes (what follows them up to the next marker is
    // junk that some converters leave, or padding, and is not played).
    // Data and custom blocks: every byte up to the next marker or the end,
    // the padding before an aligned marker included (see decisions-cas.md:
    // zero padding cannot be told from a block's own trailing zeros, and
    // the MSX ignores bytes after the ones it asked for, so they stay).
    std::size_t size;
};

// The blocks of an image, in order; empty when the image holds no marker
// followed by at least one byte. Markers are found byte by byte, so an
// image whose markers are not aligned is read as well as an aligned one.
// Bytes before the first marker belong to no block. A block kind follows
// the tape: after a header come its data blocks up to the next header,
// except that an ASCII file ends with the first block holding 0x1A; a
// block outside any file is custom.
std::vector<CasBlock> parse_cas(const std::uint8_t* image, std::size_t size);

// True when `image` starts with the marker (a CAS whatever its name).
bool is_cas_image(const std::uint8_t* image, std::size_t size);

// True when a block's bytes are a file header: ten equal identification
// bytes of BASIC, binary or ASCII and room for the name.
bool is_cas_header(const std::uint8_t* bytes, std::size_t size);

// Appends one block to `out` as writers do: 0x00 up to the next multiple
// of 8, the marker, the bytes.
void append_cas_block(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size);
