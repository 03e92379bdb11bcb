// Blocks read as MSX files, the names they are written under, and the
// report's text: on blocks made in the test as a clean tape gives them.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "decode/report.h"
#include "decode/safe_names.h"
#include "decode/tape_files.h"
#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "support/msx_images.h"

namespace {

// Each byte is marked good with no fault, so a test sets by hand the one thing it wants broken.
// Tests that check times pass a start of their own, since blocks made with the default start share
// the same one.
DecodedBlock block(const Bytes& bytes, double start = 44100.0)
{
    DecodedBlock b{};
    b.start = start;
    // At 44100 samples a second a cell of 40 samples is 1102.5 cells a second, which the report
    // tests below expect as "1102 baud"; the falling flag is what they expect as "normal
    // polarity".
    b.cell = 40.0;
    b.falling = true;
    b.bytes = bytes;
    // Status, faults and times run beside the bytes, one entry for each, so a test may index them
    // with a byte's place in the block. A test that changes the bytes after this call must keep
    // the lengths equal.
    b.status.assign(bytes.size(), ByteStatus::good);
    b.faults.assign(bytes.size(), 0);
    std::vector<double> times;
    // A frame is 11 cells long, so bytes lie 11 * 40 = 440 samples apart: byte 7 of a block
    // starting at 441000 lies at 444080.
    for (std::size_t i = 0; i < bytes.size(); ++i) times.push_back(start + 440.0 * i);
    keep_byte_times(b, times);
    // The whole block counts as sound. A test that breaks the tail has to lower this too, as the
    // dropout test does.
    b.sound = bytes.size();
    return b;
}

// Gives the 16 bytes of a tape file header: the id ten times, then exactly six name characters. A
// shorter name is filled with blanks and a longer one is cut. The tests use 0xD3 for BASIC, 0xEA
// for a listing and 0xD0 for a binary.
Bytes header(std::uint8_t id, const std::string& name)
{
    Bytes h(10, id);
    for (std::size_t i = 0; i < 6; ++i) h.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    return h;
}

// Copies the image because the stub's words and name are patched in afterwards, which the constant
// image does not allow.
Bytes stub_of(const std::uint8_t* image, std::size_t length)
{
    return Bytes(image, image + length);
}

// A loader block: address header 0x9000.., the patched stub, its payload.
Bytes loader_block(Bytes stub, const Bytes& payload, std::uint16_t start, std::uint16_t end_word, std::uint16_t exec)
{
    // The end word is one past the last payload byte, so the sum runs over end_word - start bytes:
    // 0xC100 - 0xC000 = 256. The payload must hold at least that many. The patch has to come
    // before concat, which takes the stub's bytes as they are then.
    patch_stub_header(stub.data(), start, end_word, exec,
                      payload_checksum(payload.data(), static_cast<std::uint16_t>(end_word - start)));
    // The address header's end is the last byte itself, unlike the stub's end word, hence the - 1.
    // It covers stub and payload together where the tape loads them, while the words in the stub
    // tell where the payload belongs. Stub and payload may take 0x7000 bytes at most before the
    // 16-bit address wraps.
    return concat({address_header(0x9000, static_cast<std::uint16_t>(0x9000 + stub.size() + payload.size() - 1),
                                  0x9000),
                   stub, payload});
}

// A starter carries no payload: its address range covers the stub alone.
Bytes starter_block(const std::string& name)
{
    Bytes stub = stub_of(starter_stub_image, starter_stub_length);
    // Six blanks are added first so that six characters can be copied from even an empty name. The
    // stub's name field is filled to its end with no terminator.
    std::memcpy(stub.data() + starter_stub_name_offset, (name + "      ").data(), 6);
    return concat({address_header(0x9000, static_cast<std::uint16_t>(0x9000 + stub.size() - 1), 0x9000), stub});
}

// Takes the blocks by value because assemble_files may change what it is given, such as cutting
// noise off a block. Tests that look at the blocks afterwards keep a vector of their own and call
// assemble_files directly.
std::vector<DecodedFile> files_of(std::vector<DecodedBlock> blocks)
{
    return assemble_files(blocks);
}

// The program itself ends in three zeros, so the block ends in ten. Taking off exactly seven
// leaves the program's own; stripping zeros until none are left would damage it. The eight bytes
// then get 0xFF in front, as the marker a BASIC file has on disk.
TEST(DecodeFiles, BasicLosesTheSevenZerosAndGainsItsMarker)
{
    const Bytes program = {0x01, 0x80, 0x0A, 0x00, 0x91, 0x00, 0x00, 0x00};
    const auto f = files_of({block(header(0xD3, "prog")), block(concat({program, Bytes(7, 0)}))});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, DecodedKind::bas);
    EXPECT_EQ(f[0].content, concat({{0xFF}, program}));
    EXPECT_FALSE(file_in_doubt(f[0]));
}

