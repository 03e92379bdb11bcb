#include "tape/turbo_compress.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t longest_match = 65536;    // L - 1 fits the 16 bits of BC
constexpr std::size_t farthest_offset = 65536;  // H at most 255
constexpr std::size_t end_mark_pairs = 16;      // pushes the leading one out of BC
// The match finder walks this many earlier places with the same two bytes,
// nearest first, and stops at a match this long: past it, a longer one saves
// a bit or two at most, and a run of one byte would cost its length squared.
constexpr int chain_depth = 256;
constexpr std::size_t good_enough_match = 128;
// Lengths up to this are all weighed by the parse; a longer match is weighed
// whole only.
constexpr std::size_t weighed_lengths = 64;

constexpr std::size_t literal_bits = 1 + 8;

std::size_t gamma_bits(std::size_t value)
{
    std::size_t top = 0;
    while ((value >> (top + 1)) != 0) {
        ++top;
    }
    return 2 * top + 1;
}

std::size_t match_bits(std::size_t length, std::size_t offset)
{
    return 1 + gamma_bits(length - 1) + gamma_bits(((offset - 1) >> 8) + 1) + 8;
}

class StreamWriter {
public:
    void bit(bool one)
    {
        if (bits_left_ == 0) {
            bit_byte_ = bytes_.size();
            bytes_.push_back(0);
            bits_left_ = 8;
        }
        --bits_left_;
        if (one) {
            bytes_[bit_byte_] = static_cast<std::uint8_t>(bytes_[bit_byte_] | (1u << bits_left_));
        }
    }
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void gamma(std::size_t value)
    {
        for (int i = static_cast<int>(gamma_bits(value) / 2) - 1; i >= 0; --i) {
            bit(false);
            bit(((value >> i) & 1) != 0);
        }
        bit(true);
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bit_byte_ = 0;
    int bits_left_ = 0;
};

struct Match {
    std::uint32_t length;
    std::uint32_t offset;
};

// For every place, the matches worth weighing: nearest first, each longer
// than the one before it (a farther match is only worth its longer reach).
std::vector<std::vector<Match>> find_matches(std::span<const std::uint8_t> data)
{
    const std::size_t n = data.size();
    std::vector<std::vector<Match>> found(n);
    if (n < 2) {
        return found;
    }
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> head(65536, none);
    std::vector<std::uint32_t> previous(n, none);
    Match carried{0, 0};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t key = static_cast<std::size_t>(data[i]) << 8 | data[i + 1];
        const std::size_t reach = std::min(n - i, longest_match);
        if (carried.length > good_enough_match + 1) {
            // Inside a long match the same match, one byte shorter, is the
            // best there is: no need to search for it.
            carried.length -= 1;
            found[i].push_back(carried);
        } else {
            std::size_t best = 1;
            int steps = 0;
            for (std::uint32_t j = head[key]; j != none && steps < chain_depth; j = previous[j], ++steps) {
                const std::size_t offset = i - j;
                if (offset > farthest_offset) {
                    break;
                }
                std::size_t length = 0;
                while (length < reach && data[j + length] == data[i + length]) {
                    ++length;
                }
                if (length > best) {
                    best = length;
                    found[i].push_back({static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(offset)});
                    if (length >= good_enough_match || length == reach) {
                        break;
                    }
                }
            }
            carried = found[i].empty() ? Match{0, 0} : found[i].back();
        }
        previous[i] = head[key];
        head[key] = static_cast<std::uint32_t>(i);
    }
    return found;
}

struct Step {
    std::uint32_t length = 1;  // 1: a literal
    std::uint32_t offset = 0;
};

// The cheapest way through the data in bits, chosen from the end backwards.
std::vector<Step> cheapest_parse(std::span<const std::uint8_t> data)
{
    const std::size_t n = data.size();
    const auto matches = find_matches(data);
    std::vector<std::size_t> cost(n + 1, 0);
    std::vector<Step> step(n + 1);
    for (std::size_t i = n; i-- > 0;) {
        cost[i] = literal_bits + cost[i + 1];
        step[i] = {1, 0};
        std::size_t shorter = 1;
        for (const Match& m : matches[i]) {
            auto weigh = [&](std::size_t length) {
                const std::size_t c = match_bits(length, m.offset) + cost[i + length];
                if (c < cost[i]) {
                    cost[i] = c;
                    step[i] = {static_cast<std::uint32_t>(length), m.offset};
                }
            };
            for (std::size_t length = shorter + 1; length <= m.length && length <= weighed_lengths; ++length) {
                weigh(length);
            }
            if (m.length > weighed_lengths) {
                weigh(m.length);
            }
            shorter = m.length;
        }
    }
    return step;
}

