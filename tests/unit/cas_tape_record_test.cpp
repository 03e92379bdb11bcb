// The record of a tape's blocks, kept by the tape format while it writes.
#include <gtest/gtest.h>

#include <vector>

#include "core/program_state.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "support/msx_images.h"
#include "tape/tape_format.h"
#include "tape/tape_record.h"
#include "signal/signal_state.h"

namespace {

// Fixture that gives each test a 1200 baud signal written to memory, so the format's writing
// functions run without an output file.
class TapeRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset_program_state();
        program.settings.baud = 1200;
        program.settings.amplitude = 100;
        init_signal();
        sink_to_memory(&samples);
    }
    void TearDown() override
    {
        // Several tests end with the record still running, so it is stopped here before the next
        // test begins.
        tape_record_stop();
        reset_program_state();
    }
    std::vector<std::uint8_t> samples;
};

// Six characters padded with spaces and no terminating zero, so it can't be read as a C string.
const char name[6] = {'G', 'A', 'M', 'E', ' ', ' '};

TEST_F(TapeRecordTest, BasicFileIsAHeaderWithALongLeaderAndOneShortBlock)
{
    const Bytes image = bas_image(20);
    tape_record_start();
    write_header_part(identification_bas, name);
    write_bas_data_part(image.data(), static_cast<std::uint32_t>(image.size()));
    tape_record_stop();
    const std::vector<RecordedBlock>& blocks = tape_record_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].long_leader);
    EXPECT_EQ(blocks[0].bytes, concat({Bytes(10, 0xD3), text("GAME  ")}));
    EXPECT_FALSE(blocks[1].long_leader);
    // The image's first byte is not in the block: 20 bytes give 19 from offset 1, then seven
    // zeros, 26 in all.
    EXPECT_EQ(blocks[1].bytes, concat({slice(image, 1, 19), Bytes(7, 0x00)}));
}

TEST_F(TapeRecordTest, ListingEndRunJoinsTheLastBlock)
{
    const Bytes image = asc_image(300);
    tape_record_start();
    write_asc_data_part(image.data(), static_cast<std::uint32_t>(image.size()));
    const std::vector<RecordedBlock>& blocks = tape_record_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes, slice(image, 0, 256));
    // 300 bytes split as 256 + 44. The 256 end marks extend the second block to 300 bytes instead
    // of opening a third one.
    EXPECT_EQ(blocks[1].bytes, concat({slice(image, 256, 44), Bytes(256, 0x1A)}));
}

TEST_F(TapeRecordTest, LoaderFileCarriesItsAddressHeaderLoaderAndPayload)
{
    const Bytes loader = {0xC9, 0x00, 0x01};
    const Bytes payload = {0x10, 0x20};
    tape_record_start();
    write_loader_file(name, loader.data(), loader.size(), payload.data(), payload.size());
    const std::vector<RecordedBlock>& blocks = tape_record_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes, concat({Bytes(10, 0xD0), text("GAME  ")}));
    // The end address is inclusive: 3 loader bytes and 2 payload bytes from 0x9000 fill
    // 0x9000..0x9004. Execution starts at the loader's first byte.
    EXPECT_EQ(blocks[1].bytes, concat({address_header(0x9000, 0x9004, 0x9000), loader, payload}));
}

TEST_F(TapeRecordTest, LongBlockHasALongLeader)
{
    const Bytes bytes = {1, 2, 3, 4, 5};
    tape_record_start();
    write_long_block(bytes.data(), bytes.size());
    // The sync opens a new block, so the two bytes written next don't join the long block.
    write_data_block_sync();
    write_tape_bytes(bytes.data(), 2);
    const std::vector<RecordedBlock>& blocks = tape_record_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].long_leader);
    EXPECT_EQ(blocks[0].bytes, bytes);
    EXPECT_FALSE(blocks[1].long_leader);
    EXPECT_EQ(blocks[1].bytes, slice(bytes, 0, 2));
}

TEST_F(TapeRecordTest, NothingIsRecordedUnlessStarted)
{
    tape_record_start();
    write_header_part(identification_bin, name);
    tape_record_stop();
    write_header_part(identification_bas, name);
    write_data_block_sync();
    EXPECT_FALSE(tape_record_active());
    // The one block left is the header written before the stop. Stopping ends the recording but
    // keeps its blocks readable.
    EXPECT_EQ(tape_record_blocks().size(), 1u);
    // A new start forgets the earlier record.
    tape_record_start();
    EXPECT_TRUE(tape_record_blocks().empty());
}

TEST_F(TapeRecordTest, RecordingLeavesTheSamplesAsTheyWere)
{
    const Bytes image = bas_image(50);
    write_header_part(identification_bas, name);
    write_bas_data_part(image.data(), static_cast<std::uint32_t>(image.size()));
    // This must be a copy, because the second run writes into the same vector.
    const std::vector<std::uint8_t> plain = samples;
    // Setting the sink again lets the second run be compared from its first sample; a record that
    // altered the signal would show as a difference.
    sink_to_memory(&samples);
    tape_record_start();
    write_header_part(identification_bas, name);
    write_bas_data_part(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_EQ(samples, plain);
}

}  // namespace
