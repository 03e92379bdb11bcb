// --verify: the encoder decodes its own tape on the way to the sink and
// compares it with the blocks it meant to write; a tape that differs ends
// the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.h"

#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "decode/tape_verify.h"
#include "signal/sample_sink.h"
#include "support/memory_tape.h"
#include "support/msx_images.h"
#include "tape/encode_single.h"
#include "run/wav_sink.h"

namespace {

struct CompareCase {
    const char* name;
    std::vector<Bytes> decoded;
    bool clean;
    std::vector<Bytes> recorded;
    std::string difference;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeVerifyCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(DecodeVerifyCompare, SaysWhereTheTapeDiffers)
{
    const CompareCase& c = GetParam();
    std::vector<RecordedBlock> recorded;
    for (const Bytes& b : c.recorded) recorded.push_back({true, b});
    EXPECT_EQ(compare_with_record(c.decoded, c.clean, recorded), c.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeVerifyCompare,
    testing::Values(CompareCase{"same", {{1, 2}, {3}}, true, {{1, 2}, {3}}, ""},
                    CompareCase{"byte_differs", {{1, 2}, {4}}, true, {{1, 2}, {3}},
                                "block 2, byte 0: 0x04 read back, 0x03 written"},
                    CompareCase{"block_shorter", {{1}, {3}}, true, {{1, 2}, {3}}, "block 1: 1 bytes read back, 2 written"},
                    CompareCase{"block_missing", {{1, 2}}, true, {{1, 2}, {3}}, "1 blocks read back, 2 written"},
                    CompareCase{"byte_in_doubt", {{1, 2}}, false, {{1, 2}}, "a byte read back failed its checks"}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

void encode_verified(const Bytes& image, const char* name, int baud, SinkTap corrupting)
{
    prepare_single_tape(image, name, baud);
    program.settings.verify = 1;
    std::vector<std::uint8_t> wav;
    sink_to_memory(&wav);
    verify_begin();
    if (corrupting != nullptr) {
        sink_set_tap(corrupting, nullptr);
    }
    write_single_tape();
    verify_end();
    sink_to_wav_file();
    release_resources();
}

// Passes the tape on to the verifier with five samples from the 300000th sample
// byte turned over: a sink that corrupts what it is given.
void corrupting_tap(void*, const std::uint8_t* bytes, std::size_t count)
{
    static std::size_t seen = 0;
    constexpr std::size_t target = 300000;  // in the data block of the BIN
    std::vector<std::uint8_t> copy(bytes, bytes + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (seen + i >= target && seen + i < target + 5) {
            copy[i] = static_cast<std::uint8_t>(255 - copy[i]);
        }
    }
    seen += count;
    verify_tap(verify_tap_context(), copy.data(), copy.size());
}

// A cartridge of a little code and zero padding to its 16 KB, as a small
// game is: the blocks of mostly zero bytes once made the decoder doubt
// every other byte of a clean 3600-baud tape (a zero byte has no short
// cycle to measure, and counted as one it set the usual skew at nothing).
Bytes padded_cartridge()
{
    Bytes image(16384, 0);
    const Bytes code = rom_image(300, 0x4010);
    std::copy(code.begin(), code.end(), image.begin());
    return image;
}

TEST(DecodeVerify, CleanTapesPass)
{
    for (int baud : {1200, 2400, 3600}) {
        SCOPED_TRACE(baud);
        encode_verified(bin_image(0xC000, 0xC3FF, 0xC000, 1024), "prog.bin", baud, nullptr);
        encode_verified(rom_image(30000, 0x4010), "cart.rom", baud, nullptr);
        encode_verified(padded_cartridge(), "padded.rom", baud, nullptr);
        encode_verified(asc_image(600), "list.asc", baud, nullptr);
    }
    SUCCEED();
}

TEST(DecodeVerify, CorruptedSinkFailsTheRun)
{
    try {
        encode_verified(bin_image(0xC000, 0xC3FF, 0xC000, 1024), "prog.bin", 1200, corrupting_tap);
        ADD_FAILURE() << "a corrupted tape passed its verification";
    } catch (const EngineFailure& failure) {
        EXPECT_EQ(failure.code(), 13);
        EXPECT_NE(failure.detail().find(" The tape does not decode to what was written: "), std::string::npos)
            << failure.detail();
    }
}

}  // namespace
