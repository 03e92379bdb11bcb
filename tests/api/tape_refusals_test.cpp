// What the library refuses, it refuses as tonelux2 does: the same code and
// the same detail text for the same input, and the tape keeps every file
// it had.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "program_tapes.h"

namespace {

// Puts the same unacceptable input to the program, through program_tape, and to the library,
// through ApiTape, and compares the two answers. A table row supplies the files, the turbo level
// and the code; the parameterised test checks the program against the row first, then takes the
// program's error output as the detail expected of the library. Other tests go to the library's
// functions directly with bad options, null pointers or one file too many, and hold its details
// against literal texts. The last one asks for a 16-bit form that is too large, on a tape whose
// 8-bit form is accepted.
struct RefusalRow {
    const char* name;
    std::vector<InputFile> (*files)();
    int turbo;
    int code;  // what both refuse with
};

// Serves the rows whose single file is refused, so the tape in those rows ends up with no file at
// all.
std::vector<InputFile> one(const char* name, Bytes bytes)
{
    return {{name, std::move(bytes)}};
}

// The files are built by captureless lambdas, so a row makes its images when its test runs. In a
// row of several files the last one has to be the refused one, because the test expects
// files.size() - 1 files to remain. Example of a conflict: 0xA000 to 0xA0FF spans 256 bytes, but
// short.bin is built with 16.
const RefusalRow rows[] = {
    {"shorter_than_5_bytes", [] { return one("tiny.bas", {0xFF, 1, 2}); }, 0, TL_ERROR_INPUT_NOT_PROCESSABLE},
    {"longer_than_33000_bytes", [] { return one("huge.bas", bas_image(33001)); }, 0, TL_ERROR_INPUT_NOT_PROCESSABLE},
    {"control_characters_in_a_listing", [] { return one("noise.asc", text("10 PRINT\x03\r\n")); }, 0,
     TL_ERROR_FORMAT_NOT_SUPPORTED},
    {"bin_end_before_start", [] { return one("bad.bin", bin_image(0xA000, 0x9000, 0xA000, 16)); }, 0,
     TL_ERROR_BIN_HEADER_CONFLICT},
    {"bin_range_longer_than_the_file", [] { return one("short.bin", bin_image(0xA000, 0xA0FF, 0xA000, 16)); }, 0,
     TL_ERROR_BIN_HEADER_CONFLICT},
    {"bin_over_the_work_area", [] { return one("high.bin", bin_image(0xF000, 0xF3FF, 0xF000, 1024)); }, 0,
     TL_ERROR_INPUT_NOT_PROCESSABLE},
    {"rom_whose_init_is_0", [] { return one("basic.rom", rom_image(8192, 0x0000)); }, 0, TL_ERROR_ROM_NOT_SUPPORTED},
    {"cas_marker_with_nothing_behind",
     [] { return one("empty.cas", Bytes{0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74}); }, 0,
     TL_ERROR_INPUT_NOT_PROCESSABLE},
    {"name_longer_than_12_characters", [] { return one("longer_name.bas", bas_image(100)); }, 0,
     TL_ERROR_INCORRECT_PARAMETER},
    {"turbo_of_a_listing", [] { return one("hello.asc", example("hello.asc").bytes); }, 4,
     TL_ERROR_FORMAT_NOT_SUPPORTED},
    {"multi_with_a_cartridge",
     [] { return std::vector<InputFile>{example("hello.bas"), example("hello.rom")}; }, 0,
     TL_ERROR_NOT_SUPPORTED_MULTI},
    {"multi_cartridge_first",
     [] { return std::vector<InputFile>{example("hello.rom"), example("hello.bas")}; }, 0,
     TL_ERROR_NOT_SUPPORTED_MULTI},
    {"multi_basic_after_a_binary",
     [] { return std::vector<InputFile>{example("hello.bin"), example("hello.bas")}; }, 0,
     TL_ERROR_BASIC_AFTER_BINARY},
    {"multi_file_under_10_bytes",
     [] { return std::vector<InputFile>{example("hello.bas"), {"small.bas", bas_image(8)}}; }, 0,
     TL_ERROR_READ_INPUT},
    {"multi_turbo_with_basic",
     [] { return std::vector<InputFile>{example("hello.bin"), {"next.bas", bas_image(100)}}; }, 4,
     TL_ERROR_BASIC_AFTER_BINARY},
    {"multi_turbo_of_a_plain_tape",
     [] { return std::vector<InputFile>{example("hello.bas"), example("hello.asc")}; }, 4,
     TL_ERROR_NOT_SUPPORTED_MULTI},
};

// The detail line under the message on the program's standard error.
std::string program_detail(const ProgramTape& tape)
{
    // The message is looked up from the exit status, so the status and the printed text have to
    // agree before a detail is extracted.
    const std::string opening = std::string("\n\n") + tl_error_message(tape.status);
    // Comparing from position 0 also works when errors is shorter than the opening: the texts are
    // then unequal and nothing is thrown.
    if (tape.errors.compare(0, opening.size(), opening) != 0) {
        return "(no message " + opening + " in: " + tape.errors + ")";
    }
    // Keeps the leading space and the final newline, which belong to the detail. With "\n\n", a
    // message M and " x\n" in errors, the result is " x\n"; with nothing after M it is empty.
    return tape.errors.substr(opening.size());
}

// Rows print by their names in the test list.
void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class TapeRefusal : public testing::TestWithParam<RefusalRow> {};

// The order matters: the program's answer is settled first, since the library's detail is judged
// by it.
TEST_P(TapeRefusal, HasTheProgramsCodeAndDetailAndLosesNoFile)
{
    const RefusalRow& row = GetParam();
    const std::vector<InputFile> files = row.files();
    const TapeChoice choice{1200, false, false, row.turbo};
    const ProgramTape expected = program_tape(files, choice);
    // Stops here if the row's code is not what the program gives, before the library is measured
    // against a wrong expectation.
    ASSERT_EQ(expected.status, row.code) << expected.errors;
    EXPECT_TRUE(expected.wav.empty());

    ApiTape tape(choice);
    ASSERT_EQ(tape.created, TL_OK);
    const tl_status refused = tape.add(files);
    EXPECT_EQ(refused.code, row.code);
    EXPECT_EQ(std::string(refused.detail), program_detail(expected));

    // The files before the refused one are all still there.
    tl_tape_facts facts{};
    tl_status status;
    if (files.size() > 1) {
        ASSERT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_OK) << status.detail;
        // With hello.bas followed by hello.rom, one file must remain: the refusal neither adds the
        // cartridge nor drops the BASIC file.
        EXPECT_EQ(facts.file_count, files.size() - 1);
    } else {
        // After a sole file is refused the tape counts as empty: its facts are unavailable and its
        // load command is an empty string, not null.
        EXPECT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_ERROR_INSUFFICIENT_INFORMATION);
        EXPECT_STREQ(tl_tape_load_command(tape.tape), "");
    }
}

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Inputs, TapeRefusal, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<RefusalRow>& info) { return std::string(info.param.name); });

