#include "decode/framing.h"

#include <cmath>
#include <limits>

namespace {

// std::fmin and std::fmax as the C library gives them (a NaN loses; of
// two equal values the second), here where the compiler can inline them:
// they are taken on every cycle.
inline double smaller(double a, double b)
{
    if (std::isnan(a)) {
        return b;
    }
    if (std::isnan(b)) {
        return a;
    }
    return a < b ? a : b;
}

inline double larger(double a, double b)
{
    if (std::isnan(a)) {
        return b;
    }
    if (std::isnan(b)) {
        return a;
    }
    return a > b ? a : b;
}

// Every event goes through here. A block's first bytes are held back
// until it shows it is one: a cycle of a leader lost in a dip or a gain
// drop makes a long cycle that frames as a start bit and the leader after
// it as bytes 0xFF, and hiss on a noisy channel frames a byte now and
// then. A block is released by four clean bytes in a row or by its
// seventeenth byte. One that ends before with the tone going on (the
// leader again, frame after frame broken) was none when its clean bytes
// are fewer than its broken ones (hiss), and is dropped; when its clean
// bytes are all 0xFF it was the leader itself, and is given as a click
// (see FrameEventKind). One that ends in silence is kept: a short block.
void emit(Framer& f, std::vector<FrameEvent>& events, const FrameEvent& e)
{
    if (!f.tentative) {
        events.push_back(e);
        return;
    }
    f.held.push_back(e);
    if (e.kind == FrameEventKind::byte) {
        f.clean_run = e.fault == fault_none ? f.clean_run + 1 : 0;
        ++f.held_bytes;
        if (e.fault == fault_none) {
            ++f.held_clean;
            f.held_data = f.held_data || e.value != 0xFF;
        }
    }
    if (e.kind == FrameEventKind::block_open ||
        (e.kind == FrameEventKind::byte && f.clean_run < tentative_clean_run && f.held_bytes <= tentative_bytes)) {
        return;
    }
    events.insert(events.end(), f.held.begin(), f.held.end());
    f.held.clear();
    f.tentative = false;
}

// The held block was none.
void drop_held(Framer& f)
{
    f.held.clear();
    f.tentative = false;
}

// The held block was the leader's own tone behind a click: its bytes go
// out as the click's, not as a block's.
void give_held_as_click(Framer& f, std::vector<FrameEvent>& events)
{
    for (const FrameEvent& e : f.held) {
        if (e.kind == FrameEventKind::byte) {
            FrameEvent click = e;
            click.kind = FrameEventKind::click_byte;
            events.push_back(click);
        }
    }
    events.push_back({FrameEventKind::click_close, 0, fault_none, f.last_end, f.cell, 0.0});
    drop_held(f);
}

void open_tentative(Framer& f)
{
    f.tentative = true;
    f.held.clear();
    f.clean_run = 0;
    f.held_bytes = 0;
    f.held_clean = 0;
    f.held_data = false;
}

// How a block ended: in silence, or with the tone or noise going on.
enum class BlockEnd : std::uint8_t { silence, tone };

void end_block(Framer& f, std::vector<FrameEvent>& events, BlockEnd how);

// The fault of the cell the frame is on: cells_done cells have passed.
std::uint8_t cell_fault(const Framer& f)
{
    if (f.cells_done == frame_cells - 2) {
        return fault_second_stop_bit;
    }
    return f.cells_done >= data_bits ? fault_stop_bit : fault_data_bit;
}

void close_block(Framer& f, std::vector<FrameEvent>& events)
{
    emit(f, events, {FrameEventKind::block_close, 0, fault_none, f.last_end, f.cell, 0.0});
}

void end_block(Framer& f, std::vector<FrameEvent>& events, BlockEnd how)
{
    if (f.tentative && how == BlockEnd::tone) {
        if (2 * f.held_clean < f.held_bytes) {
            drop_held(f);
            return;
        }
        if (!f.held_data) {
            give_held_as_click(f, events);
            return;
        }
    }
    close_block(f, events);
}

bool in_block(const Framer& f)
{
    return f.state == FramerState::bits || f.state == FramerState::between || f.state == FramerState::resync;
}

// How far a cycle lies from its nominal length, in cells.
double cycle_deviation(const Framer& f, double length, double nominal_cells)
{
    return std::fabs(length - nominal_cells * f.cell) / f.cell;
}

// Room a length (in samples) leaves inside `low..high` cells.
double room(const Framer& f, double length, double low, double high)
{
    const double cells = length / f.cell;
    return smaller(cells - low, high - cells);
}

void narrow_margin(Framer& f, double m)
{
    f.margin = smaller(f.margin, m);
}

// The measure of a frame is taken over its start bit and data cells: the
// stop cells carry no value (a broken one is a fault of its own), and a
// block's last one runs into the silence after the tone.
bool measuring_data(const Framer& f)
{
    return f.cells_done < data_bits;
}

void note_skew(double& skew, const Pulse& p)
{
    skew = larger(skew, std::fabs(p.split - 0.5));
}

// The frame opens with its start bit, one long cycle.
void begin_frame(Framer& f, const Pulse& start_bit)
{
    f.frame_start = start_bit.start;
    f.irregularity = cycle_deviation(f, start_bit.length, 1.0);
    f.margin = room(f, start_bit.length, short_long_threshold, zero_max);
    f.long_skew = std::fabs(start_bit.split - 0.5);
    f.short_skew = 0.0;
    f.cells_done = 0;
    f.value = 0;
    f.fault = fault_none;
    f.pending_short = false;
    f.state = FramerState::bits;
}

void emit_byte(Framer& f, std::vector<FrameEvent>& events)
{
    emit(f, events,
         {FrameEventKind::byte, static_cast<std::uint8_t>(f.value), f.fault, f.frame_start, f.cell, f.irregularity,
          f.margin, f.long_skew, f.short_skew});
    f.last_frame_start = f.frame_start;
}

// Frame after frame broken: the tone is gone (noise after the block's
// end), or noise took it over. What comes now is no part of the block;
// the cycles after it say which it was before the block is closed. A
// block still held back is dropped or given as a click as before.
void frames_broke(Framer& f, std::vector<FrameEvent>& events)
{
    if (f.tentative) {
        end_block(f, events, BlockEnd::tone);
        f.state = FramerState::hunting;
        return;
    }
    f.state = FramerState::tail;
    f.tail_pulses = 0;
    f.tail_in_shape = 0;
    f.tail_long = 0;
    f.tail_end = f.last_end;
}

// Closes a block watched after its frames broke; `tone_goes_on` marks
// its close (FrameEvent::fault fault_lost) as a block cut by noise.
void close_tail(Framer& f, std::vector<FrameEvent>& events, bool tone_goes_on)
{
    emit(f, events,
         {FrameEventKind::block_close, 0, tone_goes_on ? fault_lost : fault_none, f.tail_end, f.cell, 0.0});
    f.state = FramerState::hunting;
}

bool tail_is_tone(const Framer& f)
{
    const auto pulses = static_cast<double>(f.tail_pulses);
    return f.tail_pulses > 0 && f.tail_in_shape >= tail_in_shape_share * pulses &&
           f.tail_long >= tail_long_share * pulses;
}

void fail_frame(Framer& f, std::uint8_t fault, std::vector<FrameEvent>& events)
{
    f.fault = fault;
    emit_byte(f, events);
    if (++f.failed_frames >= max_failed_frames) {
        frames_broke(f, events);
        return;
    }
    f.state = FramerState::resync;
    f.resync_target = f.frame_start + frame_cells * f.cell;
    f.resync_misses = 0;
}

void take_bit(Framer& f, unsigned bit, std::vector<FrameEvent>& events)
{
    ++f.cells_done;
    if (f.cells_done <= data_bits) {
        f.value |= bit << (f.cells_done - 1);
    } else if (bit != 1) {
        --f.cells_done;
        fail_frame(f, cell_fault(f), events);
        return;
    }
    if (f.cells_done == frame_cells - 1) {
        f.failed_frames = 0;
        emit_byte(f, events);
        f.state = FramerState::between;
        f.idle_cycles = 0;
    }
}

// The last frame of a block ends in silence. Whether the tone's last
// cycle makes an edge of a given direction depends on the level the
// silence sits at, so a track may never see the end of the second stop
// bit: a frame whose first stop bit passed and whose second is cut off
// by silence is whole.
bool last_stop_bit_cut(const Framer& f)
{
    return f.cells_done == frame_cells - 2;
}

void accept_cut_frame(Framer& f, std::vector<FrameEvent>& events)
{
    emit_byte(f, events);
    f.failed_frames = 0;
    // The gap may be a dropout inside the block: the next frame is picked
    // up where the tape's time says it begins.
    f.state = FramerState::resync;
    f.resync_target = f.frame_start + frame_cells * f.cell;
    f.resync_misses = 0;
}

bool short_in_shape(const Framer& f, double length)
{
    return length >= short_min * f.cell && length <= short_max * f.cell;
}

// A gap inside a block: a dropout when short, the block's end when long.
bool gap_ends_block(const Framer& f, const Pulse& pulse)
{
    return pulse.length > block_gap_cells * f.cell;
}

void feed_bits(Framer& f, const Pulse& pulse, std::vector<FrameEvent>& events)
{
    switch (classify_pulse(pulse.length, f.cell)) {
    case PulseKind::short_cycle:
        if (!f.pending_short) {
            f.pending_short = true;
            f.pending_length = pulse.length;
            if (measuring_data(f)) {
                note_skew(f.short_skew, pulse);
            }
            return;
        }
        {
            const double measured = f.pending_length + pulse.length;
            f.pending_short = false;
            // Two short cycles make a 1 only when each is near half a cell
            // and together they fill one: noise seldom makes that by chance.
            if (!short_in_shape(f, f.pending_length) || !short_in_shape(f, pulse.length) ||
                measured < one_pair_min * f.cell || measured > one_pair_max * f.cell) {
                fail_frame(f, cell_fault(f), events);
                return;
            }
            f.irregularity += cycle_deviation(f, f.pending_length, 0.5) + cycle_deviation(f, pulse.length, 0.5);
            if (measuring_data(f)) {
                narrow_margin(f, room(f, f.pending_length, short_min, short_max));
                narrow_margin(f, room(f, pulse.length, short_min, short_max));
                narrow_margin(f, room(f, measured, one_pair_min, one_pair_max));
                note_skew(f.short_skew, pulse);
            }
            f.cell = track_cell(f.cell, measured);
            take_bit(f, 1, events);
        }
        return;
    case PulseKind::long_cycle:
        if (f.pending_short || pulse.length > zero_max * f.cell) {
            fail_frame(f, cell_fault(f), events);
            return;
        }
        f.irregularity += cycle_deviation(f, pulse.length, 1.0);
        if (measuring_data(f)) {
            narrow_margin(f, room(f, pulse.length, short_long_threshold, zero_max));
            note_skew(f.long_skew, pulse);
        }
        f.cell = track_cell(f.cell, pulse.length);
        take_bit(f, 0, events);
        return;
    case PulseKind::gap:
        if (last_stop_bit_cut(f)) {
            accept_cut_frame(f, events);
            return;
        }
        fail_frame(f, cell_fault(f), events);
        return;
    case PulseKind::runt:
        fail_frame(f, cell_fault(f), events);
        return;
    }
}

void start_after_resync(Framer& f, const Pulse& pulse, std::vector<FrameEvent>& events)
{
    // Frames that passed without a start bit are missing bytes: they keep
    // their places, so the bytes after them stay where they belong.
    double frames = (pulse.start - f.last_frame_start) / (frame_cells * f.cell);
    // Never more than the framer keeps time through.
    if (frames > max_resync_frames + 2.0) {
        frames = max_resync_frames + 2.0;
    }
    const long missing = std::lround(frames) - 1;
    f.failed_frames += missing > 0 ? static_cast<std::uint32_t>(missing) : 0;
    for (long i = 0; i < missing; ++i) {
        emit(f, events,
             {FrameEventKind::byte, 0, fault_lost,
              f.last_frame_start + static_cast<double>(i + 1) * frame_cells * f.cell, f.cell, 0.0});
    }
    begin_frame(f, pulse);
}

}  // namespace

