/*
 * Turns an error code and the refused image into one line of text, by looking at the image again
 * for the spot or the numbers that caused the refusal. refusal_reason is the outer entry: it
 * prefers words the check already produced and otherwise goes through describe_refusal, which
 * picks a describing helper by code. The helpers write only when they find something to say, and
 * so depend on describe_refusal having emptied the output first.
 */
#include "tape/refusal_detail.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "tape/cas_image.h"
#include "tape/input_image.h"

namespace {

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

void describe_line_end(const std::uint8_t* image, std::size_t size, char* out, std::size_t out_size)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < size; ++i) {
        if (image[i] == line_feed) {
            if (i > 0 && image[i - 1] != carriage_return) {
                std::snprintf(out, out_size,
                              "line %zu ends in a line feed alone (byte offset %zu); MSX listings need CR LF", line,
                              i);
                return;
            }
            ++line;
        }
    }
}

void describe_listing_byte(const std::uint8_t* image, std::size_t size, char* out, std::size_t out_size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // Uses the same test as classify_image, so the byte named is the one that stopped the scan
        // there.
        if (!listing_byte(image[i])) {
            std::snprintf(out, out_size,
                          "byte 0x%02X at offset %zu; neither a BAS, BIN or ROM file nor a BASIC listing", image[i],
                          i);
            return;
        }
    }
}

void describe_bin(int code, const std::uint8_t* image, std::size_t size, std::uint16_t payload_address, char* out,
                  std::size_t out_size)
{
    // Must come before bin_addresses, which reads the seven header bytes without knowing the size.
    if (size < bin_header_size) {
        std::snprintf(out, out_size, "%zu bytes, less than the %zu of a BIN header", size, bin_header_size);
        return;
    }
    const BinAddresses a = bin_addresses(image);
    const std::size_t program_bytes = size - bin_header_size;
    if (code == error_bin_header_conflict) {
        // One code covers two conflicts, so the order test of check_bin_image is repeated here to
        // tell them apart; when the order is right, the range must be longer than the file's
        // bytes.
        if (!(a.start <= a.end && a.start <= a.exec && a.exec <= a.end)) {
            std::snprintf(out, out_size,
                          "start 0x%04X, end 0x%04X, exec 0x%04X; a program starts at or before its end (its last "
                          "byte) and is run from inside it",
                          a.start, a.end, a.exec);
        } else {
            // The 1U makes the sum unsigned, as %u expects; 0x9000 to 0x9FFF prints as 4096.
            std::snprintf(out, out_size, "start 0x%04X to end 0x%04X is %u bytes; the file holds %zu", a.start, a.end,
                          a.end - a.start + 1U, program_bytes);
        }
        return;
    }
    // Without a loader nothing is written and the text stays empty. With one, 25600 bytes loaded
    // at 0x9000 end at 0xF3FF, past the work area's start at 0xF380.
    if (payload_address != 0) {
        std::snprintf(out, out_size,
                      "%zu program bytes loaded at 0x%04X end at 0x%04zX; the MSX's work area begins at 0x%04X",
                      program_bytes, payload_address, payload_address + program_bytes - 1, msx_work_area_start);
    }
}

void describe_cas_refusal(int code, char* out, std::size_t out_size)
{
    if (code == error_input_not_processable) {
        std::snprintf(out, out_size, "a CAS image with no block after its marker");
    } else if (code == error_not_supported_multi) {
        std::snprintf(out, out_size, "a CAS image; it cannot stand in a chain of binary files (the first is a BIN)");
    }
}

}  // namespace

void describe_refusal(int code, const std::uint8_t* image, std::size_t size, std::uint16_t payload_address, char* out,
                      std::size_t out_size)
{
    // Codes without a case below, and helpers that find nothing, leave this empty string as the
    // answer, so `out` needs room for at least one byte.
    out[0] = '\0';
    const bool bin = size > 0 && image[0] == bin_marker;
    // Decided before the code is looked at, because the cases below would describe a tape image as
    // a listing, a BIN or a cartridge.
    if (is_cas_image(image, size)) {
        describe_cas_refusal(code, out, out_size);
        return;
    }
    switch (code) {
    case error_crlf_sequence: describe_line_end(image, size, out, out_size); break;
    case error_format_not_supported: describe_listing_byte(image, size, out, out_size); break;
    case error_bin_header_conflict: describe_bin(code, image, size, payload_address, out, out_size); break;
    case error_input_not_processable:
        // The code is shared by several kinds of refusal, but only a BIN has header figures to
        // show; other images get no reason here.
        if (bin) {
            describe_bin(code, image, size, payload_address, out, out_size);
        }
        break;
    case error_rom_not_supported:
        // INIT is stored low byte first, so byte 3 is printed before byte 2: 41 42 10 40 shows
        // 0x4010. Bytes beyond a short image print as 00.
        std::snprintf(out, out_size, "a cartridge image of %zu bytes with INIT at 0x%02X%02X", size,
                      size > 3 ? image[3] : 0, size > 2 ? image[2] : 0);
        break;
    case error_not_supported_multi:
        std::snprintf(out, out_size, "a cartridge image; it can only be a tape of its own (/e)");
        break;
    case error_basic_after_binary:
        std::snprintf(out, out_size, "a BASIC program after a binary one; put BASIC programs first");
        break;
    default: break;
    }
}

void refusal_reason(int code, const std::uint8_t* image, std::size_t size, std::uint16_t payload_address,
                    const std::string& check_words, char* out, std::size_t out_size)
{
    // An empty string means the check left no words of its own, so the reason is worked out from
    // the code.
    if (check_words.empty()) {
        describe_refusal(code, image, size, payload_address, out, out_size);
        return;
    }
    std::snprintf(out, out_size, "%s", check_words.c_str());
    const std::size_t length = std::strlen(out);
    // Removes one line break at most. The copy may have been cut to out_size, so the test looks at
    // the end of `out` and not of check_words.
    if (length > 0 && out[length - 1] == '\n') {
        out[length - 1] = '\0';
    }
}
