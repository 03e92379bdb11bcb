// A CAS image through the whole circle: /e makes a tape of it at every
// speed and form, /d decodes the WAV, and the CAS the decoder keeps holds
// the same blocks as the image, read as the CAS parser reads both.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/cas_blocks.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

// A custom block (a turbo loader's data, before any header), a BASIC
// program and a binary, each file a header and its data.
Bytes round_trip_image()
{
    const Bytes program = bas_image(300);
    const Bytes basic_data = concat({slice(program, 1, 299), Bytes(7, 0x00)});
    const Bytes binary = concat({address_header(0xC000, 0xC063, 0xC000), Bytes(100, 0xC9)});
    const Bytes turbo = concat({Bytes{0x55, 0xAA}, Bytes(61, 0x3C)});
    return cas_of({turbo, cas_header(0xD3, "GAME"), basic_data, cas_header(0xD0, "LOADER"), binary});
}

struct FormCase {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class CasThroughTheDecoder : public testing::TestWithParam<FormCase> {};

// The blocks of the CAS the decoder keeps of the tape /e makes of `image`
// with `options`.
std::vector<TapeBlock> decoded_cas_blocks(const Bytes& image, const std::vector<std::string>& options)
{
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.cas"), image);
    std::vector<std::string> arguments = {"/e", "game.cas"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const char* o : {"--no-mp3", "--no-play", "-q", "-f"}) arguments.push_back(o);
    const ToolResult encoded = run_tonelux(arguments, "", dir.path());
    EXPECT_EQ(encoded.status, 0) << encoded.output;

    // Decoded in a directory of its own, so the CAS there is the decoder's.
    ScratchDirectory out;
    write_file_bytes(out.file("tape.wav"), read_file_bytes(dir.file("game.wav")));
    const ToolResult decoded = run_tonelux({"/d", "tape.wav"}, "", out.path());
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_TRUE(file_present(out.file("tape.cas"))) << decoded.output;
    return cas_blocks(read_file_bytes(out.file("tape.cas")));
}

TEST_P(CasThroughTheDecoder, KeepsTheSameBlocks)
{
    const Bytes image = round_trip_image();
    const std::vector<TapeBlock> expected = cas_blocks(image);
    // The image is what it is meant to be: the custom block, two headers
    // with long leaders, their data with short ones.
    ASSERT_EQ(expected.size(), 5u) << describe(expected);
    EXPECT_EQ(std::vector<bool>({expected[0].long_leader, expected[1].long_leader, expected[2].long_leader,
                                 expected[3].long_leader, expected[4].long_leader}),
              std::vector<bool>({true, true, false, true, false}));
    const std::vector<TapeBlock> kept = decoded_cas_blocks(image, GetParam().options);
    EXPECT_EQ(kept, expected) << "kept:\n" << describe(kept) << "\nexpected:\n" << describe(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CasThroughTheDecoder,
    testing::Values(FormCase{"baud_1200_8_bit", {"--baud=1200", "--bits=8", "--normal"}},
                    FormCase{"baud_1200_16_bit", {"--baud=1200", "--bits=16", "--normal"}},
                    FormCase{"baud_1200_16_bit_inverted", {"--baud=1200", "--bits=16", "--inverted"}},
                    FormCase{"baud_2400", {"--baud=2400", "--normal"}},
                    FormCase{"baud_2400_inverted", {"--baud=2400", "--inverted"}},
                    FormCase{"baud_3600", {"--baud=3600", "--normal"}}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(CasThroughTheDecoderJunk, ByteAfterAHeaderIsDroppedAsTheParserDrops)
{
    // Some converters write a byte after each header, before the next
    // marker: it is no part of the header block the parser reads, so no
    // part of the tape, and the decoder's CAS holds the header alone.
    const Bytes marker = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
    const Bytes binary = concat({address_header(0xC000, 0xC00F, 0xC000), Bytes(16, 0xC9)});
    const Bytes image =
        concat({marker, cas_header(0xD0, "JUNK"), Bytes{0x37, 0, 0, 0, 0, 0, 0, 0}, marker, binary});
    const std::vector<TapeBlock> expected = {{true, cas_header(0xD0, "JUNK")}, {false, binary}};
    ASSERT_EQ(cas_blocks(image), expected) << describe(cas_blocks(image));
    const std::vector<TapeBlock> kept = decoded_cas_blocks(image, {"--baud=1200", "--bits=8", "--normal"});
    EXPECT_EQ(kept, expected) << describe(kept);
}

}  // namespace