TEST(TapeOptions, RefusesChoicesTheProgramHasNot)
{
    struct Row {
        const char* name;
        tl_tape_options options;
        const char* detail;
    };
    // Each row spoils one field and leaves the others acceptable, so the detail can be about that
    // field alone.
    const Row rows[] = {
        {"a speed of no form", {1800, 0, 0, 0, 0}, " baud=1800: not one of 1200, 2400 or 3600 (baud)\n"},
        {"a sample form of no number", {1200, 2, 0, 0, 0}, " wide=2: not one of 0 (8-bit) or 1 (16-bit)\n"},
        {"a polarity of no number", {1200, 0, -1, 0, 0}, " inverted=-1: not one of 0 (normal) or 1 (inverted)\n"},
        {"a turbo level beyond the fastest", {1200, 1, 0, 5, 0},
         " turbo_level=5: not one of 0 (a standard tape), 1, 2, 3 or 4\n"},
    };
    for (const Row& r : rows) {
        // The handle starts as its own address, a value that is not null and is not dereferenced.
        // The null check below therefore passes only if the failed create has cleared it.
        tl_tape* tape = reinterpret_cast<tl_tape*>(&tape);
        tl_status status;
        EXPECT_EQ(tl_tape_create(&r.options, &tape, &status), TL_ERROR_INCORRECT_VALUE) << r.name;
        EXPECT_STREQ(status.detail, r.detail) << r.name;
        EXPECT_EQ(tape, nullptr) << r.name;
    }
}

TEST(TapeOptions, TakesTheOneFormOfFastTapesWhatever8BitSays)
{
    // The program asks no sample question at 2400 and 3600 baud or for a
    // turbo tape: wide = 0 there is the only form, not a refusal.
    for (const TapeChoice& choice : {TapeChoice{2400, false, false, 0}, TapeChoice{3600, false, true, 0},
                                     TapeChoice{1200, false, false, 4}}) {
        ApiTape tape(choice);
        ASSERT_EQ(tape.created, TL_OK) << choice_text(choice);
        ASSERT_EQ(tape.add({example("hello.bin")}).code, TL_OK);
        TapeChoice wide = choice;
        wide.wide = true;
        // The program is asked for the 16-bit form while the library's tape was created with wide
        // = false; equal bytes show that the library made the 16-bit tape anyway.
        const ProgramTape expected = program_tape({example("hello.bin")}, wide);
        ASSERT_EQ(expected.status, 0);
        EXPECT_TRUE(tape.wav() == expected.wav) << choice_text(choice);
    }
}

