// The MSX memory limits: what a tape may load and where a loader may move
// it, the refusals with their detail lines, and cartridge INIT addresses
// that would jump into a header.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "loaders/load_limits.h"
#include "loaders/loader_images.h"
#include "loaders/msx_memory.h"
#include "support/msx_images.h"
#include "tape/cartridge.h"
#include "tape/input_image.h"

namespace {

// Builds the cartridge half of the inputs: zero bytes behind the signature "AB" and the INIT word,
// low byte first, so rom(8192, 0x4010) begins 41 42 10 40. The tests hand such images, BIN images
// and bare address ranges to the limit checks, and compare the error code and the detail text. The
// size must be at least 4, since the four header bytes are written without a check.
Bytes rom(std::size_t size, std::uint16_t init)
{
    Bytes image(size, 0x00);
    image[0] = 'A';
    image[1] = 'B';
    image[2] = static_cast<std::uint8_t>(init);
    image[3] = static_cast<std::uint8_t>(init >> 8);
    return image;
}

// The expected texts below spell these addresses out, so a changed constant shows up here first
// and then in the wording. The floor is the stack top less the 256 reserved bytes: 0xF0A0 - 0x100
// = 0xEFA0.
TEST(MemoryLimits, AreTheMachineFacts)
{
    EXPECT_EQ(loader_load_address, 0x9000);
    EXPECT_EQ(basic_stack_top, 0xF0A0);
    EXPECT_EQ(basic_stack_floor, 0xEFA0);
    EXPECT_EQ(msx_work_area, 0xF380);
    EXPECT_EQ(copier_address, 0xF560);
    // From 0x9000 to 0xEF9F there are 24480 bytes. An image of 24253 leaves 227 of them for the
    // code loaded along with it, and one byte more ends at 0xEFA0, as the row
    // relocated_page_0_too_long expects.
    EXPECT_EQ(largest_one_part_relocated_image, 24253u);
}

// ---- refusals and their detail lines -------------------------------------------

struct DetailCase {
    const char* name;
    // Its first byte also chooses the check: 'A' goes to the cartridge check, any other value to
    // the BIN check. It must not be empty.
    Bytes image;
    std::uint16_t payload_address;  // BIN: where the loader's payload lands; 0 for a plain tape or a cartridge
    // 0 when the image is accepted.
    int error;
    // The whole text, compared exactly. It is "" for accepted images and also for error 25, which
    // is refused without a detail here.
    const char* detail;
};

void PrintTo(const DetailCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refusal : public testing::TestWithParam<DetailCase> {};

TEST_P(Refusal, NamesTheRangeAndTheLimit)
{
    const DetailCase& c = GetParam();
    // Starts empty, so an accepted image also proves that the check wrote nothing into it.
    std::string detail;
    const int error = c.image[0] == 'A'
                          ? check_cartridge_image(c.image.data(), static_cast<std::uint32_t>(c.image.size()), &detail)
                          : check_bin_image(c.image.data(), c.image.size(), c.payload_address, &detail);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(detail, c.detail);
}

// The first two rows sit on either side of the limit. The stub's payload begins at 0x90CE, so
// 24274 program bytes end at 0xEF9F and pass, while 24275 end at 0xEFA0 and are refused. The
// destination rows with 16 program bytes load far below the limit, so only the address they are
// moved to can refuse them. For INIT the edge is the 16-byte header: 0x4002 lies inside 0x4000 to
// 0x400F, and 0x4010 is the first address behind it.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    testing::Values(
        DetailCase{"bin_stub_load_reaches_the_stack", bin_image(0x9000, 0x9001, 0x9000, 24275), bin_stub_payload_address, 8,
                   "BLOAD would load 0x9000 to 0xEFA0, which reaches BASIC's stack at 0xEFA0: a tape may fill "
                   "memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept below it)."},
        DetailCase{"largest_bin_stub_load_has_no_detail", bin_image(0x9000, 0x9001, 0x9000, 24274),
                   bin_stub_payload_address, 0, ""},
        DetailCase{"chained_destination_up_to_ffff", bin_image(0xC000, 0xFFFF, 0xC000, 0x4000),
                   chained_bin_stub_payload_address, 8,
                   "The loader would move the program to 0xC000 to 0xFFFF, which reaches BASIC's stack at 0xEFA0 "
                   "and the loaders' copier at 0xF560: a tape may fill memory only up to 0xEF9F, below BASIC's "
                   "stack (STKTOP 0xF0A0, 256 bytes kept below it)."},
        DetailCase{"destination_in_the_work_area", bin_image(0xF400, 0xF40F, 0xF400, 16), bin_stub_payload_address, 8,
                   "The loader would move the program to 0xF400 to 0xF40F, which reaches the MSX's system work "
                   "area at 0xF400: a tape may fill memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, "
                   "256 bytes kept below it)."},
        DetailCase{"destination_in_the_string_space", bin_image(0xF100, 0xF10F, 0xF100, 16), bin_stub_payload_address, 8,
                   "The loader would move the program to 0xF100 to 0xF10F, which reaches BASIC's string space and "
                   "file buffers at 0xF100: a tape may fill memory only up to 0xEF9F, below BASIC's stack (STKTOP "
                   "0xF0A0, 256 bytes kept below it)."},
        DetailCase{"plain_bin_over_the_stack", bin_image(0xEF00, 0xF100, 0xEF00, 0x201), 0, 8,
                   "BLOAD would load 0xEF00 to 0xF100, which reaches BASIC's stack at 0xEFA0: BLOAD runs on that "
                   "stack itself (STKTOP 0xF0A0, 256 bytes kept below it), so a program may load below 0xEFA0 or "
                   "above 0xF09F only."},
        DetailCase{"conflicting_addresses_have_no_detail", bin_image(0xC001, 0xC000, 0xC000, 16), bin_stub_payload_address,
                   25, ""},
        DetailCase{"relocated_page_0_too_long", rom(24254, 0x0010), 0, 8,
                   "BLOAD would load 0x9000 to 0xEFA0, which reaches BASIC's stack at 0xEFA0: a tape may fill "
                   "memory only up to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept below it). An "
                   "image started in page 0 cannot go in two parts either: the restart that starts a two-part "
                   "image looks for cartridges from 0x4000 on only."},
        DetailCase{"init_0_is_a_basic_cartridge", rom(16384, 0x0000), 0, 14,
                   "INIT is 0x0000: a BASIC cartridge, whose program BASIC runs through the TEXT word of its "
                   "header. A tape can only jump to an INIT address."},
        DetailCase{"split_init_0_is_a_basic_cartridge", rom(32768, 0x0000), 0, 14,
                   "INIT is 0x0000: a BASIC cartridge, whose program BASIC runs through the TEXT word of its "
                   "header. A tape can only jump to an INIT address."},
        DetailCase{"init_inside_the_page_1_header", rom(8192, 0x4002), 0, 14,
                   "INIT is 0x4002, inside the image's own 16-byte header at 0x4000: a tape can only jump to code "
                   "behind the header."},
        DetailCase{"init_inside_the_direct_header", rom(8192, 0x800F), 0, 14,
                   "INIT is 0x800F, inside the image's own 16-byte header at 0x8000: a tape can only jump to code "
                   "behind the header."},
        DetailCase{"init_right_behind_the_header_accepted", rom(8192, 0x4010), 0, 0, ""},
        DetailCase{"init_0010_in_page_0_accepted", rom(8192, 0x0010), 0, 0, ""}),
    [](const testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

// ---- the ranges themselves -----------------------------------------------------------

struct RangeCase {
    const char* name;
    // Read only when plain is false, because check_clear_of_stack takes no kind.
    LoadRange kind;
    // Both ends belong to the range. They are 32 bits wide so that a row can run past the top of
    // memory, as 0x10100 does.
    std::uint32_t first, last;
    bool plain;  // check_clear_of_stack rather than check_below_stack
    int error;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Range : public testing::TestWithParam<RangeCase> {};

TEST_P(Range, IsRefusedFromTheLimitOn)
{
    const RangeCase& c = GetParam();
    std::string detail;
    const int error = c.plain ? check_clear_of_stack(c.first, c.last, &detail)
                              : check_below_stack(c.kind, c.first, c.last, &detail);
    EXPECT_EQ(error, c.error);
    // A refusal must come with words and an accepted range must leave none. The wording itself is
    // compared in the Refusal table.
    EXPECT_EQ(detail.empty(), c.error == 0);
}

// The two checks differ above the stack. check_below_stack has one upper limit, so a destination
// from 0xFF00 is refused although it starts beyond the stack. check_clear_of_stack refuses only
// ranges that touch 0xEFA0 to 0xF09F: 0xF09F alone fails, and 0xF0A0 to 0xFFFF passes.
INSTANTIATE_TEST_SUITE_P(
    Table, Range,
    testing::Values(RangeCase{"load_ending_at_ef9f", LoadRange::bload, 0x9000, 0xEF9F, false, 0},
                    RangeCase{"load_ending_at_efa0", LoadRange::bload, 0x9000, 0xEFA0, false, 8},
                    RangeCase{"load_past_the_top_of_memory", LoadRange::bload, 0x9000, 0x10100, false, 8},
                    RangeCase{"destination_starting_above_the_top", LoadRange::destination, 0xFF00, 0xFFFF, false, 8},
                    RangeCase{"plain_below_the_stack", LoadRange::bload, 0x8000, 0xEF9F, true, 0},
                    RangeCase{"plain_into_the_reserve", LoadRange::bload, 0x8000, 0xEFA0, true, 8},
                    RangeCase{"plain_last_stack_byte", LoadRange::bload, 0xF09F, 0xF09F, true, 8},
                    RangeCase{"plain_above_the_stack", LoadRange::bload, 0xF0A0, 0xFFFF, true, 0}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
