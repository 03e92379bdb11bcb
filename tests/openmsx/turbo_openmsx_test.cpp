// Turbo tapes in openMSX: tonelux2 --turbo writes the WAV, openMSX's
// cassette player plays it to our turbo reader on a C-BIOS MSX1 (RAM in a
// plain slot) and on one of our own with its RAM in an expanded slot, and
// the program starts with its bytes in place. C-BIOS has no BASIC, so a
// cartridge of the test's own (turbo_boot.asm) stands in for BLOAD and
// the Tcl script (turbo_tape.tcl) puts the first part where BLOAD would.
// The reader hears the whole WAV from its start: the first part at 1200
// baud is to it a tone of long cycles with no sync, which it passes over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/tool_runner.h"
#include "support/turbo_cassette.h"
#include "tape/turbo_tape.h"

namespace {

constexpr std::uint16_t start_mark = 0xEF00;     // the loaded program writes 0A5h here
constexpr std::uint16_t returned_mark = 0xEF11;  // the boot cartridge, when the reader returned
constexpr std::uint16_t vartab = 0xF6C2;

// Code that marks its start and stays: ld a,0A5h; ld (0EF00h),a; jr $.
const std::vector<std::uint8_t> marking_code = {0x3E, 0xA5, 0x32, 0x00, 0xEF, 0x18, 0xFE};

// An MSX1 with C-BIOS and its 64 KB of RAM in sub-slot 2 of an expanded
// slot 3, written into openMSX's user directory under HOME.
void write_expanded_machine(const std::string& home)
{
    const std::string dir = home + "/.openMSX/share/machines";
    std::filesystem::create_directories(dir);
    std::ifstream in("/usr/share/openmsx/machines/C-BIOS_MSX1.xml");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string plain = "<primary slot=\"3\">\n      <RAM id=\"Main RAM\">\n        <mem base=\"0x0000\" size=\"0x10000\"/>\n      </RAM>\n    </primary>";
    const std::string expanded = "<primary slot=\"3\"><secondary slot=\"0\"/><secondary slot=\"1\"/><secondary slot=\"2\">\n      <RAM id=\"Main RAM\">\n        <mem base=\"0x0000\" size=\"0x10000\"/>\n      </RAM>\n    </secondary><secondary slot=\"3\"/></primary>";
    const std::size_t at = xml.find(plain);
    ASSERT_NE(at, std::string::npos) << "C-BIOS_MSX1.xml has changed";
    xml.replace(at, plain.size(), expanded);
    // The ROMs by their full names: the machine is not in openMSX's own tree.
    for (const char* rom : {"cbios_main_msx1.rom", "cbios_logo_msx1.rom"}) {
        const std::string name = std::string("<filename>") + rom + "</filename>";
        const std::size_t r = xml.find(name);
        ASSERT_NE(r, std::string::npos);
        xml.replace(r, name.size(), std::string("<filename>/usr/share/cbios/") + rom + "</filename>");
    }
    std::ofstream(dir + "/Tonelux_C-BIOS_MSX1_expanded.xml") << xml;
}

struct TurboOpenmsxCase {
    const char* name;
    const char* file_name;
    TurboPayload payload;
    std::vector<std::uint8_t> file;  // the input as tonelux2 reads it
    const char* machine;
};

void PrintTo(const TurboOpenmsxCase& c, std::ostream* os)
{
    *os << c.name;
}

TurboOpenmsxCase bin_case(const char* name, const char* machine)
{
    TurboOpenmsxCase c{name, "game.bin", {}, {}, machine};
    std::vector<std::uint8_t> bytes = random_bytes(6000, 31);
    std::copy(marking_code.begin(), marking_code.end(), bytes.begin());
    c.payload.kind = TurboKind::bin;
    c.payload.bytes = bytes;
    c.payload.load_address = 0xA000;
    c.payload.exec_address = 0xA000;
    const std::uint16_t end = static_cast<std::uint16_t>(0xA000 + bytes.size() - 1);
    c.file = {0xFE, 0x00, 0xA0, static_cast<std::uint8_t>(end), static_cast<std::uint8_t>(end >> 8), 0x00, 0xA0};
    c.file.insert(c.file.end(), bytes.begin(), bytes.end());
    return c;
}

TurboOpenmsxCase rom_case(const char* name, std::size_t size, bool compressible, const char* machine)
{
    TurboOpenmsxCase c{name, "game.rom", {}, {}, machine};
    std::vector<std::uint8_t> image(size, 0x00);
    if (compressible) {
        std::ifstream in("/usr/share/cbios/cbios_main_msx1.rom", std::ios::binary);
        in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size));
    } else {
        image = random_bytes(size, 32);
    }
    image[0] = 'A';
    image[1] = 'B';
    image[2] = 0x10;
    image[3] = 0x40;
    std::fill(image.begin() + 4, image.begin() + 16, 0);
    std::copy(marking_code.begin(), marking_code.end(), image.begin() + 16);
    c.payload.kind = TurboKind::rom;
    c.payload.bytes = image;
    c.payload.load_address = 0x4000;
    c.payload.exec_address = 0x4010;
    c.file = image;
    return c;
}

