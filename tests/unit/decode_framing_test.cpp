// Framing and blocks on cycles made up in the test: a cell of 10 samples,
// a 1 bit two cycles of 5, a 0 one cycle of 10.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/blocks.h"
#include "decode/conditioning.h"
#include "decode/framing.h"

namespace {

constexpr std::uint32_t rate = 11025;  // a cell of 10 samples is 1102 baud

// Writes a tape as a list of cycles. t is the running end of the last cycle, so each new one
// starts where the one before stopped; a test may also move t to leave a gap or go on from another
// recording.
struct Cycles {
    std::vector<Pulse> pulses;
    double t = 0;
    void cycle(double length)
    {
        pulses.push_back({t, length});
        t += length;
    }
    void bit(int value)
    {
        if (value != 0) {
            cycle(5);
            cycle(5);
        } else {
            cycle(10);
        }
    }
    // These are the same 5-sample cycles a 1 bit is made of, so the first long cycle after them, a
    // start bit, is what marks the first byte.
    void leader(int cycles)
    {
        for (int i = 0; i < cycles; ++i) cycle(5);
    }
    // One frame: a 0 as start bit, eight data bits with the lowest first, two 1s as stop bits.
    // That is 11 cells or 110 samples, the spacing used throughout these tests.
    void byte(std::uint8_t v)
    {
        bit(0);
        for (int b = 0; b < 8; ++b) bit((v >> b) & 1);
        bit(1);
        bit(1);
    }
};

std::vector<FrameEvent> frame(const Cycles& c)
{
    // Each call uses a fresh framer, so no learnt speed or open block carries over. framer_finish
    // can add events of its own, so the list is complete only after it.
    Framer f;
    framer_init(f, rate);
    std::vector<FrameEvent> events;
    for (const Pulse& p : c.pulses) framer_feed(f, p, events);
    framer_finish(f, events);
    return events;
}

struct FramedByte {
    std::uint8_t value;
    std::uint8_t fault;
    bool operator==(const FramedByte&) const = default;
};

// Prints numbers: streamed as they are, both fields would come out as characters.
void PrintTo(const FramedByte& b, std::ostream* os)
{
    *os << "{" << int(b.value) << ", fault " << int(b.fault) << "}";
}

// Drops positions and block limits, so a test that also cares about the blocks has to count them
// with blocks_of.
std::vector<FramedByte> bytes_of(const std::vector<FrameEvent>& events)
{
    std::vector<FramedByte> out;
    for (const FrameEvent& e : events) {
        if (e.kind == FrameEventKind::byte) out.push_back({e.value, e.fault});
    }
    return out;
}

int blocks_of(const std::vector<FrameEvent>& events)
{
    int n = 0;
    for (const FrameEvent& e : events) n += e.kind == FrameEventKind::block_open ? 1 : 0;
    return n;
}

TEST(DecodeFraming, BytesAfterALeaderWithEveryCellChecked)
{
    Cycles c;
    c.leader(300);
    // 0x00 and 0xFF are the extremes: eight long cycles in a row, and a frame whose one long cycle
    // is its start bit, otherwise just like leader. 0x01 and 0x80 would swap if the bit order were
    // wrong.
    for (std::uint8_t v : {0x00, 0xFF, 0xA5, 0x01, 0x80}) c.byte(v);
    const std::vector<FrameEvent> e = frame(c);
    EXPECT_EQ(blocks_of(e), 1);
    EXPECT_EQ(bytes_of(e), (std::vector<FramedByte>{{0x00, 0}, {0xFF, 0}, {0xA5, 0}, {0x01, 0}, {0x80, 0}}));
}

// Each path's framer takes only the speeds it is fitted to: the narrow
// path none above 1760 baud, the wide one none below.
struct SpeedBoundCase {
    const char* name;
    std::uint32_t rate;  // a cell of 10 samples: 1102 baud at 11025 Hz, 2205 at 22050
    double max_baud;
    double min_baud;
    int blocks;
};

void PrintTo(const SpeedBoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeFramingSpeeds : public testing::TestWithParam<SpeedBoundCase> {};

TEST_P(DecodeFramingSpeeds, ALeaderOutsideTheTracksSpeedsOpensNoBlock)
{
    const SpeedBoundCase& k = GetParam();
    Cycles c;
    c.leader(300);
    for (std::uint8_t v : {0x00, 0xFF, 0xA5, 0x01, 0x80}) c.byte(v);
    Framer f;
    framer_init(f, k.rate, k.max_baud, k.min_baud);
    std::vector<FrameEvent> events;
    for (const Pulse& p : c.pulses) framer_feed(f, p, events);
    framer_finish(f, events);
    EXPECT_EQ(blocks_of(events), k.blocks);
    EXPECT_EQ(bytes_of(events).size(), k.blocks == 0 ? 0u : 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeFramingSpeeds,
    testing::Values(SpeedBoundCase{"narrow_path_at_1102_baud", 11025, narrow_max_baud, 0.0, 1},
                    SpeedBoundCase{"narrow_path_at_2205_baud", 22050, narrow_max_baud, 0.0, 0},
                    SpeedBoundCase{"wide_path_at_1102_baud", 11025, 0.0, wide_min_baud, 0},
                    SpeedBoundCase{"wide_path_at_2205_baud", 22050, 0.0, wide_min_baud, 1},
                    SpeedBoundCase{"unbounded_at_1102_baud", 11025, 0.0, 0.0, 1}),
    [](const testing::TestParamInfo<SpeedBoundCase>& info) { return std::string(info.param.name); });

// When frame after frame breaks, the cycles after them tell whether the
// tape's tone went on (the block is cut, its close says so) or the block
// had ended (hiss, silence, the next leader).
struct TailCase {
    const char* name;
    void (*after)(Cycles& c);
    bool cut;
};

void PrintTo(const TailCase& c, std::ostream* os)
{
    *os << c.name;
}

// A frame whose stop bits are 0s: every cycle in shape, the frame broken.
void broken_frame(Cycles& c, std::uint8_t v)
{
    c.bit(0);
    for (int b = 0; b < 8; ++b) c.bit((v >> b) & 1);
    c.bit(0);
    c.bit(0);
}

class DecodeFramingTail : public testing::TestWithParam<TailCase> {};

TEST_P(DecodeFramingTail, TheCyclesAfterBrokenFramesSayWhetherTheToneWentOn)
{
    const TailCase& k = GetParam();
    Cycles c;
    c.leader(300);
    for (int i = 0; i < 20; ++i) c.byte(static_cast<std::uint8_t>(0x30 + i));
    for (int i = 0; i < 8; ++i) broken_frame(c, static_cast<std::uint8_t>(0x5a + i));
    k.after(c);
    const std::vector<FrameEvent> e = frame(c);
    int closes = 0;
    bool cut = false;
    for (const FrameEvent& ev : e) {
        if (ev.kind == FrameEventKind::block_close && closes++ == 0) cut = ev.fault == fault_lost;
    }
    ASSERT_GE(closes, 1);
    EXPECT_EQ(cut, k.cut);
    EXPECT_GE(bytes_of(e).size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeFramingTail,
    testing::Values(
        TailCase{"data_goes_on_under_noise",
                 [](Cycles& c) {
                     for (int i = 0; i < 12; ++i) broken_frame(c, static_cast<std::uint8_t>(0x11 * i));
                 },
                 true},
        TailCase{"hiss_after_the_block",
                 [](Cycles& c) {
                     // Lengths all over, a fifth of them a cell long, three in ten runts.
                     for (int i = 0; i < 200; ++i) c.cycle(0.8 + 0.9 * (i * 7919 % 10));
                 },
                 false},
        TailCase{"the_next_leader", [](Cycles& c) { c.leader(300); }, false},
        TailCase{"silence", [](Cycles& c) { c.cycle(2000); }, false},
        TailCase{"the_recording_ends_in_the_tone",
                 [](Cycles& c) {
                     for (int i = 0; i < 2; ++i) broken_frame(c, 0x33);
                 },
                 true}),
    [](const testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

TEST(DecodeFraming, NoLeaderNoBytes)
{
    Cycles c;
    c.leader(150);  // too short for a leader
    c.byte(0x41);
    // Not even a block_open may come out: the byte itself is well formed, but without a leader
    // there is nothing to anchor it.
    EXPECT_TRUE(frame(c).empty());
}

TEST(DecodeFraming, BrokenStopBitIsReportedAndTheNextByteIsFound)
{
    Cycles c;
    c.leader(300);
    c.byte(0x12);
    // 0x34 with its first stop bit a 0.
    c.bit(0);
    for (int b = 0; b < 8; ++b) c.bit((0x34 >> b) & 1);
    c.bit(0);
    c.bit(1);
    c.byte(0x56);
    // The value is still delivered, with the fault beside it. 0x56 proves that the false 0 was not
    // taken for the start bit of a new frame.
    EXPECT_EQ(bytes_of(frame(c)), (std::vector<FramedByte>{{0x12, 0}, {0x34, fault_stop_bit}, {0x56, 0}}));
}

TEST(DecodeFraming, BrokenDataCellCostsItsByteOnly)
{
    Cycles c;
    c.leader(300);
    c.byte(0x12);
    c.bit(0);
    c.cycle(5);  // a 1 bit with its second cycle far too long
    c.cycle(9);
    c.t += 1;    // the tape's time runs on: the next frame starts on time
    for (int b = 1; b < 8; ++b) c.bit(0);
    c.bit(1);
    c.bit(1);
    c.byte(0x56);
    const std::vector<FramedByte> b = bytes_of(frame(c));
    ASSERT_EQ(b.size(), 3u);
    // The value is not compared, since the broken cell leaves one of its bits unknown.
    EXPECT_EQ(b[1].fault, fault_data_bit);
    EXPECT_EQ(b[2], (FramedByte{0x56, 0}));
}

TEST(DecodeFraming, DropoutKeepsTheBytesAfterItInTheirPlaces)
{
    Cycles c;
    c.leader(300);
    c.byte(0x11);
    c.byte(0x22);
    // Two frames of silence where 0x33 and 0x44 were.
    const double resume = c.t + 2 * 110;
    c.cycle(5);
    // One cycle of 215 samples that, with the 5 before it, fills exactly two frames. The start bit
    // of 0x55 thus falls where a fifth frame is due.
    c.cycle(resume - c.t);
    c.byte(0x55);
    c.byte(0x66);
    const std::vector<FramedByte> b = bytes_of(frame(c));
    // The silence must yield two faulty bytes as placeholders. Were they dropped, 0x55 would move
    // from index 4 to 2 and the bytes after a dropout would land at wrong addresses.
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0], (FramedByte{0x11, 0}));
    EXPECT_EQ(b[1], (FramedByte{0x22, 0}));
    EXPECT_NE(b[2].fault, 0);
    EXPECT_NE(b[3].fault, 0);
    EXPECT_EQ(b[4], (FramedByte{0x55, 0}));
    EXPECT_EQ(b[5], (FramedByte{0x66, 0}));
}

TEST(DecodeFraming, LongSilenceEndsTheBlockAndALeaderOpensTheNext)
{
    Cycles c;
    c.leader(300);
    c.byte(0x01);
    // 1000 cells of silence, against about 22 in the dropout test: too long to bridge with
    // placeholders. No faulty bytes may be reported for it, as the comparison below shows.
    c.cycle(10000);
    c.leader(300);
    c.byte(0x02);
    const std::vector<FrameEvent> e = frame(c);
    EXPECT_EQ(blocks_of(e), 2);
    EXPECT_EQ(bytes_of(e), (std::vector<FramedByte>{{0x01, 0}, {0x02, 0}}));
}

TEST(DecodeFraming, LeaderRightAfterABlockEndsIt)
{
    Cycles c;
    c.leader(300);
    c.byte(0x01);
    // A run of short cycles reads as 1 bits without end, so no start bit comes where the next
    // frame is due. The framer has to see a new leader in it and not go on with the old block.
    c.leader(300);  // no silence between
    c.byte(0x02);
    EXPECT_EQ(blocks_of(frame(c)), 2);
}

// A cycle of a leader lost (two of its cycles read as one long one)
// frames as a start bit and the leader after it as bytes 0xFF; the leader
// going on shows it was none.
TEST(DecodeFraming, ACycleLostInALeaderMakesNoBlock)
{
    Cycles c;
    c.leader(300);
    c.cycle(10);  // two cycles of the leader as one
    c.leader(300);
    c.byte(0x41);
    c.byte(0x42);
    c.byte(0x43);
    c.byte(0x44);
    const std::vector<FrameEvent> events = frame(c);
    EXPECT_EQ(blocks_of(events), 1);
    EXPECT_EQ(bytes_of(events),
              (std::vector<FramedByte>{{0x41, 0}, {0x42, 0}, {0x43, 0}, {0x44, 0}}));
}

// The leader's 0xFF framed behind the lost cycle still come out, as a
// click's bytes and apart from the blocks', closed where the leader took
// over again; the block after it opens on its own start bit.
TEST(DecodeFraming, ACycleLostInALeaderIsGivenAsAClick)
{
    Cycles c;
    c.leader(300);
    c.cycle(10);
    c.leader(300);
    c.byte(0x41);
    const std::vector<FrameEvent> events = frame(c);
    std::vector<FrameEventKind> kinds;
    for (const FrameEvent& e : events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<FrameEventKind>{FrameEventKind::click_byte, FrameEventKind::click_close,
                                                  FrameEventKind::block_open, FrameEventKind::byte,
                                                  FrameEventKind::block_close}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].value, 0xFF);
    EXPECT_EQ(events[0].fault, fault_none);
    EXPECT_DOUBLE_EQ(events[0].time, 1500.0);  // the lost cycle's start
}

// A block of 0xFF alone that ends in silence is a block.
TEST(DecodeFraming, AShortBlockOfOnesBeforeSilenceIsKept)
{
    Cycles c;
    c.leader(300);
    c.byte(0xFF);
    c.cycle(1000);  // silence: a gap
    EXPECT_EQ(blocks_of(frame(c)), 1);
    EXPECT_EQ(bytes_of(frame(c)), (std::vector<FramedByte>{{0xFF, 0}}));
}

TEST(DecodeFraming, LastStopBitCutBySilenceIsWhole)
{
    Cycles c;
    c.leader(300);
    c.byte(0x01);
    c.bit(0);
    // After the data, the second stop bit gets one of its two cycles. The expected fault is 0: a
    // tone that breaks off here has already delivered the byte.
    for (int b = 0; b < 8; ++b) c.bit((0x7E >> b) & 1);
    c.bit(1);
    c.cycle(5);  // the last cycle of the tone ends in silence
    EXPECT_EQ(bytes_of(frame(c)), (std::vector<FramedByte>{{0x01, 0}, {0x7E, 0}}));
}

TEST(DecodeFraming, SpeedIsLearntAndFollowed)
{
    Cycles c;
    c.leader(300);
    // Driven by hand, not through frame(), because the test reads the framer's cell between two
    // feeds and needs the same framer to go on.
    Framer f;
    framer_init(f, rate);
    std::vector<FrameEvent> events;
    for (const Pulse& p : c.pulses) framer_feed(f, p, events);
    EXPECT_NEAR(f.cell, 10.0, 1e-9);
    // 200 bytes each a little slower: the cell follows.
    Cycles slow;
    // Continues in time from the leader; starting again at 0 would send the framer backwards.
    slow.t = c.t;
    for (int i = 0; i < 200; ++i) {
        // At the last byte, i = 199, the stretch is 1.0796 and the cell 10.796 samples, which the
        // 10.8 with its margin of 0.1 below allows for.
        const double stretch = 1.0 + 0.0004 * i;  // 8 % slower at the end
        slow.cycle(10 * stretch);
        // Eight data bits and two stop bits, each a 1, so each frame is 0xFF.
        for (int b = 0; b < 10; ++b) {
            slow.cycle(5 * stretch);
            slow.cycle(5 * stretch);
        }
    }
    for (const Pulse& p : slow.pulses) framer_feed(f, p, events);
    EXPECT_NEAR(f.cell, 10.8, 0.1);
    // Following the speed must cost nothing on the way: a cell still taken as 10 samples would
    // drift against the tape within the frames.
    for (const FramedByte& b : bytes_of(events)) EXPECT_EQ(b, (FramedByte{0xFF, 0}));
}

// ---- blocks -----------------------------------------------------------------

TrackBlock track(double start, std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> faults, bool falling)
{
    // Zero-initialised, so irregularity is 0, perfectly regular, unless a test sets it. Bytes lie
    // one frame of 110 samples apart.
    TrackBlock b{};
    b.start = start;
    b.end = start + 110.0 * bytes.size();
    b.cell = 10;
    b.falling = falling;
    b.bytes = bytes;
    b.faults = faults;
    for (std::size_t i = 0; i < bytes.size(); ++i) b.times.push_back(start + 110.0 * i);
    return b;
}

TEST(DecodeBlocks, TheTrackWithMoreGoodBytesGivesTheBlock)
{
    // Two good bytes against three: the second track is chosen, and its direction comes with it.
    std::vector<TrackBlock> tracks = {track(100, {1, 2, 9}, {0, 0, fault_data_bit}, false),
                                      track(105, {1, 2, 3}, {0, 0, 0}, true)};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(b[0].falling);
}

TEST(DecodeBlocks, ByteBrokenInTheChosenTrackIsRecoveredFromAnother)
{
    // Three good bytes each, so the later start, 103, is chosen. Its broken last byte, 7, is
    // replaced by the clean 4 of the other track and marked recovered. The second byte stays good,
    // since it is broken just in the track that was not chosen.
    std::vector<TrackBlock> tracks = {track(100, {1, 9, 3, 4}, {0, fault_data_bit, 0, 0}, false),
                                      track(103, {1, 2, 3, 7}, {0, 0, 0, fault_stop_bit}, true)};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(b[0].falling);  // a tie: the later start
    EXPECT_EQ(b[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(b[0].status, (std::vector<ByteStatus>{ByteStatus::good, ByteStatus::good, ByteStatus::good,
                                                    ByteStatus::recovered}));
}

// A click that every track read as one is passed over. Where a track of
// the other edge direction kept it as a block (its long cycle split in
// two reads as a start bit and a 0: 0xFE), the join is the click, whichever
// track gives its bytes.
TEST(DecodeBlocks, AClickIsAClickWhereAnyTrackReadItAsOne)
{
    TrackBlock click = track(100, {0xFF}, {0}, true);
    click.leader_click = true;
    TrackBlock other_click = track(91, {0xFF}, {0}, false);
    other_click.leader_click = true;
    std::vector<TrackBlock> clicks = {click, other_click, track(5000, {1, 2, 3}, {0, 0, 0}, true)};
    const std::vector<DecodedBlock> passed_over = join_tracks(clicks);
    ASSERT_EQ(passed_over.size(), 1u);
    EXPECT_DOUBLE_EQ(passed_over[0].start, 5000);
    EXPECT_FALSE(passed_over[0].leader_click);

    for (const double kept_start : {91.0, 109.0}) {  // the block's reading chosen on either side of the tie
        std::vector<TrackBlock> mixed = {click, track(kept_start, {0xFE}, {0}, false)};
        const std::vector<DecodedBlock> joined = join_tracks(mixed);
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_TRUE(joined[0].leader_click) << kept_start;
    }
}

// Two tracks that read a block alike, starting on the same sample: the
// join gives the same block whichever track finished it first (the order
// they reach the joiner in depends on where the recording was cut).
TEST(DecodeBlocks, TracksThatReadABlockAlikeJoinTheSameWhicheverComesFirst)
{
    TrackBlock rising = track(100, {1, 2, 3}, {0, 0, 0}, false);
    rising.track = 0;
    rising.irregularity = 0.3;
    TrackBlock falling = track(100, {1, 2, 3}, {0, 0, 0}, true);
    falling.track = 1;
    falling.irregularity = 0.3;
    std::vector<TrackBlock> one = {rising, falling};
    std::vector<TrackBlock> other = {falling, rising};
    const std::vector<DecodedBlock> a = join_tracks(one);
    const std::vector<DecodedBlock> b = join_tracks(other);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].falling, b[0].falling);
    EXPECT_FALSE(a[0].falling);  // the first track in the decoder's order
    EXPECT_EQ(a[0].bytes, b[0].bytes);
}

TEST(DecodeBlocks, PolarityIsTheDirectionOfTheMostRegularCycles)
{
    // Both tracks read every byte: the later start gives the bytes, but its
    // cycles lie far from half a cell and a whole one (a 2400 baud tape
    // read on the wrong edges), so the other track names the polarity.
    TrackBlock wrong = track(105, {1, 2, 3}, {0, 0, 0}, false);
    // The figure grows with the number of bytes: 0.6 for each of the three here, 0.02 for each in
    // the other track.
    wrong.irregularity = 3 * 0.6;
    TrackBlock right = track(100, {1, 2, 3}, {0, 0, 0}, true);
    right.irregularity = 3 * 0.02;
    std::vector<TrackBlock> tracks = {wrong, right};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_TRUE(b[0].falling);
    // Bytes and start come from one track, the polarity from the other; the two choices are
    // separate.
    EXPECT_DOUBLE_EQ(b[0].start, 105);
    // A track that read too few bytes to vote names nothing.
    TrackBlock poor = track(100, {1, 9, 9, 9}, {0, fault_data_bit, fault_data_bit, fault_data_bit}, true);
    TrackBlock chosen = track(105, {1, 2, 3, 4}, {0, 0, 0, 0}, false);
    // The poor track has irregularity 0 from track() and would win on that alone. With one good
    // byte of four it has no say, so the chosen track's direction stands.
    chosen.irregularity = 4 * 0.3;
    std::vector<TrackBlock> uneven = {chosen, poor};
    const std::vector<DecodedBlock> u = join_tracks(uneven);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_FALSE(u[0].falling);
}

TEST(DecodeBlocks, CleanReadingsVoteAndATieIsInDoubt)
{
    // The tracks tie on good bytes, so the latest, 102, is chosen, and it reads 6. The two others
    // outvote it with 5, which is why the byte counts as recovered and disputed though no track
    // reported a fault.
    std::vector<TrackBlock> three = {track(100, {5, 1}, {0, 0}, true), track(101, {5, 1}, {0, 0}, false),
                                     track(102, {6, 1}, {0, 0}, true)};
    const std::vector<DecodedBlock> voted = join_tracks(three);
    ASSERT_EQ(voted.size(), 1u);
    EXPECT_EQ(voted[0].bytes[0], 5);
    EXPECT_EQ(voted[0].status[0], ByteStatus::recovered);
    EXPECT_EQ(voted[0].faults[0], fault_disputed);
    EXPECT_EQ(voted[0].status[1], ByteStatus::good);

    // One clean 5 against one clean 6: no majority, so the byte is bad. Picking either would hide
    // the doubt.
    std::vector<TrackBlock> two = {track(100, {5, 1}, {0, 0}, true), track(101, {6, 1}, {0, 0}, false)};
    const std::vector<DecodedBlock> tied = join_tracks(two);
    ASSERT_EQ(tied.size(), 1u);
    EXPECT_EQ(tied[0].status[0], ByteStatus::bad);
}

TEST(DecodeBlocks, ATrackFarWorseThanTheChosenOneHasNoVote)
{
    // The second track disagrees with a clean 9 on the first byte, which between equal tracks
    // would be a dispute. One good byte of four makes that reading too weak to count, so the 1
    // stays good.
    std::vector<TrackBlock> tracks = {
        track(100, {1, 2, 3, 4}, {0, 0, 0, 0}, true),
        track(101, {9, 7, 7, 7}, {0, fault_data_bit, fault_data_bit, fault_data_bit}, false)};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].bytes[0], 1);
    EXPECT_EQ(b[0].status[0], ByteStatus::good);
}

TEST(DecodeBlocks, BlocksApartInTimeStayApart)
{
    // Handed over latest first: the result has to be in order of time, whatever the order of the
    // tracks.
    std::vector<TrackBlock> tracks = {track(50000, {4}, {0}, true), track(100, {1, 2}, {0, 0}, true)};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].bytes, (std::vector<std::uint8_t>{1, 2}));
}

