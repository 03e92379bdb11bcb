// A tape's plan read back: its files, its blocks and where they stand in
// the rendered samples, what to type on the MSX, the kinds' names; and
// renders that the caller stops, or that call back into the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "program_tapes.h"

namespace {

// One case of the file table. The captureless lambdas convert to plain function pointers, so a
// row's files are built when the row runs, while the expected values are built with the table. The
// expected list holds one entry per file, in the order the files are added: name, name on the
// tape, kind, size.
struct FileRow {
    const char* name;
    std::vector<InputFile> (*files)();
    std::vector<tl_file_info> expected;
};

TEST(TapePlan, NamesKindsAndSizesOfItsFiles)
{
    // The name on the tape is six characters wide, cut or padded with spaces: "cartridg" becomes
    // "cartri" and "hello" becomes "hello ". The LF listing has lines of 15, 10 and 10 characters,
    // and two bytes of line end for each make 35 + 6 = 41. The second binary covers 0xA000 to
    // 0xA0FF, 256 bytes, and the 7 bytes of the BIN header bring it to 263.
    const FileRow rows[] = {
        {"a name in capitals goes lower-cased onto the tape",
         [] { return std::vector<InputFile>{{"HELLO.BAS", example("hello.bas").bytes}}; },
         {{"hello.bas", "hello ", TL_KIND_BAS, 66}}},
        {"a listing with LF line ends counts in its CR LF form",
         [] { return std::vector<InputFile>{{"lines.asc", text("10 PRINT \"UNIX\"\n20 PRINT 2\n30 GOTO 10\n")}}; },
         {{"lines.asc", "lines ", TL_KIND_ASC, 41}}},
        {"a long name gives six characters", [] { return std::vector<InputFile>{{"cartridg.rom", rom_image(8192)}}; },
         {{"cartridg.rom", "cartri", TL_KIND_ROM, 8192}}},
        {"a CAS image is named by its first header",
         [] { return std::vector<InputFile>{cas_example("other.cas")}; },
         {{"other.cas", "hello ", TL_KIND_CAS, cas_example("x.cas").bytes.size()}}},
        {"every file of a list goes under the first file's name, the path left out",
         [] {
             return std::vector<InputFile>{{"dir/First.bin", example("hello.bin").bytes},
                                           {"second.bin", bin_image(0xA000, 0xA0FF, 0xA000, 256)}};
         },
         {{"first.bin", "first ", TL_KIND_BIN, 54}, {"second.bin", "first ", TL_KIND_BIN, 263}}},
    };
    for (const FileRow& r : rows) {
        SCOPED_TRACE(r.name);
        ApiTape tape({1200, false, false, 0});
        const tl_status added = tape.add(r.files());
        ASSERT_EQ(added.code, TL_OK) << added.detail;
        // Runs over the expected files and not over the tape's own count; a file too many is
        // caught by the query one past the end, which has to be refused.
        for (std::size_t i = 0; i < r.expected.size(); ++i) {
            tl_file_info info{};
            tl_status status;
            ASSERT_EQ(tl_tape_file(tape.tape, i, &info, &status), TL_OK) << status.detail;
            EXPECT_STREQ(info.name, r.expected[i].name);
            EXPECT_STREQ(info.tape_name, r.expected[i].tape_name);
            EXPECT_EQ(info.kind, r.expected[i].kind);
            EXPECT_EQ(info.size, r.expected[i].size);
        }
        tl_file_info beyond{};
        tl_status status;
        EXPECT_EQ(tl_tape_file(tape.tape, r.expected.size(), &beyond, &status), TL_ERROR_INCORRECT_PARAMETER);
    }
}

// The command depends on the first thing on the tape, not on the list as a whole. The same
// hello.bas is loaded with CLOAD on a standard tape but with BLOAD at turbo level 4, because the
// turbo reader then stands in front of it.
TEST(TapePlan, TellsWhatToTypeForTheFirstFile)
{
    struct Row {
        const char* name;
        std::vector<InputFile> (*files)();
        int turbo;
        const char* command;
    };
    const Row rows[] = {
        {"tokenized BASIC", [] { return std::vector<InputFile>{example("hello.bas")}; }, 0, "CLOAD"},
        {"a listing", [] { return std::vector<InputFile>{example("hello.asc")}; }, 0, "RUN\"CAS:\""},
        {"a binary behind its loader", [] { return std::vector<InputFile>{example("hello.bin")}; }, 0,
         "BLOAD\"CAS:\",R"},
        {"a cartridge", [] { return std::vector<InputFile>{example("hello.rom")}; }, 0, "BLOAD\"CAS:\",R"},
        {"a CAS image's first file", [] { return std::vector<InputFile>{cas_example("tape.cas")}; }, 0,
         "BLOAD\"CAS:\",R"},
        {"a list opening with a listing",
         [] { return std::vector<InputFile>{example("hello.asc"), example("hello.bas")}; }, 0, "RUN\"CAS:\""},
        {"a turbo tape's reader", [] { return std::vector<InputFile>{example("hello.bas")}; }, 4, "BLOAD\"CAS:\",R"},
    };
    for (const Row& r : rows) {
        ApiTape tape({1200, false, false, r.turbo});
        ASSERT_EQ(tape.add(r.files()).code, TL_OK) << r.name;
        EXPECT_STREQ(tl_tape_load_command(tape.tape), r.command) << r.name;
    }
    // A tape without files and a null handle both answer with an empty string. EXPECT_STREQ tells
    // a null pointer from "", so callers can print the result without testing it first.
    ApiTape empty({1200, false, false, 0});
    EXPECT_STREQ(tl_tape_load_command(empty.tape), "");
    EXPECT_STREQ(tl_tape_load_command(nullptr), "");
}

TEST(TapePlan, KindsHaveTheProgramsNames)
{
    struct Row {
        int kind;
        const char* name;
    };
    // The last four rows are numbers that name no kind, 5 and the negative one among them. They
    // have to give an empty string, not a null pointer and not a neighbour's name.
    const Row rows[] = {
        {TL_KIND_BAS, "BAS (tokenized Basic program)"}, {TL_KIND_BIN, "BIN (binary program)"},
        {TL_KIND_ROM, "ROM (cartridge image)"},         {TL_KIND_ASC, "ASC (detokenized Basic program)"},
        {TL_KIND_CAS, "CAS (tape image)"},              {TL_KIND_LOADER, "loader program"},
        {TL_KIND_CUSTOM, "block of no standard file"},  {TL_KIND_BROKEN, "no file"},
        {0, ""},                                        {5, ""},
        {10, ""},                                       {-1, ""},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(tl_kind_name(r.kind), r.name) << r.kind;
    }
}

// The rendered tape's first channel as signed levels: 8-bit samples less
// 128, 16-bit ones as they are; silence is 0.
std::vector<int> first_channel(const Bytes& wav, const tl_tape_facts& facts)
{
    std::vector<int> levels(static_cast<std::size_t>(facts.frames));
    // Bytes from one frame to the next over all channels: two channels of 16 bits give 4, one of 8
    // bits gives 1. Only the first channel of each frame is read.
    const std::size_t frame_bytes = facts.channels * facts.bits / 8;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The samples start behind the 44 bytes of the WAV header. The length of wav is not
        // checked here, so facts must describe the very render that is passed in.
        const std::uint8_t* frame = wav.data() + 44 + i * frame_bytes;
        // 16-bit samples are little-endian, and the cast to int16_t brings the sign back: bytes
        // 0x00 0x80 join to 0x8000 and become -32768. An 8-bit 0x80 becomes 0.
        levels[i] = facts.bits == 8 ? frame[0] - 128 : static_cast<std::int16_t>(frame[0] | frame[1] << 8);
    }
    return levels;
}

