// Cartridge images from /e to the tape: the loader files, their patched
// words and checksums, and the address headers the MSX's BLOAD reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "loaders/loader_images.h"
#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {






// What one loader file's data block must hold.
struct LoaderExpectation {
    // Bytes of loader in front of the payload. The payload therefore starts at offset 6 +
    // loader_length in the block.
    std::size_t loader_length;
    // end_word lies one past the last byte at the destination, unlike the inclusive end in the
    // BLOAD header: 16384 bytes from 0x4000 give 0x8000. exec_word is the image's INIT in both
    // loaders of a two-part tape.
    std::uint16_t start_word, end_word, exec_word;
    // The slice of the ROM image this block carries: offset 0 for a one-part tape or part 1,
    // offset 16384 for part 2.
    std::size_t payload_from, payload_count;
    std::string tape_name;  // patched into RomPart1Stub's keyboard text; empty for the others
};

// The address header, then every byte of the loader: the image as
// assembled with the words, the checksum and (for RomPart1Stub) the tape
// name the encoder patches in, so that any other byte changed on the way
// to tape shows; then the payload.
void expect_loader_block(const Bytes& block, const Bytes& image, const std::uint8_t* loader_image,
                         const LoaderExpectation& x, const std::string& what)
{
    // The offsets used below hold only for a block of this exact size. A failure here returns from
    // this helper alone, so the calling test goes on with its later checks.
    ASSERT_EQ(block.size(), 6 + x.loader_length + x.payload_count) << what;
    // BLOAD's end address is inclusive, hence the - 1. Loader and payload load together at 0x9000,
    // and the loader's first byte is also the start address.
    EXPECT_EQ(slice(block, 0, 6),
              address_header(0x9000, static_cast<std::uint16_t>(0x9000 + x.loader_length + x.payload_count - 1),
                             0x9000))
        << what;
    const Bytes payload = slice(image, x.payload_from, x.payload_count);
    // A copy, because the patches below must not change the loader image that the other cases
    // compare with.
    Bytes loader(loader_image, loader_image + x.loader_length);
    put_word(loader, 3, x.start_word);
    put_word(loader, 5, x.end_word);
    put_word(loader, 7, x.exec_word);
    // The checksum covers this block's payload and not the whole image, so the two parts of a
    // split image have one each.
    loader[9] = sum(payload);
    // The keyboard text starts at loader offset 11 and bload"cas: takes 10 characters, so the name
    // goes to offset 21. An empty name copies nothing and leaves the loader as assembled.
    std::copy(x.tape_name.begin(), x.tape_name.end(), loader.begin() + 21);
    const Bytes on_tape = slice(block, 6, x.loader_length);
    // Compared byte by byte so that a failure names the loader offset, which tells a wrong patch
    // from a damaged byte.
    for (std::size_t i = 0; i < x.loader_length; ++i) {
        EXPECT_EQ(on_tape[i], loader[i]) << what << ": loader byte " << i;
    }
    EXPECT_EQ(slice(block, 6 + x.loader_length, x.payload_count), payload) << what;
}

struct RomCase {
    const char* name;
    std::size_t size;
    std::uint16_t init;
    // Keys for the questions in the order they are asked: speed, sampling, waveform, MP3. At 2400
    // baud there is no sampling question, so "21n" is one key shorter than "111n".
    std::string answers;
    SignalForm form;
    std::uint32_t data_size;  // 0: not checked here
};

// GoogleTest finds this overload through the parameter's namespace and shows the case name in
// failure messages instead of a dump of the struct.
void PrintTo(const RomCase& c, std::ostream* os)
{
    *os << c.name;
}

// Everything one run leaves behind. A test should check result, then wav, then tape, since each is
// made from the one before it.
struct Encoded {
    ToolResult result;
    DecodedWav wav;
    DecodedTape tape;
    Bytes image;
};

// Runs the tool on a generated image in the caller's directory. The input is called game.rom in
// each case, which is why the tests expect game.wav and the tape name "game" padded to six
// characters.
Encoded encode_rom(const ScratchDirectory& dir, const RomCase& c)
{
    Encoded e;
    e.image = rom_image(c.size, c.init);
    write_file_bytes(dir.file("game.rom"), e.image);
    // The added "n" answers the closing question, which comes after the WAV is written.
    e.result = run_tonelux({"/e", "game.rom"}, c.answers + "n", dir.path());
    e.wav = read_wav(dir.file("game.wav"));
    // Without a readable WAV there is nothing to decode, and tape keeps its default value.
    if (e.wav.ok) e.tape = decode_tape(e.wav, c.form);
    return e;
}