TEST(DecodeFiles, ListingOfThisProgramKeepsItsOwnEndMarks)
{
    // This program ends a listing with 256 end marks after its last byte.
    const Bytes listing = concat({asc_image(300), {0x1A}});
    // The listing is 301 bytes, its own end mark included. The second block holds the last 45 of
    // them and 256 marks more, so 257 marks end the tape's data and the one that belongs to the
    // file has to survive.
    const auto f = files_of({block(header(0xEA, "list")), block(slice(listing, 0, 256)),
                             block(concat({slice(listing, 256, listing.size() - 256), Bytes(256, 0x1A)}))});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, DecodedKind::asc);
    EXPECT_EQ(f[0].content, listing);
}

TEST(DecodeFiles, ListingOfAnMsxEndsBeforeItsEndMark)
{
    // The MSX pads the last 256-byte block with end marks.
    const Bytes text_bytes = asc_image(100);
    // Here 100 bytes of text and 156 marks fill one block of 256. With fewer than 256 marks at the
    // end they are the MSX's padding, and none goes into the file. The header after it shows that
    // the listing closes there and the next file is opened.
    const auto f = files_of({block(header(0xEA, "list")), block(concat({text_bytes, Bytes(156, 0x1A)})),
                             block(header(0xD3, "next")), block(Bytes(10, 0))});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].content, text_bytes);
}

// Text that fills its 256 bytes exactly leaves no room for a mark, so a further block should have
// followed. The missing mark is the one sign that the end of the listing was lost, as the bytes
// read are all good.
TEST(DecodeFiles, ListingWithoutEndMarkIsInDoubt)
{
    const auto f = files_of({block(header(0xEA, "list")), block(asc_image(256))});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].problem, "the listing ends without its end mark 0x1A");
}

TEST(DecodeFiles, PlainBinaryKeepsItsAddressesAndEveryByte)
{
    // The range 0xA000 to 0xA00F holds 16 bytes, but the image has 20. The four good bytes past
    // the range must stay in the file. The slice from 1 leaves out the leading 0xFE, which a BIN
    // file has on disk but not on tape; the decoder puts it back.
    const Bytes image = bin_image(0xA000, 0xA00F, 0xA004, 20);
    const auto f = files_of({block(header(0xD0, "bin")), block(slice(image, 1, image.size() - 1))});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, DecodedKind::bin);
    EXPECT_EQ(f[0].content, image);
    EXPECT_EQ(f[0].start, 0xA000);
    EXPECT_EQ(f[0].end, 0xA00F);
    EXPECT_EQ(f[0].exec, 0xA004);
    EXPECT_EQ(f[0].loader, nullptr);
}

// Four blocks give two files: the starter as a loader of its own, and the program with its stub
// taken off. The BIN's header is made anew from the stub's words, so the end word 0xC100 has to
// come back as 0xC0FF, and the tape block's own 0x9000 addresses must not appear.
TEST(DecodeFiles, BinaryBehindBinStubComesBackAsTheFileEncoded)
{
    const Bytes image = bin_image(0xC000, 0xC0FF, 0xC010, 256);
    const Bytes program = slice(image, 7, 256);
    const auto f = files_of({block(header(0xD0, "game")), block(starter_block("game")), block(header(0xD0, "game")),
                             block(loader_block(stub_of(bin_stub_image, bin_stub_length), program, 0xC000, 0xC100,
                                                0xC010))});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].kind, DecodedKind::loader);
    EXPECT_STREQ(f[0].loader, "StarterStub");
    EXPECT_EQ(f[1].kind, DecodedKind::bin);
    EXPECT_STREQ(f[1].loader, "BinStub");
    EXPECT_EQ(f[1].content, image);
    EXPECT_FALSE(file_in_doubt(f[1]));
}

