// The multi-file tape asked for from the first file on: a list /m takes may
// begin with a file /e refuses, and the tape of that list is /m's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_tapes.h"

namespace {

// A file /e refuses (a 0xFF with text behind it that is no tokenized
// program, as the fuzzer found) and /m takes as a listing: /m's rule looks
// at the first bytes only.
Bytes listing_that_e_refuses()
{
    return {0x17, 0x00, 0xff, 0x0e, 0x80, 0x0a, 0x00, 0x91, 0x20, 0x22, 0x48, 0x49, 0x22,
            0x00, 0x00, 0x00, 0x00, 0xff, 0x0e, 0x80, 0x0a, 0x00};
}

tl_tape* multi_tape(int multi)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    options.multi = multi;
    tl_tape* tape = nullptr;
    tl_status status;
    EXPECT_EQ(tl_tape_create(&options, &tape, &status), TL_OK) << status.detail;
    return tape;
}

TEST(TapeMulti, TakesTheListsTheProgramTakesFromTheirFirstFileOn)
{
    const std::vector<InputFile> files = {{"game.bin", listing_that_e_refuses()}, {"f02.bin", listing_that_e_refuses()}};
    const ProgramTape expected = program_tape(files, {1200, false, false, 0});
    ASSERT_EQ(expected.status, 0) << expected.errors;

    // Checked as the single-file tape it is while it is alone, the first
    // file is refused.
    tl_tape* by_count = multi_tape(0);
    tl_status status;
    EXPECT_EQ(tl_tape_add_file(by_count, files[0].name.c_str(), files[0].bytes.data(), files[0].bytes.size(),
                               &status),
              TL_ERROR_FORMAT_NOT_SUPPORTED);
    tl_tape_destroy(by_count);

    tl_tape* tape = multi_tape(1);
    for (const InputFile& f : files) {
        ASSERT_EQ(tl_tape_add_file(tape, f.name.c_str(), f.bytes.data(), f.bytes.size(), &status), TL_OK)
            << f.name << status.detail;
    }
    tl_buffer wav{};
    ASSERT_EQ(tl_tape_wav(tape, 0, &wav, &status), TL_OK) << status.detail;
    EXPECT_TRUE(Bytes(wav.data, wav.data + wav.size) == expected.wav) << "the WAVs differ";
    tl_buffer_free(&wav);
    tl_tape_destroy(tape);
}

TEST(TapeMulti, OfOneFileIsNoTapeYet)
{
    tl_tape* tape = multi_tape(1);
    const Bytes bas = example("hello.bas").bytes;
    tl_status status;
    ASSERT_EQ(tl_tape_add_file(tape, "hello.bas", bas.data(), bas.size(), &status), TL_OK) << status.detail;
    EXPECT_EQ(tl_tape_plan(tape, &status), TL_ERROR_INSUFFICIENT_INFORMATION);
    EXPECT_STREQ(status.detail, " a multi-file tape needs two files or more (one: multi=0)\n");
    tl_tape_destroy(tape);
}

TEST(TapeMulti, AnyOtherValueIsRefused)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    options.multi = 2;
    tl_tape* tape = nullptr;
    tl_status status;
    EXPECT_EQ(tl_tape_create(&options, &tape, &status), TL_ERROR_INCORRECT_VALUE);
    EXPECT_STREQ(status.detail, " multi=2: not one of 0 (by the number of files) or 1 (multi-file)\n");
    EXPECT_EQ(tape, nullptr);
}

}  // namespace
