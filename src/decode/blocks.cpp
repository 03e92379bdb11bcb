#include "decode/blocks.h"

#include <algorithm>
#include <cmath>

#include "decode/frame_grid.h"

void block_builder_init(BlockBuilder& b, unsigned channel, bool falling, unsigned track)
{
    b = BlockBuilder{};
    b.channel = channel;
    b.falling = falling;
    b.track = track;
}

bool starts_before(const TrackBlock& a, const TrackBlock& b)
{
    return a.start < b.start || (a.start == b.start && a.track < b.track);
}

namespace {

// Appends as push_back does, but the room made never passes the largest
// block: doubling past it would hold twice the memory a block needs.
template <class T>
void append(std::vector<T>& v, T value)
{
    if (v.size() == v.capacity()) {
        v.reserve(std::min(std::max<std::size_t>(16, 2 * v.capacity()), max_block_bytes));
    }
    v.push_back(value);
}

void finish_block(BlockBuilder& b, double end, std::vector<TrackBlock>& done)
{
    TrackBlock& block = b.block;
    b.open = false;
    // The last byte whose frame ended with the tone: everything after it
    // failed, and only its second stop cell did.
    std::size_t last = block.faults.size();
    while (last > 0 && block.faults[last - 1] != fault_none && block.faults[last - 1] != fault_second_stop_bit) {
        --last;
    }
    if (last > 0 && block.faults[last - 1] == fault_second_stop_bit) {
        block.faults[last - 1] = fault_none;
    }
    block.end = end;
    keep_frames_on_grid(block);
    done.push_back(std::move(block));
    block = TrackBlock{};
}

}  // namespace

void build_blocks(BlockBuilder& b, const std::vector<FrameEvent>& events, std::vector<TrackBlock>& done)
{
    for (const FrameEvent& e : events) {
        switch (e.kind) {
        case FrameEventKind::block_open:
            b.block = TrackBlock{};
            b.block.start = e.time;
            b.block.cell = e.cell;
            b.block.channel = b.channel;
            b.block.falling = b.falling;
            b.block.track = b.track;
            b.open = true;
            break;
        case FrameEventKind::byte:
            if (b.open && b.block.bytes.size() >= max_block_bytes) {
                // No MSX block comes near this; a recording that makes one
                // is cut into blocks of this size rather than hold memory.
                // The piece ends half a frame before the byte that opens
                // the next, so that the other tracks' pieces, cut at the
                // same byte a cell or so apart, join with the piece of
                // their own side of the cut and none is lost to the other.
                const double cell = b.block.cell;
                finish_block(b, e.time - 0.5 * frame_cells * e.cell, done);
                b.block = TrackBlock{};
                b.block.start = e.time;
                b.block.cell = cell;
                b.block.channel = b.channel;
                b.block.falling = b.falling;
                b.block.track = b.track;
                b.open = true;
            }
            if (b.open) {
                append(b.block.bytes, e.value);
                append(b.block.faults, e.fault);
                append(b.block.times, e.time);
                append(b.block.margins, to_measure_units(e.margin));
                append(b.block.long_skews, to_measure_units(e.long_skew));
                append(b.block.short_skews, to_measure_units(e.short_skew));
                if (e.fault == fault_none) {
                    b.block.irregularity += e.irregularity;
                }
            }
            break;
        case FrameEventKind::block_close:
        case FrameEventKind::click_close:
            if (b.open) {
                b.block.cut_in_tone = e.kind == FrameEventKind::block_close && e.fault == fault_lost;
                finish_block(b, e.time, done);
            }
            break;
        case FrameEventKind::click_byte:
            // The framer gives a click's bytes only between blocks.
            if (!b.open) {
                b.block = TrackBlock{};
                b.block.start = e.time;
                b.block.cell = e.cell;
                b.block.channel = b.channel;
                b.block.falling = b.falling;
                b.block.track = b.track;
                b.block.leader_click = true;
                b.open = true;
            }
            b.block.bytes.push_back(e.value);
            b.block.faults.push_back(e.fault);
            b.block.times.push_back(e.time);
            if (e.fault == fault_none) {
                b.block.irregularity += e.irregularity;
            }
            break;
        }
    }
}

