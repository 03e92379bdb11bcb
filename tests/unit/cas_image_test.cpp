// Reading CAS images into blocks, and writing blocks as writers do.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "tape/cas_image.h"

namespace {

// Compares what parse_cas finds in images built in memory with hand-counted blocks, then checks
// the recognition of an image and the appending of a block. Each parse case pairs an image with
// its expected blocks in file order. Expected offsets count from the start of the image and point
// just behind the eight-byte marker, so they move with whatever padding the image builder puts in.
// The last test goes round in a circle: blocks are written, parsed and compared with what was put
// in.
const Bytes marker(cas_marker, cas_marker + cas_marker_size);

Bytes filled(std::size_t count, std::uint8_t value)
{
    return Bytes(count, value);
}

// One block as parse_cas should report it: offset is the first byte behind the marker, and size
// runs to the next marker or the end of the image, padding included.
struct Expected {
    CasBlockKind kind;
    std::size_t offset;
    std::size_t size;
};

struct ParseCase {
    const char* name;
    Bytes image;
    std::vector<Expected> blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase; without it a failure would dump the bytes of the case.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto header = CasBlockKind::header;
constexpr auto data = CasBlockKind::data;
constexpr auto custom = CasBlockKind::custom;

std::vector<ParseCase> parse_cases()
{
    const Bytes bas_header = cas_header(0xD3, "GAME");
    const Bytes bin_header = cas_header(0xD0, "PROG");
    const Bytes asc_header = cas_header(0xEA, "LIST");
    // 200 + 56 = 256 bytes, one full listing block with 0x1A in its tail, which is what ends a
    // listing.
    const Bytes listing_end = concat({filled(200, 'A'), filled(56, 0x1A)});
    // Offsets add up as block start + padded length + 8 for the next marker. In the custom block
    // case 30 bytes are padded to 32, so the header is at 8 + 32 + 8 = 48 and its data at 48 + 16
    // + 8 = 72. The unaligned case has no padding: five bytes from 32 end at 37, and the next
    // header is at 45. A header needs ten equal id bytes and six name bytes, so both nine equal
    // bytes and fifteen bytes in total give a custom block.
    return {
        // Header 8..24, data from 32: 13 bytes, padded to 16 before the
        // next marker; the last block runs to the end.
        {"basic_header_and_its_data", cas_of({bas_header, filled(13, 0x41)}), {{header, 8, 16}, {data, 32, 13}}},
        {"listing_of_several_blocks",
         cas_of({asc_header, filled(256, 'A'), filled(256, 'B'), listing_end}),
         {{header, 8, 16}, {data, 32, 256}, {data, 296, 256}, {data, 560, 256}}},
        {"listing_ends_at_its_first_block_with_0x1a",
         cas_of({asc_header, listing_end, filled(20, 0x55)}),
         {{header, 8, 16}, {data, 32, 256}, {custom, 296, 20}}},
        {"binary_header_and_its_data", cas_of({bin_header, filled(40, 0x99)}), {{header, 8, 16}, {data, 32, 40}}},
        {"binary_file_keeps_every_block_up_to_the_next_header",
         cas_of({bin_header, filled(8, 1), filled(8, 2), bas_header, filled(8, 3)}),
         {{header, 8, 16}, {data, 32, 8}, {data, 48, 8}, {header, 64, 16}, {data, 88, 8}}},
        {"custom_block_before_any_header", cas_of({filled(30, 0x5A), bin_header, filled(8, 1)}),
         {{custom, 8, 32}, {header, 48, 16}, {data, 72, 8}}},
        {"nine_equal_bytes_are_no_header", cas_of({concat({filled(9, 0xD0), filled(7, 'X')})}), {{custom, 8, 16}}},
        {"ten_id_bytes_without_a_whole_name_are_no_header", cas_of({filled(15, 0xD0)}), {{custom, 8, 15}}},
        {"unaligned_markers_are_read",
         concat({marker, bas_header, marker, filled(5, 0x41), marker, bin_header, marker, filled(3, 0x42)}),
         {{header, 8, 16}, {data, 32, 5}, {header, 45, 16}, {data, 69, 3}}},
        // wav2cas leaves a byte behind a header; the data after it is
        // still the header's.
        {"junk_after_a_header_is_dropped",
         concat({marker, bas_header, Bytes{0x00, 0x37, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, marker, filled(8, 0x41)}),
         {{header, 8, 16}, {data, 40, 8}}},
        {"truncated_last_block_runs_to_the_end", concat({cas_of({bin_header}), marker, Bytes{0xFE, 0x00}}),
         {{header, 8, 16}, {data, 32, 2}}},
        {"marker_with_nothing_after_it_is_no_block", concat({cas_of({bas_header}), marker}), {{header, 8, 16}}},
        {"two_markers_in_a_row_hold_no_block", concat({marker, marker, filled(4, 7)}), {{custom, 16, 4}}},
        {"part_of_a_marker_at_the_end_is_bytes", concat({marker, filled(3, 7), slice(marker, 0, 7)}),
         {{custom, 8, 10}}},
        {"bytes_before_the_first_marker_belong_to_no_block", concat({filled(5, 0x11), marker, filled(2, 7)}),
         {{custom, 13, 2}}},
        {"marker_alone", marker, {}},
        {"empty_image", {}, {}},
        {"no_marker_at_all", filled(40, 0x1F), {}},
    };
}

class CasParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CasParse, FindsTheBlocks)
{
    const ParseCase& c = GetParam();
    const std::vector<CasBlock> blocks = parse_cas(c.image.data(), c.image.size());
    // Has to stop the test on a mismatch, because the loop indexes the expected list by the length
    // of the parsed one.
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].kind, c.blocks[i].kind) << "block " << i;
        EXPECT_EQ(blocks[i].offset, c.blocks[i].offset) << "block " << i;
        EXPECT_EQ(blocks[i].size, c.blocks[i].size) << "block " << i;
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Images, CasParse, testing::ValuesIn(parse_cases()),
                         [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(CasImage, IsRecognisedByItsFirstMarkerOnly)
{
    // A whole marker at offset 0 is required: seven of its eight bytes do not count, nor does a
    // marker one byte late. Null with length 0 gives false.
    EXPECT_TRUE(is_cas_image(marker.data(), marker.size()));
    EXPECT_FALSE(is_cas_image(marker.data(), marker.size() - 1));
    const Bytes late = concat({Bytes{0}, marker});
    EXPECT_FALSE(is_cas_image(late.data(), late.size()));
    EXPECT_FALSE(is_cas_image(nullptr, 0));
}

TEST(CasImage, AppendPadsToTheNextMultipleOfEight)
{
    Bytes image = {1, 2, 3};
    const Bytes block = {9, 9};
    // Three bytes are padded with five zeros to 8, the marker takes 8..16 and the block 16..18.
    // The end stays unpadded until something else is appended.
    append_cas_block(image, block.data(), block.size());
    EXPECT_EQ(image, concat({Bytes{1, 2, 3, 0, 0, 0, 0, 0}, marker, block}));
    // An empty block still pads and writes its marker: 18 grows to 24, and the marker brings it to
    // 32.
    append_cas_block(image, nullptr, 0);
    EXPECT_EQ(image.size(), 32u);
    EXPECT_EQ(slice(image, 24, 8), marker);
}

TEST(CasImage, WrittenBlocksReadBackAsWritten)
{
    // Lengths that end on and off a multiple of eight.
    const std::vector<Bytes> written = {cas_header(0xD0, "AB"), filled(7, 0xC3), filled(256, 0x10), filled(1, 0xFF)};
    const Bytes image = cas_of(written);
    const std::vector<CasBlock> blocks = parse_cas(image.data(), image.size());
    ASSERT_EQ(blocks.size(), written.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].offset % cas_alignment, 0u);
        // Zero padding stays with a block: it cannot be told from the
        // block's own trailing zeros.
        const Bytes read = slice(image, blocks[i].offset, blocks[i].size);
        EXPECT_EQ(slice(read, 0, written[i].size()), written[i]) << "block " << i;
        // The subtraction is unsigned, so a block read back too short wraps to a huge value and
        // fails as well. The seven-byte block comes back as eight, a difference of 1; the final
        // single byte has no padding behind it.
        EXPECT_LT(read.size() - written[i].size(), cas_alignment) << "block " << i;
    }
}

}  // namespace