// A tokenized program of twenty lines, linked for TXTTAB = 8001h.
TurboOpenmsxCase bas_case(const char* name, const char* machine)
{
    TurboOpenmsxCase c{name, "prog.bas", {}, {}, machine};
    std::vector<std::uint8_t> text;
    std::uint16_t at = 0x8001;
    for (int line = 10; line <= 200; line += 10) {
        const std::vector<std::uint8_t> body = {0x91, '"', 'T', 'U', 'R', 'B', 'O', '"', 0x00};  // PRINT"TURBO"
        const auto next = static_cast<std::uint16_t>(at + 4 + body.size());
        text.insert(text.end(), {static_cast<std::uint8_t>(next), static_cast<std::uint8_t>(next >> 8),
                                 static_cast<std::uint8_t>(line), 0});
        text.insert(text.end(), body.begin(), body.end());
        at = next;
    }
    text.insert(text.end(), {0, 0});
    c.payload.kind = TurboKind::bas;
    c.payload.bytes = text;
    c.payload.load_address = 0x8001;
    c.file = {0xFF};
    c.file.insert(c.file.end(), text.begin(), text.end());
    return c;
}

class TurboOpenmsx : public testing::TestWithParam<TurboOpenmsxCase> {};

TEST_P(TurboOpenmsx, PlaysTheWavAndTheProgramStarts)
{
    const TurboOpenmsxCase& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file(c.file_name), c.file);
    const ToolResult encoded = run_tonelux(
        {"-e", "--turbo", "--baud=1200", "--bits=16", "--normal", "--no-mp3", "--no-play", "--force", c.file_name}, "",
        dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output << encoded.errors;
    const std::string name(c.file_name);
    const std::string wav = dir.file(name.substr(0, name.find('.')) + ".wav");
    ASSERT_TRUE(file_present(wav));

    // The first part as BLOAD leaves it: the plan of the same payload,
    // which must be the tape the program wrote.
    const TurboPlan plan = plan_turbo_tape(c.payload);
    ASSERT_TRUE(plan.tape) << plan.refusal;
    const std::vector<unsigned char> wav_bytes = read_file_bytes(wav);
    ASSERT_GT(wav_bytes.size(), 44u);
    const std::uint64_t data = wav_bytes[40] | (wav_bytes[41] << 8) | (wav_bytes[42] << 16) |
                               (static_cast<std::uint64_t>(wav_bytes[43]) << 24);
    EXPECT_EQ(data, plan.tape->total_data_bytes);  // the program wrote the tape of this plan
    std::vector<std::uint8_t> first_part = plan.tape->reader;
    first_part.insert(first_part.end(), plan.tape->first_part_payload.begin(), plan.tape->first_part_payload.end());
    write_file_bytes(dir.file("reader.bin"), first_part);

    std::string home = dir.path();
    if (std::string(c.machine) != "C-BIOS_MSX1") {
        write_expanded_machine(home);
    }
    const std::string dump = dir.file("memory.bin");
    const ToolResult run = run_program_in(
        "timeout",
        {"120", TONELUX_OPENMSX, "-machine", c.machine, "-cart", TONELUX_TURBO_BOOT, "-cassetteplayer", wav, "-script",
         TONELUX_TURBO_SCRIPT},
        "", dir.path(),
        {"HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TONELUX_READER=" + dir.file("reader.bin"),
         "TONELUX_DUMP=" + dump});
    ASSERT_TRUE(file_present(dump)) << "openMSX never saw the program start: " << run.output << run.errors;
    const std::vector<unsigned char> memory = read_file_bytes(dump);
    ASSERT_EQ(memory.size(), 0x10000u);
    if (c.payload.kind == TurboKind::bas) {
        // The reader returned to BASIC (here the boot cartridge) with the
        // program's end in VARTAB, ARYTAB and STREND and RUN typed.
        const std::uint16_t end = static_cast<std::uint16_t>(c.payload.load_address + c.payload.bytes.size());
        EXPECT_EQ(memory[returned_mark], 0xA5);
        for (const std::uint16_t pointer : {vartab, static_cast<std::uint16_t>(vartab + 2), static_cast<std::uint16_t>(vartab + 4)}) {
            EXPECT_EQ(memory[pointer] | (memory[pointer + 1] << 8), end) << "pointer at " << pointer;
        }
        EXPECT_EQ(std::string(memory.begin() + 0xFBF0, memory.begin() + 0xFBF4), "RUN\r");
    } else {
        EXPECT_EQ(memory[start_mark], 0xA5);
        EXPECT_NE(memory[returned_mark], 0xA5);
    }
    const std::vector<unsigned char> loaded(memory.begin() + c.payload.load_address,
                                            memory.begin() + c.payload.load_address + c.payload.bytes.size());
    EXPECT_TRUE(loaded == std::vector<unsigned char>(c.payload.bytes.begin(), c.payload.bytes.end()))
        << "the program's bytes are not in place";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TurboOpenmsx,
    testing::Values(bin_case("bin_plain_slot", "C-BIOS_MSX1"),
                    bin_case("bin_expanded_slot", "Tonelux_C-BIOS_MSX1_expanded"),
                    rom_case("rom_16k_plain_slot", 16384, false, "C-BIOS_MSX1"),
                    rom_case("rom_32k_plain_slot", 32768, false, "C-BIOS_MSX1"),
                    rom_case("rom_32k_compressed_expanded_slot", 32768, true, "Tonelux_C-BIOS_MSX1_expanded"),
                    rom_case("rom_16k_expanded_slot", 16384, false, "Tonelux_C-BIOS_MSX1_expanded"),
                    bas_case("basic_program_plain_slot", "C-BIOS_MSX1"),
                    bas_case("basic_program_expanded_slot", "Tonelux_C-BIOS_MSX1_expanded")),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Writes a 16-bit stereo WAV of `data` (sample bytes as tonelux2 writes them).
void write_wav(const std::string& path, const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> wav;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) wav.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put32(static_cast<std::uint32_t>(36 + data.size()));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(static_cast<std::uint32_t>(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    write_file_bytes(path, wav);
}

// A dropout in block 5 of the program's WAV: the error screen names it;
// the tape played again from a second before block 5 finishes the load.
TEST(TurboOpenmsxReplay, ABadBlockShowsTheScreenAndAReplayFinishes)
{
    TurboOpenmsxCase c = bin_case("bin", "C-BIOS_MSX1");
    ScratchDirectory dir;
    write_file_bytes(dir.file(c.file_name), c.file);
    const ToolResult encoded = run_tonelux(
        {"-e", "--turbo", "--baud=1200", "--bits=16", "--normal", "--no-mp3", "--no-play", "--force", c.file_name}, "",
        dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output << encoded.errors;
    const TurboTape tape = *plan_turbo_tape(c.payload).tape;
    const std::vector<unsigned char> wav = read_file_bytes(dir.file("game.wav"));
    ASSERT_GE(wav.size(), 44 + tape.total_data_bytes);
    std::vector<unsigned char> samples(wav.begin() + 44, wav.begin() + 44 + static_cast<std::ptrdiff_t>(tape.total_data_bytes));

    const TurboLevel& level = turbo_level(tape.level);
    const std::span<const TurboBlock> before(tape.blocks.data(), 5);
    const std::size_t block_5 = static_cast<std::size_t>(
        tape.first_part_frames + turbo_part_frames(level, before) - turbo_tail_pilot_cycles * level.pilot.frames());
    std::vector<unsigned char> bad = samples;
    const std::size_t hit = block_5 + turbo_block_pilot_cycles * level.pilot.frames() + 1000;
    for (std::size_t f = hit; f < hit + 30; ++f) {
        for (int b = 0; b < 4; ++b) bad[4 * f + static_cast<std::size_t>(b)] = 0;  // 30 frames of nothing
    }
    write_wav(dir.file("bad.wav"), bad);
    const std::size_t from = block_5 - 44100;
    write_wav(dir.file("replay.wav"),
              std::vector<unsigned char>(samples.begin() + static_cast<std::ptrdiff_t>(4 * from), samples.end()));

    const TurboPlan plan = plan_turbo_tape(c.payload);
    write_file_bytes(dir.file("reader.bin"), plan.tape->reader);
    const double bad_seconds = static_cast<double>(samples.size() / 4) / 44100.0;
    const std::string dump = dir.file("memory.bin");
    const ToolResult run = run_program_in(
        "timeout",
        {"120", TONELUX_OPENMSX, "-machine", "C-BIOS_MSX1", "-cart", TONELUX_TURBO_BOOT, "-cassetteplayer",
         dir.file("bad.wav"), "-script", TONELUX_TURBO_SCRIPT},
        "", dir.path(),
        {"HOME=" + dir.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
         "TONELUX_READER=" + dir.file("reader.bin"), "TONELUX_DUMP=" + dump, "TONELUX_REPLAY=" + dir.file("replay.wav"),
         "TONELUX_REPLAY_AT=" + std::to_string(bad_seconds + 3), "TONELUX_SCREEN=" + dir.file("screen.bin")});
    ASSERT_TRUE(file_present(dir.file("screen.bin"))) << run.output << run.errors;
    const std::vector<unsigned char> screen = read_file_bytes(dir.file("screen.bin"));
    const std::string text(screen.begin(), screen.end());
    EXPECT_NE(text.find("Block 005 failed: rewind a little"), std::string::npos) << text;
    EXPECT_NE(text.find("and press PLAY again."), std::string::npos) << text;
    ASSERT_TRUE(file_present(dump)) << "the replay did not finish the load: " << run.output << run.errors;
    const std::vector<unsigned char> memory = read_file_bytes(dump);
    EXPECT_EQ(memory[start_mark], 0xA5);
    EXPECT_TRUE(std::equal(c.payload.bytes.begin(), c.payload.bytes.end(), memory.begin() + c.payload.load_address));
}

}  // namespace

namespace {

// A /m chain of three BIN files on a turbo tape: the first two mark that
// they ran and return, the reader then reads the next one; the last marks
// its start.
TEST(TurboOpenmsxChain, EveryFileRunsInTurnAndTheLastStarts)
{
    struct File {
        const char* name;
        std::uint16_t start;
        std::size_t size;
        std::vector<std::uint8_t> code;
    };
    const File files[] = {
        {"game.bin", 0x8000, 2000, {0x3E, 0x5A, 0x32, 0x01, 0xEF, 0xC9}},  // ld a,5Ah; ld (0EF01h),a; ret
        {"more.bin", 0xA000, 3000, {0x3E, 0x5B, 0x32, 0x02, 0xEF, 0xC9}},  // ld a,5Bh; ld (0EF02h),a; ret
        {"last.bin", 0xC000, 1500, marking_code},
    };
    ScratchDirectory dir;
    TurboPayload payload;
    payload.kind = TurboKind::bin_chain;
    std::vector<std::string> arguments = {"/m"};
    std::uint32_t seed = 40;
    for (const File& f : files) {
        std::vector<std::uint8_t> bytes = random_bytes(f.size, seed++);
        std::copy(f.code.begin(), f.code.end(), bytes.begin());
        const auto end = static_cast<std::uint16_t>(f.start + f.size - 1);
        std::vector<unsigned char> file = {0xFE,
                                           static_cast<unsigned char>(f.start),
                                           static_cast<unsigned char>(f.start >> 8),
                                           static_cast<unsigned char>(end),
                                           static_cast<unsigned char>(end >> 8),
                                           static_cast<unsigned char>(f.start),
                                           static_cast<unsigned char>(f.start >> 8)};
        file.insert(file.end(), bytes.begin(), bytes.end());
        write_file_bytes(dir.file(f.name), file);
        payload.chain.push_back({bytes, f.start, f.start});
        arguments.push_back(f.name);
    }
    for (const char* option : {"--turbo", "--baud=1200", "--bits=16", "--normal", "--no-mp3", "--no-play", "--force"}) {
        arguments.push_back(option);
    }
    const ToolResult encoded = run_tonelux(arguments, "", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output << encoded.errors;
    const TurboPlan plan = plan_turbo_tape(payload);
    ASSERT_TRUE(plan.tape) << plan.refusal;
    const std::vector<unsigned char> wav = read_file_bytes(dir.file("game.wav"));
    ASSERT_GT(wav.size(), 44u);
    const std::uint64_t data =
        wav[40] | (wav[41] << 8) | (wav[42] << 16) | (static_cast<std::uint64_t>(wav[43]) << 24);
    EXPECT_EQ(data, plan.tape->total_data_bytes);  // the program wrote the tape of this plan
    std::vector<std::uint8_t> first_part = plan.tape->reader;
    first_part.insert(first_part.end(), plan.tape->first_part_payload.begin(), plan.tape->first_part_payload.end());
    write_file_bytes(dir.file("reader.bin"), first_part);

    const std::string dump = dir.file("memory.bin");
    const ToolResult run = run_program_in(
        "timeout",
        {"120", TONELUX_OPENMSX, "-machine", "C-BIOS_MSX1", "-cart", TONELUX_TURBO_BOOT, "-cassetteplayer",
         dir.file("game.wav"), "-script", TONELUX_TURBO_SCRIPT},
        "", dir.path(),
        {"HOME=" + dir.path(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
         "TONELUX_READER=" + dir.file("reader.bin"), "TONELUX_DUMP=" + dump});
    ASSERT_TRUE(file_present(dump)) << "openMSX never saw the last file start: " << run.output << run.errors;
    const std::vector<unsigned char> memory = read_file_bytes(dump);
    EXPECT_EQ(memory[0xEF01], 0x5A) << "the first file did not run";
    EXPECT_EQ(memory[0xEF02], 0x5B) << "the second file did not run";
    EXPECT_EQ(memory[start_mark], 0xA5);
    for (const TurboChainFile& f : payload.chain) {
        EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), memory.begin() + f.load_address))
            << "the file at " << f.load_address << " is not in place";
    }
}

}  // namespace