// Returns the 27 characters of the command held in the starter's data block. They begin at offset
// 10, past the 6-byte address header and 4 more bytes: 10 characters of bload"cas:, 14 of name and
// padding, and 3 for the closing quote, comma and r. A starter without blocks makes at(0) throw,
// which fails the test.
std::string starter_typed_text(const TapeFile& starter)
{
    const Bytes& block = starter.blocks.at(0);
    return std::string(block.begin() + 6 + 3 + 1, block.begin() + 6 + 3 + 28);
}

// Images that travel as one block at 0x9000 and are then moved to their own page by the loader in
// front of them.
class Relocated : public testing::TestWithParam<RomCase> {};

TEST_P(Relocated, TravelsBehindRomStub)
{
    const RomCase& c = GetParam();
    ScratchDirectory dir;
    const Encoded e = encode_rom(dir, c);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    EXPECT_NE(e.result.output.find("\n  [ game.rom ]: File format - ROM (cartridge image)\n"), std::string::npos);
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    if (c.data_size != 0) {
        EXPECT_EQ(e.wav.data_size, c.data_size);
    }
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    // The starter, then one file that holds the loader and the whole image.
    ASSERT_EQ(e.tape.files.size(), 2u);
    EXPECT_EQ(starter_typed_text(e.tape.files[0]), "bload\"cas:game          \",r");
    EXPECT_EQ(e.tape.files[1].identification, Bytes(10, 0xD0));
    EXPECT_EQ(e.tape.files[1].name, "game  ");
    // The page comes from the top four bits of INIT: 0x4123 gives 0x41, masked to 0x40, so the
    // origin is 0x4000. INIT 0x0010 gives origin 0x0000.
    const std::uint16_t origin = static_cast<std::uint16_t>((c.init >> 8 & 0xF0) << 8);
    expect_loader_block(e.tape.files[1].blocks.at(0), e.image, rom_stub_image,
                        {rom_stub_length, origin, static_cast<std::uint16_t>(origin + c.size), c.init, 0, c.size, ""},
                        c.name);
}

// The sizes run from 5 bytes up to the one-part limit. The loader takes 227 bytes, so 0x9000 + 227
// + 24253 - 1 is 0xEF9F; one byte more is the two-part case in the Split table.
INSTANTIATE_TEST_SUITE_P(
    Table, Relocated,
    testing::Values(RomCase{"16k_init_4010_at_2400", 16384, 0x4010, "21n", SignalForm::sixteen_bit_2400, 18504640},
                    RomCase{"8k_init_4123", 8192, 0x4123, "111n", SignalForm::eight_bit_1200, 0},
                    RomCase{"16k_init_in_page_0", 16384, 0x0010, "21n", SignalForm::sixteen_bit_2400, 0},
                    // RomStub and the image are BLOAD'ed from 0x9000: 24253 bytes end
                    // at 0xEF9F, below BASIC's stack, the largest one part.
                    RomCase{"largest_one_part_24253_bytes", 24253, 0x4010, "111n", SignalForm::eight_bit_1200, 2947110},
                    RomCase{"largest_one_part_in_page_0", 24253, 0x0010, "111n", SignalForm::eight_bit_1200, 0},
                    RomCase{"5_bytes", 5, 0x4010, "21n", SignalForm::sixteen_bit_2400, 0}),
    [](const testing::TestParamInfo<RomCase>& info) { return std::string(info.param.name); });

// An image built for 0x8000 needs no loader: BLOAD puts it in place and jumps to INIT.
TEST(Direct, IsLoadedStraightToItsPage)
{
    ScratchDirectory dir;
    const RomCase c{"8k_init_8010", 8192, 0x8010, "111n", SignalForm::eight_bit_1200, 0};
    const Encoded e = encode_rom(dir, c);
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    ASSERT_EQ(e.tape.files.size(), 2u);
    // Two long leaders of 99225 bytes, two short syncs of 11020, 110 bytes of samples for each
    // byte on tape, and 11050 at the end. The 207 bytes beside the image are two 16-byte file
    // headers, the 6-byte address header and the starter's 169-byte data block.
    EXPECT_EQ(e.wav.data_size, 2u * 99225 + 2 * 11020 + (8192 + 207) * 110 + 11050);
    const Bytes& block = e.tape.files[1].blocks.at(0);
    // Exactly the address header and the image, so a loader put in front by mistake would show
    // here.
    ASSERT_EQ(block.size(), 6u + 8192);
    EXPECT_EQ(slice(block, 0, 6), address_header(0x8000, 0x9FFF, 0x8010));
    EXPECT_EQ(slice(block, 6, 8192), e.image);
}

