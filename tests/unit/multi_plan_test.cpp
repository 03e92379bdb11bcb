// The plan of a multi-file tape: each file's kind under the multi-file
// rule, the checks that refuse a list before the WAV is touched, the
// FilePlan values, the exact data size, and the ChainedBinStub patches.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "multi/chain_stub.h"
#include "multi/file_plan.h"
#include "tape/tape_plan.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal passed here ends at its first zero byte, so texts made this way cannot contain one.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Builds a BIN file: the byte 0xFE, then start, end and exec with the low byte first, then the
// program. program_bytes is not checked against the range, so a row can make a file that holds
// less or more than its header names.
Bytes bin(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes)
{
    Bytes image = {0xFE,
                   static_cast<std::uint8_t>(start),
                   static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(end),
                   static_cast<std::uint8_t>(end >> 8),
                   static_cast<std::uint8_t>(exec),
                   static_cast<std::uint8_t>(exec >> 8)};
    for (std::size_t i = 0; i < program_bytes; ++i) {
        // Gives 1, 8, 15, 22 and so on, cut to 8 bits. Neighbouring bytes differ, so a checksum
        // over the wrong range comes out wrong.
        image.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    }
    return image;
}

// ---- the pre-scan's verdict on one file -------------------------------------

struct PrescanCase {
    const char* name;
    Bytes image;
    // The same image can pass on a plain tape and be refused in a chain, so several rows come in
    // pairs that differ mainly in this flag.
    bool loader_chain;
    // 0 when the file is accepted, otherwise the error number.
    int refusal;
    // Compared only for accepted files. Refused rows carry tape_type_none to fill the place.
    TapeFileType type;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const PrescanCase& c, std::ostream* os)
{
    *os << c.name;
}

class Prescan : public testing::TestWithParam<PrescanCase> {};

TEST_P(Prescan, ClassifiesByFirstBytesThenChecksContent)
{
    const PrescanCase& c = GetParam();
    TapeFileType type = tape_type_none;
    EXPECT_EQ(prescan_refusal(c.image.data(), c.image.size(), c.loader_chain, &type), c.refusal);
    // What the type holds after a refusal is left open, so no caller should rely on it.
    if (c.refusal == 0) {
        EXPECT_EQ(type, c.type);
    }
}

