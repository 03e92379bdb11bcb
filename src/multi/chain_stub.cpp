#include "multi/chain_stub.h"

#include <cstring>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "tape/input_image.h"

namespace {

// Zero bytes are the Z80's NOP: the zeroed stretch falls through from the
// checksum check straight to the move.
constexpr std::uint8_t z80_nop = 0x00;

}  // namespace

void advance_chained_stub(std::uint8_t* stub, const char tape_name[6])
{
    patch_tape_name(stub, typing_stub_name_offset, tape_name);
    advance_part_number(stub, typing_stub_part_number_offset);
}

void patch_chained_stub_payload(std::uint8_t* stub, const std::uint8_t* bin_image, bool last_file)
{
    const BinAddresses a = bin_addresses(bin_image);
    // The stub moves end word - start word bytes; the end word is one past
    // the program's last byte, so an end of 0xFFFF wraps to 0x0000.
    const auto end_word = static_cast<std::uint16_t>(a.end + 1);
    const std::size_t range = static_cast<std::size_t>(a.end - a.start) + 1;
    patch_stub_header(stub, a.start, end_word, a.exec, payload_checksum(bin_image + bin_header_size, range));
    if (last_file) {
        std::memset(stub + chained_bin_stub_announce_offset, z80_nop, chained_bin_stub_announce_length);
    }
}
