#include "decode/decoder.h"

#include <algorithm>

namespace {

void feed_track(Decoder& d, DecoderTrack& track, double time)
{
    if (!track.has_edge) {
        track.has_edge = true;
        track.last_edge = time;
        return;
    }
    const Pulse pulse{track.last_edge, time - track.last_edge};
    track.last_edge = time;
    framer_feed(track.framer, pulse, d.events);
}

void drain_events(Decoder& d, DecoderTrack& track)
{
    if (d.events.empty()) {
        return;
    }
    const std::size_t before = d.done.size();
    build_blocks(track.builder, d.events, d.done);
    for (std::size_t i = before; i < d.done.size(); ++i) {
        d.decoded_bytes += d.done[i].bytes.size();
    }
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
    double watermark = d.position;
    for (const DecoderChannel& channel : d.channels) {
        for (const DecoderPath& path : channel.paths) {
            for (const DecoderTrack& track : path.tracks) {
                if (track.builder.open && track.builder.block.start < watermark) {
                    watermark = track.builder.block.start;
                }
            }
        }
    }
    std::sort(d.done.begin(), d.done.end(), [](const TrackBlock& a, const TrackBlock& b) { return a.start < b.start; });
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
        d.joined.push_back(std::move(b));
    }
}

}  // namespace

void decoder_init(Decoder& d, std::uint32_t sample_rate, unsigned channel_count)
{
    d.sample_rate = sample_rate;
    d.channels.assign(channel_count, DecoderChannel{});
    for (unsigned c = 0; c < channel_count; ++c) {
        for (int p = 0; p < decoder_path_count; ++p) {
            DecoderPath& path = d.channels[c].paths[p];
            conditioner_init(path.conditioner, sample_rate, p == 0 ? 0.0f : narrow_cutoff_hz);
            edge_finder_init(path.edge_finder, p == 0 ? edge_threshold_fraction : narrow_edge_threshold_fraction);
            for (int t = 0; t < 2; ++t) {
                path.tracks[t] = DecoderTrack{};
                framer_init(path.tracks[t].framer, sample_rate, p == 0 ? 0.0 : narrow_max_baud);
                block_builder_init(path.tracks[t].builder, c, t == 1);
            }
        }
    }
    d.done.clear();
    d.joined.clear();
    d.position = 0.0;
    d.signal.assign(decoder_chunk, 0.0f);
    d.level.assign(decoder_chunk, 0.0f);
    d.edges.clear();
    d.edges.reserve(decoder_chunk);
    d.events.clear();
    d.decoded_bytes = 0;
    turbo_reader_init(d.turbo, sample_rate, channel_count);
    d.turbo_blocks.clear();
}

void decoder_feed(Decoder& d, unsigned channel_index, const float* samples, std::size_t count)
{
    if (channel_index >= d.channels.size()) {
        return;
    }
    DecoderChannel& channel = d.channels[channel_index];
    while (count > 0) {
        const std::size_t n = std::min(count, decoder_chunk);
        for (DecoderPath& path : channel.paths) {
            condition_samples(path.conditioner, samples, n, d.signal.data(), d.level.data());
            d.edges.clear();
            find_edges(path.edge_finder, d.signal.data(), d.level.data(), n, d.edges);
            for (int t = 0; t < 2; ++t) {
                DecoderTrack& track = path.tracks[t];
                const bool rising = t == 0;
                for (const Edge& e : d.edges) {
                    if (e.rising == rising) {
                        feed_track(d, track, e.time);
                    }
                }
                drain_events(d, track);
            }
            if (&path == &channel.paths[0]) {
                for (const Edge& e : d.edges) {
                    turbo_reader_feed(d.turbo, channel_index, e);
                }
            }
        }
        samples += n;
        count -= n;
        if (channel_index + 1 == d.channels.size()) {
            // Every channel has had these samples.
            d.position += static_cast<double>(n);
            join_finished(d);
        }
    }
}

std::vector<DecodedBlock> decoder_finish(Decoder& d)
{
    for (DecoderChannel& channel : d.channels) {
        for (DecoderPath& path : channel.paths) {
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
    d.done.clear();
    d.joined.clear();
    d.channels.clear();
    d.turbo_blocks = turbo_reader_finish(d.turbo);
    return blocks;
}

std::uint64_t decoder_bytes(const Decoder& d)
{
    return d.decoded_bytes;
}
