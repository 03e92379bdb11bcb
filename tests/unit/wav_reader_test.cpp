// The one WAV reader, over files made in the test: the forms it takes, and
// the malformed ones it must refuse (or take in part) without reading
// outside the bytes it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "signal/wav_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF files need, whatever the byte order of the host. Bits above
// the lower 16 are dropped.
void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Exactly four characters are copied and no terminator. The id must be that long, which is why the
// format chunk is named "fmt " with a blank.
void put_id(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

// For rows where only the amount of data matters; the descriptions compared in ReadWav hold sizes
// and offsets, not sample values.
Bytes filled(std::size_t count, std::uint8_t value = 0x80)
{
    return Bytes(count, value);
}

// A chunk whose header says `declared` bytes, with `body` after it and no
// pad byte: the way to write lies and odd chunks that end the file.
Bytes raw_chunk(const char* id, std::uint32_t declared, const Bytes& body)
{
    // `declared` and the body's size are independent: a row can claim 1000 bytes and supply 10.
    // The declared size covers the body alone, not the 8 bytes of id and length.
    Bytes b;
    put_id(b, id);
    put32(b, declared);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A well-formed chunk: its true length, padded to even.
Bytes chunk(const char* id, const Bytes& body)
{
    // The length stays the unpadded one even when a pad byte follows. A body of 3 bytes declares 3
    // but takes up 8 + 3 + 1 = 12 bytes, and a reader has to step over all of them.
    Bytes b = raw_chunk(id, static_cast<std::uint32_t>(body.size()), body);
    if (body.size() % 2 != 0) {
        b.push_back(0);
    }
    return b;
}

// The body is 16 bytes and the chunk 24, so in a file of just fmt and data the samples begin at 12
// + 24 + 8 = 44. The arguments follow the order in the file, block align before bits, while
// taken() has bits before align.
Bytes fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
          std::uint16_t bits)
{
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * block_align);
    put16(b, block_align);
    put16(b, bits);
    return chunk("fmt ", b);
}

// These bytes follow the two-byte format tag, and together they fill the 16-byte sub-format field.
// A sub-format counts as a format tag only when this tail matches.
constexpr std::uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The body is 40 bytes, which puts the samples of a following data chunk at 12 + 48 + 8 = 68.
// `extension` changes only the size field: with 0 all 40 bytes are still there, but the chunk
// declares no extension.
Bytes extensible(std::uint16_t sub_tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t block_align,
                 std::uint16_t bits, bool guid_ok = true, std::uint16_t extension = 22)
{
    Bytes b;
    put16(b, 0xFFFE);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * block_align);
    put16(b, block_align);
    put16(b, bits);
    put16(b, extension);
    put16(b, bits);          // valid bits
    put32(b, 0x3F);          // channel mask
    put16(b, sub_tag);
    b.insert(b.end(), guid_tail, guid_tail + sizeof guid_tail);
    if (!guid_ok) {
        // Changes just the last byte, so the tag and all lengths remain valid and the tail is the
        // one thing left to refuse.
        b.back() ^= 0xFF;
    }
    return chunk("fmt ", b);
}

