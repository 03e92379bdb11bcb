// What kind of MSX file an image is, and which images are refused.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "tape/cartridge.h"
#include "tape/input_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal passed here ends at its first zero byte, so images that contain 0x00 are spelled as
// byte lists instead.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// One image and the answer expected for it. An error of 0 means accepted; with another error the
// type in the row is not compared.
struct ClassifyCase {
    const char* name;
    Bytes image;
    int error;
    TapeFileType type;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const ClassifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Classify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, DecidesByFirstBytesThenTextChecks)
{
    const ClassifyCase& c = GetParam();
    TapeFileType type = tape_type_none;
    EXPECT_EQ(classify_image(c.image.data(), c.image.size(), &type), c.error);
    if (c.error == 0) {
        EXPECT_EQ(type, c.type);
    }
}

// The first bytes win over the text checks: "ABCD\r\n" would pass as a listing, yet "AB" makes it
// a cartridge. Among listings a tab or form feed gives error 10 even when a bare LF is present
// too, while 0x1A, other low controls and bytes from 0x7F up pass.
INSTANTIATE_TEST_SUITE_P(
    Table, Classify,
    testing::Values(
        ClassifyCase{"ff_is_bas_whatever_follows", Bytes{0xFF, 0x09, 0x0A, 0x00, 0x01}, 0, tape_type_bas},
        ClassifyCase{"fe_is_bin", Bytes{0xFE, 0x00, 0x90, 0x10, 0x90, 0x00, 0x90}, 0, tape_type_bin},
        ClassifyCase{"ab_is_rom_even_as_text", text("ABCD\r\n"), 0, tape_type_rom},
        ClassifyCase{"crlf_text_is_asc", text("10 PRINT \"HI\"\r\n20 END\r\n"), 0, tape_type_asc},
        ClassifyCase{"tab_is_error_10", text("10 \tREM\r\n"), 10, tape_type_none},
        ClassifyCase{"form_feed_is_error_10", text("10 REM\x0c\r\n"), 10, tape_type_none},
        // Unix line ends are put right later (convert_listing_line_ends).
        ClassifyCase{"bare_lf_is_asc", text("10 REM\n20 END\r\n"), 0, tape_type_asc},
        ClassifyCase{"bare_cr_is_accepted", text("10 REM\r20 END\r"), 0, tape_type_asc},
        ClassifyCase{"tab_and_bare_lf_is_error_10", text("10 REM\n20\tEND\r\n"), 10, tape_type_none},
        ClassifyCase{"first_byte_lf_is_accepted", text("\n10 END\r\n"), 0, tape_type_asc},
        ClassifyCase{"eof_mark_low_controls_and_high_bytes_accepted",
                     Bytes{'1', '0', 0x1A, 0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF, '\r', '\n'}, 0, tape_type_asc}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

// Builds a binary image: the 0xFE mark, then start, end and exec addresses, low byte first, then
// the program. The program's length is given apart from the addresses, so a row can make the two
// disagree: bin(0xC000, 0xC0FF, 0xC000, 255) claims 256 bytes and holds 255.
Bytes bin(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes)
{
    Bytes image = {0xFE,
                   static_cast<std::uint8_t>(start),
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(end),
                   static_cast<std::uint8_t>(end >> 8),
                   static_cast<std::uint8_t>(exec),
                   static_cast<std::uint8_t>(exec >> 8)};
    // Growing the vector keeps the 7 header bytes and fills only the program with 0xC9.
    image.resize(7 + program_bytes, 0xC9);
    return image;
}

struct BinCase {
    const char* name;
    Bytes image;
    // Where the first program byte lands when the image travels behind a loader stub. The rows
    // with 0 are those where the image loads at its own addresses.
    std::uint16_t payload_address;
    int error;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const BinCase& c, std::ostream* os)
{
    *os << c.name;
}

class BinCheck : public testing::TestWithParam<BinCase> {};

TEST_P(BinCheck, RefusesImagesThatCannotLoad)
{
    const BinCase& c = GetParam();
    EXPECT_EQ(check_bin_image(c.image.data(), c.image.size(), c.payload_address), c.error);
}

// The end address is inclusive, so 0xC000..0xC0FF needs 256 bytes, and exec may equal the end but
// not pass it. Behind a stub the whole file counts, not just its range: 0x90CE + 24274 = 0xEFA0,
// so the last byte lands at 0xEF9F and one more is refused. At 0x916F, 161 bytes higher, the limit
// drops by 161 to 24113. With payload address 0 the range itself is judged: 30000 bytes pass with
// a two-byte range.
INSTANTIATE_TEST_SUITE_P(
    Table, BinCheck,
    testing::Values(BinCase{"one_byte_program", bin(0xC000, 0xC000, 0xC000, 1), 0x90CE, 0},
                    BinCase{"exec_equal_end", bin(0xC000, 0xC0FF, 0xC0FF, 256), 0x90CE, 0},
                    BinCase{"exec_one_past_end", bin(0xC000, 0xC0FF, 0xC100, 256), 0x90CE, 25},
                    BinCase{"end_below_start", bin(0xC001, 0xC000, 0xC001, 256), 0x90CE, 25},
                    BinCase{"exec_below_start", bin(0xC000, 0xC0FF, 0xBFFF, 256), 0x90CE, 25},
                    BinCase{"exec_equal_start", bin(0xC000, 0xC0FF, 0xC000, 256), 0x90CE, 0},
                    // The destination 0xC000..0xFFFF covers BASIC's stack, the work
                    // area and the copier: the move would end the loader mid-way.
                    BinCase{"end_ffff_reaches_the_stack_and_copier", bin(0xC000, 0xFFFF, 0xC000, 0x4000), 0x90CE, 8},
                    BinCase{"destination_ending_at_ef9f", bin(0xC000, 0xEF9F, 0xC000, 0x2FA0), 0x90CE, 0},
                    BinCase{"destination_reaching_efa0", bin(0xC000, 0xEFA0, 0xC000, 0x2FA1), 0x90CE, 8},
                    BinCase{"destination_over_the_copier", bin(0xF550, 0xF570, 0xF550, 0x21), 0x90CE, 8},
                    BinCase{"range_longer_than_file", bin(0xC000, 0xC0FF, 0xC000, 255), 0x90CE, 25},
                    BinCase{"more_bytes_than_range_accepted", bin(0xC000, 0xC00F, 0xC000, 300), 0x90CE, 0},
                    BinCase{"five_bytes_lack_a_header", Bytes{0xFE, 0, 0x90, 1, 0x90}, 0x90CE, 8},
                    BinCase{"six_bytes_lack_a_header", Bytes{0xFE, 0, 0x90, 1, 0x90, 0}, 0x90CE, 8},
                    // BLOAD loads the loader and every program byte from 0x9000 on;
                    // the last may land at 0xEF9F, below BASIC's stack.
                    BinCase{"largest_behind_bin_stub", bin(0x9000, 0x9001, 0x9000, 24274), 0x90CE, 0},
                    BinCase{"reaches_the_stack_behind_bin_stub", bin(0x9000, 0x9001, 0x9000, 24275), 0x90CE, 8},
                    BinCase{"largest_behind_chained_stub", bin(0x9000, 0x9001, 0x9000, 24113), 0x916F, 0},
                    BinCase{"reaches_the_stack_behind_chained_stub", bin(0x9000, 0x9001, 0x9000, 24114), 0x916F,
                            8},
                    BinCase{"own_addresses_have_no_limit_on_the_file", bin(0x9000, 0x9001, 0x9000, 30000), 0, 0},
                    BinCase{"own_addresses_over_the_stack", bin(0xEF00, 0xF100, 0xEF00, 0x201), 0, 8},
                    BinCase{"own_addresses_in_the_work_area", bin(0xFD9F, 0xFDA3, 0xFD9F, 5), 0, 0}),
    [](const testing::TestParamInfo<BinCase>& info) { return std::string(info.param.name); });

// A cartridge reduced to what the decision rests on: its size and the high byte of its init
// address.
struct RomCase {
    const char* name;
    std::uint32_t size;
    std::uint8_t init_high;
    RomKind kind;
    int error;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const RomCase& c, std::ostream* os)
{
    *os << c.name;
}

class Cartridge : public testing::TestWithParam<RomCase> {};

TEST_P(Cartridge, KindAndRefusal)
{
    const RomCase& c = GetParam();
    // The rest of the image stays zero. Offsets 2 and 3 hold the init address, low byte first, so
    // a row's size must be at least 4; the smallest here is 5.
    Bytes image(c.size, 0);
    image[0] = 'A';
    image[1] = 'B';
    image[2] = 0x10;
    image[3] = c.init_high;
    // The kind is checked for refused images as well, since it depends on size and init byte
    // alone: 24254 bytes with 0x3F are still "relocated", though error 8 follows.
    EXPECT_EQ(rom_kind(c.size, c.init_high), c.kind);
    EXPECT_EQ(check_cartridge_image(image.data(), c.size), c.error);
}

// Rows sit on both sides of each limit. At 24999 bytes an init byte of 0x80 gives a direct
// cartridge, while at 32768 the same byte gives a split one and is refused with 14. Split images
// accept 0x4F and 0x81 but not 0x50 or 0x80; direct ones accept 0xBF but not 0xC0.
INSTANTIATE_TEST_SUITE_P(
    Table, Cartridge,
    testing::Values(RomCase{"five_bytes_relocated", 5, 0x40, RomKind::relocated, 0},
                    // RomStub and the image are BLOAD'ed from 0x9000: 24253 bytes end
                    // at 0xEF9F, below BASIC's stack; longer page-1 images go in two
                    // parts, page-0 ones cannot.
                    RomCase{"largest_one_part_7f_relocated", 24253, 0x7F, RomKind::relocated, 0},
                    RomCase{"one_byte_more_7f_goes_in_two_parts", 24254, 0x7F, RomKind::split, 0},
                    RomCase{"24999_7f_goes_in_two_parts", 24999, 0x7F, RomKind::split, 0},
                    RomCase{"one_byte_more_40_goes_in_two_parts", 24254, 0x40, RomKind::split, 0},
                    RomCase{"largest_one_part_page_0_relocated", 24253, 0x3F, RomKind::relocated, 0},
                    RomCase{"one_byte_more_page_0_refused", 24254, 0x3F, RomKind::relocated, 8},
                    RomCase{"24999_page_0_refused", 24999, 0x00, RomKind::relocated, 8},
                    RomCase{"below_threshold_80_direct", 24999, 0x80, RomKind::direct, 0},
                    RomCase{"direct_bf_accepted", 8192, 0xBF, RomKind::direct, 0},
                    RomCase{"direct_in_page_3_refused", 8192, 0xC0, RomKind::direct, 14},
                    RomCase{"25000_split", 25000, 0x40, RomKind::split, 0},
                    RomCase{"33000_split", 33000, 0x12, RomKind::split, 0},
                    RomCase{"split_4f_accepted", 32768, 0x4F, RomKind::split, 0},
                    RomCase{"split_50_refused", 32768, 0x50, RomKind::split, 14},
                    RomCase{"split_80_refused", 32768, 0x80, RomKind::split, 14},
                    RomCase{"split_81_accepted", 32768, 0x81, RomKind::split, 0}),
    [](const testing::TestParamInfo<RomCase>& info) { return std::string(info.param.name); });

// Unix line ends: every LF without a CR before it gets one, and nothing
// else changes.
struct LineEndCase {
    const char* name;
    Bytes listing;
    // The number of LFs that lack a CR, which is also how many bytes the conversion adds.
    std::size_t bare;
    Bytes converted;
};

// GoogleTest finds this by argument type when it prints a parameter; without it the struct would
// be shown as raw bytes.
void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, BareLineFeedsBecomeCrLf)
{
    const LineEndCase& c = GetParam();
    EXPECT_EQ(bare_line_feed_count(c.listing.data(), c.listing.size()), c.bare);
    // The caller sizes the output: one extra byte for each bare LF. No listing here contains 0xEE,
    // so a position left unwritten fails the comparison.
    Bytes out(c.listing.size() + c.bare, 0xEE);
    add_carriage_returns(c.listing.data(), c.listing.size(), out.data());
    EXPECT_EQ(out, c.converted);
}

// An LF at the very start has nothing before it and counts as bare. In "\n\n" the second LF
// follows an LF, not a CR, so both get one. In "\r\r\n" the LF already has its CR, and the extra
// CR stays.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    testing::Values(LineEndCase{"crlf_unchanged", text("10 REM\r\n20 END\r\n"), 0, text("10 REM\r\n20 END\r\n")},
                    LineEndCase{"every_line_lf", text("10 REM\n20 END\n"), 2, text("10 REM\r\n20 END\r\n")},
                    LineEndCase{"mixed", text("10 REM\r\n20 END\n"), 1, text("10 REM\r\n20 END\r\n")},
                    LineEndCase{"first_byte_lf", text("\n10 END"), 1, text("\r\n10 END")},
                    LineEndCase{"two_lf_in_a_row", text("10 END\n\n"), 2, text("10 END\r\n\r\n")},
                    LineEndCase{"bare_cr_left_alone", text("10 REM\r20 END\r"), 0, text("10 REM\r20 END\r")},
                    LineEndCase{"cr_cr_lf_keeps_both", text("10\r\r\n"), 0, text("10\r\r\n")}),
    [](const testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.name); });

TEST(CartridgeAddresses, OriginsAndBases)
{
    // The relocated origin follows the init byte in 4 KB steps (0x41 gives 0x4000, 0x7F gives
    // 0x7000), whereas the direct origin stays at 0x8000 even for 0x90.
    EXPECT_EQ(relocated_origin(0x41), 0x4000);
    EXPECT_EQ(relocated_origin(0x00), 0x0000);
    EXPECT_EQ(relocated_origin(0x7F), 0x7000);
    EXPECT_EQ(direct_origin(0x80), 0x8000);
    EXPECT_EQ(direct_origin(0x90), 0x8000);
    EXPECT_EQ(split_base(0x12), 0x0000);
    EXPECT_EQ(split_base(0x40), 0x4000);
    // An init address in 0x8000..0xBFFF still gives base 0x4000, because a 32 KB image starting
    // there reaches up to 0xBFFF.
    EXPECT_EQ(split_base(0x9A), 0x4000);
}

}  // namespace
