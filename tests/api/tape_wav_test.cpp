// Every kind of input, at every speed and form: the WAV and the CAS the
// library makes in memory are the ones tonelux2 writes, byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program_tapes.h"

namespace {

// Makes tapes from the same files with the program and with the library and compares the results
// in memory. A row's turbo level selects the table of forms; for each form the test compares the
// WAV, then the reported facts, then the CAS image, and for 8-bit tapes also the 16-bit form taken
// from the same handle. A second test checks the callback route: the chunks handed to collect,
// joined in order, must equal the WAV obtained in one piece, or its sample frames alone.
struct TapeRow {
    const char* name;
    std::vector<InputFile> (*files)();
    int turbo;
};

// Listing lines end in a bare LF here. The same file is used alone and as the second file of a
// tape, so both paths meet these line ends.
std::vector<InputFile> lf_listing()
{
    return {{"lines.asc", text("10 PRINT \"UNIX\"\n20 PRINT \"LINE ENDS\"\n30 GOTO 10\n")}};
}

// A turbo of 0 runs the row through the eight standard forms, any other level through the four
// turbo forms. The ranges of the added binaries match their lengths, for example 0xA000 to 0xA0FF
// for 256 bytes, so they are accepted.
const TapeRow rows[] = {
    {"bas", [] { return std::vector<InputFile>{example("hello.bas")}; }, 0},
    {"bas_named_in_capitals", [] { return std::vector<InputFile>{{"HELLO.BAS", example("hello.bas").bytes}}; }, 0},
    {"asc", [] { return std::vector<InputFile>{example("hello.asc")}; }, 0},
    {"asc_of_several_blocks", [] { return std::vector<InputFile>{{"long.asc", asc_image(700)}}; }, 0},
    {"asc_with_lf_line_ends", lf_listing, 0},
    {"bin", [] { return std::vector<InputFile>{example("hello.bin")}; }, 0},
    {"rom_8k", [] { return std::vector<InputFile>{example("hello.rom")}; }, 0},
    {"rom_16k_page_1", [] { return std::vector<InputFile>{{"page1.rom", rom_image(16384, 0x4010)}}; }, 0},
    {"rom_16k_page_2", [] { return std::vector<InputFile>{{"page2.rom", rom_image(16384, 0x8010)}}; }, 0},
    {"rom_32k_split", [] { return std::vector<InputFile>{{"split.rom", rom_image(32768, 0x4010)}}; }, 0},
    {"cas", [] { return std::vector<InputFile>{cas_example("tape.cas")}; }, 0},
    {"multi_bas_and_asc", [] { return std::vector<InputFile>{example("hello.bas"), example("hello.asc")}; }, 0},
    {"multi_listing_with_lf_line_ends", [] { return std::vector<InputFile>{example("hello.bas"), lf_listing()[0]}; }, 0},
    {"multi_bin_chain",
     [] { return std::vector<InputFile>{example("hello.bin"), {"second.bin", bin_image(0xA000, 0xA0FF, 0xA000, 256)}}; },
     0},
    {"multi_bas_and_cas", [] { return std::vector<InputFile>{example("hello.bas"), cas_example("tape.cas")}; }, 0},
    {"turbo_1_bin", [] { return std::vector<InputFile>{example("hello.bin")}; }, 1},
    {"turbo_4_bin", [] { return std::vector<InputFile>{example("hello.bin")}; }, 4},
    {"turbo_4_bas", [] { return std::vector<InputFile>{{"big.bas", bas_image(3000)}}; }, 4},
    {"turbo_1_rom_16k", [] { return std::vector<InputFile>{{"page1.rom", rom_image(16384, 0x4010)}}; }, 1},
    {"turbo_4_multi_bin_chain",
     [] {
         return std::vector<InputFile>{example("hello.bin"), {"second.bin", bin_image(0xA000, 0xA3FF, 0xA000, 1024)}};
     },
     4},
};

// The forms of a standard tape; a turbo tape is 16-bit only, and its
// speed is that of the reader's file.
const TapeChoice standard_forms[] = {
    {1200, false, false, 0}, {1200, false, true, 0}, {1200, true, false, 0}, {1200, true, true, 0},
    {2400, true, false, 0},  {2400, true, true, 0},  {3600, true, false, 0}, {3600, true, true, 0},
};
// The turbo field stays 0 here; the test writes the row's level into its own copy of each form.
const TapeChoice turbo_forms[] = {
    {1200, true, false, 0}, {1200, true, true, 0}, {2400, true, false, 0}, {3600, true, true, 0},
};

// Rows print by their names in the test list.
void PrintTo(const TapeRow& row, std::ostream* out)
{
    *out << row.name;
}

class TapeWav : public testing::TestWithParam<TapeRow> {};

TEST_P(TapeWav, IsTheProgramsWavAndCasAtEverySpeedAndForm)
{
    const TapeRow& row = GetParam();
    const std::vector<InputFile> files = row.files();
    std::vector<TapeChoice> forms;
    // The two arrays have different lengths and so different types; copying each into a vector
    // gives both branches one type, and lets form be changed without touching the constant tables.
    for (TapeChoice form : row.turbo != 0 ? std::vector<TapeChoice>(std::begin(turbo_forms), std::end(turbo_forms))
                                          : std::vector<TapeChoice>(std::begin(standard_forms), std::end(standard_forms))) {
        form.turbo = row.turbo;
        forms.push_back(form);
    }
    for (const TapeChoice& form : forms) {
        SCOPED_TRACE(choice_text(form));
        const ProgramTape expected = program_tape(files, form);
        ASSERT_EQ(expected.status, 0) << expected.errors;
        ASSERT_FALSE(expected.wav.empty());

        ApiTape tape(form);
        ASSERT_EQ(tape.created, TL_OK);
        const tl_status added = tape.add(files);
        ASSERT_EQ(added.code, TL_OK) << added.detail;
        // Starts at a value other than TL_OK, so a code that was left unset cannot pass for
        // success.
        int code = -1;
        const Bytes wav = tape.wav(0, &code);
        ASSERT_EQ(code, TL_OK);
        // Sizes are asserted first, and the contents are then compared as a plain truth value, so
        // a mismatch does not print two whole tapes.
        ASSERT_EQ(wav.size(), expected.wav.size());
        EXPECT_TRUE(wav == expected.wav) << "the WAVs differ";

        tl_tape_facts facts{};
        tl_status status;
        ASSERT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_OK);
        EXPECT_EQ(facts.wav_bytes, expected.wav.size());
        // The 93 bytes that are not samples are 44 in front of the data and 49 behind it, the same
        // split that the render test cuts off.
        EXPECT_EQ(facts.data_bytes, expected.wav.size() - 93);
        // One frame holds a sample for each channel: with 2 channels of 16 bits it takes 2 * 16 /
        // 8 = 4 bytes.
        EXPECT_EQ(facts.frames * facts.channels * facts.bits / 8, facts.data_bytes);
        // Only 1200 baud without wide and without turbo gives 8 bits. So {1200, false, true, 0}
        // expects 8, while {2400, true, false, 0} expects 16.
        EXPECT_EQ(facts.bits, form.wide || form.baud != 1200 || form.turbo != 0 ? 16u : 8u);
        EXPECT_EQ(facts.file_count, files.size());

        // A CAS input is its own CAS: the program writes none beside it.
        const bool cas_input = files.size() == 1 && files[0].name.ends_with(".cas");
        EXPECT_TRUE(tape.cas() == (cas_input ? files[0].bytes : expected.cas)) << "the CAS images differ";

        // Turbo rows do not come in here, as their forms are all wide.
        if (!form.wide && form.baud == 1200) {
            // The 16-bit form of an 8-bit tape is the program's 16-bit tape.
            TapeChoice wide = form;
            wide.wide = true;
            const ProgramTape wide_expected = program_tape(files, wide);
            ASSERT_EQ(wide_expected.status, 0) << wide_expected.errors;
            // Requests the 16-bit form from the handle already used for the 8-bit one, so this
            // also shows that the earlier calls did not fix the tape to one form.
            EXPECT_TRUE(tape.wav(1) == wide_expected.wav) << "the 16-bit forms differ";
            tl_tape_facts wide_facts{};
            ASSERT_EQ(tl_tape_facts_get(tape.tape, 1, &wide_facts, &status), TL_OK);
            EXPECT_EQ(wide_facts.wav_bytes, wide_expected.wav.size());
            EXPECT_EQ(wide_facts.sample_rate, 44100u);
            EXPECT_EQ(wide_facts.channels, 2u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TapeWav, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<TapeRow>& info) { return std::string(info.param.name); });

// The render gives the same bytes in chunks: the whole file with its
// header, or the sample frames alone.
struct Collected {
    Bytes bytes;
    std::size_t calls = 0;
};

// Appends each chunk in order of arrival, so the joined bytes do not depend on where the chunks
// were cut. It returns 0 every time, and the render is then expected to finish with TL_OK.
int collect(void* context, const std::uint8_t* bytes, std::size_t count)
{
    auto* c = static_cast<Collected*>(context);
    c->bytes.insert(c->bytes.end(), bytes, bytes + count);
    ++c->calls;
    return 0;
}

TEST(TapeRender, GivesTheWavOrItsSampleFramesAlone)
{
    for (const TapeChoice& form : {TapeChoice{1200, false, false, 0}, TapeChoice{2400, true, true, 0},
                                   TapeChoice{1200, true, false, 4}}) {
        SCOPED_TRACE(choice_text(form));
        ApiTape tape(form);
        ASSERT_EQ(tape.add({{"page1.rom", rom_image(16384, 0x4010)}}).code, TL_OK);
        const Bytes wav = tape.wav();
        // Guards the iterator arithmetic below: a WAV of 93 bytes or fewer would leave no sample
        // frames between the two cuts.
        ASSERT_GT(wav.size(), 93u);
        Collected whole;
        Collected frames;
        tl_status status;
        ASSERT_EQ(tl_tape_render(tape.tape, 0, 1, collect, &whole, &status), TL_OK) << status.detail;
        // The third argument is 0 here, for the frames alone; the 1 in the call above asks for the
        // whole file.
        ASSERT_EQ(tl_tape_render(tape.tape, 0, 0, collect, &frames, &status), TL_OK) << status.detail;
        EXPECT_TRUE(whole.bytes == wav);
        EXPECT_TRUE(frames.bytes == Bytes(wav.begin() + 44, wav.end() - 49));
        // Chunks, not one call per cell.
        EXPECT_LT(whole.calls, wav.size() / 4096 + 8);
    }
}

}  // namespace