// "RIFF", the form length (true unless given), "WAVE", the chunks.
Bytes riff(const std::vector<Bytes>& chunks, std::int64_t form_length = -1)
{
    // The form length counts "WAVE" and the chunks but not "RIFF" or the length field itself, so
    // the body is built first and measured.
    Bytes body;
    put_id(body, "WAVE");
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes b;
    put_id(b, "RIFF");
    // Any negative value means the true length. The parameter is 64 bits wide so that each 32-bit
    // length, 0 included, can still be requested.
    put32(b, form_length < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(form_length));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The literal's bytes, NULs included, without the final one.
template <std::size_t n>
Bytes text(const char (&t)[n])
{
    // The array's size comes from its type, so zero bytes inside the literal survive; building
    // from a plain character pointer would stop at the first of them.
    return Bytes(t, t + n - 1);
}

// Cuts a file short. The count must not exceed the size, since the end iterator is not checked.
Bytes first(const Bytes& b, std::size_t count)
{
    return Bytes(b.begin(), b.begin() + static_cast<long>(count));
}

// The first `count` bytes of a chunk's body.
Bytes body_start(const Bytes& chunk_bytes, std::size_t count)
{
    // Skips the 8 bytes of id and length. The chunk must hold at least `count` bytes after them.
    return Bytes(chunk_bytes.begin() + 8, chunk_bytes.begin() + 8 + static_cast<long>(count));
}

// Zero can serve as the marker because an empty file given whole has size 0 either way.
constexpr std::uint64_t whole_file = 0;

// The members after `reason` have defaults so that a refusal can leave them out. Both helpers
// below fill this aggregate by position, so a member moved or inserted here shifts their
// arguments.
struct ReadCase {
    const char* name;
    Bytes file;
    std::uint64_t file_size;  // whole_file: the bytes are the whole file
    WavVerdict verdict;
    std::string reason;       // for refusals
    // For ok: the description.
    WavEncoding encoding = WavEncoding::pcm_u8;
    std::uint16_t format_tag = 0, channels = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t bits = 0, block_align = 0;
    std::uint64_t data_offset = 0, data_bytes = 0, declared = 0;
    bool truncated = false;
};

// GoogleTest prints parameters through this overload; without it a failing row would show the raw
// bytes of the struct, pointers included.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A refusal is compared by verdict and exact message, so the wording of the reader's messages is
// part of what the table fixes.
ReadCase refusal(const char* name, Bytes file, WavVerdict verdict, std::string reason,
                 std::uint64_t file_size = whole_file)
{
    return ReadCase{name, std::move(file), file_size, verdict, std::move(reason)};
}

// `data_bytes` is what the reader should offer, in whole frames, and `declared` is what the chunk
// header claims; they differ in truncated or uneven files.
ReadCase taken(const char* name, Bytes file, WavEncoding encoding, std::uint16_t tag, std::uint16_t channels,
               std::uint32_t rate, std::uint16_t bits, std::uint16_t align, std::uint64_t offset,
               std::uint64_t data_bytes, std::uint64_t declared, bool truncated,
               std::uint64_t file_size = whole_file)
{
    return ReadCase{name, std::move(file), file_size, WavVerdict::ok, "", encoding, tag, channels, rate,
                    bits, align, offset, data_bytes, declared, truncated};
}

constexpr auto ok = WavVerdict::ok;
constexpr auto not_wav = WavVerdict::not_riff_wave;
constexpr auto unsupported = WavVerdict::unsupported;
// The largest 64-bit size, so that no chunk with a 32-bit length can reach the end of the file.
constexpr std::uint64_t huge_file = std::numeric_limits<std::uint64_t>::max();

// 44 bytes of headers and 4 samples, 48 in all. Some refusals below are cuts of it: the first 36
// bytes end just before the data chunk's header.
const Bytes canonical_8bit = riff({fmt(1, 1, 11025, 1, 8), chunk("data", {1, 2, 3, 4})});

class ReadWav : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadWav, DescribesOrRefuses)
{
    const ReadCase& c = GetParam();
    // An allocation of exactly the file's length, so that a sanitizer
    // build sees any read past it.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[c.file.size() + (c.file.empty() ? 1 : 0)]);
    std::memcpy(bytes.get(), c.file.data(), c.file.size());
    // The reader gets two sizes, the bytes in memory and the length of the file they begin. Rows
    // with an explicit file size can thus describe samples that lie beyond what was read.
    const std::uint64_t file_size = c.file_size == whole_file ? c.file.size() : c.file_size;

    const WavReadResult r = read_wav(bytes.get(), c.file.size(), file_size);

    ASSERT_EQ(r.verdict, c.verdict) << r.reason;
    // The description is compared only for files that are taken; a refusal ends here after its
    // reason.
    if (c.verdict != ok) {
        if (!c.reason.empty()) {
            EXPECT_EQ(std::string(r.reason), c.reason);
        }
        return;
    }
    const WavDescription& d = r.description;
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.format_tag, c.format_tag);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.sample_rate, c.sample_rate);
    EXPECT_EQ(d.bits_per_sample, c.bits);
    EXPECT_EQ(d.block_align, c.block_align);
    EXPECT_EQ(d.data_offset, c.data_offset);
    EXPECT_EQ(d.data_bytes, c.data_bytes);
    EXPECT_EQ(d.declared_data_bytes, c.declared);
    EXPECT_EQ(d.data_truncated, c.truncated);
    // Frames are derived from the expected bytes: 8 bytes with a block align of 4 make 2. Taken
    // rows have a nonzero block align, so the division is defined.
    EXPECT_EQ(d.frame_count, c.data_bytes / c.block_align);
}