class StreamReader {
public:
    explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool bit(bool& one)
    {
        if (bits_left_ == 0) {
            if (!byte(bit_byte_)) {
                return false;
            }
            bits_left_ = 8;
        }
        --bits_left_;
        one = ((bit_byte_ >> bits_left_) & 1) != 0;
        return true;
    }
    bool byte(std::uint8_t& value)
    {
        if (taken_ == bytes_.size()) {
            return false;
        }
        value = bytes_[taken_++];
        return true;
    }
    // false at the end of the bytes; `value` past 16 bits is the end mark.
    bool gamma(std::size_t& value)
    {
        value = 1;
        for (;;) {
            bool stop = false;
            bool one = false;
            if (!bit(stop)) {
                return false;
            }
            if (stop) {
                return true;
            }
            if (!bit(one)) {
                return false;
            }
            value = value << 1 | (one ? 1 : 0);
            if (value > 0xFFFF) {
                return true;
            }
        }
    }
    std::size_t taken() const { return taken_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t taken_ = 0;
    std::uint8_t bit_byte_ = 0;
    int bits_left_ = 0;
};

struct Unpacked {
    std::vector<std::uint8_t> bytes;
    std::size_t taken = 0;
    std::size_t gap = 0;
};

// The decoder as the Z80 runs it, with the in-place rule measured as it goes:
// after each token, how far the output has come past what has been read.
std::optional<Unpacked> unpack(std::span<const std::uint8_t> compressed, std::size_t output_limit)
{
    StreamReader in(compressed);
    Unpacked result;
    std::vector<std::uint8_t>& out = result.bytes;
    std::ptrdiff_t ahead = 0;  // the most out - in after any token
    for (;;) {
        bool match = false;
        if (!in.bit(match)) {
            return std::nullopt;
        }
        if (!match) {
            std::uint8_t literal = 0;
            if (!in.byte(literal) || out.size() == output_limit) {
                return std::nullopt;
            }
            out.push_back(literal);
        } else {
            std::size_t length_less_one = 0;
            if (!in.gamma(length_less_one)) {
                return std::nullopt;
            }
            if (length_less_one > 0xFFFF) {
                break;
            }
            std::size_t high_plus_one = 0;
            std::uint8_t low = 0;
            if (!in.gamma(high_plus_one) || high_plus_one > 256 || !in.byte(low)) {
                return std::nullopt;
            }
            const std::size_t offset = (high_plus_one - 1) * 256 + low + 1;
            const std::size_t length = length_less_one + 1;
            if (offset > out.size() || length > output_limit - out.size()) {
                return std::nullopt;
            }
            // Byte by byte: a match may overlap its own output (a run).
            for (std::size_t k = 0; k < length; ++k) {
                out.push_back(out[out.size() - offset]);
            }
        }
        ahead = std::max(ahead, static_cast<std::ptrdiff_t>(out.size()) - static_cast<std::ptrdiff_t>(in.taken()));
    }
    result.taken = in.taken();
    const std::ptrdiff_t growth = static_cast<std::ptrdiff_t>(out.size()) - static_cast<std::ptrdiff_t>(result.taken);
    // And never less than the stream's growth, so that the stream starts
    // inside the destination range, not below it.
    result.gap = static_cast<std::size_t>(std::max<std::ptrdiff_t>({0, ahead - growth, -growth}));
    return result;
}

}  // namespace

std::vector<std::uint8_t> turbo_compress(std::span<const std::uint8_t> data)
{
    const std::vector<Step> steps = cheapest_parse(data);
    StreamWriter out;
    for (std::size_t i = 0; i < data.size();) {
        const Step& s = steps[i];
        if (s.length == 1) {
            out.bit(false);
            out.byte(data[i]);
        } else {
            out.bit(true);
            out.gamma(s.length - 1);
            out.gamma(((s.offset - 1) >> 8) + 1);
            out.byte(static_cast<std::uint8_t>(s.offset - 1));
        }
        i += s.length;
    }
    out.bit(true);
    for (std::size_t k = 0; k < end_mark_pairs; ++k) {
        out.bit(false);
        out.bit(false);
    }
    return out.take();
}

TurboCompressed turbo_compress_in_place(std::span<const std::uint8_t> data)
{
    TurboCompressed result;
    result.bytes = turbo_compress(data);
    const auto unpacked = unpack(result.bytes, std::max<std::size_t>(data.size(), 1));
    result.in_place_gap = unpacked ? unpacked->gap : 0;
    return result;
}

std::optional<std::vector<std::uint8_t>> turbo_decompress(std::span<const std::uint8_t> compressed,
                                                          std::size_t output_limit)
{
    auto unpacked = unpack(compressed, output_limit);
    if (!unpacked) {
        return std::nullopt;
    }
    return std::move(unpacked->bytes);
}

std::optional<std::size_t> turbo_in_place_gap(std::span<const std::uint8_t> compressed, std::size_t output_limit)
{
    const auto unpacked = unpack(compressed, output_limit);
    if (!unpacked) {
        return std::nullopt;
    }
    return unpacked->gap;
}

std::optional<std::size_t> turbo_compressed_length(std::span<const std::uint8_t> compressed,
                                                   std::size_t output_limit)
{
    const auto unpacked = unpack(compressed, output_limit);
    if (!unpacked) {
        return std::nullopt;
    }
    return unpacked->taken;
}