// No starter stands in front here, so the stub in the block is enough to know the loader by. The
// block's bytes are all marked good, and the doubt comes from the sum alone.
TEST(DecodeFiles, WrongSumBehindALoaderIsInDoubt)
{
    Bytes program(64, 0x11);
    Bytes blk = loader_block(stub_of(bin_stub_image, bin_stub_length), program, 0xC000, 0xC040, 0xC000);
    blk.back() ^= 0x01;  // the byte changed after the sum was taken
    const auto f = files_of({block(header(0xD0, "game")), block(blk)});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].problem, "the program's sum is not the one its loader checks");
    // Which byte is wrong the sum cannot tell: the whole program, behind
    // the BIN's seven header bytes, is in doubt and counted.
    const std::vector<ByteRange> ranges = doubt_ranges(f[0]);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, 7u);
    EXPECT_EQ(ranges[0].last, 7u + program.size() - 1);
    EXPECT_EQ(doubtful_bytes(f[0]), program.size());
}

// The ROM stub makes the file a cartridge image: the bare 8192 bytes for 0x4000 up to 0x6000,
// without the seven header bytes that a BIN gets.
TEST(DecodeFiles, CartridgeBehindRomStub)
{
    const Bytes rom = rom_image(8192, 0x4010);
    const auto f =
        files_of({block(header(0xD0, "cart")), block(starter_block("cart")), block(header(0xD0, "cart")),
                  block(loader_block(stub_of(rom_stub_image, rom_stub_length), rom, 0x4000, 0x6000, 0x4010))});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].kind, DecodedKind::rom);
    EXPECT_EQ(f[1].content, rom);
}

// Each part has its own header, stub and sum over 16384 bytes. The six blocks must give two files,
// the starter and one joined image, with the second part's bytes starting at offset 16384.
TEST(DecodeFiles, SplitCartridgePartsAreJoined)
{
    const Bytes rom = rom_image(32768, 0x4010);
    const Bytes part1 = slice(rom, 0, 16384), part2 = slice(rom, 16384, 16384);
    const auto f = files_of(
        {block(header(0xD0, "cart")), block(starter_block("cart")), block(header(0xD0, "cart")),
         block(loader_block(stub_of(rom_part1_stub_image, rom_part1_stub_length), part1, 0x4000, 0x8000, 0x4010)),
         block(header(0xD0, "cart")),
         block(loader_block(stub_of(rom_part2_stub_image, rom_part2_stub_length), part2, 0x8000, 0xC000, 0x4010))});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].kind, DecodedKind::rom);
    EXPECT_EQ(f[1].content, rom);
    EXPECT_TRUE(f[1].problem.empty()) << f[1].problem;
}

// A wrong sum in a cartridge's second part puts that part in doubt, at
// its place in the joined image.
TEST(DecodeFiles, WrongSumOfASecondPartIsInDoubtWhereItLies)
{
    const Bytes rom = rom_image(32768, 0x4010);
    const Bytes part1 = slice(rom, 0, 16384), part2 = slice(rom, 16384, 16384);
    Bytes second = loader_block(stub_of(rom_part2_stub_image, rom_part2_stub_length), part2, 0x8000, 0xC000, 0x4010);
    // The last byte belongs to the second part's payload, so the first part's sum still fits. The
    // doubt must start at 16384 and not at 0.
    second.back() ^= 0x01;
    const auto f = files_of(
        {block(header(0xD0, "cart")), block(starter_block("cart")), block(header(0xD0, "cart")),
         block(loader_block(stub_of(rom_part1_stub_image, rom_part1_stub_length), part1, 0x4000, 0x8000, 0x4010)),
         block(header(0xD0, "cart")), block(second)});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].problem, "the image's sum is not the one its loader checks");
    const std::vector<ByteRange> ranges = doubt_ranges(f[1]);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, 16384u);
    EXPECT_EQ(ranges[0].last, 32767u);
}