// Offsets can be traced by adding chunks: after a padded 3-byte junk chunk the data is at 12 + 12
// + 24 + 8 = 56. Sizes are cut to whole frames: a 1045-byte file has 1001 bytes after offset 44,
// and with 2-byte frames 1000 remain. The huge junk chunk needs 64-bit positions: 20 + 4294967295
// + 1 pad byte is 4294967316, which in 32 bits would wrap to 20. Chunks may come in either order,
// but a data chunk running past the end leaves no room for a later fmt.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadWav,
    testing::Values(
        // ---- the forms taken
        taken("canonical_8bit_mono", canonical_8bit, WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 44, 4, 4, false),
        taken("pcm16_stereo", riff({fmt(1, 2, 44100, 4, 16), chunk("data", filled(8))}), WavEncoding::pcm_s16, 1,
              2, 44100, 16, 4, 44, 8, 8, false),
        taken("pcm24_mono", riff({fmt(1, 1, 48000, 3, 24), chunk("data", filled(6))}), WavEncoding::pcm_s24, 1,
              1, 48000, 24, 3, 44, 6, 6, false),
        taken("pcm32_mono", riff({fmt(1, 1, 8000, 4, 32), chunk("data", filled(8))}), WavEncoding::pcm_s32, 1,
              1, 8000, 32, 4, 44, 8, 8, false),
        taken("float32_stereo", riff({fmt(3, 2, 22050, 8, 32), chunk("data", filled(16))}),
              WavEncoding::float32, 3, 2, 22050, 32, 8, 44, 16, 16, false),
        taken("eight_channels", riff({fmt(1, 8, 11025, 16, 16), chunk("data", filled(32))}),
              WavEncoding::pcm_s16, 1, 8, 11025, 16, 16, 44, 32, 32, false),
        taken("odd_sample_rate", riff({fmt(1, 1, 12345, 1, 8), chunk("data", filled(2))}), WavEncoding::pcm_u8,
              1, 1, 12345, 8, 1, 44, 2, 2, false),
        taken("extensible_pcm24_six_channels", riff({extensible(1, 6, 48000, 18, 24), chunk("data", filled(36))}),
              WavEncoding::pcm_s24, 0xFFFE, 6, 48000, 24, 18, 68, 36, 36, false),
        taken("extensible_float", riff({extensible(3, 2, 44100, 8, 32), chunk("data", filled(8))}),
              WavEncoding::float32, 0xFFFE, 2, 44100, 32, 8, 68, 8, 8, false),
        // ---- chunk order, padding, repeats
        taken("chunk_of_odd_size_is_padded",
              riff({chunk("junk", {1, 2, 3}), fmt(1, 1, 11025, 1, 8), chunk("data", {5, 6})}),
              WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 56, 2, 2, false),
        taken("odd_data_chunk_that_ends_the_file",
              riff({fmt(1, 1, 11025, 1, 8), raw_chunk("data", 3, {5, 6, 7})}), WavEncoding::pcm_u8, 1, 1, 11025,
              8, 1, 44, 3, 3, false),
        taken("fmt_after_data", riff({chunk("data", {1, 2, 3, 4}), fmt(1, 1, 11025, 1, 8)}),
              WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 20, 4, 4, false),
        taken("fmt_after_odd_data", riff({chunk("data", {1, 2, 3}), chunk("LIST", {9}), fmt(1, 1, 8000, 1, 8)}),
              WavEncoding::pcm_u8, 1, 1, 8000, 8, 1, 20, 3, 3, false),
        taken("second_data_chunk_ignored",
              riff({fmt(1, 1, 11025, 1, 8), chunk("data", {1, 2}), chunk("data", {3, 4, 5, 6})}),
              WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 44, 2, 2, false),
        taken("second_fmt_chunk_ignored",
              riff({fmt(1, 1, 11025, 1, 8), fmt(1, 2, 44100, 4, 16), chunk("data", {1, 2})}), WavEncoding::pcm_u8,
              1, 1, 11025, 8, 1, 68, 2, 2, false),
        taken("form_length_zero_as_streaming_writers_leave_it",
              riff({fmt(1, 1, 11025, 1, 8), chunk("data", {1, 2})}, 0), WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 44,
              2, 2, false),
        taken("empty_data", riff({fmt(1, 1, 11025, 1, 8), chunk("data", {})}), WavEncoding::pcm_u8, 1, 1, 11025,
              8, 1, 44, 0, 0, false),
        // ---- data cut short
        taken("truncated_data_keeps_whole_frames",
              riff({fmt(1, 2, 44100, 4, 16), raw_chunk("data", 1000, filled(10))}), WavEncoding::pcm_s16, 1, 2,
              44100, 16, 4, 44, 8, 1000, true),
        taken("declared_data_not_whole_frames", riff({fmt(1, 1, 44100, 2, 16), chunk("data", filled(5))}),
              WavEncoding::pcm_s16, 1, 1, 44100, 16, 2, 44, 4, 5, false),
        taken("data_header_at_the_very_end", riff({fmt(1, 1, 11025, 1, 8), raw_chunk("data", 100, {})}),
              WavEncoding::pcm_u8, 1, 1, 11025, 8, 1, 44, 0, 100, true),
        // ---- huge sizes: the samples lie beyond the bytes given
        taken("huge_data_in_a_huge_file", first(riff({fmt(1, 1, 11025, 2, 16), raw_chunk("data", 0xFFFFFFFF, {})}), 44),
              WavEncoding::pcm_s16, 1, 1, 11025, 16, 2, 44, 0xFFFFFFFE, 0xFFFFFFFF, false, huge_file),
        taken("huge_data_in_a_short_file",
              first(riff({fmt(1, 1, 11025, 2, 16), raw_chunk("data", 0xFFFFFFFF, {})}), 44), WavEncoding::pcm_s16,
              1, 1, 11025, 16, 2, 44, 1000, 0xFFFFFFFF, true, 1045),
        refusal("huge_chunk_before_fmt_in_a_huge_file", riff({raw_chunk("junk", 0xFFFFFFFF, {})}), unsupported,
                "chunk header at offset 4294967316 lies beyond the 20 bytes read", huge_file),
        refusal("huge_chunk_before_fmt", riff({raw_chunk("junk", 0xFFFFFFFF, filled(40))}), unsupported,
                "no fmt chunk"),
        refusal("data_header_beyond_the_bytes_read", first(canonical_8bit, 36), unsupported,
                "chunk header at offset 36 lies beyond the 36 bytes read", 1000),
        // ---- not a WAV
        refusal("empty_file", {}, not_wav, "no RIFF/WAVE header"),
        refusal("short_header", text("RIFF\x04"), not_wav, "no RIFF/WAVE header"),
        refusal("eleven_bytes", first(canonical_8bit, 11), not_wav, "no RIFF/WAVE header"),
        refusal("big_endian_form", text("RIFX\x04\0\0\0WAVEfmt "), not_wav, "no RIFF/WAVE header"),
        refusal("riff_but_not_wave", text("RIFF\x04\0\0\0AVI LIST"), not_wav, "no RIFF/WAVE header"),
        refusal("basic_listing", text("10 PRINT \"HELLO\"\r\n"), not_wav, "no RIFF/WAVE header"),
        // ---- malformed WAVs
        refusal("form_header_only", riff({}), unsupported, "no fmt chunk"),
        refusal("odd_chunk_that_ends_the_file_21_bytes", riff({raw_chunk("junk", 1, {7})}), unsupported,
                "no fmt chunk"),
        refusal("chunk_size_past_the_end", riff({raw_chunk("LIST", 500, filled(4)), fmt(1, 1, 11025, 1, 8)}),
                unsupported, "no fmt chunk"),
        refusal("no_data_chunk", riff({fmt(1, 1, 11025, 1, 8)}), unsupported, "no data chunk"),
        refusal("fmt_cut_short_by_the_file", first(riff({fmt(1, 1, 11025, 1, 8)}), 30), unsupported,
                "fmt chunk at offset 12 is cut short (16 bytes needed)"),
        refusal("fmt_declared_too_short", riff({raw_chunk("fmt ", 14, filled(14)), chunk("data", {1})}),
                unsupported, "fmt chunk at offset 12 is cut short (16 bytes needed)"),
        refusal("fmt_after_truncated_data", riff({raw_chunk("data", 100, filled(4)), fmt(1, 1, 11025, 1, 8)}),
                unsupported, "no fmt chunk describes the data chunk at offset 12"),
        refusal("zero_channels", riff({fmt(1, 0, 11025, 1, 8), chunk("data", {1})}), unsupported, "0 channels"),
        refusal("nine_channels", riff({fmt(1, 9, 11025, 9, 8), chunk("data", {1})}), unsupported,
                "9 channels (at most 8)"),
        refusal("sample_rate_zero", riff({fmt(1, 1, 0, 1, 8), chunk("data", {1})}), unsupported,
                "sample rate 0"),
        refusal("block_align_zero", riff({fmt(1, 1, 11025, 0, 8), chunk("data", {1})}), unsupported,
                "block align 0, but 1 channel(s) of 8 bits make frames of 1 bytes"),
        refusal("block_align_not_the_frame", riff({fmt(1, 2, 11025, 2, 16), chunk("data", {1})}), unsupported,
                "block align 2, but 2 channel(s) of 16 bits make frames of 4 bytes"),
        refusal("adpcm", riff({fmt(2, 1, 11025, 256, 4), chunk("data", {1})}), unsupported,
                "format tag 2 (ADPCM) is not PCM or float"),
        refusal("mp3_in_a_wav", riff({fmt(0x55, 2, 44100, 1, 0), chunk("data", {1})}), unsupported,
                "format tag 85 (MPEG layer 3) is not PCM or float"),
        refusal("unknown_format_tag", riff({fmt(0x1234, 1, 11025, 1, 8), chunk("data", {1})}), unsupported,
                "format tag 4660 is not PCM or float"),
        refusal("pcm_12_bits", riff({fmt(1, 1, 11025, 2, 12), chunk("data", {1})}), unsupported,
                "PCM samples of 12 bits (only 8, 16, 24 or 32)"),
        refusal("float_64_bits", riff({fmt(3, 1, 11025, 8, 64), chunk("data", {1})}), unsupported,
                "float samples of 64 bits (only 32)"),
        refusal("extensible_adpcm", riff({extensible(2, 1, 11025, 1, 8), chunk("data", {1})}), unsupported,
                "sub-format 2 (ADPCM) is not PCM or float"),
        refusal("extensible_foreign_guid", riff({extensible(1, 1, 11025, 1, 8, false), chunk("data", {1})}),
                unsupported, "extensible sub-format is not a format tag GUID"),
        refusal("extensible_cut_short",
                riff({raw_chunk("fmt ", 18, body_start(extensible(1, 1, 8000, 1, 8), 18)), chunk("data", {1})}),
                unsupported, "extensible fmt chunk at offset 12 is cut short (40 bytes needed)"),
        refusal("extensible_extension_too_small",
                riff({extensible(1, 1, 11025, 1, 8, true, 0), chunk("data", {1})}), unsupported,
                "extensible fmt chunk at offset 12 is cut short (40 bytes needed)")),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Every prefix of a valid file is read without a fault and, once the data