struct SplitCase {
    const char* name;
    std::size_t size;
    std::uint16_t init;
    // Written out for each case because the top digit of INIT does not give it directly: INIT
    // 0x9A10 belongs to an image at 0x4000, as 32768 bytes from there reach 0xBFFF, while 0x1210
    // belongs to one at 0x0000.
    std::uint16_t base;
    std::string answers;
    SignalForm form;
    std::uint32_t data_size;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

// Images too long for one BLOAD, cut after the first 16384 bytes.
class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GoesInTwoPartsBehindItsTwoLoaders)
{
    const SplitCase& c = GetParam();
    ScratchDirectory dir;
    // The 0 stands for data_size, which encode_rom does not use; this test checks the size from
    // its own case.
    const Encoded e = encode_rom(dir, {c.name, c.size, c.init, c.answers, c.form, 0});
    ASSERT_EQ(e.result.status, 0) << e.result.output;
    ASSERT_TRUE(e.wav.ok) << e.wav.problem;
    if (c.data_size != 0) {
        EXPECT_EQ(e.wav.data_size, c.data_size);
    }
    ASSERT_TRUE(e.tape.ok) << e.tape.problem;
    // The starter, part 1 and part 2.
    ASSERT_EQ(e.tape.files.size(), 3u);
    EXPECT_EQ(starter_typed_text(e.tape.files[0]), "bload\"cas:game   part 1 \",r");
    for (const TapeFile& f : e.tape.files) {
        EXPECT_EQ(f.identification, Bytes(10, 0xD0));
        EXPECT_EQ(f.name, "game  ");
    }
    const Bytes& part1 = e.tape.files[1].blocks.at(0);
    // Part 1 fills the 16 KB from base, so its end word is base + 0x4000, the address where part 2
    // starts.
    expect_loader_block(part1, e.image, rom_part1_stub_image,
                        {rom_part1_stub_length, c.base, static_cast<std::uint16_t>(c.base + 0x4000), c.init, 0, 16384,
                         "game  "},
                        "part 1");
    // A literal address, so a change in the loader's length shows even though the helper would
    // follow it: 0x9000 + 378 + 16384 - 1 is 0xD179.
    EXPECT_EQ(slice(part1, 0, 6), address_header(0x9000, 0xD179, 0x9000));
    // RomPart1Stub types the command for part 2 under the tape name.
    const std::string typed(part1.begin() + 6 + 10 + 1, part1.begin() + 6 + 10 + 28);
    EXPECT_EQ(typed, "bload\"cas:game   part 2 \",r");
    const Bytes& part2 = e.tape.files[2].blocks.at(0);
    // Part 2 carries the rest of the image: for 25000 bytes that is 8616, moved to 0x8000 with the
    // end word at 0xA1A8.
    expect_loader_block(part2, e.image, rom_part2_stub_image,
                        {rom_part2_stub_length, static_cast<std::uint16_t>(c.base + 0x4000),
                         static_cast<std::uint16_t>(c.base + c.size), c.init, 16384, c.size - 16384, ""},
                        "part 2");
    // The inclusive end address for a 254-byte loader: 0x9000 + 254 + size - 16384 - 1 is 0x50FD +
    // size, so 32768 bytes end at 0xD0FD.
    EXPECT_EQ(word_at(part2, 2), static_cast<std::uint16_t>(0x50FD + c.size));
}

// In the 1200 baud sizes, three leaders, three syncs and the end take 341785 bytes. The rest is
// 110 for each byte on tape, image size + 861: (32768 + 861) * 110 + 341785 is 4040975.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(
        SplitCase{"32k_init_4010_at_1200", 32768, 0x4010, 0x4000, "111n", SignalForm::eight_bit_1200, 4040975},
        SplitCase{"32k_byte3_9a", 32768, 0x9A10, 0x4000, "21n", SignalForm::sixteen_bit_2400, 0},
        SplitCase{"32k_byte3_12", 32768, 0x1210, 0x0000, "21n", SignalForm::sixteen_bit_2400, 0},
        SplitCase{"25000_bytes", 25000, 0x4010, 0x4000, "21n", SignalForm::sixteen_bit_2400, 0},
        SplitCase{"33000_bytes", 33000, 0x4010, 0x4000, "21n", SignalForm::sixteen_bit_2400, 0},
        // Too long for one BLOAD below BASIC's stack: two parts, to the
        // same 0x4000 RomStub would have moved the image to.
        SplitCase{"24254_bytes_go_in_two_parts", 24254, 0x4010, 0x4000, "111n", SignalForm::eight_bit_1200, 3104435},
        SplitCase{"24999_bytes_byte3_7f_go_in_two_parts", 24999, 0x7F10, 0x4000, "111n", SignalForm::eight_bit_1200,
                  0}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Refusals that say why on the line under the error: nothing is created
