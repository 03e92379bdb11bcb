#include "decode/decoder.h"

#include <algorithm>

namespace {

// How far behind the samples fed a track may still open a block: the
// step finder holds some 4 ms back, the edge finder looks 0.3 ms ahead,
// the upsampler of a slow rate lags by half its filter, and a block opens
// with its first byte frame (12 ms at 900 baud) or after a resync. Blocks
// are joined only once every track is this far past them, so that the
// tape's blocks are the same however the recording is cut into chunks:
// a block joined before another track's overlapping reading of it had
// opened would lose that reading's vote.
constexpr double join_margin_seconds = 0.1;

// A joined block is kept to the end of the recording: without the room
// its vectors grew into (up to as much again), so that memory holds the
// tape's bytes once and no more.
void keep_tight(DecodedBlock& b)
{
    b.bytes.shrink_to_fit();
    b.status.shrink_to_fit();
    b.faults.shrink_to_fit();
}

void feed_track(Decoder& d, DecoderTrack& track, double time)
{
    if (!track.has_edge) {
        track.has_edge = true;
        track.last_edge = time;
        return;
    }
    const double length = time - track.last_edge;
    const double split = length > 0.0 ? (track.other_edge - track.last_edge) / length : 0.5;
    const Pulse pulse{track.last_edge, length, split};
    track.last_edge = time;
    framer_feed(track.framer, pulse, d.events);
    start_probe_feed(track.start, pulse, track.framer.leader);
    leader_watch_feed(track.leaders, pulse, track.framer.leader);
}

void drain_events(Decoder& d, DecoderTrack& track)
{
    if (d.events.empty()) {
        return;
    }
    // build_blocks appends, so the blocks from this index on are the new ones and none is counted
    // twice.
    const std::size_t before = d.done.size();
    build_blocks(track.builder, d.events, d.done);
    for (std::size_t i = before; i < d.done.size(); ++i) {
        d.decoded_bytes += d.done[i].bytes.size();
    }
    // Events left here would go to the next track's builder as if they were its own.
    d.events.clear();
}

// Joins the blocks that no track can still add to: every track is past
// them (an open block of a track starts later, and the blocks overlapping
// them are done too).
void join_finished(Decoder& d)
{
    if (d.done.empty()) {
        return;
    }
    // Edges wait for the level after them, and a block opens once its
    // first cycle is whole: a track may still open a block this far back.
    double watermark = d.position - join_margin_seconds * d.sample_rate;
    for (const DecoderChannel& channel : d.channels) {
        for (const DecoderPath& path : channel.paths) {
            for (const DecoderTrack& track : path.tracks) {
                if (track.builder.open && track.builder.block.start < watermark) {
                    watermark = track.builder.block.start;
                }
                // A block the framer holds back until it proves to be one
                // (framing.cpp: tentative) reaches the builder only then,
                // or at its end, however far behind the samples that is.
                const std::vector<FrameEvent>& held = track.framer.held;
                if (!held.empty() && held.front().time < watermark) {
                    watermark = held.front().time;
                }
            }
        }
    }
    std::sort(d.done.begin(), d.done.end(), starts_before);
    std::size_t take = 0;
    while (take < d.done.size()) {
        std::size_t end = take + 1;
        double group_end = d.done[take].end;
        while (end < d.done.size() && d.done[end].start < group_end) {
            group_end = std::max(group_end, d.done[end].end);
            ++end;
        }
        if (group_end >= watermark) {
            break;
        }
        take = end;
    }
    if (take == 0) {
        return;
    }
    std::vector<TrackBlock> finished(std::make_move_iterator(d.done.begin()),
                                     std::make_move_iterator(d.done.begin() + static_cast<long>(take)));
    d.done.erase(d.done.begin(), d.done.begin() + static_cast<long>(take));
    for (DecodedBlock& b : join_tracks(std::move(finished))) {
        keep_tight(b);
        d.joined.push_back(std::move(b));
    }
}

}  // namespace