// chunk's header is in, described with the frames present.
TEST(ReadWavPrefixes, EveryCutOfAFileIsReadWithinItsBytes)
{
    const Bytes file = riff({chunk("LIST", {1, 2, 3}), fmt(1, 2, 44100, 4, 16), chunk("data", filled(40))});
    // The RIFF header, the padded LIST chunk, the fmt chunk and the data chunk's own header: 56
    // bytes, where the samples start.
    const std::size_t data_offset = 12 + 12 + 24 + 8;
    // The upper bound is included, so the last pass reads the uncut file of 96 bytes.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        // The extra byte keeps the allocation from being empty at size 0; the reader is told
        // `size` and has no claim to that byte.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size + 1]);
        std::memcpy(bytes.get(), file.data(), size);
        const WavReadResult r = read_wav(bytes.get(), size, size);
        // With any part of the data header missing the file must be refused; from offset 56 on it
        // is taken, even with no samples at all.
        if (size < data_offset) {
            EXPECT_NE(r.verdict, WavVerdict::ok) << "cut at " << size;
            continue;
        }
        ASSERT_EQ(r.verdict, WavVerdict::ok) << "cut at " << size << ": " << r.reason;
        // Integer division drops a partial frame: a cut at 63 leaves 7 bytes of samples, of which
        // 4 count.
        EXPECT_EQ(r.description.data_bytes, (size - data_offset) / 4 * 4) << "cut at " << size;
        // The 40 data bytes need no padding, so only the full length holds all that the chunk
        // declares.
        EXPECT_EQ(r.description.data_truncated, size < file.size()) << "cut at " << size;
    }
}

