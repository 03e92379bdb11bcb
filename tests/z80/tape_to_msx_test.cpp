// Whole tapes as tonelux2 writes them, at the limits of the MSX's memory:
// the WAV decoded back into its tape files, and each file BLOAD'ed into the
// emulated MSX at the addresses of its own address header, with BASIC's
// stack at STKTOP 0xF0A0, and run as BLOAD ",r" runs it. The largest
// inputs the encoder accepts load and start; what it sends in two parts
// loads in two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/msx_images.h"
#include "support/tape_decoder.h"
#include "support/tool_runner.h"
#include "z80/msx_machine.h"

namespace {

struct TapeRun {
    std::string problem;  // empty when the tape was made, decoded and every file BLOAD'ed
    std::vector<msx::RunResult> runs;
    std::vector<std::string> typed;  // the keys each file left for BASIC
};

std::string typed_text(const msx::MsxMachine& machine)
{
    const Bytes keys = machine.typed_keys();
    return std::string(keys.begin(), keys.end());
}

// Encodes `image` at 1200 baud, decodes the WAV and plays the tape into
// `machine`: every file's data block is BLOAD'ed to its start address and
// run from its exec address; BASIC reads the keys a file typed before the
// next one loads. Stops at `stop` when that address is reached.
TapeRun play_tape(msx::MsxMachine& machine, const std::string& name, const Bytes& image, std::uint16_t stop)
{
    TapeRun run;
    ScratchDirectory dir;
    write_file_bytes(dir.file(name), image);
    const ToolResult result = run_tonelux({"/e", name}, "111n", dir.path());
    if (result.status != 0) {
        run.problem = "tonelux2 ended with " + std::to_string(result.status) + ":\n" + result.output;
        return run;
    }
    const std::string wav = name.substr(0, name.find('.')) + ".wav";
    const DecodedWav decoded = read_wav(dir.file(wav));
    if (!decoded.ok) {
        run.problem = decoded.problem;
        return run;
    }
    const DecodedTape tape = decode_tape(decoded.levels, SignalForm::eight_bit_1200);
    if (!tape.ok) {
        run.problem = tape.problem;
        return run;
    }
    machine.add_stop_address(stop);
    for (const TapeFile& file : tape.files) {
        const Bytes& block = file.blocks.at(0);
        const std::uint16_t start = word_at(block, 0);
        const std::uint16_t end = word_at(block, 2);
        if (start != msx::bload_address || word_at(block, 4) != msx::bload_address) {
            run.problem = "a loader file not at 0x9000";
            return run;
        }
        const Bytes data = slice(block, 6, static_cast<std::size_t>(end - start) + 1);
        if (!machine.bload_bytes(start, data)) {
            run.problem = "BLOAD ran over its own stack";
            return run;
        }
        machine.clear_logs();
        run.runs.push_back(machine.bload_run());
        run.typed.push_back(typed_text(machine));
        machine.ram(msx::getpnt) = machine.ram(msx::putpnt);  // BASIC reads the typed keys
        machine.ram(msx::getpnt + 1) = machine.ram(msx::putpnt + 1);
    }
    return run;
}

std::string end_name(const msx::RunResult& r) { return msx::run_end_name(r.end); }

TEST(TapeToMsx, LargestOnePartCartridgeLoadsAndStarts)
{
    const Bytes image = rom_image(24253, 0x4010);
    msx::MsxMachine machine;
    const TapeRun run = play_tape(machine, "game.rom", image, 0x4010);
    ASSERT_EQ(run.problem, "");
    ASSERT_EQ(run.runs.size(), 2u);
    EXPECT_EQ(end_name(run.runs[0]), "returned_to_basic");
    EXPECT_EQ(run.typed[0], "\x1E" "bload\"cas:game          \",r\r");
    EXPECT_EQ(end_name(run.runs[1]), "reached_stop_address");
    EXPECT_EQ(machine.ram_bytes(0x4000, image.size()), image);
}

TEST(TapeToMsx, CartridgeOneByteTooLongForOnePartLoadsInTwo)
{
    const Bytes image = rom_image(24254, 0x4010);
    msx::MsxMachine machine(1);
    const TapeRun run = play_tape(machine, "game.rom", image, 0x4010);
    ASSERT_EQ(run.problem, "");
    ASSERT_EQ(run.runs.size(), 3u);
    EXPECT_EQ(run.typed[0], "\x1E" "bload\"cas:game   part 1 \",r\r");
    EXPECT_EQ(end_name(run.runs[1]), "returned_to_basic");
    EXPECT_EQ(run.typed[1], "\x1E" "bload\"cas:game   part 2 \",r\r");
    // The restart through the BIOS start entry, which finds the "AB" at 0x4000.
    EXPECT_EQ(end_name(run.runs[2]), "called_far");
    EXPECT_EQ(machine.ram_bytes(0x4000, image.size()), image);
}

TEST(TapeToMsx, LargestBinaryLoadsAndStarts)
{
    const Bytes image = bin_image(0x8000, 0x8000 + 24273, 0x8000, 24274);
    msx::MsxMachine machine;
    const TapeRun run = play_tape(machine, "prog.bin", image, 0x8000);
    ASSERT_EQ(run.problem, "");
    ASSERT_EQ(run.runs.size(), 2u);
    EXPECT_EQ(end_name(run.runs[1]), "reached_stop_address");
    EXPECT_EQ(machine.ram_bytes(0x8000, 24274), slice(image, 7, 24274));
    EXPECT_GE(run.runs[1].lowest_stack, 0xEFA0);
}

}  // namespace