void decoder_init(Decoder& d, std::uint32_t sample_rate, unsigned channel_count)
{
    d.sample_rate = sample_rate;
    d.channels.assign(channel_count, DecoderChannel{});
    Upsampler probe;
    upsampler_init(probe, sample_rate);
    const std::uint32_t up = probe.factor;
    const double delay = upsampler_delay(probe);
    const std::uint32_t working_rate = sample_rate * up;
    const std::uint32_t wide_factor = decimation_factor(working_rate, wide_min_rate);
    const std::uint32_t narrow_factor = decimation_factor(working_rate, narrow_min_rate);
    const std::uint32_t factors[decoder_path_count] = {wide_factor, narrow_factor};
    for (unsigned c = 0; c < channel_count; ++c) {
        DecoderChannel& channel = d.channels[c];
        channel.upsampler = probe;
        decimator_init(channel.input_step, wide_factor);
        decimator_init(channel.narrow_step, narrow_factor / wide_factor);
        channel_front_init(channel.front, working_rate / wide_factor);
        step_finder_init(channel.steps, working_rate / wide_factor);
        for (int p = 0; p < decoder_path_count; ++p) {
            DecoderPath& path = channel.paths[p];
            const std::uint32_t rate = working_rate / factors[p];
            path.factor = static_cast<double>(factors[p]) / up;
            path.offset = (factors[p] - 1.0) / 2.0 / up - delay;
            path_filter_init(path.filter, rate, p == 0 ? 0.0f : narrow_cutoff_hz);
            if (p == 0) {
                edge_finder_init(path.edge_finder, rate, edge_threshold_fraction, wide_edge_reach_stretches);
            } else {
                edge_finder_init(path.edge_finder, rate, narrow_edge_threshold_fraction, edge_lookahead_stretches,
                                 narrow_edge_threshold_floor);
            }
            for (int t = 0; t < 2; ++t) {
                path.tracks[t] = DecoderTrack{};
                if (p == 0) {
                    framer_init(path.tracks[t].framer, sample_rate, 0.0, wide_min_baud);
                } else {
                    framer_init(path.tracks[t].framer, sample_rate, narrow_max_baud);
                }
                const auto track = static_cast<unsigned>((c * decoder_path_count + p) * 2 + t);
                block_builder_init(path.tracks[t].builder, c, t == 1, track);
                start_probe_init(path.tracks[t].start, sample_rate, c, t == 1, track);
                leader_watch_init(path.tracks[t].leaders);
            }
        }
    }
    d.done.clear();
    d.joined.clear();
    d.position = 0.0;
    d.upsampled.assign(decoder_chunk * up, 0.0f);
    d.input.assign(decoder_chunk * up, 0.0f);
    const std::size_t lanes = channel_count >= 2 && channel_count <= condition_lanes ? channel_count : 1;
    for (std::size_t k = 0; k < condition_lanes; ++k) {
        d.wide[k].assign(k < lanes ? decoder_chunk * up : 0, 0.0f);
        d.narrow[k].assign(k < lanes ? decoder_chunk * up : 0, 0.0f);
    }
    d.edges.clear();
    d.edges.reserve(decoder_chunk);
    d.events.clear();
    d.decoded_bytes = 0;
    turbo_reader_init(d.turbo, sample_rate, channel_count);
    d.turbo_blocks.clear();
}

namespace {

// The edges of one path to its two tracks.
void feed_path(Decoder& d, DecoderPath& path)
{
    for (const Edge& e : d.edges) {
        // The rising edges' track first, then the falling ones': each
        // track's events are drained before the other's are made.
        if (e.rising) {
            feed_track(d, path.tracks[0], e.time * path.factor + path.offset);
        } else {
            path.tracks[0].other_edge = e.time * path.factor + path.offset;
        }
    }
    drain_events(d, path.tracks[0]);
    for (const Edge& e : d.edges) {
        if (!e.rising) {
            feed_track(d, path.tracks[1], e.time * path.factor + path.offset);
        } else {
            path.tracks[1].other_edge = e.time * path.factor + path.offset;
        }
    }
    drain_events(d, path.tracks[1]);
}

// The turbo signal's short cycles are read from the wide path alone.
void feed_turbo(Decoder& d, const DecoderPath& wide, unsigned channel_index)
{
    for (const Edge& e : d.edges) {
        turbo_reader_feed(d.turbo, channel_index, Edge{e.time * wide.factor + wide.offset, e.rising});
    }
}

}  // namespace