// The offsets in doubt are the file's, not the block's: behind a loader
// the loader's code is no part of the file, and a cartridge's second part
// follows its first.
TEST(DecodeFiles, OffsetsInDoubtAreTheFilesOwn)
{
    const Bytes image = bin_image(0xC000, 0xC0FF, 0xC010, 256);
    DecodedBlock bin = block(loader_block(stub_of(bin_stub_image, bin_stub_length), slice(image, 7, 256), 0xC000,
                                          0xC100, 0xC010));
    const std::size_t program_at = 6 + bin_stub_length;  // the block's address header, then the stub
    // The marks change but the bytes do not, so the stub's sum still fits. A fitting sum must not
    // clear a byte that was read badly. The two neighbours come back as one range, 17 to 18.
    bin.status[program_at + 10] = ByteStatus::bad;
    bin.status[program_at + 11] = ByteStatus::bad;
    bin.status[3] = ByteStatus::bad;  // in the block's address header: no byte of the file
    std::vector<DecodedBlock> blocks = {block(header(0xD0, "game")), bin};
    auto f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(doubt_ranges(f[0]).size(), 1u);
    EXPECT_EQ(doubt_ranges(f[0])[0].first, 7u + 10u);  // 0xFE and the six address bytes come first
    EXPECT_EQ(doubt_ranges(f[0])[0].last, 7u + 11u);

    const Bytes rom = rom_image(32768, 0x4010);
    DecodedBlock second = block(loader_block(stub_of(rom_part2_stub_image, rom_part2_stub_length),
                                             slice(rom, 16384, 16384), 0x8000, 0xC000, 0x4010));
    // Byte 5 of the second part's payload is offset 16384 + 5 = 16389 of the joined image. The
    // address header and the stub before it count for nothing.
    second.status[6 + rom_part2_stub_length + 5] = ByteStatus::bad;
    blocks = {block(header(0xD0, "cart")),
              block(loader_block(stub_of(rom_part1_stub_image, rom_part1_stub_length), slice(rom, 0, 16384), 0x4000,
                                 0x8000, 0x4010)),
              block(header(0xD0, "cart")), second};
    f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(doubt_ranges(f[0]).size(), 1u);
    EXPECT_EQ(doubt_ranges(f[0])[0].first, 16384u + 5u);
}

// The first part's stub tells that a second one belongs to it, so 16384 good bytes with a fitting
// sum are still only half a file and must be reported.
TEST(DecodeFiles, FirstPartAloneIsInDoubt)
{
    const Bytes part1 = slice(rom_image(32768, 0x4010), 0, 16384);
    const auto f = files_of(
        {block(header(0xD0, "cart")),
         block(loader_block(stub_of(rom_part1_stub_image, rom_part1_stub_length), part1, 0x4000, 0x8000, 0x4010))});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].problem, "the second part of the cartridge image is missing");
}

// Without a stub of its own, the block looks just like a plain binary with its address header. The
// starter before it is the one thing that tells a cartridge, so what was seen in one file decides
// how the next is read. The same header and data without the starter must give a BIN.
TEST(DecodeFiles, CartridgeLoadedDirectlyAfterTheStarter)
{
    const Bytes rom = rom_image(16384, 0x8010);
    const auto f = files_of({block(header(0xD0, "cart")), block(starter_block("cart")), block(header(0xD0, "cart")),
                             block(concat({address_header(0x8000, 0xBFFF, 0x8010), rom}))});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].kind, DecodedKind::rom);
    EXPECT_EQ(f[1].content, rom);
    // Without the starter in front it is a binary like any other.
    const auto g = files_of({block(header(0xD0, "cart")), block(concat({address_header(0x8000, 0xBFFF, 0x8010), rom}))});
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].kind, DecodedKind::bin);
}