// One tape whose blocks are looked up in its samples. An empty block_bytes leaves the sizes and
// the number of the standard blocks unchecked; a nonzero turbo_pilot_half makes the blocks from
// the third on count as turbo blocks.
struct BlockRow {
    const char* name;
    std::vector<InputFile> (*files)();
    TapeChoice choice;
    std::vector<std::size_t> block_bytes;  // standard blocks first, in tape order
    int turbo_pilot_half;                  // frames of a pilot half (turbo tapes), 0 for none
};

TEST(TapeBlocks, StandWhereTheirLeadersBeginInTheSamples)
{
    // Worked sizes: a header is 10 + 6 = 16 bytes; hello.bas has 66 bytes, less the 0xFF and plus
    // seven zeros 72. The long listing splits into 256 + 256 + 88 = 600, and its last entry counts
    // the 256 end marks together with the 88 as one block of 344.
    const BlockRow rows[] = {
        // The header (ten identification bytes and the name), then the
        // program without its 0xFF and seven zeros.
        {"basic at 1200 baud", [] { return std::vector<InputFile>{example("hello.bas")}; }, {1200, false, false, 0},
         {16, 65 + 7}, 0},
        // Blocks of 256 bytes, then 256 end marks in a block of their own.
        {"a listing of three blocks at 2400 baud",
         [] { return std::vector<InputFile>{{"long.asc", asc_image(600)}}; }, {2400, true, false, 0},
         {16, 256, 256, 88 + 256}, 0},
        {"a binary behind its loader, inverted", [] { return std::vector<InputFile>{example("hello.bin")}; },
         {1200, false, true, 0}, {}, 0},
        {"a CAS image at 3600 baud", [] { return std::vector<InputFile>{cas_example("tape.cas")}; },
         {3600, true, false, 0}, {}, 0},
        {"a list", [] { return std::vector<InputFile>{example("hello.bas"), example("hello.asc")}; },
         {1200, true, false, 0}, {16, 72, 16, 78 + 256}, 0},
        {"a turbo tape at level 1", [] { return std::vector<InputFile>{{"big.bas", bas_image(2000)}}; },
         {1200, true, false, 1}, {}, 12},
        {"a turbo chain at level 4",
         [] {
             // Sizes follow from the addresses: 0xA000 to 0xA7FF is 2048 bytes, 0xA000 to 0xA3FF
             // is 1024.
             return std::vector<InputFile>{{"first.bin", bin_image(0xA000, 0xA7FF, 0xA000, 2048, 3)},
                                           {"second.bin", bin_image(0xA000, 0xA3FF, 0xA000, 1024, 7)}};
         },
         {1200, true, false, 4}, {}, 7},
    };
    for (const BlockRow& r : rows) {
        SCOPED_TRACE(r.name);
        ApiTape tape(r.choice);
        ASSERT_EQ(tape.add(r.files()).code, TL_OK);
        tl_tape_facts facts{};
        tl_status status;
        ASSERT_EQ(tl_tape_facts_get(tape.tape, 0, &facts, &status), TL_OK) << status.detail;
        const std::vector<int> levels = first_channel(tape.wav(), facts);
        ASSERT_GT(facts.block_count, 1u);

        std::vector<tl_block_info> blocks(facts.block_count);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_EQ(tl_tape_block(tape.tape, i, &blocks[i], &status), TL_OK) << status.detail;
        }
        // The refused query writes to blocks[0], which is still checked below: if the refusal
        // changed its frame count, the running sum would no longer meet the second block.
        EXPECT_EQ(tl_tape_block(tape.tape, blocks.size(), &blocks[0], &status), TL_ERROR_INCORRECT_PARAMETER);

        // One after the other from the first frame to the last.
        std::uint64_t at = 0;
        // The running sum has to hit every block's start and end at the tape's frame count, so a
        // gap, an overlap or an uncounted tail shows up.
        for (const tl_block_info& b : blocks) {
            EXPECT_EQ(b.first_frame, at);
            EXPECT_DOUBLE_EQ(b.seconds, static_cast<double>(b.frames) / facts.sample_rate);
            at += b.frames;
        }
        EXPECT_EQ(at, facts.frames);

        const bool inverted = r.choice.inverted;
        // On an inverted tape the low half of a cycle is the positive one. Silence is 0 and so is
        // never low, whichever way the tape is turned.
        const auto low = [&](std::uint64_t frame) { return inverted ? levels[frame] > 0 : levels[frame] < 0; };
        std::size_t standard = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            const tl_block_info& b = blocks[i];
            const bool turbo_block = r.turbo_pilot_half != 0 && i >= 2;
            if (!turbo_block) {
                // The counter goes on past the end of block_bytes, so that surplus blocks fail the
                // comparison of the totals after the loop instead of reading beyond the list.
                if (standard < r.block_bytes.size()) {
                    EXPECT_EQ(b.bytes, r.block_bytes[standard]);
                }
                ++standard;
            }
            // Three cases, and their order matters: a turbo block with a long leader goes to the
            // silence check of the second branch, not to the pilot check.
            if (turbo_block && !b.long_leader) {
                // 20 pilot cycles, each opening with its low half, right
                // behind the last cycle's high half.
                EXPECT_FALSE(low(b.first_frame - 1));
                std::uint64_t run = 0;
                // Counts the low frames up to the first high one. With a half of 12 frames, a
                // start reported one frame late would count 11, and one reported too early would
                // stand on a frame that is not low and count 0.
                while (low(b.first_frame + run)) {
                    ++run;
                }
                EXPECT_EQ(run, static_cast<std::uint64_t>(r.turbo_pilot_half));
                EXPECT_EQ(b.bytes, 256u);
            } else if (b.long_leader) {
                // A silence of at least a tenth of a second behind sound
                // (or the tape's start).
                for (std::uint64_t f = b.first_frame; f < b.first_frame + facts.sample_rate / 10; ++f) {
                    // ASSERT ends the test at the first wrong frame; EXPECT would report thousands
                    // of them for one misplaced block.
                    ASSERT_EQ(levels[f], 0) << "frame " << f;
                }
                // Sound in the frame before pins the start to the first silent frame. The tape's
                // first block has no frame before it, and the unsigned position would wrap below
                // 0.
                if (b.first_frame > 0) {
                    EXPECT_NE(levels[b.first_frame - 1], 0);
                }
            } else {
                // A data block's sync tone opens with a cell's low level.
                EXPECT_TRUE(low(b.first_frame));
                EXPECT_NE(levels[b.first_frame], 0);
                // Behind a block with a long leader, normally a header, the data block follows a
                // silence, so its first low frame is also the first sound.
                if (blocks[i - 1].long_leader) {
                    EXPECT_EQ(levels[b.first_frame - 1], 0);
                }
            }
        }
        if (!r.block_bytes.empty()) {
            EXPECT_EQ(standard, r.block_bytes.size());
        }
    }
}