void framer_init(Framer& f, std::uint32_t sample_rate, double max_baud, double min_baud)
{
    f = Framer{};
    leader_detector_init(f.leader, sample_rate);
    f.state = FramerState::hunting;
    f.shortest_cell = max_baud > 0.0 ? sample_rate / max_baud : 0.0;
    f.longest_cell = min_baud > 0.0 ? sample_rate / min_baud : std::numeric_limits<double>::infinity();
}

void framer_feed(Framer& f, const Pulse& pulse, std::vector<FrameEvent>& events)
{
    const std::uint32_t run = leader_feed(f.leader, pulse);
    if (run >= leader_min_cycles && leader_cell(f.leader) >= f.shortest_cell &&
        leader_cell(f.leader) <= f.longest_cell) {
        // A steady tone this long is a leader wherever it comes: the
        // block before it, if any, is over.
        if (in_block(f)) {
            end_block(f, events, BlockEnd::tone);
        } else if (f.state == FramerState::tail) {
            close_tail(f, events, false);  // the next block's leader: this one had ended
        }
        f.state = FramerState::leader;
        f.cell = leader_cell(f.leader);
        return;
    }
    if (f.state == FramerState::hunting) {
        return;
    }
    const PulseKind kind = classify_pulse(pulse.length, f.cell);
    const double end = pulse.start + pulse.length;
    switch (f.state) {
    case FramerState::hunting:
        return;
    case FramerState::leader:
        if (kind == PulseKind::long_cycle) {
            open_tentative(f);
            emit(f, events, {FrameEventKind::block_open, 0, fault_none, pulse.start, f.cell, 0.0});
            f.last_frame_start = pulse.start;
            f.last_end = end;
            begin_frame(f, pulse);
        } else if (kind == PulseKind::gap) {
            f.state = FramerState::hunting;
        }
        return;
    case FramerState::bits:
        if (kind == PulseKind::gap && gap_ends_block(f, pulse)) {
            if (last_stop_bit_cut(f)) {
                emit_byte(f, events);
            } else {
                fail_frame(f, cell_fault(f), events);
            }
            if (in_block(f)) {
                end_block(f, events, BlockEnd::silence);
            }
            f.state = FramerState::hunting;
            return;
        }
        f.last_end = end;
        feed_bits(f, pulse, events);
        return;
    case FramerState::between:
        if (kind == PulseKind::long_cycle) {
            f.last_end = end;
            begin_frame(f, pulse);
        } else if (kind == PulseKind::short_cycle) {
            if (++f.idle_cycles > max_idle_cycles) {
                end_block(f, events, BlockEnd::tone);
                f.state = FramerState::leader;
            }
        } else if (kind == PulseKind::gap && gap_ends_block(f, pulse)) {
            end_block(f, events, BlockEnd::silence);
            f.state = FramerState::hunting;
        } else {
            f.state = FramerState::resync;
            f.resync_target = f.last_frame_start + frame_cells * f.cell;
            f.resync_misses = 0;
        }
        return;
    case FramerState::resync:
        if (kind == PulseKind::gap && gap_ends_block(f, pulse)) {
            end_block(f, events, BlockEnd::silence);
            f.state = FramerState::hunting;
            return;
        }
        if (pulse.start > f.resync_target + resync_window * f.cell) {
            // Whole frames passed without a start bit (counted, not
            // stepped through: a long pause must not cost a loop).
            const double frame = frame_cells * f.cell;
            const double passed = std::floor((pulse.start - f.resync_target - resync_window * f.cell) / frame) + 1.0;
            const double capped = passed < max_resync_frames + 1.0 ? passed : max_resync_frames + 1.0;
            f.resync_target += passed * frame;
            f.resync_misses += static_cast<std::uint32_t>(capped);
        }
        if (f.resync_misses > max_resync_frames) {
            frames_broke(f, events);
            return;
        }
        if (kind == PulseKind::long_cycle && pulse.start >= f.resync_target - resync_window * f.cell) {
            f.last_end = end;
            start_after_resync(f, pulse, events);
            if (f.failed_frames >= max_failed_frames) {
                frames_broke(f, events);
            }
        }
        return;
    case FramerState::tail:
        if (kind == PulseKind::gap) {
            close_tail(f, events, false);
            f.state = FramerState::hunting;
            return;
        }
        ++f.tail_pulses;
        f.tail_in_shape += kind == PulseKind::short_cycle || kind == PulseKind::long_cycle ? 1 : 0;
        f.tail_long += kind == PulseKind::long_cycle ? 1 : 0;
        if (f.tail_pulses == tail_cycles) {
            close_tail(f, events, tail_is_tone(f));
        }
        return;
    }
}

void framer_finish(Framer& f, std::vector<FrameEvent>& events)
{
    if (f.state == FramerState::bits) {
        // The recording ends inside a frame: the byte is cut short.
        if (!last_stop_bit_cut(f)) {
            f.fault = cell_fault(f);
        }
        emit_byte(f, events);
    }
    if (in_block(f)) {
        close_block(f, events);
    }
    if (f.state == FramerState::tail) {
        // The recording ends while the tone goes on: cut as well.
        close_tail(f, events, f.tail_pulses >= tail_cycles / 4 && tail_is_tone(f));
    }
    f.state = FramerState::hunting;
}
