// The polarity the report names, for every form this program writes and
// for the classic converters' sine tapes, in both polarities. At 2400 and
// 3600 baud both edge directions frame every byte cleanly, so the
// direction must come from the shape of the cycles, not from which track
// happened to read the block.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/tape_files.h"
#include "decode/wav_stream.h"
#include "support/decode_check.h"
#include "support/degraded_recording.h"
#include "support/memory_tape.h"
#include "support/msx_images.h"

namespace {

const Bytes polarity_bin = bin_image(0xC000, 0xC1FF, 0xC000, 512);

// The program's tape of `image` in memory, in the form and polarity given,
// verified on its way as --verify does.
Bytes own_tape(const Bytes& image, int baud, bool wide, bool inverted)
{
    return single_tape_in_memory(image, "prog.bin", baud, wide, inverted).wav;
}

enum class Form { own_1200_8_bit, own_1200_16_bit, own_2400, own_3600, classic_1200, classic_2400 };

struct PolarityCase {
    const char* name;
    Form form;
    bool inverted;
};

void PrintTo(const PolarityCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes tape_of(const PolarityCase& c)
{
    switch (c.form) {
    case Form::own_1200_8_bit: return own_tape(polarity_bin, 1200, false, c.inverted);
    case Form::own_1200_16_bit: return own_tape(polarity_bin, 1200, true, c.inverted);
    case Form::own_2400: return own_tape(polarity_bin, 2400, true, c.inverted);
    case Form::own_3600: return own_tape(polarity_bin, 3600, true, c.inverted);
    case Form::classic_1200:
        return to_wav(classic_tape(classic_bin_file(polarity_bin, "classc"), 1200, c.inverted), 8);
    case Form::classic_2400:
        return to_wav(classic_tape(classic_bin_file(polarity_bin, "classc"), 2400, c.inverted), 8);
    }
    return {};
}

class DecodePolarity : public testing::TestWithParam<PolarityCase> {};

TEST_P(DecodePolarity, EveryBlockAndFileNamesTheTapesPolarity)
{
    const PolarityCase& c = GetParam();
    const Bytes wav = tape_of(c);
    WavDecoding d = decode_wav_image(wav.data(), wav.size());
    ASSERT_EQ(d.read.verdict, WavVerdict::ok);
    ASSERT_FALSE(d.blocks.empty());
    const bool falling = !c.inverted;
    for (std::size_t i = 0; i < d.blocks.size(); ++i) {
        EXPECT_EQ(d.blocks[i].falling, falling) << "block " << i;
    }
    const std::vector<DecodedFile> files = assemble_files(d.blocks);
    ASSERT_FALSE(files.empty());
    bool image_found = false;
    for (const DecodedFile& f : files) {
        EXPECT_EQ(f.falling, falling) << "file " << std::string(f.tape_name, sizeof f.tape_name);
        EXPECT_FALSE(file_in_doubt(f));
        image_found = image_found || f.content == polarity_bin;
    }
    EXPECT_TRUE(image_found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodePolarity,
    testing::Values(PolarityCase{"own_1200_8_bit_normal", Form::own_1200_8_bit, false},
                    PolarityCase{"own_1200_8_bit_inverted", Form::own_1200_8_bit, true},
                    PolarityCase{"own_1200_16_bit_normal", Form::own_1200_16_bit, false},
                    PolarityCase{"own_1200_16_bit_inverted", Form::own_1200_16_bit, true},
                    PolarityCase{"own_2400_normal", Form::own_2400, false},
                    PolarityCase{"own_2400_inverted", Form::own_2400, true},
                    PolarityCase{"own_3600_normal", Form::own_3600, false},
                    PolarityCase{"own_3600_inverted", Form::own_3600, true},
                    PolarityCase{"classic_1200_normal", Form::classic_1200, false},
                    PolarityCase{"classic_1200_inverted", Form::classic_1200, true},
                    PolarityCase{"classic_2400_normal", Form::classic_2400, false},
                    PolarityCase{"classic_2400_inverted", Form::classic_2400, true}),
    [](const testing::TestParamInfo<PolarityCase>& info) { return std::string(info.param.name); });

}  // namespace