TEST(DecodeBlocks, SoundEndsBeforeAFaultyTailAndALoneCleanByteInIt)
{
    // The clean byte at index 5 stands alone among faulty ones and must not stretch the sound
    // part, which ends after the first three. The seven bytes are kept all the same; sound is just
    // a mark.
    std::vector<TrackBlock> tracks = {
        track(100, {1, 2, 3, 0, 0, 5, 0}, {0, 0, 0, fault_lost, fault_lost, 0, fault_data_bit}, true)};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].bytes.size(), 7u);
    EXPECT_EQ(b[0].sound, 3u);
}

TEST(DecodeBlocks, SecondStopBitOfTheLastByteMayEndWithTheTone)
{
    BlockBuilder builder;
    block_builder_init(builder, 0, true, 0);
    const std::vector<FrameEvent> events = {
        {FrameEventKind::block_open, 0, 0, 0, 10, 0.0},
        {FrameEventKind::byte, 7, fault_none, 0, 10, 0.0},
        {FrameEventKind::byte, 8, fault_second_stop_bit, 110, 10, 0.0},
        {FrameEventKind::byte, 0, fault_lost, 220, 10, 0.0},
        {FrameEventKind::block_close, 0, 0, 300, 10, 0.0},
        {FrameEventKind::block_open, 0, 0, 1000, 10, 0.0},
        {FrameEventKind::byte, 7, fault_second_stop_bit, 1000, 10, 0.0},
        {FrameEventKind::byte, 8, fault_none, 1110, 10, 0.0},
        {FrameEventKind::block_close, 0, 0, 1300, 10, 0.0},
    };
    std::vector<TrackBlock> done;
    build_blocks(builder, events, done);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].faults, (std::vector<std::uint8_t>{fault_none, fault_none, fault_lost}));
    // Inside a block it is a fault like any other.
    EXPECT_EQ(done[1].faults, (std::vector<std::uint8_t>{fault_second_stop_bit, fault_none}));
}