namespace {

// Different values one byte may be read as that are counted; more are
// noise that no vote can settle.
constexpr unsigned max_votes = 16;

std::size_t good_bytes(const TrackBlock& b)
{
    return static_cast<std::size_t>(std::count(b.faults.begin(), b.faults.end(), fault_none));
}

// The framer's measure of a track's frames, and what is usual for the
// block: a tape's cells have their own shape (cells split unevenly, cycles
// of whole samples, the track of the other edge direction), so a frame is
// judged against the block's other frames. No measure (the start probe's
// blocks, whose bytes are in doubt anyway): every clean byte is sure.
struct FrameMeasure {
    const TrackBlock* track;
    bool measured;
    // Its usual frame lies this close to a decision boundary: the track
    // reads the tape ambiguously by nature (the edge direction whose
    // cycles span the halves of two cells).
    bool narrow;
    float least_margin;     // below this, a frame is too close to a boundary
    float most_long_skew;   // above these, the halves of its cycles are out of proportion
    float most_short_skew;
    // The usual frame's: the room, and the skews the limits above lie a
    // slack beyond.
    float usual_margin;
    float usual_long_skew;
    float usual_short_skew;
};

// The value `fraction` of the way up the sorted values.
float quantile_of(std::vector<float>& values, double fraction)
{
    if (values.empty()) {
        return 0.0f;
    }
    const auto at = values.begin() + static_cast<long>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

float median_of(std::vector<float>& values)
{
    return quantile_of(values, 0.5);
}

// How far from the middle of its long cycles a sure frame's edge may lie.
// Mains hum with its harmonics shifts every crossing a little, and the
// frames' edges spread evenly: on a block read with room, the threshold
// is then taken above the spread (its upper quartile) rather than above
// the median. A dip or a drop moves a few frames far, not all a little.
double most_long_skew(std::vector<float>& long_skews, float usual_margin)
{
    const double usual = median_of(long_skews) + sure_skew_slack;
    if (usual_margin < spread_margin) {
        return usual;
    }
    return std::fmax(usual, quantile_of(long_skews, 0.75) + spread_skew_slack);
}

bool measured(const TrackBlock& b)
{
    return b.margins.size() == b.faults.size() && b.long_skews.size() == b.faults.size() &&
           b.short_skews.size() == b.faults.size();
}

FrameMeasure measure_of(const TrackBlock& b)
{
    if (!measured(b)) {
        return {&b, false, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    }
    std::vector<float> margins;
    std::vector<float> long_skews;
    std::vector<float> short_skews;
    for (std::size_t i = 0; i < b.faults.size(); ++i) {
        if (b.faults[i] == fault_none) {
            margins.push_back(in_cells(b.margins[i]));
            long_skews.push_back(in_cells(b.long_skews[i]));
            // A byte of no 1 bit has no short cycle in its data to measure:
            // its skew of 0 is no measure. Counted, a block of mostly zero
            // bytes (a cartridge's padding) would put the usual skew at 0 and
            // doubt every other byte of a clean tape.
            if (b.bytes[i] != 0) {
                short_skews.push_back(in_cells(b.short_skews[i]));
            }
        }
    }
    const float usual_margin = median_of(margins);
    const auto most_long = static_cast<float>(most_long_skew(long_skews, usual_margin));
    const float usual_short = median_of(short_skews);
    const auto least = static_cast<float>(usual_margin - sure_margin_slack);
    return {&b,
            true,
            usual_margin < narrow_track_margin,
            least,
            most_long,
            static_cast<float>(usual_short + sure_short_skew_slack),
            usual_margin,
            static_cast<float>(most_long - sure_skew_slack),
            usual_short};
}

// Hiss that moves one crossing far can leave a frame within every slack
// and still wrong: the room it lost (a share of the usual frame's) and the
// skew its short cycles gained (a share of their slack) together pass one,
// and it is not sure.
bool strained(const FrameMeasure& m, std::size_t i)
{
    const TrackBlock& b = *m.track;
    if (m.usual_margin <= 0.0f) {
        return false;
    }
    const float room_lost = (m.usual_margin - in_cells(b.margins[i])) / m.usual_margin;
    const float skew_gained = (in_cells(b.short_skews[i]) - m.usual_short_skew) / static_cast<float>(sure_short_skew_slack);
    return room_lost > 0.0f && skew_gained > 0.0f && room_lost + skew_gained > 1.0f;
}

// A clean byte: every cell passed, every cycle with room to the decision
// boundaries and its halves in proportion, as the block's frames have them.
bool sure_measure(const FrameMeasure& m, std::size_t i)
{
    const TrackBlock& b = *m.track;
    return !m.measured || (in_cells(b.margins[i]) >= m.least_margin && in_cells(b.long_skews[i]) <= m.most_long_skew &&
                            in_cells(b.short_skews[i]) <= m.most_short_skew && !strained(m, i));
}

// Sure, and with the room of the block's usual frame within the tighter
// slack asked of a byte next to one in doubt.
bool firm_measure(const FrameMeasure& m, std::size_t i)
{
    const TrackBlock& b = *m.track;
    return !m.measured || (in_cells(b.margins[i]) >= m.usual_margin - firm_margin_slack &&
                            in_cells(b.long_skews[i]) <= m.usual_long_skew + firm_skew_slack &&
                            in_cells(b.short_skews[i]) <= m.usual_short_skew + firm_short_skew_slack);
}

enum class Reading : std::uint8_t { broken, unsure, sure, firm };

Reading reading_of(const FrameMeasure& m, std::size_t i, std::uint8_t fault)
{
    if (fault != fault_none) {
        return Reading::broken;
    }
    if (!sure_measure(m, i)) {
        return Reading::unsure;
    }
    return firm_measure(m, i) ? Reading::firm : Reading::sure;
}

// The first of `times` (rising) not below `from`: std::lower_bound, from
// `*hint` on, where the last search for a time no later ended. The bytes
// of a block are asked for in their order, so the search moves a step or
// two each time.
std::size_t first_from(const std::vector<double>& times, double from, std::size_t* hint)
{
    std::size_t at = *hint;
    if (at > times.size() || (at > 0 && !(times[at - 1] < from))) {
        at = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) - times.begin());
    } else {
        while (at < times.size() && times[at] < from) {
            ++at;
        }
    }
    *hint = at;
    return at;
}

bool has_byte_at(const TrackBlock& other, double time, double tolerance, std::size_t* hint)
{
    const std::size_t at = first_from(other.times, time - tolerance, hint);
    return at != other.times.size() && other.times[at] <= time + tolerance;
}

// How `other` read the byte recorded at `time`, and its value.
Reading reading_at(const TrackBlock& other, const FrameMeasure& m, double time, double tolerance, std::uint8_t* value,
                   std::size_t* hint)
{
    const std::size_t index = first_from(other.times, time - tolerance, hint);
    if (index == other.times.size() || other.times[index] > time + tolerance) {
        return Reading::broken;
    }
    *value = other.bytes[index];
    return reading_of(m, index, other.faults[index]);
}

// Mean irregularity of a track's good bytes.
double mean_irregularity(const TrackBlock& b)
{
    const std::size_t good = good_bytes(b);
    return good == 0 ? 0.0 : b.irregularity / static_cast<double>(good);
}

// A byte next to one in doubt lies where the tape was disturbed (a dip,
// hiss, a step): there a frame can pass within the usual slack and still
// be wrong, so it stays clean only when read firmly, or surely by two
// tracks. The bytes after the block's last clean one are the noise after
// its end, not a disturbance inside it.
void doubt_beside_doubt(DecodedBlock& tape, const std::vector<std::uint8_t>& firm)
{
    const std::size_t n = tape.sound;
    std::vector<std::uint8_t> beside(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (tape.status[i] != ByteStatus::bad) {
            continue;
        }
        const std::size_t from = i >= doubt_reach ? i - doubt_reach : 0;
        for (std::size_t j = from; j <= i + doubt_reach && j < n; ++j) {
            beside[j] = 1;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (beside[i] != 0 && firm[i] == 0 && tape.status[i] != ByteStatus::bad) {
            tape.status[i] = ByteStatus::bad;
            if (tape.faults[i] == fault_none || tape.faults[i] == fault_disputed) {
                tape.faults[i] = fault_unsure;
            }
        }
    }
}

DecodedBlock join_group(std::vector<TrackBlock>& group)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < group.size(); ++i) {
        const std::size_t good = good_bytes(group[i]);
        const std::size_t best_good = good_bytes(group[best]);
        const std::size_t size = group[i].bytes.size();
        const std::size_t best_size = group[best].bytes.size();
        // On a tie the later start wins: the track of the wrong direction
        // takes the start bit from the middle of the leader's last cycle,
        // half a cycle early.
        if (good > best_good || (good == best_good && size < best_size) ||
            (good == best_good && size == best_size && group[i].start > group[best].start)) {
            best = i;
        }
    }
    const std::size_t best_good_bytes = good_bytes(group[best]);
    TrackBlock& chosen = group[best];
    const double chosen_irregularity = mean_irregularity(chosen);
    DecodedBlock tape;
    tape.start = chosen.start;
    tape.end = chosen.end;
    tape.cell = chosen.cell;
    tape.channel = chosen.channel;
    tape.falling = chosen.falling;
    tape.leader_click = chosen.leader_click;
    tape.cut_in_tone = chosen.cut_in_tone;
    // Measured before the chosen track's faults move into the block.
    std::vector<FrameMeasure> measures;
    for (const TrackBlock& g : group) {
        measures.push_back(measure_of(g));
    }
    FrameMeasure& chosen_measure = measures[best];
    tape.bytes = std::move(chosen.bytes);
    tape.faults = std::move(chosen.faults);
    const std::vector<double> times = std::move(chosen.times);
    tape.status.assign(tape.bytes.size(), ByteStatus::good);
    // Half a frame: two tracks place the same frame within a cell of each
    // other, and the next frame is eleven cells away.
    const double tolerance = 0.5 * frame_cells * tape.cell;
    // Only tracks that read the block nearly as well as the chosen one
    // vote: a track of the wrong edge direction or of a filter too narrow
    // for the tape's speed frames some bytes cleanly by chance.
    std::vector<bool> voter(group.size());
    for (std::size_t g = 0; g < group.size(); ++g) {
        voter[g] = 4 * good_bytes(group[g]) >= 3 * best_good_bytes;
    }
    // A click inside a leader, read as one by the chosen track or by any
    // track that reads the stretch as well (the chosen track's bytes have
    // moved, so it is no voter here): the track of the other edge direction sees the
    // click's long cycle split in two near 0.75 cell, frames a start bit
    // and a 0 (0xFE), and, holding a byte other than 0xFF, keeps it as a
    // block.
    for (std::size_t g = 0; g < group.size(); ++g) {
        tape.leader_click = tape.leader_click || (voter[g] && group[g].leader_click);
    }
    // The polarity. At 1200 baud the track of the wrong direction breaks
    // most frames, but at 2400 and 3600 baud, whose cells are split
    // unevenly, it frames every byte cleanly with cycles that span the low
    // half of one cell and the high half of the next (13 and 17 frames
    // where the right one sees 10 and 20): the direction whose cycles lie
    // closest to their nominal lengths is the tape's. A tie keeps the
    // chosen track's.
    double least = chosen_irregularity;
    for (std::size_t g = 0; g < group.size(); ++g) {
        const double mean = mean_irregularity(group[g]);
        if (g != best && voter[g] && good_bytes(group[g]) > 0 && mean < least) {
            least = mean;
            tape.falling = group[g].falling;
        }
    }
    // The other edge direction of a tape whose cells are split unevenly
    // frames every byte with cycles that span the halves of two cells: it
    // reads by nature far from the nominal lengths.
    for (std::size_t g = 0; g < group.size(); ++g) {
        const double mean = g == best ? chosen_irregularity : mean_irregularity(group[g]);
        if (measures[g].measured && (g == best || voter[g]) && mean > least + spanning_irregularity) {
            measures[g].narrow = true;
        }
    }
    // A track that reads by nature near the boundaries is sure of no byte
    // that a track reading with room also read (cleanly or not).
    std::vector<std::size_t> covered_hints(group.size(), 0);
    std::vector<std::size_t> reading_hints(group.size(), 0);
    auto covered_by_wide = [&](std::size_t i) {
        for (std::size_t g = 0; g < group.size(); ++g) {
            if (g == best) {
                if (!chosen_measure.narrow && chosen_measure.measured) {
                    return true;
                }
                continue;
            }
            if (!measures[g].narrow && measures[g].measured &&
                has_byte_at(group[g], times[i], tolerance, &covered_hints[g])) {
                return true;
            }
        }
        return false;
    };
    // Per byte: its value was read firmly, or surely by two tracks.
    std::vector<std::uint8_t> firm(tape.bytes.size(), 0);
    for (std::size_t i = 0; i < tape.bytes.size(); ++i) {
        // Every track's clean reading of the byte votes. A frame can pass
        // every check and still be wrong (noise that takes away the edge
        // between a 1's two cycles makes a 0 of it), and then the tracks
        // that saw the edge disagree: the value most tracks read wins, and
        // a tie is a byte in doubt.
        std::uint8_t values[max_votes];
        unsigned counts[max_votes];
        unsigned firms[max_votes] = {};
        unsigned distinct = 0;
        unsigned sure = 0;
        // Clean readings too narrow to vote, and whether one of them (or
        // the chosen track's, when it broke) differs from the sure ones.
        unsigned unsure = 0;
        std::uint8_t unsure_values[max_votes];
        auto vote = [&](Reading reading, std::uint8_t value) {
            if (reading == Reading::unsure) {
                if (unsure < max_votes) {
                    unsure_values[unsure] = value;
                }
                ++unsure;
                return;
            }
            if (reading != Reading::sure && reading != Reading::firm) {
                return;
            }
            unsigned k = 0;
            while (k < distinct && values[k] != value) {
                ++k;
            }
            if (k == distinct) {
                if (distinct == max_votes) {
                    return;
                }
                values[distinct] = value;
                counts[distinct] = 0;
                ++distinct;
            }
            ++counts[k];
            firms[k] += reading == Reading::firm ? 1 : 0;
            ++sure;
        };
        {
            Reading r = reading_of(chosen_measure, i, tape.faults[i]);
            r = r != Reading::broken && chosen_measure.narrow && covered_by_wide(i) ? Reading::broken : r;
            vote(r, tape.bytes[i]);
        }
        for (std::size_t g = 0; g < group.size(); ++g) {
            std::uint8_t value = 0;
            if (g != best && voter[g]) {
                Reading r = reading_at(group[g], measures[g], times[i], tolerance, &value, &reading_hints[g]);
                r = r != Reading::broken && measures[g].narrow && covered_by_wide(i) ? Reading::broken : r;
                vote(r, value);
            }
        }
        // Every cell passed in some track, but too narrowly for a clean
        // byte in as many tracks as read it surely (a cycle near a decision
        // boundary, or a 1 whose two cycles merged into one when a dip or
        // a step took a half cycle away).
        if (unsure > 0 && unsure >= sure) {
            tape.status[i] = ByteStatus::bad;
            if (tape.faults[i] == fault_none) {
                tape.faults[i] = fault_unsure;
            }
            continue;
        }
        if (distinct == 0) {
            tape.status[i] = ByteStatus::bad;
            if (tape.faults[i] == fault_none) {
                tape.faults[i] = fault_unsure;  // read only by a track too narrow to decide
            }
            continue;
        }
        unsigned winner = 0;
        bool tie = false;
        for (unsigned k = 1; k < distinct; ++k) {
            if (counts[k] > counts[winner]) {
                winner = k;
                tie = false;
            } else if (counts[k] == counts[winner]) {
                tie = true;
            }
        }
        if (tie) {
            tape.status[i] = ByteStatus::bad;
            if (tape.faults[i] == fault_none) {
                tape.faults[i] = fault_disputed;
            }
            continue;
        }
        // A clean reading too narrow to vote still says the tracks
        // disagree: the winner then needs two sure readings of its own.
        bool dissent = false;
        for (unsigned k = 0; k < unsure && k < max_votes; ++k) {
            dissent = dissent || unsure_values[k] != values[winner];
        }
        if (dissent && counts[winner] < 2) {
            tape.status[i] = ByteStatus::bad;
            if (tape.faults[i] == fault_none) {
                tape.faults[i] = fault_disputed;
            }
            continue;
        }
        const bool unanimous = distinct == 1 && tape.faults[i] == fault_none && !dissent;
        tape.bytes[i] = values[winner];
        tape.status[i] = unanimous ? ByteStatus::good : ByteStatus::recovered;
        firm[i] = firms[winner] > 0 || counts[winner] > 1 ? 1 : 0;
        if (!unanimous && tape.faults[i] == fault_none) {
            tape.faults[i] = fault_disputed;
        }
    }
    // A clean byte alone among broken ones at the end is noise that framed
    // by chance, not the block's last byte.
    auto clean = [&](std::size_t i) { return tape.status[i] != ByteStatus::bad; };
    auto find_sound = [&] {
        tape.sound = tape.bytes.size();
        while (tape.sound > 0 && !(clean(tape.sound - 1) && (tape.sound == 1 || clean(tape.sound - 2)))) {
            --tape.sound;
        }
    };
    find_sound();
    doubt_beside_doubt(tape, firm);
    find_sound();
    keep_byte_times(tape, times);
    return tape;
}

}  // namespace

