#include "tape/cas_image.h"

#include <cstring>

#include "tape/tape_format.h"

namespace {

// A bounded view of the image: every look is checked against its end.
struct CasCursor {
    const std::uint8_t* image;
    std::size_t size;

    bool marker_at(std::size_t at) const
    {
        return at <= size && size - at >= cas_marker_size && std::memcmp(image + at, cas_marker, cas_marker_size) == 0;
    }

    // The offset of the first marker at or after `from`, or `size`.
    // Byte by byte, as openMSX reads: castools only looks on multiples of
    // 8, which would miss the markers of an image written unaligned.
    std::size_t next_marker(std::size_t from) const
    {
        while (from < size && size - from >= cas_marker_size) {
            const void* hit = std::memchr(image + from, cas_marker[0], size - from - cas_marker_size + 1);
            if (hit == nullptr) {
                return size;
            }
            const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - image);
            if (marker_at(at)) {
                return at;
            }
            from = at + 1;
        }
        return size;
    }
};

}  // namespace

bool is_cas_image(const std::uint8_t* image, std::size_t size)
{
    return CasCursor{image, size}.marker_at(0);
}

bool is_cas_header(const std::uint8_t* bytes, std::size_t size)
{
    if (size < cas_header_block_size) {
        return false;
    }
    const std::uint8_t id = bytes[0];
    if (id != identification_bas && id != identification_bin && id != identification_asc) {
        return false;
    }
    for (std::size_t i = 1; i < cas_header_id_count; ++i) {
        if (bytes[i] != id) {
            return false;
        }
    }
    return true;
}

std::vector<CasBlock> parse_cas(const std::uint8_t* image, std::size_t size)
{
    std::vector<CasBlock> blocks;
    const CasCursor cursor{image, size};
    // What the blocks after the last header are: data of a BASIC or binary
    // file up to the next header, data of an ASCII file up to the block
    // that holds its end mark, or (before any header, or after the end of
    // an ASCII file) custom blocks that only a loader of their own reads.
    enum class Open { none, file, ascii } open = Open::none;

    std::size_t at = cursor.next_marker(0);
    while (at < size) {
        const std::size_t start = at + cas_marker_size;
        const std::size_t next = cursor.next_marker(start);
        const std::size_t length = next - start;
        at = next;
        if (length == 0) {
            // A marker with nothing behind it: a leader with no block to play.
            continue;
        }
        const std::uint8_t* bytes = image + start;
        if (is_cas_header(bytes, length)) {
            blocks.push_back({CasBlockKind::header, start, cas_header_block_size});
            open = bytes[0] == identification_asc ? Open::ascii : Open::file;
            continue;
        }
        if (open == Open::none) {
            blocks.push_back({CasBlockKind::custom, start, length});
            continue;
        }
        blocks.push_back({CasBlockKind::data, start, length});
        // The MSX reads an ASCII file until its first 0x1A; a block after
        // that one is no part of the file.
        if (open == Open::ascii && std::memchr(bytes, asc_end_of_file, length) != nullptr) {
            open = Open::none;
        }
    }
    return blocks;
}

void append_cas_block(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size)
{
    // castools finds markers only on multiples of 8.
    const std::size_t padding = (cas_alignment - out.size() % cas_alignment) % cas_alignment;
    out.insert(out.end(), padding, 0x00);
    out.insert(out.end(), cas_marker, cas_marker + cas_marker_size);
    if (size != 0) {
        out.insert(out.end(), bytes, bytes + size);
    }
}