TEST(DecodeBlocks, BlockWithoutAGoodByteIsKeptToBeReported)
{
    BlockBuilder builder;
    block_builder_init(builder, 0, true, 0);
    const std::vector<FrameEvent> events = {
        {FrameEventKind::block_open, 0, 0, 0, 10, 0.0},
        {FrameEventKind::byte, 7, fault_data_bit, 0, 10, 0.0},
        {FrameEventKind::block_close, 0, 0, 300, 10, 0.0},
    };
    std::vector<TrackBlock> done;
    build_blocks(builder, events, done);
    // A leader followed by noise is no file, but it is not passed over.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].faults, (std::vector<std::uint8_t>{fault_data_bit}));
}

}  // namespace

namespace {

// A block of `n` bytes whose frames start at uneven times (a wobbling
// tape), with the bytes at `doubted` not good.
struct TimedBlock {
    DecodedBlock block;
    std::vector<double> times;
};

TimedBlock timed_block(std::size_t n, const std::vector<std::size_t>& doubted)
{
    TimedBlock t{};
    t.block.start = 1000.0;
    t.block.bytes.assign(n, 0x41);
    t.block.status.assign(n, ByteStatus::good);
    t.block.faults.assign(n, fault_none);
    for (std::size_t i : doubted) t.block.status[i] = ByteStatus::bad;
    for (std::size_t i = 0; i < n; ++i) t.times.push_back(1000.0 + 110.0 * i + 3.0 * ((i * 7) % 5));
    keep_byte_times(t.block, t.times);
    return t;
}

}  // namespace

