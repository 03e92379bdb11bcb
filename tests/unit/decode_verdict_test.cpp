// The decoder's verdict on recordings made in memory: a run succeeds only
// when every file found is whole and every byte of it passed. A block cut
// short, noise after a leader, a block the recording starts inside are
// each reported as what they are, with the bytes in doubt and missing
// named in the file's offsets. And the guards that bound what a hostile
// recording makes the decoder hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "decode/decoder.h"
#include "decode/report.h"
#include "decode/tape_files.h"
#include "decode/wav_stream.h"
#include "support/cas_blocks.h"
#include "support/decode_check.h"
#include "support/degraded_recording.h"
#include "support/memory_tape.h"
#include "support/msx_images.h"

namespace {

struct Decoded {
    std::vector<DecodedBlock> blocks;
    std::vector<DecodedFile> files;
    std::string report;  // every file's paragraph and the closing line
    bool success;
};

Decoded decode(const Recording& r)
{
    Decoder d;
    decoder_init(d, r.rate, 1);
    decoder_feed(d, 0, r.samples.data(), r.samples.size());
    Decoded out;
    out.blocks = decoder_finish(d);
    out.files = assemble_files(out.blocks);
    for (const DecodedFile& f : out.files) {
        out.report += file_report(f, "file", r.rate);
    }
    const DoubtCount doubts = count_doubts(out.files);
    out.success = doubts.files == 0 && !out.files.empty();
    out.report += out.success ? std::string(decode_success_text) : doubt_line(doubts);
    return out;
}

Bytes header_bytes(std::uint8_t id, const std::string& name)
{
    Bytes h(10, id);
    for (std::size_t i = 0; i < 6; ++i) h.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    return h;
}

const Bytes bas_program = bas_image(300);
const Bytes bas_data = concat({slice(bas_program, 1, bas_program.size() - 1), Bytes(7, 0x00)});
const Bytes listing = concat({asc_image(400), Bytes(112, 0x1A)});  // two blocks of 256, as an MSX pads
const Bytes big_bin = bin_image(0xA000, 0xABFF, 0xA000, 3072);     // 3079 bytes
const Bytes small_bin = bin_image(0xA000, 0xA0C0, 0xA000, 193);
const Bytes cut_bin = bin_image(0xA000, 0xA18C, 0xA000, 397);       // 404 bytes

Recording bas_tape()
{
    return classic_tape({{true, header_bytes(0xD3, "prog")}, {false, bas_data}}, 1200, false);
}

Recording bin_tape(const Bytes& bin)
{
    return classic_tape(classic_bin_file(bin, "game"), 1200, false);
}

Recording asc_tape()
{
    return classic_tape({{true, header_bytes(0xEA, "list")}, {false, slice(listing, 0, 256)},
                         {false, slice(listing, 256, 256)}},
                        1200, false);
}

// Where byte `index` of block `block` of the clean recording begins, in
// samples: the decoder's own reading of it.
std::size_t byte_start(const Recording& r, std::size_t block, std::size_t index)
{
    const Decoded clean = decode(r);
    if (block >= clean.blocks.size() || index >= clean.blocks[block].bytes.size()) {
        ADD_FAILURE() << "the clean recording has no byte " << index << " in block " << block;
        return 0;
    }
    return static_cast<std::size_t>(byte_time(clean.blocks[block], index));
}

// The recording up to two samples into the start bit of byte `index` of
// block `block`: every byte before it whole, none after it.
Recording cut_before_byte(Recording r, std::size_t block, std::size_t index)
{
    r.samples.resize(byte_start(r, block, index) + 2);
    return r;
}

struct VerdictCase {
    const char* name;
    std::function<Recording()> make;
    bool success;
    // Lines (or parts of them) the report must hold.
    std::vector<std::string> report_holds;
    // The content of the first file that is written, when it is known.
    std::function<Bytes()> first_content;
};

void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(DecodeVerdict, SaysWhatIsWrongOrSucceeds)
{
    const VerdictCase& c = GetParam();
    const Decoded d = decode(c.make());
    EXPECT_EQ(d.success, c.success) << d.report;
    for (const std::string& part : c.report_holds) {
        EXPECT_NE(d.report.find(part), std::string::npos) << "no \"" << part << "\" in:" << d.report;
    }
    if (c.first_content) {
        const DecodedFile* written = nullptr;
        for (const DecodedFile& f : d.files) {
            if (written == nullptr && f.kind != DecodedKind::loader && f.kind != DecodedKind::broken) {
                written = &f;
            }
        }
        ASSERT_NE(written, nullptr) << d.report;
        EXPECT_EQ(written->content, c.first_content()) << d.report;
    }
}

// A leader, then cycles that never frame a byte: the low tone alone, a
// start bit and zeros where the stop bits should be.
Recording leader_then_noise()
{
    Recording r = classic_tape({{true, text("this block becomes noise")}}, 1200, false);
    const std::size_t from = byte_start(r, 0, 0);
    const std::size_t cell = 36;  // 1200 baud at 43200 Hz
    for (std::size_t i = from; i < r.samples.size(); ++i) {
        r.samples[i] = -0.8f * static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(i - from) / cell));
    }
    r.samples.resize(r.samples.size() + r.rate, 0.0f);
    return r;
}