TEST(TapeFiles, AtMostFifteenOnATape)
{
    ApiTape tape({1200, false, false, 0});
    tl_status status;
    const Bytes bas = bas_image(100);
    // Fills the tape to its limit with f0.bas to f14.bas. The names differ and the contents are
    // equal, so the next call, with f15.bas, is refused for the count.
    for (int i = 0; i < 15; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bas";
        ASSERT_EQ(tl_tape_add_file(tape.tape, name.c_str(), bas.data(), bas.size(), &status), TL_OK) << status.detail;
    }
    EXPECT_EQ(tl_tape_add_file(tape.tape, "f15.bas", bas.data(), bas.size(), &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " f15.bas: a tape holds at most 15 files\n");
}

TEST(TapeFiles, NullArgumentsAreRefusedNotFollowed)
{
    ApiTape tape({1200, false, false, 0});
    tl_status status;
    const Bytes bas = bas_image(100);
    EXPECT_EQ(tl_tape_add_file(nullptr, "ab.bas", bas.data(), bas.size(), &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " no tape given (NULL)\n");
    EXPECT_EQ(tl_tape_add_file(tape.tape, nullptr, bas.data(), bas.size(), &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " a file needs a name (NULL given)\n");
    // A null pointer with a length of 100 is reported as missing bytes, whereas the same pointer
    // with a length of 0 below is judged by its size.
    EXPECT_EQ(tl_tape_add_file(tape.tape, "ab.bas", nullptr, 100, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " ab.bas: no bytes given (NULL)\n");
    // No bytes at all is the program's empty file.
    EXPECT_EQ(tl_tape_add_file(tape.tape, "ab.bas", nullptr, 0, &status), TL_ERROR_INPUT_NOT_PROCESSABLE);
    EXPECT_STREQ(status.detail, " ab.bas: 0 bytes; an input holds at least 5\n");
    tl_tape_facts facts;
    // None of the four refused calls above may leave a file behind, so the tape still reports that
    // it is empty.
    EXPECT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_ERROR_INSUFFICIENT_INFORMATION);
    EXPECT_STREQ(status.detail, " the tape has no file yet\n");
    // The status may be left out.
    EXPECT_EQ(tl_tape_add_file(tape.tape, "ab.bas", nullptr, 0, nullptr), TL_ERROR_INPUT_NOT_PROCESSABLE);
}

}  // namespace

namespace {

TEST(TapeForms, ASixteenBitFormBeyondAWavIsRefusedOnlyWhenAskedFor)
{
    // A custom block of 3 MB: some 330 MB of 8-bit tape, beyond 4 GB in
    // the 16-bit form.
    Bytes image{0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
    // Appends 3 x 1,048,576 = 3,145,728 bytes to the 8-byte marker. The size fields of a WAV are
    // 32 bits wide, which is what the 16-bit form would exceed.
    image.resize(image.size() + (3u << 20), 0x55);
    const InputFile cas{"big.cas", image};
    const ProgramTape expected = program_tape({cas}, {1200, true, false, 0});
    ASSERT_EQ(expected.status, TL_ERROR_INPUT_NOT_PROCESSABLE) << expected.errors;

    ApiTape tape({1200, false, false, 0});
    // Adding succeeds because the tape was created in the 8-bit form; the size of the other form
    // counts only when it is requested.
    ASSERT_EQ(tape.add({cas}).code, TL_OK);
    tl_tape_facts facts{};
    tl_status status;
    ASSERT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_OK) << status.detail;
    EXPECT_EQ(facts.bits, 8u);
    // The argument 1 requests the 16-bit form of the same tape, where 0 above gave the tape's own
    // 8-bit form.
    EXPECT_EQ(tl_tape_facts_get(tape.tape, 1, &facts, &status), TL_ERROR_INPUT_NOT_PROCESSABLE);
    EXPECT_EQ(std::string(status.detail), program_detail(expected));
    tl_buffer wav{};
    EXPECT_EQ(tl_tape_wav(tape.tape, 1, &wav, &status), TL_ERROR_INPUT_NOT_PROCESSABLE);
    // The refused call must leave no buffer behind, so there is nothing to free.
    EXPECT_EQ(wav.data, nullptr);
}

}  // namespace