// and an existing tape is kept.
TEST(Cartridge, RefusalsWithAReasonLeaveTheWavAlone)
{
    // One refused image, the exit status it must give and the text that follows the file name in
    // the message.
    struct Row {
        const char* name;
        std::size_t size;
        std::uint16_t init;
        int status;
        std::string detail;
    };
    const Row rows[] = {
        {"init_0_basic_cartridge", 16384, 0x0000, 14,
         "INIT is 0x0000: a BASIC cartridge, whose program BASIC runs through the TEXT word of its header. A tape "
         "can only jump to an INIT address.\n"},
        {"init_in_its_own_header", 8192, 0x4008, 14,
         "INIT is 0x4008, inside the image's own 16-byte header at 0x4000: a tape can only jump to code behind the "
         "header.\n"},
        {"page_0_image_too_long_for_one_part", 24254, 0x0010, 8,
         "BLOAD would load 0x9000 to 0xEFA0, which reaches BASIC's stack at 0xEFA0: a tape may fill memory only up "
         "to 0xEF9F, below BASIC's stack (STKTOP 0xF0A0, 256 bytes kept below it). An image started in page 0 "
         "cannot go in two parts either: the restart that starts a two-part image looks for cartridges from "
         "0x4000 on only.\n"},
    };
    for (const Row& r : rows) {
        // A fresh directory for each row, so no row sees files left by another.
        ScratchDirectory dir;
        // An existing WAV gives the tool something to ask about and to overwrite, so a refusal
        // that comes too late is noticed.
        write_file_text(dir.file("game.wav"), "old");
        write_file_bytes(dir.file("game.rom"), rom_image(r.size, r.init));
        // The "y" would agree to overwriting. If the refusal did not come first, the old WAV would
        // be replaced and the last check would fail.
        const ToolResult result = run_tonelux({"/e", "game.rom"}, "111nyn", dir.path());
        EXPECT_EQ(result.status, r.status) << r.name;
        const std::string tail = error_text(r.status) + " game.rom: " + r.detail;
        EXPECT_TRUE(shown_as(result, banner + tail)) << r.name;
        EXPECT_EQ(result.output.find("Overwrite"), std::string::npos) << r.name;
        EXPECT_EQ(read_file_bytes(dir.file("game.wav")), Bytes({'o', 'l', 'd'})) << r.name;
    }
}

TEST(Cartridge, ImagesTheLoadersCannotPlaceAreRefusedBeforeTheWavIsTouched)
{
    // No status field here, as the rows share error 14.
    struct Row {
        const char* name;
        std::size_t size;
        std::uint16_t init;
        std::string detail;
    };
    // Size and INIT decide together: 8192 bytes with INIT 0x8010 load directly in the Direct test,
    // while 32768 bytes with the same INIT are refused here.
    const Row rows[] = {
        {"split_byte3_50", 32768, 0x5010,
         "INIT is 0x5010: an image of 25000 bytes or more built for 0x5000 would be moved over the loader running at "
         "0x9000; the loaders place two-part images at 0x0000 or 0x4000 only.\n"},
        {"split_byte3_80", 32768, 0x8010,
         "INIT is 0x8010: an image of 25000 bytes or more built for 0x8000 would be moved over the loader running at "
         "0x9000; the loaders place two-part images at 0x0000 or 0x4000 only.\n"},
        {"direct_in_page_3", 8192, 0xC010,
         "INIT is 0xC010, in page 3 (0xC000 on), which holds BASIC's stack and the MSX's system work area: no tape "
         "can load a cartridge there.\n"},
    };
    for (const Row& r : rows) {
        ScratchDirectory dir;
        write_file_text(dir.file("game.wav"), "old");
        write_file_bytes(dir.file("game.rom"), rom_image(r.size, r.init));
        // As above, the "y" lets a late refusal show as a lost WAV.
        const ToolResult result = run_tonelux({"/e", "game.rom"}, "111nyn", dir.path());
        EXPECT_EQ(result.status, 14) << r.name;
        const std::string tail = error_text(14) + " game.rom: " + r.detail;
        EXPECT_TRUE(shown_as(result, banner + tail)) << r.name;
        EXPECT_EQ(read_file_bytes(dir.file("game.wav")), Bytes({'o', 'l', 'd'})) << r.name;
    }
}

}  // namespace
