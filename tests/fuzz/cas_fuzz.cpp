// CAS parsing and the tape of a CAS image, over arbitrary bytes in memory.
//
// Threat model: a CAS image comes from anywhere (tape archives, converters
// of every quality) and is hostile until checked. Whatever its bytes, the
// parser must stay inside the span, and what it finds must hold: blocks in
// order, each behind a marker and not empty, headers of 16 bytes with ten
// equal identification bytes; the blocks written again as writers do read
// back as the same blocks; and the tape of them, made through the library
// and rendered into memory at both speeds, is exactly as long as its plan
// says and carries those blocks.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_harness.h"
#include "tape/cas_image.h"
#include "tape/cas_tape.h"

namespace {

void check_blocks(const std::uint8_t* data, std::size_t size, const std::vector<CasBlock>& blocks)
{
    std::size_t end_of_last = 0;
    for (const CasBlock& block : blocks) {
        if (block.size == 0 || block.offset < cas_marker_size || block.offset > size ||
            size - block.offset < block.size) {
            fuzz_invariant_failed("a block lies inside the image and is not empty", static_cast<long>(size),
                                  static_cast<long>(block.offset + block.size));
        }
        if (block.offset - cas_marker_size < end_of_last ||
            std::memcmp(data + block.offset - cas_marker_size, cas_marker, cas_marker_size) != 0) {
            fuzz_invariant_failed("a block follows its own marker, after the block before it",
                                  static_cast<long>(end_of_last), static_cast<long>(block.offset));
        }
        if (block.kind == CasBlockKind::header && !is_cas_header(data + block.offset, block.size)) {
            fuzz_invariant_failed("a header block has ten equal identification bytes", 1, 0);
        }
        if (block.kind == CasBlockKind::header && block.size != cas_header_block_size) {
            fuzz_invariant_failed("a header block is 16 bytes", cas_header_block_size, static_cast<long>(block.size));
        }
        end_of_last = block.offset + block.size;
    }
}

std::vector<std::uint8_t> rewritten(const std::uint8_t* data, const std::vector<CasBlock>& blocks)
{
    std::vector<std::uint8_t> image;
    for (const CasBlock& block : blocks) {
        append_cas_block(image, data + block.offset, block.size);
    }
    return image;
}

// The blocks written again as writers do read back as they were, with at
// most the zeros that pad them to the next marker behind them (which can
// make a short custom block a header: so would any reader of the image);
// and an image so written reads back as itself.
void check_rewritten(const std::uint8_t* data, const std::vector<CasBlock>& blocks)
{
    const std::vector<std::uint8_t> image = rewritten(data, blocks);
    const std::vector<CasBlock> again = parse_cas(image.data(), image.size());
    if (again.size() != blocks.size()) {
        fuzz_invariant_failed("a rewritten image has the same number of blocks", static_cast<long>(blocks.size()),
                              static_cast<long>(again.size()));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t padding = again[i].size - blocks[i].size;
        bool same = again[i].size >= blocks[i].size && padding < cas_alignment &&
                    again[i].offset % cas_alignment == 0 &&
                    std::memcmp(image.data() + again[i].offset, data + blocks[i].offset, blocks[i].size) == 0;
        for (std::size_t k = 0; same && k < padding; ++k) {
            same = image[again[i].offset + blocks[i].size + k] == 0x00;
        }
        if (!same) {
            fuzz_invariant_failed("a rewritten block reads back aligned and as it was", static_cast<long>(i),
                                  static_cast<long>(again[i].size));
        }
    }
    if (rewritten(image.data(), again) != image) {
        fuzz_invariant_failed("an image as writers make it reads back as itself", static_cast<long>(image.size()), -1);
    }
}

// The tape of the image through the library, at `baud`: rendered whole,
// exactly as long as its plan says, its blocks those of the image (each
// behind the leader its kind takes), and its CAS the image as writers make
// it.
void check_tape(const std::uint8_t* data, std::size_t size, const std::vector<CasBlock>& blocks, int baud)
{
    if (!is_cas_image(data, size)) {
        return;  // blocks behind anything but a marker: no CAS image the library takes as one
    }
    const FuzzTape tape = fuzz_tape(fuzz_options(baud), {{"tape.cas", data, size}});
    if (tape.code != 0) {
        if (!blocks.empty() && tape.code != TL_ERROR_INPUT_NOT_PROCESSABLE) {
            std::fprintf(stderr, "%s", tape.detail.c_str());
            fuzz_invariant_failed("a CAS image with blocks is taken, or refused as its size is", 0, tape.code);
        }
        return;
    }
    fuzz_check_tape(tape);
    tl_tape_options options = fuzz_options(baud);
    tl_tape* handle = nullptr;
    tl_status status{};
    tl_tape_create(&options, &handle, &status);
    tl_tape_add_file(handle, "tape.cas", data, size, &status);
    tl_tape_facts facts{};
    tl_tape_facts_get(handle, 0, &facts, &status);
    if (facts.block_count != blocks.size()) {
        fuzz_invariant_failed("the tape carries every block", static_cast<long>(blocks.size()),
                              static_cast<long>(facts.block_count));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        tl_block_info info{};
        tl_tape_block(handle, i, &info, &status);
        const bool long_leader = blocks[i].kind != CasBlockKind::data;
        if ((info.long_leader != 0) != long_leader || info.bytes != blocks[i].size) {
            fuzz_invariant_failed("each block goes to tape as it is, behind its leader", static_cast<long>(i), -1);
        }
    }
    tl_buffer cas{};
    tl_tape_cas(handle, &cas, &status);
    const std::vector<std::uint8_t> expected = rewritten(data, blocks);
    if (cas.size != expected.size() || (cas.size > 0 && std::memcmp(cas.data, expected.data(), cas.size) != 0)) {
        fuzz_invariant_failed("the tape's CAS holds the image's blocks as they are", static_cast<long>(expected.size()),
                              static_cast<long>(cas.size));
    }
    tl_buffer_free(&cas);
    tl_tape_destroy(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<CasBlock> blocks = parse_cas(data, size);
    check_blocks(data, size, blocks);
    check_rewritten(data, blocks);
    if ((check_cas_image(data, size) == 0) == blocks.empty()) {
        fuzz_invariant_failed("an image is refused exactly when it holds no block", blocks.empty() ? 8 : 0,
                              check_cas_image(data, size));
    }
    for (const int baud : {1200, 2400}) {
        check_tape(data, size, blocks, baud);
    }
    return 0;
}