// ---- samples to floats ------------------------------------------------------

struct FloatCase {
    const char* name;
    Bytes file;
    // Counted from 0, so 1 is the right channel of a stereo file.
    unsigned channel;
    // One value per frame, for the chosen channel alone; its length is also the frame count the
    // file must have.
    std::vector<float> expected;
};

void PrintTo(const FloatCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes float_bytes(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        std::uint32_t raw;
        // Copies the bit pattern instead of converting the value, so a NaN reaches the file as a
        // NaN and 0.25 is not rounded to an integer.
        std::memcpy(&raw, &v, 4);
        put32(b, raw);
    }
    return b;
}

// The largest float below 1, equal to 1 - 2^-24. Float input of 1.0 or more is expected to be
// clamped to it, which keeps the output range open at the top, while -1 itself is allowed.
constexpr float below_one = 0x1.fffffep-1f;

class ChannelToFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(ChannelToFloat, ScalesToMinusOneUpToOne)
{
    const FloatCase& c = GetParam();
    const WavReadResult r = read_wav(c.file.data(), c.file.size(), c.file.size());
    ASSERT_EQ(r.verdict, WavVerdict::ok) << r.reason;
    // Stops before the conversion if the counts differ, because the output is sized from the
    // expected values and the conversion is asked for that many frames.
    ASSERT_EQ(r.description.frame_count, c.expected.size());
    // 99 lies outside the output range, so a frame left unwritten shows up. This matters most for
    // a channel that does not exist, where zeros must really be stored.
    std::vector<float> out(c.expected.size(), 99.0f);
    // The samples are passed from their first byte, at the offset the description gives, and the
    // channel is picked out of each frame by index.
    wav_channel_to_float(r.description, c.file.data() + r.description.data_offset, out.size(), c.channel,
                         out.data());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "frame " << i;
    }
}