// A leader, then hiss where its block would be: the framer never opens a
// block (a gap comes before any start bit), yet the leader promised one.
Recording leader_then_hiss()
{
    Recording r = classic_tape({{true, text("this block becomes hiss")}}, 1200, false);
    const std::size_t from = byte_start(r, 0, 0);
    Recording hiss{r.rate, std::vector<float>(r.samples.size() - from, 0.0f)};
    add_white_noise(hiss, 0.0, 11);
    for (std::size_t i = from; i < r.samples.size(); ++i) {
        r.samples[i] = std::fmax(-0.9f, std::fmin(0.9f, 0.5f * hiss.samples[i - from]));
    }
    r.samples.resize(r.samples.size() + r.rate, 0.0f);
    return r;
}

// A click in the data block's leader that looks like a start bit: two
// short cycles of the leader replaced by one long one.
Recording click_in_leader()
{
    Recording r = bin_tape(small_bin);
    const std::size_t start_bit = byte_start(r, 1, 0);
    const std::size_t cell = 36;  // 1200 baud at 43200 Hz
    const std::size_t at = start_bit - 1000 * cell;
    for (std::size_t i = 0; i < cell; ++i) {
        r.samples[at + i] = r.samples[start_bit + i];  // the start bit's own long cycle
    }
    return r;
}

// The recording begins in the middle of the data block: no leader before
// the bytes.
Recording starts_inside_the_data_block()
{
    Recording r = bin_tape(cut_bin);
    r.samples.erase(r.samples.begin(), r.samples.begin() + static_cast<long>(byte_start(r, 1, 100) + 150));
    return r;
}

