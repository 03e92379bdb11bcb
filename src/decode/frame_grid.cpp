#include "decode/frame_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// How many of the last regular frame spacings give the grid's pitch: the
// tape's speed drifts (wow), so the pitch is the recent one.
constexpr std::size_t pitch_frames = 8;

struct Stretch {
    std::size_t from;  // the last frame on the grid before it
    std::size_t to;    // the first frame on the grid after it
    long frames;       // frames of the tape from `from` to `to`
};

class Pitch {
public:
    explicit Pitch(double nominal) : sum_(0.0), count_(0), next_(0), nominal_(nominal) {}
    double value() const { return count_ == 0 ? nominal_ : sum_ / static_cast<double>(count_); }
    void add(double spacing)
    {
        if (count_ == pitch_frames) {
            sum_ -= recent_[next_];
        } else {
            ++count_;
        }
        recent_[next_] = spacing;
        sum_ += spacing;
        next_ = (next_ + 1) % pitch_frames;
    }

private:
    double recent_[pitch_frames] = {};
    double sum_;
    std::size_t count_;
    std::size_t next_;
    double nominal_;
};

bool clean(const TrackBlock& b, std::size_t i)
{
    return b.faults[i] == fault_none;
}

// The stretches to put back on the grid, in order.
std::vector<Stretch> stretches_off_grid(const TrackBlock& b)
{
    std::vector<Stretch> found;
    const std::size_t n = b.bytes.size();
    const double tolerance = grid_tolerance_cells * b.cell;
    Pitch pitch(frame_cells * b.cell);
    for (std::size_t i = 1; i < n; ++i) {
        const double pitch_now = pitch.value();
        const double spacing = b.times[i] - b.times[i - 1];
        if (std::fabs(spacing - pitch_now) <= tolerance) {
            if (clean(b, i - 1) && clean(b, i)) {
                pitch.add(spacing);  // two clean frames on the grid measure its pitch
            }
            continue;
        }
        // Frame i is off the grid of the frame before it: find the next
        // clean frame back on that grid, with a clean frame on the grid
        // after it (so that the grid is the tape's, not a chance).
        const std::size_t from = i - 1;
        const double limit = (grid_max_span_frames + 0.5) * pitch_now;
        for (std::size_t j = i + 1; j < n && b.times[j] - b.times[from] <= limit; ++j) {
            const double passed = b.times[j] - b.times[from];
            const long frames = std::lround(passed / pitch_now);
            const bool on_grid = frames >= 1 && std::fabs(passed - static_cast<double>(frames) * pitch_now) <= tolerance;
            const bool held = j + 1 == n || (clean(b, j + 1) && std::fabs(b.times[j + 1] - b.times[j] - pitch_now) <= tolerance);
            if (!on_grid || !clean(b, j) || !held) {
                continue;
            }
            // The trouble may begin with the frame before: its start bit
            // was on the grid, what broke it threw the framer off.
            bool broken = !clean(b, from);
            bool off = false;
            for (std::size_t m = from + 1; m < j; ++m) {
                broken = broken || !clean(b, m);
                const double at = b.times[m] - b.times[from];
                off = off || std::fabs(at - std::round(at / pitch_now) * pitch_now) > tolerance;
            }
            const auto given = static_cast<long>(j - from - 1);
            if (broken && (off || given != frames - 1)) {
                found.push_back({from, j, frames});
            }
            i = j;
            break;
        }
    }
    return found;
}

}  // namespace

void keep_frames_on_grid(TrackBlock& b)
{
    if (b.leader_click || b.bytes.size() < 3 || b.margins.size() != b.bytes.size()) {
        return;
    }
    const std::vector<Stretch> stretches = stretches_off_grid(b);
    if (stretches.empty()) {
        return;
    }
    // The rebuilt block keeps all the track knew of the block (its times,
    // track, whether it was cut) but its frames, which are put back in
    // order from the track's own.
    const TrackBlock in = std::move(b);
    TrackBlock& out = b;
    out.bytes.clear();
    out.faults.clear();
    out.times.clear();
    out.margins.clear();
    out.long_skews.clear();
    out.short_skews.clear();
    const double tolerance = grid_tolerance_cells * in.cell;
    const auto good = static_cast<std::size_t>(std::count(in.faults.begin(), in.faults.end(), fault_none));
    const double irregularity_per_good = good == 0 ? 0.0 : in.irregularity / static_cast<double>(good);
    auto put = [&](std::uint8_t byte, std::uint8_t fault, double time, FrameMeasureUnits margin,
                   FrameMeasureUnits long_skew, FrameMeasureUnits short_skew) {
        if (out.bytes.size() == max_block_bytes) {
            return;  // lost frames put back never make a block larger than any kept
        }
        out.bytes.push_back(byte);
        out.faults.push_back(fault);
        out.times.push_back(time);
        out.margins.push_back(margin);
        out.long_skews.push_back(long_skew);
        out.short_skews.push_back(short_skew);
    };
    auto keep = [&](std::size_t i) {
        put(in.bytes[i], in.faults[i], in.times[i], in.margins[i], in.long_skews[i], in.short_skews[i]);
    };
    std::size_t next = 0;
    for (const Stretch& s : stretches) {
        while (next <= s.from) {
            keep(next++);
        }
        const double from = in.times[s.from];
        const double pitch = (in.times[s.to] - from) / static_cast<double>(s.frames);
        std::size_t given = s.from + 1;
        for (long k = 1; k < s.frames; ++k) {
            const double due = from + static_cast<double>(k) * pitch;
            // Frames given before this place that lie off the grid are
            // not the tape's: dropped.
            while (given < s.to && in.times[given] < due - tolerance) {
                if (clean(in, given)) {
                    out.irregularity -= irregularity_per_good;
                }
                ++given;
            }
            if (given < s.to && std::fabs(in.times[given] - due) <= tolerance) {
                keep(given++);
                continue;
            }
            put(0, fault_lost, due, 0, 0, 0);
        }
        for (; given < s.to; ++given) {
            if (clean(in, given)) {
                out.irregularity -= irregularity_per_good;
            }
        }
        next = s.to;
    }
    while (next < in.bytes.size()) {
        keep(next++);
    }
    if (out.irregularity < 0.0) {
        out.irregularity = 0.0;
    }
}