// The BASIC header "a" is followed by another header instead of data. It must still appear as a
// file, in doubt, and must not take the data that belongs to "b". The first block has no header
// before it and is kept whole as a custom file, with nothing wrong in it.
TEST(DecodeFiles, HeaderWithoutDataAndBlocksOfNoFile)
{
    const auto f = files_of({block(text("turbo loader")), block(header(0xD3, "a")), block(header(0xD0, "b")),
                             block(concat({address_header(0xC000, 0xC001, 0xC000), {1, 2}}))});
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].kind, DecodedKind::custom);
    EXPECT_EQ(f[0].content, text("turbo loader"));
    EXPECT_FALSE(file_in_doubt(f[0]));
    EXPECT_EQ(f[1].problem, "the header has no data block after it");
    EXPECT_TRUE(file_in_doubt(f[1]));
    EXPECT_EQ(f[2].kind, DecodedKind::bin);
}

// The BIN's end is the stub's end word less one: a doubted low byte of the
// word can borrow from the high one, so both of the header's bytes are in
// doubt (0xC100 read as 0xC1FF gives 0xC1FE where 0xC0FF was written).
TEST(DecodeFiles, ADoubtedByteOfALoadersWordPutsTheWholeWordInDoubt)
{
    const Bytes image = bin_image(0xC000, 0xC0FF, 0xC010, 256);
    DecodedBlock bin = block(loader_block(stub_of(bin_stub_image, bin_stub_length), slice(image, 7, 256), 0xC000,
                                          0xC100, 0xC010));
    const std::size_t end_low = 6 + stub_end_word_offset;  // behind the block's address header
    // One byte is marked and two must be reported. The low byte alone would give the range 3 to 3,
    // and a wrong high byte at offset 4 would pass as right.
    bin.status[end_low] = ByteStatus::bad;
    std::vector<DecodedBlock> blocks = {block(header(0xD0, "game")), bin};
    const auto f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    const std::vector<ByteRange> ranges = doubt_ranges(f[0]);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, 3u);  // 0xFE, the start word, then the end word
    EXPECT_EQ(ranges[0].last, 4u);
    EXPECT_EQ(doubtful_bytes(f[0]), 2u);
}

// A block of no standard file whose frames broke while the tone went on
// is cut, and how much of it is lost is not known: in doubt. The same
// block ending as blocks end is whole.
TEST(DecodeFiles, ABlockOfNoFileCutWhileTheToneWentOnIsInDoubt)
{
    DecodedBlock cut = block(text("turbo loader"));
    cut.cut_in_tone = true;
    // The end is set by hand because block() gives none. Twelve bytes of 440 samples from 44100
    // put it at 49380.
    cut.end = cut.start + 440.0 * static_cast<double>(cut.bytes.size());
    const auto f = files_of({cut, block(text("turbo loader"), 200000.0)});
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].problem, "the tone goes on where its frames broke: the block is cut short");
    EXPECT_TRUE(file_in_doubt(f[0]));
    EXPECT_GT(f[0].cut_time, 0.0);
    EXPECT_FALSE(file_in_doubt(f[1]));
}

// The address header gives 16 bytes, so the block should hold 6 + 16 = 22 bytes, and it has 24. Of
// the four broken ones at the end, 20 and 21 lie inside the range and stay as unrecovered, while
// 22 and 23 lie past it and are dropped. Good bytes past the range are kept, as the plain binary
// test shows.
TEST(DecodeFiles, DataBlockCutInADropoutKeepsItsLengthFromTheHeader)
{
    const Bytes image = bin_image(0xA000, 0xA00F, 0xA000, 16);
    DecodedBlock data = block(concat({slice(image, 1, image.size() - 1), {0x55, 0x66}}));
    // The last two bytes of the range and two of noise after them broke.
    for (std::size_t i = data.bytes.size() - 4; i < data.bytes.size(); ++i) {
        data.status[i] = ByteStatus::bad;
        data.faults[i] = 4;
    }
    // Twenty bytes stay sound. This has to agree with the marks set above, as block() had counted
    // all 24.
    data.sound = data.bytes.size() - 4;
    // Kept in a named vector because the last check reads the block again after assemble_files has
    // shortened it.
    std::vector<DecodedBlock> blocks = {block(header(0xD0, "bin")), data};
    const auto f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].content.size(), image.size());
    EXPECT_EQ(unrecovered_bytes(f[0]), 2u);
    EXPECT_EQ(blocks[1].bytes.size(), image.size() - 1);  // the noise is cut off the block too
}