// The edges come from three limits. A header range may be shorter than the file but not longer:
// 0xC000 to 0xC010 needs 17 bytes, so 16 give error 25. A plain BIN must stay clear of 0xEFA0 to
// 0xF09F. A chained one must both load and land below 0xEFA0: of the 24480 bytes from 0x9000, the
// stub takes 367, which leaves 24113 for the program. The rows with 24113 and 24114 bytes land
// from 0x8000 to about 0xDE30, so only their load address decides.
INSTANTIATE_TEST_SUITE_P(
    Table, Prescan,
    testing::Values(
        PrescanCase{"cartridge_on_plain_tape_is_15", text("AB\x10\x40 rest of it"), false, 15, tape_type_none},
        PrescanCase{"cartridge_in_chain_is_15", text("AB\x10\x40 rest of it"), true, 15, tape_type_none},
        PrescanCase{"ff_is_bas", Bytes{0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 0, tape_type_bas},
        PrescanCase{"fe_is_bin_on_plain_tape", bin(0xC000, 0xC002, 0xC000, 3), false, 0, tape_type_bin},
        PrescanCase{"fe_is_bin_in_chain", bin(0xC000, 0xC002, 0xC000, 3), true, 0, tape_type_bin},
        PrescanCase{"tab_text_is_asc_without_character_check", text("10 \tREM\r\n20 END\r\n"), false, 0,
                    tape_type_asc},
        PrescanCase{"a_without_b_is_asc", text("A1 REM\r\nxyz"), false, 0, tape_type_asc},
        PrescanCase{"bas_in_chain_is_17", Bytes{0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 17, tape_type_none},
        PrescanCase{"asc_in_chain_is_17", text("10 REM\r\n20 END\r\n"), true, 17, tape_type_none},
        PrescanCase{"asc_opening_lone_lf_accepted", text("\n10 REM\r\n20 END\r\n"), false, 0, tape_type_asc},
        PrescanCase{"asc_later_lone_lf_accepted", text("10 REM\r\n20 END\n"), false, 0, tape_type_asc},
        PrescanCase{"asc_bare_cr_accepted", text("10 REM\r20 END\r"), false, 0, tape_type_asc},
        // The end address is the program's last byte, which may be its start.
        PrescanCase{"bin_exec_equal_end_accepted", bin(0xC000, 0xC010, 0xC010, 17), true, 0, tape_type_bin},
        PrescanCase{"bin_one_byte_accepted", bin(0xC000, 0xC000, 0xC000, 3), false, 0, tape_type_bin},
        PrescanCase{"bin_exec_beyond_end_is_25", bin(0xC000, 0xC010, 0xC011, 17), true, 25, tape_type_none},
        PrescanCase{"bin_end_below_start_is_25", bin(0xC001, 0xC000, 0xC001, 3), false, 25, tape_type_none},
        PrescanCase{"bin_exec_equal_start_accepted", bin(0x9000, 0x9010, 0x9000, 17), false, 0, tape_type_bin},
        PrescanCase{"bin_range_longer_than_file_is_25", bin(0xC000, 0xC010, 0xC000, 16), false, 25,
                    tape_type_none},
        // Chained, the end word wraps to 0x0000, but a destination up to
        // 0xFFFF covers BASIC's stack, the work area and the copier.
        PrescanCase{"chain_bin_end_ffff_reaches_the_work_area_is_8", bin(0xFFF0, 0xFFFF, 0xFFF0, 16), true, 8,
                    tape_type_none},
        PrescanCase{"plain_bin_end_ffff_loads_at_its_own_address", bin(0xFFF0, 0xFFFF, 0xFFF0, 16), false, 0,
                    tape_type_bin},
        // ChainedBinStub and its program are BLOAD'ed from 0x9000: 24113
        // program bytes end at 0xEF9F, the last byte below BASIC's stack.
        PrescanCase{"chain_24113_program_bytes_end_below_the_stack", bin(0x8000, 0x8000 + 24112, 0x8000, 24113),
                    true, 0, tape_type_bin},
        PrescanCase{"chain_24114_program_bytes_reach_the_stack_is_8", bin(0x8000, 0x8000 + 24113, 0x8000, 24114),
                    true, 8, tape_type_none},
        PrescanCase{"chain_destination_ending_at_ef9f_accepted", bin(0xE000, 0xEF9F, 0xE000, 0xFA0), true, 0,
                    tape_type_bin},
        PrescanCase{"chain_destination_reaching_efa0_is_8", bin(0xE000, 0xEFA0, 0xE000, 0xFA1), true, 8,
                    tape_type_none},
        PrescanCase{"plain_bin_over_the_stack_is_8", bin(0xEF00, 0xF000, 0xEF00, 0x101), false, 8,
                    tape_type_none},
        PrescanCase{"plain_bin_right_above_the_stack_accepted", bin(0xF0A0, 0xF0AF, 0xF0A0, 16), false, 0,
                    tape_type_bin},
        PrescanCase{"plain_bin_ending_below_the_stack_accepted", bin(0xEF90, 0xEF9F, 0xEF90, 16), false, 0,
                    tape_type_bin},
        PrescanCase{"plain_bin_ending_at_the_floor_is_8", bin(0xEF90, 0xEFA0, 0xEF90, 17), false, 8,
                    tape_type_none},
        PrescanCase{"plain_bin_starting_at_the_top_of_the_stack_is_8", bin(0xF09F, 0xF0AF, 0xF09F, 17), false, 8,
                    tape_type_none},
        PrescanCase{"plain_25106_program_bytes_go_to_own_address", bin(0x8000, 0x8000 + 25105, 0x8000, 25106),
                    false, 0, tape_type_bin}),
    [](const testing::TestParamInfo<PrescanCase>& info) { return std::string(info.param.name); });

// The function gets a pointer and no length, and the rows show that the first byte settles it:
// 0xFE opens a chain even when text follows, and 0xFF does not, even with 0xFE as the next byte.
TEST(LoaderChain, OnlyAFirstBinOpensOne)
{
    struct Row {
        Bytes first;
        bool chain;
    };
    // The literal "\xFE" "B" is in two parts because a hex escape takes every hex digit that
    // follows it, and B is one.
    for (const Row& r : {Row{bin(0xC000, 0xC002, 0xC000, 3), true}, Row{Bytes{0xFF, 0xFE, 0, 0}, false},
                         Row{text("\xFE" "B"), true}, Row{text("10 REM\r\n"), false}}) {
        // Cast to int so that a failure prints the byte as a number and not as a character.
        EXPECT_EQ(opens_loader_chain(r.first.data()), r.chain) << int(r.first[0]);
    }
}

// ---- FilePlan -----------------------------------------------------------------

struct FilePlanCase {
    const char* name;
    TapeFileType type;
    // The size of the whole input file, which the plan hands back unchanged whatever the other
    // values are.
    std::uint32_t size;
    bool loader_chain;
    std::int32_t extra_bytes;
    std::int32_t block_count;
    std::int32_t skip_bytes;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const FilePlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilePlans : public testing::TestWithParam<FilePlanCase> {};

// The plans checked here also feed the data sizes further down, so a wrong value usually fails in
// both tables.
TEST_P(FilePlans, HoldTheValuesOfTheirKind)
{
    const FilePlanCase& c = GetParam();
    const FilePlan p = plan_file(c.type, c.size, c.loader_chain);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.extra_bytes, c.extra_bytes);
    EXPECT_EQ(p.block_count, c.block_count);
    EXPECT_EQ(p.skip_bytes, c.skip_bytes);
    EXPECT_EQ(p.size, c.size);
}

// The size changes only the ASC block count, one block for each 256 bytes begun: 256 bytes give 1
// block, 257 give 2 and 513 give 3. For a BIN the chain flag changes the other two values: 0 extra
// and 1 skipped byte on a plain tape, 373 and 7 in a chain.
INSTANTIATE_TEST_SUITE_P(Table, FilePlans,
                         testing::Values(FilePlanCase{"bas", tape_type_bas, 1000, false, 7, 1, 1},
                                         FilePlanCase{"asc_10", tape_type_asc, 10, false, 256, 1, 0},
                                         FilePlanCase{"asc_256", tape_type_asc, 256, false, 256, 1, 0},
                                         FilePlanCase{"asc_257", tape_type_asc, 257, false, 256, 2, 0},
                                         FilePlanCase{"asc_512", tape_type_asc, 512, false, 256, 2, 0},
                                         FilePlanCase{"asc_513", tape_type_asc, 513, false, 256, 3, 0},
                                         FilePlanCase{"bin_on_plain_tape", tape_type_bin, 1007, false, 0, 1, 1},
                                         FilePlanCase{"bin_in_chain", tape_type_bin, 1007, true, 373, 1, 7}),
                         [](const testing::TestParamInfo<FilePlanCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the data size --------------------------------------------------------------

struct SizeCase {
    const char* name;
    // Built with plan_file in the rows, so the sizes rest on the same plans a tape would use.
    std::vector<FilePlan> plans;
    SignalForm form;
    // In bytes. In a 16-bit form each frame counts four times, which is the last factor in the
    // 2400 baud row.
    std::uint32_t data_size;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiDataSize : public testing::TestWithParam<SizeCase> {};

TEST_P(MultiDataSize, IsTheExactSampleCount)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(multi_data_size(c.plans.data(), static_cast<int>(c.plans.size()), unit_samples(c.form)),
              c.data_size);
}

// The first row adds up in samples of one byte. The BAS file is 110245 + (16 + 999 + 7) x 110 =
// 222665. The ASC file is 110245 + (16 + 600 + 256) x 110, plus 2 x 11020 for the short syncs
// before its second and third blocks, which makes 228205. The final silence of 11050 brings the
// total to 461920. Every form needs these totals to the byte, as the test compares for equality.
INSTANTIATE_TEST_SUITE_P(
    Table, MultiDataSize,
    testing::Values(
        SizeCase{"plain_bas_1000_asc_600_at_1200",
                 {plan_file(tape_type_bas, 1000, false), plan_file(tape_type_asc, 600, false)}, SignalForm::eight_bit_1200, 461920},
        // F 3, S 3, B 2963: (3 x 396900 + 3 x 44100 + 2963 x 220 + 44200) x 4.
        SizeCase{"chain_of_two_bin_1007_at_2400",
                 {plan_file(tape_type_bin, 1007, true), plan_file(tape_type_bin, 1007, true)},
                 SignalForm::sixteen_bit_2400, 8076240},
        // BAS 222665; the BIN's 506 bytes after its marker: 110245 + 522 x 110 = 167665; no StarterStub.
        SizeCase{"plain_bas_then_bin_has_no_starter",
                 {plan_file(tape_type_bas, 1000, false), plan_file(tape_type_bin, 507, false)}, SignalForm::eight_bit_1200, 401380},
        // StarterStub 22050 + 66150 + 11025 + 11020 + 185 x 110 = 130595; the file 110245 + (16 + 993 + 373) x 110.
        SizeCase{"chain_of_one_bin_1000_at_1200", {plan_file(tape_type_bin, 1000, true)}, SignalForm::eight_bit_1200, 403910}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// ---- ChainedBinStub ---------------------------------------------------------------

std::string part_number(const std::uint8_t* stub)
{
    // The number is a field of two characters with no closing zero, so the length has to be given.
    return std::string(reinterpret_cast<const char*>(stub + typing_stub_part_number_offset), 2);
}

TEST(ChainedStub, PartNumberOfFileKIsKPlusOne)
{
    const char* const expected[15] = {"2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ",
                                      "10", "11", "12", "13", "14", "15", "16"};
    std::uint8_t stub[chained_bin_stub_length];
    // Patched as a copy, so the shared image stays as it is for the other tests.
    std::memcpy(stub, chained_bin_stub_image, sizeof stub);
    // The loop counts on from this number, so nothing after it would mean anything if the image
    // began elsewhere.
    ASSERT_EQ(part_number(stub), "1 ");
    // All the calls work on the same stub, each raising the number the last one left. The step
    // from "9 " to "10" is the one that fills the second character, where a number of one digit
    // has a space.
    for (int k = 0; k < 15; ++k) {
        advance_chained_stub(stub, "game  ");
        EXPECT_EQ(part_number(stub), expected[k]) << "file " << k + 1;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stub + typing_stub_name_offset), 6), "game  ");
    }
}

struct StubCase {
    const char* name;
    Bytes image;
    bool last_file;
    // end_word is the address after the last byte, while the BIN header names the last byte
    // itself: a header end of 0xC003 becomes 0xC004.
    std::uint16_t start_word, end_word, exec_word;
    // The low 8 bits of the sum of the program bytes inside the header's range.
    std::uint8_t checksum;
};

// Shown by name, so test names stay the same from build to build.
void PrintTo(const StubCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChainedStubPayload : public testing::TestWithParam<StubCase> {};

// Patches a fresh copy of the stub and then looks at three things: the words at offsets 3 to 8,
// the sum at 9, and that the rest from 10 on is still the image.
TEST_P(ChainedStubPayload, CarriesTheProgramsWordsAndSum)
{
    const StubCase& c = GetParam();
    std::uint8_t stub[chained_bin_stub_length];
    std::memcpy(stub, chained_bin_stub_image, sizeof stub);
    patch_chained_stub_payload(stub, c.image.data(), c.last_file);
    // The words are stored low byte first. The shift binds tighter than the OR, so no brackets are
    // needed.
    EXPECT_EQ(stub[3] | stub[4] << 8, c.start_word);
    EXPECT_EQ(stub[5] | stub[6] << 8, c.end_word);
    EXPECT_EQ(stub[7] | stub[8] << 8, c.exec_word);
    EXPECT_EQ(stub[9], c.checksum);
    for (std::size_t i = 10; i < chained_bin_stub_length; ++i) {
        // Only the last file of a chain loses these 88 bytes. For the others every byte from
        // offset 10 on must match the image, so a patch that writes too far is caught.
        const bool zeroed = c.last_file && i >= 227 && i <= 314;
        EXPECT_EQ(stub[i], zeroed ? 0x00 : chained_bin_stub_image[i]) << "offset " << i;
    }
}

// The last row wraps twice: the end 0xFFFF plus 1 is 0x0000 in 16 bits, and the sum 0x358 keeps
// only 0x58.
INSTANTIATE_TEST_SUITE_P(
    Table, ChainedStubPayload,
    testing::Values(
        // Program bytes 1, 8, 15, 22: sum 46.
        StubCase{"words_and_sum_not_last", bin(0xC000, 0xC003, 0xC001, 4), false, 0xC000, 0xC004, 0xC001, 46},
        StubCase{"last_file_zeroes_227_to_314", bin(0xC000, 0xC003, 0xC001, 4), true, 0xC000, 0xC004, 0xC001, 46},
        // The range names 2 of 4 bytes: only 1 + 8 count.
        StubCase{"sum_covers_the_range_only", bin(0xD000, 0xD001, 0xD000, 4), false, 0xD000, 0xD002, 0xD000, 9},
        // 16 bytes 1, 8, ..., 106: sum 856 = 0x358.
        StubCase{"end_ffff_gives_end_word_0000", bin(0xFFF0, 0xFFFF, 0xFFF0, 16), false, 0xFFF0, 0x0000, 0xFFF0,
                 0x58}),
    [](const testing::TestParamInfo<StubCase>& info) { return std::string(info.param.name); });

TEST(Fingerprint, SeesAChangeOfOneByteAnywhere)
{
    // 263 bytes: the 7 of the header and 256 of the program.
    const Bytes original = bin(0xC000, 0xC0FF, 0xC000, 256);
    const std::uint64_t digest = image_fingerprint(original.data(), original.size());
    // The first header byte, the first program byte and the last byte of the file.
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, original.size() - 1}) {
        Bytes changed = original;
        changed[at] ^= 0x01;
        EXPECT_NE(image_fingerprint(changed.data(), changed.size()), digest) << "byte " << at;
    }
    // The same bytes with the last one left out must not match either, so a file cut short counts
    // as changed.
    EXPECT_NE(image_fingerprint(original.data(), original.size() - 1), digest) << "one byte shorter";
}

}  // namespace
