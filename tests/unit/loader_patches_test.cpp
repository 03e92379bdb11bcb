/*
 * Holds the loader stubs and the functions that patch them to exact bytes. Small filled buffers
 * show what a patch writes and that the bytes around it stay as they were, and the part number is
 * also advanced inside a copy of a real stub. The layout table then fixes stub lengths, payload
 * addresses and field offsets, and a last test reads the stored texts through those offsets. A
 * change in the assembly that moves a field therefore fails here before a patch can write into the
 * wrong place.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"

namespace {

struct ChecksumCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t expected;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const ChecksumCase& c, std::ostream* os)
{
    *os << c.name;
}

class PayloadChecksum : public testing::TestWithParam<ChecksumCase> {};

TEST_P(PayloadChecksum, IsTheEightBitSum) {
    const ChecksumCase& c = GetParam();
    // With an empty vector data() may be null, so the function must not read through the pointer
    // when the count is 0.
    EXPECT_EQ(payload_checksum(c.bytes.data(), c.bytes.size()), c.expected);
}

// The sum is kept modulo 256: 0xFF + 0x02 = 0x101 leaves 0x01, and 1000 x 0x81 = 129000 = 503 x
// 256 + 232 leaves 0xE8.
INSTANTIATE_TEST_SUITE_P(
    Sums, PayloadChecksum,
    testing::Values(ChecksumCase{"no_bytes_sum_to_zero", {}, 0x00},
                    ChecksumCase{"single_byte", {0x5A}, 0x5A},
                    ChecksumCase{"sum_wraps_at_256", {0xFF, 0x02}, 0x01},
                    ChecksumCase{"many_bytes_wrap_repeatedly", std::vector<std::uint8_t>(1000, 0x81), 0xE8}),
    [](const testing::TestParamInfo<ChecksumCase>& info) { return std::string(info.param.name); });

// Three of the four bytes give 0x60. Reading the fourth as well would give 0xA0, so an overrun by
// one shows.
TEST(PayloadChecksum, StopsAtTheCount) {
    const std::uint8_t bytes[] = {0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(payload_checksum(bytes, 3), 0x60);
}

TEST(PatchStubHeader, WritesLittleEndianWordsAndTheChecksumOnly) {
    std::array<std::uint8_t, 12> image;
    // The filler value occurs in none of the patched fields, so an untouched byte can be told from
    // a written one.
    image.fill(0xEE);
    patch_stub_header(image.data(), 0xC000, 0x0000, 0xC00A, 0x5C);
    // The three words land at offsets 3, 5 and 7, low byte first, and the checksum at 9: 0xC00A
    // appears as 0x0A, 0xC0. Bytes 0 to 2 and those from 10 on must keep the filler, since in a
    // real stub they belong to other content.
    const std::array<std::uint8_t, 12> expected = {0xEE, 0xEE, 0xEE, 0x00, 0xC0, 0x00,
                                                   0x00, 0x0A, 0xC0, 0x5C, 0xEE, 0xEE};
    EXPECT_EQ(image, expected);
}

TEST(PatchTapeName, CopiesSixCharactersAndNothingMore) {
    std::array<std::uint8_t, 10> image;
    image.fill('x');
    // The name is longer than its field on purpose. Bytes 2 to 7 take "game  " with its padding,
    // and neither the seventh character nor a terminating zero may follow.
    patch_tape_name(image.data(), 2, "game  extra");
    EXPECT_EQ(std::string(image.begin(), image.end()), "xxgame  xx");
}

struct PartNumberCase {
    const char* name;
    // Two characters, as in the stub: a number below 10 is a digit and a space, so the field keeps
    // its width when the number grows.
    const char* before;
    const char* after;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const PartNumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdvancePartNumber : public testing::TestWithParam<PartNumberCase> {};

TEST_P(AdvancePartNumber, GivesTheNextPart) {
    const PartNumberCase& c = GetParam();
    // The brackets guard both sides of the field. A carry written one place too far, for instance
    // at the step from 9 to 10, would overwrite one of them.
    std::array<std::uint8_t, 4> image = {'<', static_cast<std::uint8_t>(c.before[0]),
                                         static_cast<std::uint8_t>(c.before[1]), '>'};
    advance_part_number(image.data(), 1);
    EXPECT_EQ(std::string(image.begin(), image.end()), std::string("<") + c.after + ">");
}

// The step from "9 " to "10" is the special one: the digit becomes 1 and the space turns into 0.
// From then on the second character counts.
INSTANTIATE_TEST_SUITE_P(
    Parts, AdvancePartNumber,
    testing::Values(PartNumberCase{"one_to_two", "1 ", "2 "}, PartNumberCase{"eight_to_nine", "8 ", "9 "},
                    PartNumberCase{"nine_gains_a_second_digit", "9 ", "10"},
                    PartNumberCase{"ten_to_eleven", "10", "11"},
                    PartNumberCase{"fifteen_to_sixteen", "15", "16"}),
    [](const testing::TestParamInfo<PartNumberCase>& info) { return std::string(info.param.name); });

TEST(AdvancePartNumber, CountsFromTheStoredPartOneToSixteen) {
    std::uint8_t image[chained_bin_stub_length];
    // The patch works in place, so it gets a copy and the assembled image stays unchanged for the
    // other tests.
    std::copy(chained_bin_stub_image, chained_bin_stub_image + chained_bin_stub_length, image);
    // The image starts at "1 ", so nine calls lead to "10" and fifteen to "16". The text in the
    // stub is the only counter, and each call reads what the last one wrote.
    for (int i = 0; i < 15; ++i) {
        advance_part_number(image, typing_stub_part_number_offset);
    }
    EXPECT_EQ(image[typing_stub_part_number_offset], '1');
    EXPECT_EQ(image[typing_stub_part_number_offset + 1], '6');
}

}  // namespace

// The layout the build read from the assembly is the tape format's: the
// lengths that place every payload, and the offsets every patch writes to.
struct LayoutCase {
    const char* name;
    std::size_t value;
    std::size_t expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoaderLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LoaderLayout, IsTheTapeFormat) {
    EXPECT_EQ(GetParam().value, GetParam().expected);
}

// A payload address is the load address 0x9000 plus the length of its stub: 206 = 0xCE gives
// 0x90CE and 367 = 0x16F gives 0x916F. A stub that changes length must therefore change both rows.
// The announcement takes 88 bytes from 227, so it ends at 314.
INSTANTIATE_TEST_SUITE_P(
    Layout, LoaderLayout,
    testing::Values(LayoutCase{"starter_stub_length", starter_stub_length, 163},
                    LayoutCase{"bin_stub_length", bin_stub_length, 206},
                    LayoutCase{"rom_stub_length", rom_stub_length, 227},
                    LayoutCase{"rom_part1_stub_length", rom_part1_stub_length, 378},
                    LayoutCase{"rom_part2_stub_length", rom_part2_stub_length, 254},
                    LayoutCase{"chained_bin_stub_length", chained_bin_stub_length, 367},
                    LayoutCase{"bin_stub_payload_address", bin_stub_payload_address, 0x90CE},
                    LayoutCase{"rom_stub_payload_address", rom_stub_payload_address, 0x90E3},
                    LayoutCase{"rom_part1_stub_payload_address", rom_part1_stub_payload_address, 0x917A},
                    LayoutCase{"rom_part2_stub_payload_address", rom_part2_stub_payload_address, 0x90FE},
                    LayoutCase{"chained_bin_stub_payload_address", chained_bin_stub_payload_address, 0x916F},
                    LayoutCase{"stub_start_word_offset", stub_start_word_offset, 3},
                    LayoutCase{"stub_end_word_offset", stub_end_word_offset, 5},
                    LayoutCase{"stub_exec_word_offset", stub_exec_word_offset, 7},
                    LayoutCase{"stub_checksum_offset", stub_checksum_offset, 9},
                    LayoutCase{"starter_stub_name_offset", starter_stub_name_offset, 14},
                    LayoutCase{"starter_stub_part_text_offset", starter_stub_part_text_offset, 21},
                    LayoutCase{"typing_stub_name_offset", typing_stub_name_offset, 21},
                    LayoutCase{"typing_stub_part_number_offset", typing_stub_part_number_offset, 33},
                    LayoutCase{"rom_part1_stub_tape_name_at", rom_part1_stub_tape_name_at, 21},
                    LayoutCase{"chained_bin_stub_announce_offset", chained_bin_stub_announce_offset, 227},
                    LayoutCase{"chained_bin_stub_announce_length", chained_bin_stub_announce_length, 88},
                    LayoutCase{"copier", copier, 0xF560},
                    LayoutCase{"loadad", loadad, 0x9000}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The stored texts sit at their offsets in the images as assembled.
TEST(LoaderLayout, TextsAreWhereTheOffsetsSay) {
    // Takes an explicit length because the texts lie inside the stub's code and data, where no
    // terminator can be relied on.
    auto text_at = [](const std::uint8_t* image, std::size_t offset, std::size_t length) {
        return std::string(image + offset, image + offset + length);
    };
    EXPECT_EQ(text_at(starter_stub_image, starter_stub_name_offset, tape_name_length), "binrom");
    EXPECT_EQ(text_at(starter_stub_image, starter_stub_part_text_offset, starter_stub_part_text_length), "part 1");
    EXPECT_EQ(text_at(rom_part1_stub_image, typing_stub_name_offset, tape_name_length), "binrom");
    EXPECT_EQ(text_at(rom_part1_stub_image, typing_stub_part_number_offset, 2), "2 ");
    // The chained stub is stored one number below its first use: it is advanced before each file,
    // so the first one announces "2 ". The two-part cartridge stub is stored with "2 " already.
    EXPECT_EQ(text_at(chained_bin_stub_image, typing_stub_part_number_offset, 2), "1 ");
    // 37 is the full length of the message, so a text moved by even one byte does not match.
    EXPECT_EQ(text_at(bin_stub_image, checking_stub_error_text_offset, 37), "[Tonelux2] Loading failed: CRC ERROR!");
    EXPECT_EQ(text_at(rom_part2_stub_image, checking_stub_error_text_offset, 37),
              "[Tonelux2] Loading failed: CRC ERROR!");
    EXPECT_EQ(text_at(chained_bin_stub_image, typing_stub_loading_text_offset, 39),
              "[Tonelux2] Loading file, please wait...");
}