namespace {

// Edges and tracks of a channel's conditioned chunk (scratch `k`).
void read_paths(Decoder& d, DecoderChannel& channel, unsigned channel_index, int k, std::size_t wide_count,
                std::size_t narrow_count)
{
    d.edges.clear();
    find_edges(channel.paths[0].edge_finder, d.wide[k].data(), wide_count, d.edges);
    feed_path(d, channel.paths[0]);
    feed_turbo(d, channel.paths[0], channel_index);
    d.edges.clear();
    find_edges(channel.paths[1].edge_finder, d.narrow[k].data(), narrow_count, d.edges);
    feed_path(d, channel.paths[1]);
}

// The samples the step finder released through the front and the paths,
// in scratch `k`.
void condition_current(Decoder& d, DecoderChannel& channel, unsigned channel_index, int k)
{
    const std::vector<float>& released = channel.steps.out;
    const std::size_t n = released.size();
    if (d.wide[k].size() < n) {
        d.wide[k].resize(n);
        d.narrow[k].resize(n);
    }
    const std::size_t narrow_count =
        condition_channel(channel.front, channel.paths[0].filter, channel.paths[1].filter, channel.narrow_step,
                          released.data(), n, d.wide[k].data(), d.narrow[k].data(), channel.steps.steps);
    read_paths(d, channel, channel_index, k, n, narrow_count);
}

void condition_released(Decoder& d, DecoderChannel& channel, unsigned channel_index, const float* source,
                        std::size_t count, bool final)
{
    find_steps(channel.steps, source, count, final);
    condition_current(d, channel, channel_index, 0);
}

// The chunk at the wide path's rate into the step finder.
void prepare_one(Decoder& d, DecoderChannel& channel, const float* samples, std::size_t n)
{
    const float* source = samples;
    std::size_t source_count = n;
    if (channel.upsampler.factor > 1) {
        upsample(channel.upsampler, samples, n, d.upsampled.data());
        source = d.upsampled.data();
        source_count = n * channel.upsampler.factor;
    }
    std::size_t wide_count = source_count;
    if (channel.input_step.factor > 1) {
        wide_count = decimate(channel.input_step, source, source_count, d.input.data());
        source = d.input.data();
    }
    find_steps(channel.steps, source, wide_count, false);
}

void condition_one(Decoder& d, DecoderChannel& channel, unsigned channel_index, const float* samples, std::size_t n)
{
    prepare_one(d, channel, samples, n);
    condition_current(d, channel, channel_index, 0);
}

// Every channel's chunk, the channels' fronts in one pass where they are
// in step (the same samples released, no level step among them), each in
// its own scratch; then each channel's edges and tracks in turn, as one
// channel at a time would give them.
void condition_all(Decoder& d, const float* const* channels, std::size_t n)
{
    const std::size_t lanes = d.channels.size();
    for (std::size_t c = 0; c < lanes; ++c) {
        prepare_one(d, d.channels[c], channels[c], n);
    }
    const std::size_t released = d.channels[0].steps.out.size();
    bool together = true;
    ChannelFront* fronts[condition_lanes];
    PathFilter* wide[condition_lanes];
    PathFilter* narrow[condition_lanes];
    Decimator* steps[condition_lanes];
    const float* in[condition_lanes];
    float* wide_out[condition_lanes];
    float* narrow_out[condition_lanes];
    for (std::size_t c = 0; c < lanes; ++c) {
        DecoderChannel& channel = d.channels[c];
        together = together && channel.steps.out.size() == released && channel.steps.steps.empty();
        if (d.wide[c].size() < released) {
            d.wide[c].resize(released);
            d.narrow[c].resize(released);
        }
        fronts[c] = &channel.front;
        wide[c] = &channel.paths[0].filter;
        narrow[c] = &channel.paths[1].filter;
        steps[c] = &channel.narrow_step;
        in[c] = channel.steps.out.data();
        wide_out[c] = d.wide[c].data();
        narrow_out[c] = d.narrow[c].data();
    }
    std::size_t narrow_count = 0;
    if (together &&
        condition_channels(fronts, wide, narrow, steps, lanes, in, released, wide_out, narrow_out, &narrow_count)) {
        for (std::size_t c = 0; c < lanes; ++c) {
            read_paths(d, d.channels[c], static_cast<unsigned>(c), static_cast<int>(c), released, narrow_count);
        }
        return;
    }
    for (std::size_t c = 0; c < lanes; ++c) {
        condition_current(d, d.channels[c], static_cast<unsigned>(c), static_cast<int>(c));
    }
}

}  // namespace

