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
    EXPECT_EQ(payload_checksum(c.bytes.data(), c.bytes.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sums, PayloadChecksum,
    testing::Values(ChecksumCase{"no_bytes_sum_to_zero", {}, 0x00},
                    ChecksumCase{"single_byte", {0x5A}, 0x5A},
                    ChecksumCase{"sum_wraps_at_256", {0xFF, 0x02}, 0x01},
                    ChecksumCase{"many_bytes_wrap_repeatedly", std::vector<std::uint8_t>(1000, 0x81), 0xE8}),
    [](const testing::TestParamInfo<ChecksumCase>& info) { return std::string(info.param.name); });

TEST(PayloadChecksum, StopsAtTheCount) {
    const std::uint8_t bytes[] = {0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(payload_checksum(bytes, 3), 0x60);
}

TEST(PatchStubHeader, WritesLittleEndianWordsAndTheChecksumOnly) {
    std::array<std::uint8_t, 12> image;
    image.fill(0xEE);
    patch_stub_header(image.data(), 0xC000, 0x0000, 0xC00A, 0x5C);
    const std::array<std::uint8_t, 12> expected = {0xEE, 0xEE, 0xEE, 0x00, 0xC0, 0x00,
                                                   0x00, 0x0A, 0xC0, 0x5C, 0xEE, 0xEE};
    EXPECT_EQ(image, expected);
}

TEST(PatchTapeName, CopiesSixCharactersAndNothingMore) {
    std::array<std::uint8_t, 10> image;
    image.fill('x');
    patch_tape_name(image.data(), 2, "game  extra");
    EXPECT_EQ(std::string(image.begin(), image.end()), "xxgame  xx");
}

struct PartNumberCase {
    const char* name;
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
    std::array<std::uint8_t, 4> image = {'<', static_cast<std::uint8_t>(c.before[0]),
                                         static_cast<std::uint8_t>(c.before[1]), '>'};
    advance_part_number(image.data(), 1);
    EXPECT_EQ(std::string(image.begin(), image.end()), std::string("<") + c.after + ">");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, AdvancePartNumber,
    testing::Values(PartNumberCase{"one_to_two", "1 ", "2 "}, PartNumberCase{"eight_to_nine", "8 ", "9 "},
                    PartNumberCase{"nine_gains_a_second_digit", "9 ", "10"},
                    PartNumberCase{"ten_to_eleven", "10", "11"},
                    PartNumberCase{"fifteen_to_sixteen", "15", "16"}),
    [](const testing::TestParamInfo<PartNumberCase>& info) { return std::string(info.param.name); });

TEST(AdvancePartNumber, CountsFromTheStoredPartOneToSixteen) {
    std::uint8_t image[chained_bin_stub_length];
    std::copy(chained_bin_stub_image, chained_bin_stub_image + chained_bin_stub_length, image);
    for (int i = 0; i < 15; ++i) {
        advance_part_number(image, typing_stub_part_number_offset);
    }
    EXPECT_EQ(image[typing_stub_part_number_offset], '1');
    EXPECT_EQ(image[typing_stub_part_number_offset + 1], '6');
}

}  // namespace