TEST(DecodeBlocks, ByteTimesAreExactWhereTheReportNamesThem)
{
    struct Row {
        std::size_t bytes;
        std::vector<std::size_t> doubted;
    };
    for (const Row& row : {Row{1, {}}, Row{2, {1}}, Row{200, {5, 6, 70, 199}}, Row{1000, {0, 63, 64, 65, 999}},
                           Row{130, {}}}) {
        const TimedBlock t = timed_block(row.bytes, row.doubted);
        for (std::size_t i = 0; i < row.bytes; ++i) {
            const bool exact = t.block.status[i] != ByteStatus::good || i % time_anchor_step == 0 || i + 1 == row.bytes;
            if (exact) {
                EXPECT_EQ(byte_time(t.block, i), t.times[i]) << row.bytes << " bytes, byte " << i;
            } else {
                // Between kept starts the frames lie back to back: within the wobble.
                EXPECT_NEAR(byte_time(t.block, i), t.times[i], 12.0) << row.bytes << " bytes, byte " << i;
            }
        }
        // Three bytes of memory a byte, not eleven: few starts are kept.
        EXPECT_LE(t.block.timed.size(), row.bytes / time_anchor_step + 2 + row.doubted.size());
    }
}

TEST(DecodeBlocks, ACutBlockKeepsTheStartsOfTheBytesItKeeps)
{
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{100},
                               std::size_t{150}}) {
        TimedBlock t = timed_block(150, {10, 120});
        std::vector<double> before;
        for (std::size_t i = 0; i < length; ++i) before.push_back(byte_time(t.block, i));
        cut_block(t.block, length);
        ASSERT_EQ(t.block.bytes.size(), length);
        for (std::size_t i = 0; i < length; ++i) {
            // A doubted byte's start is kept as it was; the others lie on the same line.
            if (t.block.status[i] != ByteStatus::good) {
                EXPECT_EQ(byte_time(t.block, i), before[i]) << "cut at " << length << ", byte " << i;
            } else {
                EXPECT_NEAR(byte_time(t.block, i), before[i], 1e-6) << "cut at " << length << ", byte " << i;
            }
        }
        for (std::uint32_t kept : t.block.timed) EXPECT_LT(kept, std::max<std::size_t>(length, 1));
        EXPECT_EQ(t.block.timed.size(), t.block.timed_at.size());
    }
}

