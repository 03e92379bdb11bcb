#include "decode/lone_leaders.h"

#include <algorithm>

#include "decode/framing.h"

namespace {

void close_span(LeaderWatch& w)
{
    w.in_leader = false;
    if (w.spans.size() < max_leader_spans) {
        w.spans.push_back(w.current);
    }
}

// Leader spans closer together than this are one leader broken by a
// dropout: every tape pauses a second or more between two blocks.
constexpr double leader_pause_seconds = 0.5;

}  // namespace

void leader_watch_init(LeaderWatch& w)
{
    w = LeaderWatch{};
}

void leader_watch_feed(LeaderWatch& w, const Pulse& pulse, const LeaderDetector& leader)
{
    if (leader.run >= leader_min_cycles) {
        if (!w.in_leader) {
            w.in_leader = true;
            w.current.start = leader.run_start;
        }
        w.current.end = pulse.start + pulse.length;
        w.current.cell = leader_cell(leader);
        return;
    }
    if (w.in_leader) {
        close_span(w);
    }
}

void leader_watch_finish(LeaderWatch& w)
{
    if (w.in_leader) {
        close_span(w);
    }
}

void add_lone_leaders(const std::vector<const LeaderWatch*>& watches, std::uint32_t sample_rate,
                      std::vector<DecodedBlock>& blocks)
{
    std::vector<LeaderSpan> spans;
    for (const LeaderWatch* w : watches) {
        spans.insert(spans.end(), w->spans.begin(), w->spans.end());
    }
    if (spans.empty()) {
        return;
    }
    std::sort(spans.begin(), spans.end(), [](const LeaderSpan& a, const LeaderSpan& b) { return a.start < b.start; });
    const double pause = leader_pause_seconds * sample_rate;
    std::vector<LeaderSpan> leaders = {spans[0]};
    for (std::size_t i = 1; i < spans.size(); ++i) {
        LeaderSpan& last = leaders.back();
        if (spans[i].start < last.end + pause) {
            if (spans[i].end > last.end) {
                last.end = spans[i].end;
                last.cell = spans[i].cell;
            }
        } else {
            leaders.push_back(spans[i]);
        }
    }
    std::vector<DecodedBlock> lone;
    for (const LeaderSpan& leader : leaders) {
        // A block begins at the first start bit after its leader; one that
        // begins up to a pause later still follows it (the tracks' leaders
        // may end a few cycles early or late).
        const double from = leader.start;
        const double to = leader.end + pause;
        const bool followed = std::any_of(blocks.begin(), blocks.end(), [&](const DecodedBlock& b) {
            return b.start >= from && b.start <= to;
        });
        if (followed) {
            continue;
        }
        DecodedBlock b{};
        b.start = leader.end;
        b.end = leader.end;
        b.cell = leader.cell;
        b.falling = true;
        lone.push_back(std::move(b));
    }
    for (DecodedBlock& b : lone) {
        const auto at = std::upper_bound(blocks.begin(), blocks.end(), b.start,
                                         [](double time, const DecodedBlock& other) { return time < other.start; });
        blocks.insert(at, std::move(b));
    }
}