struct Stopper {
    int calls_before_no = 0;
    int calls = 0;
};

int stop_after(void* context, const std::uint8_t*, std::size_t)
{
    auto* s = static_cast<Stopper*>(context);
    // Compares the count before this call, then raises it. With 3 allowed, calls one to three see
    // 0, 1 and 2 and return 0; the fourth sees 3 and returns 1, leaving calls at 4. A nonzero
    // return stops the render.
    return s->calls++ >= s->calls_before_no ? 1 : 0;
}

TEST(TapeRender, StoppedByTheCallerIsTheWriteError)
{
    for (const TapeChoice& choice : {TapeChoice{1200, false, false, 0}, TapeChoice{1200, true, false, 4}}) {
        // 0 stops at the very first chunk, 3 in the middle. The latter needs a render of at least
        // four chunks, or the stop would never happen.
        for (const int allowed : {0, 3}) {
            SCOPED_TRACE(choice_text(choice) + ", stopped after " + std::to_string(allowed) + " chunks");
            ApiTape tape(choice);
            ASSERT_EQ(tape.add({{"page1.rom", rom_image(16384, 0x4010)}}).code, TL_OK);
            Stopper stopper{allowed, 0};
            tl_status status;
            EXPECT_EQ(tl_tape_render(tape.tape, 0, 1, stop_after, &stopper, &status), TL_ERROR_WRITE_OUTPUT);
            EXPECT_STREQ(status.detail, " page1.wav: the write failed\n");
            // Not called again once it has said no.
            EXPECT_EQ(stopper.calls, allowed + 1);
            // And the tape renders whole afterwards.
            const ProgramTape expected = program_tape({{"page1.rom", rom_image(16384, 0x4010)}}, choice);
            // Uses the handle whose render was stopped, so anything left over from the broken run
            // would show against the program's tape.
            EXPECT_TRUE(tape.wav() == expected.wav);
        }
    }
}