namespace {

// A measured track: every frame with the room and edges of `usual`, but
// for the ones given.
TrackBlock measured_track(std::vector<std::uint8_t> bytes, std::vector<std::uint8_t> faults,
                          const std::vector<std::pair<std::size_t, float>>& narrow_margins)
{
    TrackBlock b = track(100, std::move(bytes), std::move(faults), true);
    b.margins.assign(b.bytes.size(), to_measure_units(0.2));
    b.long_skews.assign(b.bytes.size(), to_measure_units(0.02));
    b.short_skews.assign(b.bytes.size(), to_measure_units(0.03));
    for (const auto& [index, margin] : narrow_margins) b.margins[index] = to_measure_units(margin);
    return b;
}

}  // namespace

// Next to a byte in doubt, a clean byte within the usual slack but short
// of the usual frame's room is in doubt too; the same byte away from any
// doubt, or with the usual room, stays clean. The noise after a block's
// last clean byte is no disturbance inside it.
TEST(DecodeBlocks, BesideADoubtACleanByteMustBeReadFirmly)
{
    const std::vector<std::uint8_t> bytes(12, 0x5a);
    std::vector<std::uint8_t> faults(12, fault_none);
    faults[5] = fault_data_bit;
    struct Case {
        std::size_t narrow_at;
        float margin;
        ByteStatus expected;
    };
    for (const Case& c : {Case{4, 0.13f, ByteStatus::bad}, Case{7, 0.13f, ByteStatus::bad},
                          Case{4, 0.17f, ByteStatus::good}, Case{9, 0.13f, ByteStatus::good}}) {
        std::vector<TrackBlock> tracks = {measured_track(bytes, faults, {{c.narrow_at, c.margin}})};
        const std::vector<DecodedBlock> b = join_tracks(tracks);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].status[c.narrow_at], c.expected) << "byte " << c.narrow_at << ", room " << c.margin;
        EXPECT_EQ(b[0].status[5], ByteStatus::bad);
        EXPECT_EQ(b[0].status[2], ByteStatus::good);
    }
    // A clean last byte before the broken tail keeps its place in the block.
    std::vector<std::uint8_t> tail = faults;
    tail[5] = fault_none;
    tail[10] = fault_data_bit;
    tail[11] = fault_data_bit;
    std::vector<TrackBlock> tracks = {measured_track(bytes, tail, {{9, 0.13f}})};
    const std::vector<DecodedBlock> b = join_tracks(tracks);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].sound, 10u);
    EXPECT_EQ(b[0].status[9], ByteStatus::good);
}