std::vector<DecodedBlock> join_tracks(std::vector<TrackBlock> blocks)
{
    std::sort(blocks.begin(), blocks.end(), starts_before);
    std::vector<DecodedBlock> tape;
    std::size_t i = 0;
    while (i < blocks.size()) {
        std::vector<TrackBlock> group;
        double group_end = blocks[i].end;
        group.push_back(std::move(blocks[i]));
        ++i;
        while (i < blocks.size() && blocks[i].start < group_end) {
            group_end = std::max(group_end, blocks[i].end);
            group.push_back(std::move(blocks[i]));
            ++i;
        }
        // A click that every track took for what it was, the leader going
        // on, is passed over: no file can take it for a block, and a dip
        // takes cycles from a leader many times a tape. Only where some
        // track kept it as a block is it reported, and taken out.
        const bool only_clicks = std::all_of(group.begin(), group.end(),
                                             [](const TrackBlock& b) { return b.leader_click; });
        if (!only_clicks) {
            tape.push_back(join_group(group));
        }
    }
    return tape;
}

void keep_byte_times(DecodedBlock& block, const std::vector<double>& times)
{
    block.timed.clear();
    block.timed_at.clear();
    const std::size_t n = std::min(times.size(), block.status.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i % time_anchor_step == 0 || i + 1 == n || block.status[i] != ByteStatus::good) {
            block.timed.push_back(static_cast<std::uint32_t>(i));
            block.timed_at.push_back(times[i]);
        }
    }
    block.timed.shrink_to_fit();
    block.timed_at.shrink_to_fit();
}