// Integers are divided by half their range: the 8-bit 64 gives (64 - 128) / 128 = -0.5, and the
// 24-bit bytes 00 00 40 give 0x400000 / 0x800000 = 0.5. FF FF FF must come out as -1 / 8388608,
// which needs the sign carried into the upper byte. The left channel of the stereo row holds
// filler such as 0x1111, so reading the wrong channel gives other values.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelToFloat,
    testing::Values(
        FloatCase{"unsigned_8bit_around_128", riff({fmt(1, 1, 11025, 1, 8), chunk("data", {0, 128, 255, 64})}), 0,
                  {-1.0f, 0.0f, 127.0f / 128, -0.5f}},
        FloatCase{"signed_16bit_right_channel",
                  riff({fmt(1, 2, 44100, 4, 16), chunk("data", {0x11, 0x11, 0x00, 0x80, 0x22, 0x22, 0xFF, 0x7F,
                                                                0x33, 0x33, 0x00, 0x40})}),
                  1, {-1.0f, 32767.0f / 32768, 0.5f}},
        FloatCase{"signed_24bit_sign_extended",
                  riff({fmt(1, 1, 48000, 3, 24),
                        chunk("data", {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x40})}),
                  0, {-1.0f, 8388607.0f / 8388608, -1.0f / 8388608, 0.5f}},
        FloatCase{"signed_32bit",
                  riff({fmt(1, 1, 8000, 4, 32), chunk("data", {0, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0, 0xC0})}), 0,
                  {-1.0f, 0.5f, -0.5f}},
        FloatCase{"float_clamped_and_nan_silent",
                  riff({fmt(3, 1, 8000, 4, 32),
                        chunk("data", float_bytes({0.25f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                                                   1.0f}))}),
                  0, {0.25f, below_one, -1.0f, 0.0f, below_one}},
        FloatCase{"channel_beyond_the_last_is_silence",
                  riff({fmt(1, 1, 11025, 1, 8), chunk("data", {0, 255})}), 1, {0.0f, 0.0f}}),
    [](const testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

}  // namespace