void decoder_feed(Decoder& d, unsigned channel_index, const float* samples, std::size_t count)
{
    if (channel_index >= d.channels.size()) {
        return;
    }
    DecoderChannel& channel = d.channels[channel_index];
    while (count > 0) {
        const std::size_t n = std::min(count, decoder_chunk);
        condition_one(d, channel, channel_index, samples, n);
        samples += n;
        count -= n;
        if (channel_index + 1 == d.channels.size()) {
            // Every channel has had these samples.
            d.position += static_cast<double>(n);
            join_finished(d);
        }
    }
}

void decoder_feed_frames(Decoder& d, const float* const* channels, std::size_t count)
{
    std::size_t at = 0;
    while (at < count) {
        const std::size_t n = std::min(count - at, decoder_chunk);
        if (d.channels.size() >= 2 && d.channels.size() <= condition_lanes) {
            const float* chunk[condition_lanes];
            for (std::size_t c = 0; c < d.channels.size(); ++c) {
                chunk[c] = channels[c] + at;
            }
            condition_all(d, chunk, n);
        } else {
            for (std::size_t c = 0; c < d.channels.size(); ++c) {
                condition_one(d, d.channels[c], static_cast<unsigned>(c), channels[c] + at, n);
            }
        }
        at += n;
        d.position += static_cast<double>(n);
        join_finished(d);
    }
}

std::vector<DecodedBlock> decoder_finish(Decoder& d)
{
    for (std::size_t c = 0; c < d.channels.size(); ++c) {
        DecoderChannel& channel = d.channels[c];
        condition_released(d, channel, static_cast<unsigned>(c), nullptr, 0, true);
        for (DecoderPath& path : channel.paths) {
            d.edges.clear();
            flush_edges(path.edge_finder, d.edges);
            feed_path(d, path);
            if (&path == &channel.paths[0]) {
                feed_turbo(d, path, static_cast<unsigned>(c));
            }
            for (DecoderTrack& track : path.tracks) {
                framer_finish(track.framer, d.events);
                drain_events(d, track);
            }
        }
    }
    std::vector<DecodedBlock> blocks = std::move(d.joined);
    for (DecodedBlock& b : join_tracks(std::move(d.done))) {
        blocks.push_back(std::move(b));
    }
    std::vector<TrackBlock> early;
    std::vector<const LeaderWatch*> leaders;
    for (DecoderChannel& channel : d.channels) {
        for (DecoderPath& path : channel.paths) {
            for (DecoderTrack& track : path.tracks) {
                start_probe_finish(track.start, early);
                leader_watch_finish(track.leaders);
                leaders.push_back(&track.leaders);
            }
        }
    }
    DecodedBlock first;
    if (start_block(std::move(early), &first)) {
        blocks.insert(blocks.begin(), std::move(first));
    }
    add_lone_leaders(leaders, d.sample_rate, blocks);
    d.done.clear();
    d.joined.clear();
    d.channels.clear();
    d.turbo_blocks = turbo_reader_finish(d.turbo);
    return blocks;
}

std::uint64_t decoder_bytes(const Decoder& d)
{
    // Adds up the finished blocks of every track before joining, so a byte that several tracks
    // read counts once for each.
    return d.decoded_bytes;
}