// Hiss can move one crossing far and leave a wrong frame within every
// slack: when the room it lost (as a share of the usual 0.14) and the skew
// its short cycles gained (as a share of their slack, 0.2) together pass
// one, a frame is not sure; either alone, or both a little, is.
TEST(DecodeBlocks, AFrameStrainedInRoomAndSkewAtOnceIsNotSure)
{
    const std::vector<std::uint8_t> bytes(12, 0x5a);
    const std::vector<std::uint8_t> faults(12, fault_none);
    struct Case {
        float margin;
        float short_skew;
        ByteStatus expected;
    };
    for (const Case& c : {Case{0.06f, 0.2f, ByteStatus::bad}, Case{0.09f, 0.2f, ByteStatus::bad},
                          Case{0.06f, 0.05f, ByteStatus::good}, Case{0.13f, 0.2f, ByteStatus::good},
                          Case{0.14f, 0.22f, ByteStatus::good}}) {
        TrackBlock b = measured_track(bytes, faults, {});
        b.margins.assign(b.bytes.size(), to_measure_units(0.14));
        b.margins[6] = to_measure_units(c.margin);
        b.short_skews[6] = to_measure_units(c.short_skew);
        std::vector<TrackBlock> tracks = {b};
        const std::vector<DecodedBlock> joined = join_tracks(tracks);
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0].status[6], c.expected) << "room " << c.margin << ", short skew " << c.short_skew;
    }
}
