// The words under an input's error message: what was wrong and where.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/errors.h"
#include "support/msx_images.h"
#include "tape/refusal_detail.h"

namespace {

// Each row gives an error code that is already decided, together with the image it was raised for,
// and the test compares the sentence describe_refusal makes of the two. The unnamed namespace
// keeps this type apart from the DetailCase of the load limits test, which has other fields.
struct DetailCase {
    const char* name;
    int code;
    Bytes image;
    // Rows whose detail does not depend on a load address leave it 0.
    std::uint16_t payload_address;
    // "" where the function has no words for this code and image.
    std::string detail;
};

void PrintTo(const DetailCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalDetail : public testing::TestWithParam<DetailCase> {};

TEST_P(RefusalDetail, NamesTheFault)
{
    const DetailCase& c = GetParam();
    char out[256];
    describe_refusal(c.code, c.image.data(), c.image.size(), c.payload_address, out, sizeof out);
    // The buffer is not cleared first, so describe_refusal has to write a closing zero even when
    // it has nothing to say.
    EXPECT_EQ(std::string(out), c.detail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusalDetail,
    testing::Values(
        DetailCase{"bare_line_feed_on_the_third_line", error_crlf_sequence, text("1 A\r\n2 B\r\n3 C\n"), 0,
                   "line 3 ends in a line feed alone (byte offset 13); MSX listings need CR LF"},
        DetailCase{"line_feed_as_first_byte_is_no_fault_but_counts_a_line", error_crlf_sequence,
                   text("\n1 A\r\n2 B\n"), 0,
                   "line 3 ends in a line feed alone (byte offset 9); MSX listings need CR LF"},
        DetailCase{"control_byte_in_a_listing", error_format_not_supported, text("10 PRINT\x07\r\n"), 0,
                   "byte 0x07 at offset 8; neither a BAS, BIN or ROM file nor a BASIC listing"},
        DetailCase{"exec_outside_the_program", error_bin_header_conflict, bin_image(0xC000, 0xC0FF, 0xD000, 256), 0,
                   "start 0xC000, end 0xC0FF, exec 0xD000; a program starts at or before its end (its last byte) and is run "
                   "from inside it"},
        DetailCase{"range_longer_than_the_file", error_bin_header_conflict, bin_image(0xC000, 0xC0FF, 0xC000, 10), 0,
                   "start 0xC000 to end 0xC0FF is 256 bytes; the file holds 10"},
        DetailCase{"header_cut_short", error_input_not_processable, Bytes{0xFE, 0x00, 0xC0, 0x10, 0xC0}, 0x90CE,
                   "5 bytes, less than the 7 of a BIN header"},
        DetailCase{"program_into_the_work_area", error_input_not_processable,
                   bin_image(0x9000, 0x9001, 0x9000, 0x62B3), 0x90CE,
                   "25267 program bytes loaded at 0x90CE end at 0xF380; the MSX's work area begins at 0xF380"},
        DetailCase{"size_refusal_of_a_basic_program_has_no_words_here", error_input_not_processable, bas_image(4),
                   0, ""},
        DetailCase{"cartridge_in_a_list", error_not_supported_multi, rom_image(16), 0,
                   "a cartridge image; it can only be a tape of its own (/e)"},
        DetailCase{"basic_after_binary", error_basic_after_binary, bas_image(30), 0,
                   "a BASIC program after a binary one; put BASIC programs first"},
        DetailCase{"cartridge_the_loaders_cannot_place", error_rom_not_supported, rom_image(32768, 0x5010), 0,
                   "a cartridge image of 32768 bytes with INIT at 0x5010"}),
    [](const testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

}  // namespace