double byte_time(const DecodedBlock& block, std::size_t index)
{
    if (block.timed.empty()) {
        return block.start;
    }
    const auto after = std::lower_bound(block.timed.begin(), block.timed.end(), index);
    if (after == block.timed.end()) {
        return block.timed_at.back();
    }
    const auto k = static_cast<std::size_t>(after - block.timed.begin());
    if (*after == index || k == 0) {
        return block.timed_at[k];
    }
    const double from = block.timed[k - 1];
    const double to = block.timed[k];
    const double t = (static_cast<double>(index) - from) / (to - from);
    return block.timed_at[k - 1] + t * (block.timed_at[k] - block.timed_at[k - 1]);
}

void cut_block(DecodedBlock& block, std::size_t length)
{
    if (length >= block.bytes.size()) {
        return;
    }
    const double last_time = length > 0 ? byte_time(block, length - 1) : 0.0;
    block.bytes.resize(length);
    block.status.resize(length);
    block.faults.resize(length);
    const auto kept = std::lower_bound(block.timed.begin(), block.timed.end(), length) - block.timed.begin();
    block.timed.resize(static_cast<std::size_t>(kept));
    block.timed_at.resize(static_cast<std::size_t>(kept));
    if (length > 0 && (block.timed.empty() || block.timed.back() != length - 1)) {
        // The new last byte's start, as byte_time gave it before the cut.
        block.timed.push_back(static_cast<std::uint32_t>(length - 1));
        block.timed_at.push_back(last_time);
    }
    if (block.sound > length) {
        block.sound = length;
    }
}