// Carries the handles into the callback and the results out. same is the tape being rendered,
// other one that is idle; -1 means the callback has not tried its calls yet.
struct Reentry {
    tl_tape* same;
    tl_tape* other;
    int same_code = -1;
    int other_code = -1;
    std::string detail;
};

int call_back_in(void* context, const std::uint8_t*, std::size_t)
{
    auto* r = static_cast<Reentry*>(context);
    // Tries only at the first chunk. The detail is copied out before the second call, which writes
    // to the same status.
    if (r->same_code == -1) {
        tl_tape_facts facts;
        tl_status status;
        r->same_code = tl_tape_facts_get(r->same, 0, &facts, &status);
        r->detail = status.detail;
        r->other_code = tl_tape_plan(r->other, &status);
    }
    return 0;
}

TEST(TapeRender, ACallFromInsideTheCallbackIsRefused)
{
    ApiTape tape({1200, false, false, 0});
    ApiTape other({1200, false, false, 0});
    ASSERT_EQ(tape.add({example("hello.bas")}).code, TL_OK);
    ASSERT_EQ(other.add({example("hello.asc")}).code, TL_OK);
    Reentry reentry{tape.tape, other.tape, -1, -1, ""};
    tl_status status;
    // The refused calls must not disturb the render around them, which still has to end with
    // TL_OK.
    ASSERT_EQ(tl_tape_render(tape.tape, 0, 1, call_back_in, &reentry, &status), TL_OK) << status.detail;
    EXPECT_EQ(reentry.same_code, TL_ERROR_INCORRECT_PARAMETER);
    // The idle tape is refused as well: the rule goes by the thread that is inside a callback, not
    // by the handle.
    EXPECT_EQ(reentry.other_code, TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_EQ(reentry.detail, " the library was called from inside one of its own callbacks on the same thread\n");
    // Outside the callback both are whole.
    EXPECT_TRUE(tape.wav() == program_tape({example("hello.bas")}, {1200, false, false, 0}).wav);
    EXPECT_TRUE(other.wav() == program_tape({example("hello.asc")}, {1200, false, false, 0}).wav);
}

TEST(TapeHandles, KeepTheirOwnFilesWhateverTheyAreNamed)
{
    // Two turbo tapes of equal size, one after the other on one thread:
    // each has its own plan, however the engine's memory is reused.
    const InputFile a{"game.bin", bin_image(0xA000, 0xA3FF, 0xA000, 1024, 3)};
    const InputFile b{"game.bin", bin_image(0xA000, 0xA3FF, 0xA000, 1024, 9)};
    const TapeChoice turbo{1200, true, false, 4};
    const Bytes expected_a = program_tape({a}, turbo).wav;
    const Bytes expected_b = program_tape({b}, turbo).wav;
    // If both tapes were equal, a mix-up of the two handles could not be seen below.
    ASSERT_FALSE(expected_a == expected_b);
    ApiTape tape_a(turbo);
    ApiTape tape_b(turbo);
    ASSERT_EQ(tape_a.add({a}).code, TL_OK);
    ASSERT_EQ(tape_b.add({b}).code, TL_OK);
    // The renders go a, b, a, b with both handles alive, so the second round finds a's plan again
    // after b's has been made.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(tape_a.wav() == expected_a) << round;
        EXPECT_TRUE(tape_b.wav() == expected_b) << round;
    }

    // Two files of one list under the same name are two files.
    const InputFile second{"other.bin", b.bytes};
    ApiTape same_names({1200, false, false, 0});
    ApiTape own_names({1200, false, false, 0});
    ASSERT_EQ(same_names.add({a, b}).code, TL_OK);
    ASSERT_EQ(own_names.add({a, second}).code, TL_OK);
    EXPECT_TRUE(same_names.wav() == own_names.wav());
    EXPECT_TRUE(same_names.cas() == own_names.cas());
}

}  // namespace
