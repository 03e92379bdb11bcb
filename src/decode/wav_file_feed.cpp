#include "decode/wav_file_feed.h"

#include <algorithm>
#include <limits>

#include "decode/decode_report.h"

namespace {

// RIFF, its length and WAVE, the fmt chunk of plain PCM, the data chunk's
// header: the smallest head a reading may succeed on.
constexpr std::size_t smallest_header = 44;

// The length given to the reader while the file's is not known: no chunk
// runs past it.
constexpr std::uint64_t unknown_length = std::numeric_limits<std::uint64_t>::max();

// Reads the head as the header of a file of `file_size` bytes; `final`
// when the answer stands whatever it is.
void read_header(WavFileFeed& f, std::uint64_t file_size, bool final)
{
    const WavReadResult r = read_wav(f.head.data(), f.head.size(), file_size);
    const bool known_not_wav = r.verdict == WavVerdict::not_riff_wave && f.head.size() >= 12;
    if (r.verdict != WavVerdict::ok && !final && !known_not_wav) {
        return;  // the chunk headers it lacks may be in the bytes to come
    }
    f.read = r;
    f.refusal = wav_header_refusal(r, f.name.c_str(), &f.detail);
    if (f.refusal != 0) {
        f.state = WavFeedState::refused;
        // A reading refused before the file's length is known may be
        // refused for another reason once it is (a chunk that runs past the
        // end stops the walk): the head is kept to read it again then.
        if (!(file_size == unknown_length && r.verdict == WavVerdict::unsupported)) {
            f.head.clear();
            f.head.shrink_to_fit();
        }
        return;
    }
    f.state = WavFeedState::samples;
    wav_stream_begin(f.stream, r.description);
    f.stream.byte_limit = f.byte_limit;
    const std::size_t offset = static_cast<std::size_t>(r.description.data_offset);
    if (offset < f.head.size()) {
        wav_stream_feed(f.stream, f.head.data() + offset, f.head.size() - offset);
    }
    f.head.clear();
    f.head.shrink_to_fit();
}

}  // namespace

void wav_file_feed_begin(WavFileFeed& f, const char* name)
{
    f.name = name != nullptr ? name : "";
    f.state = WavFeedState::header;
    f.head.clear();
    f.next_attempt = smallest_header;
    f.received = 0;
    f.refusal = 0;
    f.detail.clear();
    f.read = WavReadResult{};
    f.byte_limit = max_decoded_bytes;
}

int wav_file_feed(WavFileFeed& f, const std::uint8_t* bytes, std::size_t count)
{
    f.received += count;
    if (f.state == WavFeedState::header) {
        const std::size_t take = std::min(count, wav_head_bytes - f.head.size());
        f.head.insert(f.head.end(), bytes, bytes + take);
        bytes += take;
        count -= take;
        if (f.head.size() == wav_head_bytes && f.received > wav_head_bytes) {
            // The file is longer than the head: its length no longer
            // changes what the reader finds in the head.
            read_header(f, unknown_length, true);
        } else if (f.head.size() >= f.next_attempt) {
            // Read again each time the head has doubled, so that a file fed
            // a byte at a time is not read a million times.
            read_header(f, unknown_length, false);
            f.next_attempt = f.head.size() * 2;
        }
    }
    if (f.state == WavFeedState::samples && count > 0) {
        wav_stream_feed(f.stream, bytes, count);
    }
    return f.state == WavFeedState::refused ? f.refusal : 0;
}

int wav_file_feed_end(WavFileFeed& f)
{
    if (f.state == WavFeedState::header) {
        read_header(f, f.received, true);
    } else if (f.state == WavFeedState::refused && !f.head.empty()) {
        read_header(f, f.received, true);
    }
    if (f.state != WavFeedState::samples) {
        return f.refusal;
    }
    // What the reader would have said of the data, knowing the length.
    WavDescription& d = f.read.description;
    const std::uint64_t after_header = f.received - d.data_offset;
    const std::uint64_t present = std::min<std::uint64_t>(after_header, d.declared_data_bytes);
    d.data_truncated = present < d.declared_data_bytes;
    d.frame_count = present / d.block_align;
    d.data_bytes = d.frame_count * d.block_align;
    return 0;
}
