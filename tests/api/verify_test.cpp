// tl_tape_verify: the tape rendered, decoded and compared with the blocks
// written, as --verify does, for every kind of tape; and the misuse it
// refuses.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program_tapes.h"
#include "support/msx_images.h"
#include "tonelux/tonelux.h"

namespace {

// Builds a tape for each case, has the library verify it, and checks that verification leaves the
// rendered WAV unchanged. Separate tests cover a null tape, an empty tape and a verification
// started from a render's callback. For that last one, Inner carries the handle into the callback
// and the refusal back out, while the outer render's bytes are collected for comparison with an
// undisturbed WAV.
struct VerifyCase {
    const char* name;
    std::vector<InputFile> files;
    TapeChoice choice;
};

void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TapeVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(TapeVerify, ATapeAsWrittenDecodesToItsBlocks)
{
    const VerifyCase& c = GetParam();
    ApiTape tape(c.choice);
    ASSERT_EQ(tape.created, TL_OK);
    ASSERT_EQ(tape.add(c.files).code, TL_OK);
    tl_status status{};
    // Success has to be written by the call itself: with the code preset to -1, a status that is
    // left alone fails the check below.
    status.code = -1;
    EXPECT_EQ(tl_tape_verify(tape.tape, &status), TL_OK) << status.detail;
    EXPECT_EQ(status.code, TL_OK);
    EXPECT_STREQ(status.detail, "");
    // The tape is as it was: verified again, and rendered, it is the same.
    const Bytes before = tape.wav();
    // Runs on the handle that has just been verified and rendered, so neither step may use the
    // tape up.
    EXPECT_EQ(tl_tape_verify(tape.tape, &status), TL_OK) << status.detail;
    EXPECT_EQ(tape.wav(), before);
}

// The address ranges match the byte counts: 0xC000 to 0xC3FF is 1024 bytes and 0xB000 to 0xB1FF is
// 512. The chained cases use both files on one tape.
const Bytes small_bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
const Bytes second_bin = bin_image(0xB000, 0xB1FF, 0xB000, 512, 9);

INSTANTIATE_TEST_SUITE_P(
    Table, TapeVerify,
    testing::Values(VerifyCase{"bas_1200_8_bit", {{"game.bas", bas_image(300)}}, {1200, false, false, 0}},
                    VerifyCase{"asc_1200_16_bit_inverted", {{"list.asc", asc_image(700)}}, {1200, true, true, 0}},
                    VerifyCase{"bin_2400", {{"prog.bin", small_bin}}, {2400, true, false, 0}},
                    VerifyCase{"rom_3600_inverted", {{"cart.rom", rom_image(16384, 0x4010)}}, {3600, true, true, 0}},
                    VerifyCase{"multi_chained_bins", {{"prog.bin", small_bin}, {"next.bin", second_bin}},
                               {2400, true, false, 0}},
                    VerifyCase{"multi_basic_and_binary", {{"game.bas", bas_image(300)}, {"more.bin", second_bin}},
                               {1200, false, false, 0}},
                    VerifyCase{"turbo_bin_level_1", {{"prog.bin", small_bin}}, {1200, true, false, 1}},
                    VerifyCase{"turbo_rom_level_4", {{"cart.rom", rom_image(16384, 0x4010)}}, {2400, true, false, 4}},
                    VerifyCase{"turbo_chain_level_2", {{"prog.bin", small_bin}, {"next.bin", second_bin}},
                               {1200, true, false, 2}}),
    [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

TEST(TapeVerifyRefusal, NoTapeAndATapeWithoutFiles)
{
    tl_status status{};
    EXPECT_EQ(tl_tape_verify(nullptr, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " no tape was given\n");
    ApiTape empty({1200, false, false, 0});
    ASSERT_EQ(empty.created, TL_OK);
    // An existing tape without files gets a different code from a null handle, so a caller can
    // tell the two apart.
    EXPECT_EQ(tl_tape_verify(empty.tape, &status), TL_ERROR_INSUFFICIENT_INFORMATION);
    EXPECT_STREQ(status.detail, " the tape has no file yet\n");
    // The status pointer is optional; the return value alone still carries the code.
    EXPECT_EQ(tl_tape_verify(empty.tape, nullptr), TL_ERROR_INSUFFICIENT_INFORMATION);
}

}  // namespace

namespace {

struct Inner {
    tl_tape* tape;
    // The value -1 means that the verification has not been tried yet.
    int code = -1;
    std::string detail;
};

int verify_from_inside(void* context, const uint8_t*, size_t)
{
    auto* inner = static_cast<Inner*>(context);
    // A render may call back many times; only the first call tries the verification, so the first
    // answer is the one kept.
    if (inner->code == -1) {
        tl_status status{};
        inner->code = tl_tape_verify(inner->tape, &status);
        inner->detail = status.detail;
    }
    // Returns 0 whatever the verification answered, so its refusal is not passed on to the outer
    // render.
    return 0;
}

// Called from a render's callback, the verification is refused and the
// render it is inside goes on unharmed.
TEST(TapeVerifyRefusal, FromInsideARender)
{
    ApiTape tape({1200, false, false, 0});
    ASSERT_EQ(tape.add({{"game.bas", bas_image(300)}}).code, TL_OK);
    // Taken before the disturbed render, as the reference for its bytes.
    const Bytes alone = tape.wav();
    Inner inner{tape.tape, -1, {}};
    Bytes rendered;
    // The callback gets a single context pointer, so the two targets are bundled. The struct
    // points to locals of this test, which stay alive until the render has returned.
    struct Both {
        Inner* inner;
        Bytes* bytes;
    } both{&inner, &rendered};
    tl_status status{};
    const int code = tl_tape_render(
        tape.tape, 0, 1,
        [](void* context, const uint8_t* bytes, size_t count) {
            auto* b = static_cast<Both*>(context);
            // The chunk is stored before the nested call is made, so the collected bytes are
            // complete even where the verification is refused.
            b->bytes->insert(b->bytes->end(), bytes, bytes + count);
            return verify_from_inside(b->inner, bytes, count);
        },
        &both, &status);
    EXPECT_EQ(code, TL_OK) << status.detail;
    EXPECT_EQ(inner.code, TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_EQ(inner.detail, " the library was called from inside one of its own callbacks on the same thread\n");
    EXPECT_EQ(rendered, alone);
    // The refusal lasts only as long as the render: the same handle verifies normally once the
    // render has returned.
    EXPECT_EQ(tl_tape_verify(tape.tape, &status), TL_OK) << status.detail;
}

}  // namespace
