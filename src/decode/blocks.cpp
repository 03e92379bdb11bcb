#include "decode/blocks.h"

#include <algorithm>
#include <cmath>

void block_builder_init(BlockBuilder& b, unsigned channel, bool falling)
{
    b = BlockBuilder{};
    b.channel = channel;
    b.falling = falling;
}

namespace {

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
            b.open = true;
            break;
        case FrameEventKind::byte:
            if (b.open && b.block.bytes.size() >= max_block_bytes) {
                // No MSX block comes near this; a recording that makes one
                // is cut into blocks of this size rather than hold memory.
                const TrackBlock cut_from = b.block;
                finish_block(b, e.time, done);
                b.block = TrackBlock{};
                b.block.start = e.time;
                b.block.cell = cut_from.cell;
                b.block.channel = b.channel;
                b.block.falling = b.falling;
                b.open = true;
            }
            if (b.open) {
                b.block.bytes.push_back(e.value);
                b.block.faults.push_back(e.fault);
                b.block.times.push_back(e.time);
                if (e.fault == fault_none) {
                    b.block.irregularity += e.irregularity;
                }
            }
            break;
        case FrameEventKind::block_close:
        case FrameEventKind::click_close:
            if (b.open) {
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

// The byte of `other` recorded at `time`, if it read it cleanly.
bool clean_byte_at(const TrackBlock& other, double time, double tolerance, std::uint8_t* value)
{
    const auto it = std::lower_bound(other.times.begin(), other.times.end(), time - tolerance);
    if (it == other.times.end() || *it > time + tolerance) {
        return false;
    }
    const auto index = static_cast<std::size_t>(it - other.times.begin());
    if (other.faults[index] != fault_none) {
        return false;
    }
    *value = other.bytes[index];
    return true;
}

// Mean irregularity of a track's good bytes.
double mean_irregularity(const TrackBlock& b)
{
    const std::size_t good = good_bytes(b);
    return good == 0 ? 0.0 : b.irregularity / static_cast<double>(good);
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
    tape.bytes = std::move(chosen.bytes);
    tape.faults = std::move(chosen.faults);
    tape.times = std::move(chosen.times);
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
    for (std::size_t i = 0; i < tape.bytes.size(); ++i) {
        // Every track's clean reading of the byte votes. A frame can pass
        // every check and still be wrong (noise that takes away the edge
        // between a 1's two cycles makes a 0 of it), and then the tracks
        // that saw the edge disagree: the value most tracks read wins, and
        // a tie is a byte in doubt.
        std::uint8_t values[max_votes];
        unsigned counts[max_votes];
        unsigned distinct = 0;
        if (tape.faults[i] == fault_none) {
            values[0] = tape.bytes[i];
            counts[0] = 1;
            distinct = 1;
        }
        for (std::size_t g = 0; g < group.size(); ++g) {
            std::uint8_t value = 0;
            if (g == best || !voter[g] || !clean_byte_at(group[g], tape.times[i], tolerance, &value)) {
                continue;
            }
            unsigned k = 0;
            while (k < distinct && values[k] != value) {
                ++k;
            }
            if (k == distinct) {
                if (distinct == max_votes) {
                    continue;
                }
                values[distinct] = value;
                counts[distinct] = 0;
                ++distinct;
            }
            ++counts[k];
        }
        if (distinct == 0) {
            tape.status[i] = ByteStatus::bad;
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
        const bool unanimous = distinct == 1 && tape.faults[i] == fault_none;
        tape.bytes[i] = values[winner];
        tape.status[i] = unanimous ? ByteStatus::good : ByteStatus::recovered;
        if (!unanimous && tape.faults[i] == fault_none) {
            tape.faults[i] = fault_disputed;
        }
    }
    // A clean byte alone among broken ones at the end is noise that framed
    // by chance, not the block's last byte.
    auto clean = [&](std::size_t i) { return tape.status[i] != ByteStatus::bad; };
    tape.sound = tape.bytes.size();
    while (tape.sound > 0 && !(clean(tape.sound - 1) && (tape.sound == 1 || clean(tape.sound - 2)))) {
        --tape.sound;
    }
    return tape;
}

}  // namespace

std::vector<DecodedBlock> join_tracks(std::vector<TrackBlock> blocks)
{
    std::sort(blocks.begin(), blocks.end(),
              [](const TrackBlock& a, const TrackBlock& b) { return a.start < b.start; });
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

void cut_block(DecodedBlock& block, std::size_t length)
{
    if (length >= block.bytes.size()) {
        return;
    }
    block.bytes.resize(length);
    block.status.resize(length);
    block.faults.resize(length);
    block.times.resize(length);
    if (block.sound > length) {
        block.sound = length;
    }
}