// The first field names the test case, so it may hold only letters, digits and underscores and
// must be unique in its table, as GoogleTest demands. The tape name is a std::string so that it
// can hold zero bytes.
struct NameCase {
    const char* name;
    std::string tape_name;
    std::string stem;
};

// GoogleTest finds this by the argument's type and prints the case's name with it; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeSafeStem : public testing::TestWithParam<NameCase> {};

TEST_P(DecodeSafeStem, IsAPlainFileName)
{
    // safe_stem gets the six characters as they stand on tape, with no terminator. The added
    // blanks make sure that six can be copied, and anything longer is cut.
    char name[6];
    std::memcpy(name, (GetParam().tape_name + std::string(6, ' ')).data(), 6);
    EXPECT_EQ(safe_stem(name), GetParam().stem);
}

// Slashes and a dot at either end become underscores while inner dots stay, so "../../" gives
// "_._.._". Device names are caught in either case, but keep their own. Blanks at the end are
// dropped and one inside becomes an underscore. Six zero bytes count as no name at all rather than
// as six underscores. Strings with control bytes give their length where a zero would end them
// early.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeSafeStem,
    testing::Values(NameCase{"plain", "game", "game"}, NameCase{"six_characters", "abcdef", "abcdef"},
                    NameCase{"parent_directories", "../../", "_._.._"}, NameCase{"dash", "-rf", "_rf"},
                    NameCase{"backslash_and_colon", "a\\b:c", "a_b_c"},
                    NameCase{"control_and_graphic_bytes", std::string("\x01x\x7f\xe0", 4), "_x__"},
                    NameCase{"inner_blank", "my prg", "my_prg"}, NameCase{"trailing_dot", "end.", "end_"},
                    NameCase{"device_names", "NUL", "_NUL"}, NameCase{"com_port", "com1", "_com1"},
                    NameCase{"all_blank", "", "noname"}, NameCase{"zero_bytes", std::string(6, '\0'), "noname"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct StemCase {
    const char* name;
    std::string path;
    std::string stem;
};

void PrintTo(const StemCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeRecordingStem : public testing::TestWithParam<StemCase> {};

// Unlike a tape name, the path is an ordinary terminated string of any length, and its directories
// and extension have to go first.
TEST_P(DecodeRecordingStem, IsAPlainFileNameOfTheRecording)
{
    EXPECT_EQ(recording_stem(GetParam().path.c_str()), GetParam().stem);
}

// Unlike tape names, these come out in lower case and keep blanks inside. The literal "a\x01" is
// split before the b because a hex escape would take the b as another digit. The letter in two
// bytes, 0xC3 0x91, passes unchanged. In the last case the limit falls before the first such
// letter is complete, so the whole letter is dropped and 250 characters are left.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRecordingStem,
    testing::Values(StemCase{"plain", "tape.wav", "tape"}, StemCase{"one_letter", "r.wav", "r"},
                    StemCase{"blanks_inside_stay", "Side A.wav", "side a"},
                    StemCase{"no_dot", "recording", "recording"},
                    StemCase{"directories_are_not_the_name", "../old tapes/Side B.wav", "side b"},
                    StemCase{"up_to_the_first_dot", "game.side1.wav", "game"},
                    StemCase{"option_like", "-rf.wav", "_rf"},
                    StemCase{"control_bytes_and_windows_characters", "a\x01" "b:c*d?.wav", "a_b_c_d_"},
                    StemCase{"trailing_blanks", "take 2  .wav", "take 2"},
                    StemCase{"device_name", "CON.wav", "_con"},
                    StemCase{"nothing_left", ".wav", "tape"},
                    StemCase{"utf8_stays", "cinta \xc3\x91.wav", "cinta \xc3\x91"},
                    StemCase{"cut_to_fit_a_name", std::string(300, 'x'), std::string(max_recording_stem, 'x')},
                    StemCase{"not_cut_inside_a_character", std::string(250, 'x') + "\xc3\x91\xc3\x91",
                             std::string(250, 'x')}),
    [](const testing::TestParamInfo<StemCase>& info) { return std::string(info.param.name); });

// The loader gets an empty name and does not use up "game", so the first BASIC file has it without
// a number. "GAME" would overwrite that file where names ignore case, so it becomes GAME_2 and the
// next one game_3. A block without a name is called after its place on the tape, counted from 1:
// it is the seventh block.
TEST(DecodeOutputNames, CollisionsInAnyCaseAreNumberedAndLoadersNotWritten)
{
    const auto f = files_of({block(header(0xD0, "game")), block(starter_block("game")), block(header(0xD3, "game")),
                             block(Bytes(10, 0)), block(header(0xD3, "GAME")), block(Bytes(10, 0)), block(text("x block")),
                             block(header(0xD3, "game")), block(Bytes(10, 0))});
    EXPECT_EQ(output_names(f), (std::vector<std::string>{"", "game.bas", "GAME_2.bas", "block07.dat", "game_3.bas"}));
}

// ---- report -------------------------------------------------------------------

TEST(DecodeReportText, PositionsAsMinutesAndSeconds)
{
    // Seconds are cut, not rounded, so 61.9 seconds is 01:01. Minutes run on past 59 instead of
    // turning into hours: two hours are 120:00.
    EXPECT_EQ(recording_position(0, 44100), "00:00");
    EXPECT_EQ(recording_position(44100.0 * 61.9, 44100), "01:01");
    EXPECT_EQ(recording_position(11025.0 * 3600 * 2, 11025), "120:00");
}

TEST(DecodeReportText, FileWithAByteInDoubt)
{
    const Bytes image = bin_image(0xC000, 0xC003, 0xC000, 4);
    DecodedBlock data = block(slice(image, 1, image.size() - 1), 441000.0);
    // Byte 7 of the block is byte 8 of the file, because the file has 0xFE in front. The report
    // uses both counts: the block's for the fault lines, the file's for the offsets in doubt.
    data.status[7] = ByteStatus::bad;
    data.faults[7] = 2;
    // A recovered byte gets its fault line in the report but is not in doubt, so the offsets name
    // 8 alone and the doubt line counts one byte.
    data.status[8] = ByteStatus::recovered;
    data.faults[8] = 1;
    std::vector<DecodedBlock> blocks = {block(header(0xD0, "prog"), 88200.0), data};
    const auto f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    // The file's position is that of its header, 88200 / 44100 = 2 seconds, while the faults give
    // the data block's, 10 seconds in. The 11 bytes are 0xFE, six address bytes and four of
    // program.
    EXPECT_EQ(file_report(f[0], "prog.bin", 44100),
              "\n  [ 00:02 ] prog.bin: BIN (binary program), tape name \"prog\", start 0xC000, end 0xC003, "
              "exec 0xC000, 11 bytes, 1102 baud, normal polarity\n"
              "      byte 7 of block 2 at 00:10: stop bit failed, not recovered\n"
              "      byte 8 of block 2 at 00:10: data bit failed, recovered from the other tracks\n"
              "      bytes in doubt (offsets in the file): 8\n");
    EXPECT_EQ(doubt_line(count_doubts(f)), "\n 1 file and 1 byte in doubt: see the report above.\n");
}

TEST(DecodeReportText, LoaderLine)
{
    std::vector<DecodedBlock> blocks = {block(header(0xD0, "game"), 0.0), block(starter_block("game"))};
    const auto f = assemble_files(blocks);
    ASSERT_EQ(f.size(), 1u);
    // The empty name is what output_names gives a loader, as it is not written. The line then has
    // no file name, addresses or size.
    EXPECT_EQ(file_report(f[0], "", 44100),
              "\n  [ 00:00 ] loader program StarterStub \"game\", 1102 baud, normal polarity\n");
}

}  // namespace