// A tape made from a CAS image whose binary block the image padded with
// zeros up to the next marker.
Recording from_padded_cas()
{
    const Bytes data = concat({address_header(0xC000, 0xC063, 0xC000), Bytes(100, 0xC9)});  // 106 bytes
    const Bytes image = cas_of({cas_header(0xD0, "PADDED"), data, cas_header(0xD3, "NEXT"), Bytes(7, 0x00)});
    return tape_recording(single_tape_in_memory(image, "padded.cas", 1200));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeVerdict,
    testing::Values(
        VerdictCase{"whole_binary_succeeds", [] { return bin_tape(big_bin); }, true,
                    {"All files have been successfully decoded!"}, [] { return big_bin; }},
        VerdictCase{"whole_basic_program_succeeds", bas_tape, true, {}, [] { return bas_program; }},
        VerdictCase{"empty_basic_program_is_its_seven_zero_bytes",
                    [] { return classic_tape({{true, header_bytes(0xD3, "empty")}, {false, Bytes(7, 0)}}, 1200,
                                             false); },
                    true,
                    {},
                    [] { return Bytes{0xFF}; }},
        VerdictCase{"basic_cut_in_its_data_block_is_in_doubt", [] { return cut_before_byte(bas_tape(), 1, 150); },
                    false,
                    {"the program ends without its end mark (seven zero bytes): the block is cut short",
                     "cut at 00:13: the rest is lost, how much of it is not known", "1 file in doubt"},
                    [] { return slice(bas_program, 0, 151); }},
        VerdictCase{"binary_cut_counts_the_bytes_missing", [] { return cut_before_byte(bin_tape(big_bin), 1, 1564); },
                    false,
                    {"the data block ends before the end address its header names",
                     ": 1,514 of 3,079 bytes missing (offsets 1,565..3,078)\n",
                     "\n 1 file and 1,514 bytes in doubt: see the report above.\n"},
                    [] { return slice(big_bin, 0, 1565); }},
        // A gap of 300 ms (far beyond a dropout the framer keeps time
        // through) ends the block: the tone after it has no leader, so the
        // binary is cut at byte 1,000 of its data block.
        VerdictCase{"binary_cut_by_a_long_gap_counts_the_bytes_missing",
                    [] {
                        Recording r = bin_tape(big_bin);
                        const std::size_t at = byte_start(r, 1, 1000);
                        for (std::size_t i = at; i < at + 300 * r.rate / 1000; ++i) r.samples[i] = 0.0f;
                        return r;
                    },
                    false,
                    {": 2,078 of 3,079 bytes missing (offsets 1,001..3,078)\n"},
                    [] { return slice(big_bin, 0, 1001); }},
        VerdictCase{"listing_cut_in_its_last_block_is_in_doubt", [] { return cut_before_byte(asc_tape(), 2, 100); },
                    false,
                    {"the listing ends without its end mark 0x1A", "cut at 00:"},
                    nullptr},
        VerdictCase{"dropout_names_the_offsets_in_doubt",
                    [] {
                        Recording r = bin_tape(big_bin);
                        dropout(r, 12.3, 20.0);
                        return r;
                    },
                    false,
                    {"      bytes in doubt (offsets in the file): 36..38\n", "1 file and 3 bytes in doubt"},
                    nullptr},
        VerdictCase{"leader_then_noise_is_no_file", leader_then_noise, false,
                    {"noise after a leader: no byte framed", "1 file in doubt"}, nullptr},
        VerdictCase{"leader_then_hiss_is_no_file", leader_then_hiss, false,
                    {"noise after a leader: no byte framed, 1200 baud\n", "1 file in doubt"}, nullptr},
        VerdictCase{"dropout_inside_a_leader_is_harmless",
                    [] {
                        Recording r = bin_tape(small_bin);
                        dropout(r, static_cast<double>(byte_start(r, 1, 0)) / r.rate - 1.0, 50.0);
                        return r;
                    },
                    true,
                    {"All files have been successfully decoded!"},
                    [] { return small_bin; }},
        VerdictCase{"few_bytes_between_leaders_are_no_file",
                    [] {
                        std::vector<ClassicBlock> blocks = {{true, Bytes{0x12, 0x34, 0x56}}};
                        for (const ClassicBlock& b : classic_bin_file(slice(big_bin, 0, 100), "game")) {
                            blocks.push_back(b);
                        }
                        return classic_tape(blocks, 1200, false);
                    },
                    false,
                    {"a broken block: 3 bytes framed between leaders, fewer than any file's block"},
                    [] { return slice(big_bin, 0, 100); }},
        VerdictCase{"click_in_a_leader_is_reported_and_harmless", click_in_leader, true,
                    {"a click in a leader: 1 byte of its tone framed, not a file"},
                    [] { return small_bin; }},
        // Byte 100 of the data block is cut; bytes 101 to 402 are whole.
        VerdictCase{"recording_that_starts_inside_a_block_keeps_it_in_doubt", starts_inside_the_data_block, false,
                    {"] file: block of no standard file, 302 bytes,",
                     "      recording starts inside a block: 302 bytes seen\n"},
                    [] { return slice(cut_bin, 102, 302); }},
        // Hiss before the first leader is no block the recording starts
        // inside, and none of the tracks' stray readings is taken for one.
        VerdictCase{"hiss_before_the_first_leader_is_no_block",
                    [] {
                        Recording r = bin_tape(small_bin);
                        add_white_noise(r, 10.0, 5);
                        return r;
                    },
                    true,
                    {"All files have been successfully decoded!"},
                    [] { return small_bin; }},
        VerdictCase{"hiss_at_2400_baud_is_no_block",
                    [] {
                        Recording r = classic_tape(classic_bin_file(small_bin, "game"), 2400, true);
                        add_white_noise(r, 12.0, 9);
                        return r;
                    },
                    true,
                    {"All files have been successfully decoded!"},
                    [] { return small_bin; }},
        VerdictCase{"binary_from_a_cas_comes_back_without_the_padding", from_padded_cas, true, {},
                    [] { return concat({Bytes{0xFE}, address_header(0xC000, 0xC063, 0xC000), Bytes(100, 0xC9)}); }}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- guards against recordings that make the decoder hold too much ----------

// Both edge directions read the same endless block, half a cell apart: it
// is cut into pieces at the largest size in each, and the pieces join as
// two blocks, none lost to the other.
TEST(DecodeGuards, OneBlockIsCutAtItsLargestSize)
{
    const std::size_t count = max_block_bytes + 100;
    std::vector<TrackBlock> done;
    for (int t = 0; t < 2; ++t) {
        const double offset = 5.0 * t;
        BlockBuilder builder;
        block_builder_init(builder, 0, t == 1, t);
        std::vector<FrameEvent> events = {{FrameEventKind::block_open, 0, fault_none, offset, 10.0, 0.0}};
        for (std::size_t i = 0; i < count; ++i) {
            events.push_back(
                {FrameEventKind::byte, static_cast<std::uint8_t>(i), fault_none, offset + 110.0 * i, 10.0, 0.0});
        }
        events.push_back({FrameEventKind::block_close, 0, fault_none, offset + 110.0 * count, 10.0, 0.0});
        const std::size_t before = done.size();
        build_blocks(builder, events, done);
        ASSERT_EQ(done.size(), before + 2);
        EXPECT_EQ(done[before].bytes.size(), max_block_bytes);
        EXPECT_EQ(done[before + 1].bytes.size(), 100u);
        EXPECT_EQ(done[before + 1].bytes[0], static_cast<std::uint8_t>(max_block_bytes));
    }
    const std::vector<DecodedBlock> joined = join_tracks(done);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].bytes.size(), max_block_bytes);
    EXPECT_EQ(joined[1].bytes.size(), 100u);
    EXPECT_EQ(joined[1].bytes[0], static_cast<std::uint8_t>(max_block_bytes));
}

TEST(DecodeGuards, DecodedBytesBeyondTheLimitStopTheDecoding)
{
    const Bytes wav = to_wav(bin_tape(small_bin));
    const WavReadResult read = read_wav(wav.data(), wav.size(), wav.size());
    ASSERT_EQ(read.verdict, WavVerdict::ok);
    // The tape decoded whole under the limit every tape stays under...
    WavStream whole;
    wav_stream_begin(whole, read.description);
    EXPECT_EQ(whole.byte_limit, max_decoded_bytes);
    wav_stream_feed(whole, wav.data() + read.description.data_offset, read.description.data_bytes);
    EXPECT_FALSE(whole.overflow);
    std::vector<DecodedBlock> blocks = wav_stream_finish(whole);
    EXPECT_EQ(assemble_files(blocks).size(), 1u);
    // ...and refused under one it passes: the header block alone (the data
    // block ends only with the recording, after its silence) is 16 bytes
    // in each track that reads it.
    WavStream limited;
    wav_stream_begin(limited, read.description);
    limited.byte_limit = 15;
    wav_stream_feed(limited, wav.data() + read.description.data_offset, read.description.data_bytes);
    EXPECT_TRUE(limited.overflow);
    wav_stream_finish(limited);
}

}  // namespace
