// The turbo tapes' compression: an LZ format of our own, shaped for a
// small, fast Z80 decoder (src/loaders/turbo_unpack.inc, under 80 bytes,
// about 45 T-states a literal and 21 a matched byte) rather than for the
// last percent of ratio. A payload is sent compressed only where that makes
// the tape shorter; the plan decides, this file only packs and unpacks.
//
// The stream
//   Bits and whole bytes share one byte stream, in the order the decoder
//   takes them. Bits come from a bit byte, most significant bit first; when
//   the decoder needs a bit and the last bit byte is used up, the next byte
//   of the stream is the next bit byte. So a bit byte stands where the first
//   of its bits was needed, and the bytes of a token (a literal, an offset's
//   low byte) follow the bits that announced them.
//
//   stream  := token* end
//   token   := 0 byte                          a literal byte
//            | 1 gamma(L-1) gamma(H+1) byte    a match: L >= 2 bytes copied from
//                                              offset H*256 + byte + 1 back in the output
//   end     := 1 then sixteen pairs 0 0        a length that runs past 16 bits
//   gamma(v), 1 <= v <= 65535: v's bits below its leading one, most
//            significant first, each preceded by a 0; then a 1. So 1 is "1",
//            2 is "0 0 1", 3 is "0 1 1", 4 is "0 0 0 0 1".
//   L is at most 65536 and H at most 255, so an offset reaches 65536 bytes
//   back: the whole MSX address space.
//
// In place
//   The decoder reads forward and writes forward, so the compressed bytes can
//   lie at the END of the destination range and be unpacked over themselves:
//   with the output of n bytes going to D, put the c compressed bytes at
//   D + n + gap - c, where gap is turbo_in_place_gap() of the compressed
//   bytes. The rule behind it: the decoder never writes a byte at or past
//   the first byte it has not read yet (a literal is read before it is
//   written to the same address), and the stream starts at D or above. The
//   range used is then [D, D + n + gap). The gap is a few bytes for data
//   that packs (the end mark, read after the last byte is written, lies past
//   the output), and a little more than c - n for data that does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The compressed form of `data` (any length; offsets never reach further
// back than 65536 bytes). Deterministic: the same bytes give the same stream.
std::vector<std::uint8_t> turbo_compress(std::span<const std::uint8_t> data);

struct TurboCompressed {
    std::vector<std::uint8_t> bytes;
    std::size_t in_place_gap = 0;  // see "In place" above
};
TurboCompressed turbo_compress_in_place(std::span<const std::uint8_t> data);

// The original bytes, as the Z80 decoder gives them, or nothing when the
// stream is not one turbo_compress makes: it ends before its end mark,
// a match reaches back before the first byte, or the output would pass
// `output_limit` bytes. Bytes after the end mark are ignored.
std::optional<std::vector<std::uint8_t>> turbo_decompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t output_limit = 65536);

// How many bytes the stream needs past the end of its output to be unpacked
// in place (see "In place"); nothing for a stream turbo_decompress refuses.
std::optional<std::size_t> turbo_in_place_gap(std::span<const std::uint8_t> compressed,
                                              std::size_t output_limit = 65536);

// The number of bytes the stream takes, up to and with its end mark.
std::optional<std::size_t> turbo_compressed_length(std::span<const std::uint8_t> compressed,
                                                   std::size_t output_limit = 65536);
