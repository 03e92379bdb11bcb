// The bundled examples: the binaries are what their sources assemble to,
// and every example encodes into a tape that decodes back whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tape_decoder.h"
#include "support/tool_runner.h"

namespace {

// Checks that assembling the two example sources with pasmo gives the stored binaries byte for
// byte, and that encoding each example gives a WAV that decodes into the expected tape files. Each
// table row runs in its own scratch directory, so the example files are only read.
const std::string examples = std::string(TONELUX_SOURCE_DIR) + "/examples/";

TEST(Examples, BinariesAreAssembledFromTheirSources)
{
    struct Row {
        const char* source;
        const char* binary;
    };
    for (const Row& r : {Row{"hello_bin.asm", "hello.bin"}, Row{"hello_rom.asm", "hello.rom"}}) {
        ScratchDirectory dir;
        const ToolResult assembled =
            run_program_in("pasmo", {examples + r.source, dir.file("out.bin")}, "", dir.path());
        ASSERT_EQ(assembled.status, 0) << assembled.errors;
        EXPECT_EQ(read_file_bytes(dir.file("out.bin")), read_file_bytes(examples + r.binary)) << r.binary;
    }
}

TEST(Examples, EachEncodesIntoATapeOfItsKind)
{
    struct Row {
        const char* name;
        std::size_t files;
        std::uint8_t identification;
    };
    for (const Row& r : {Row{"hello.bas", 1, 0xD3}, Row{"hello.asc", 1, 0xEA}, Row{"hello.bin", 2, 0xD0},
                         Row{"hello.rom", 2, 0xD0}}) {
        // Every row produces hello.wav, so a shared directory would make the second row meet the
        // first row's output.
        ScratchDirectory dir;
        write_file_bytes(dir.file(r.name), read_file_bytes(examples + r.name));
        // The answers choose 1200 baud, 8 bit and normal waveform, then decline MP3 and playback;
        // decode_tape must be given the matching signal form.
        const ToolResult result = run_tonelux({"/e", r.name}, "111nn", dir.path());
        ASSERT_EQ(result.status, 0) << r.name << result.output;
        const DecodedWav wav = read_wav(dir.file("hello.wav"));
        ASSERT_TRUE(wav.ok) << r.name << wav.problem;
        const DecodedTape tape = decode_tape(wav, SignalForm::eight_bit_1200);
        ASSERT_TRUE(tape.ok) << r.name << tape.problem;
        ASSERT_EQ(tape.files.size(), r.files) << r.name;
        // For the two-file rows the first file is counted but not inspected.
        EXPECT_EQ(tape.files.back().identification, std::vector<std::uint8_t>(10, r.identification)) << r.name;
        EXPECT_EQ(tape.files.back().name, "hello ") << r.name;
    }
}

}  // namespace
