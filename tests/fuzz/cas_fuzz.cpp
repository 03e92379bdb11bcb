// CAS parsing and the tape of a CAS image, over arbitrary bytes in memory.
//
// Threat model: a CAS image comes from anywhere (tape archives, converters
// of every quality) and is hostile until checked. Whatever its bytes, the
// parser must stay inside the span, and what it finds must hold: blocks in
// order, each behind a marker and not empty, headers of 16 bytes with ten
// equal identification bytes; the blocks written again as writers do read
// back as the same blocks; and the tape of them, written to memory at both
// speeds, is exactly as long as its plan says and carries those blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_harness.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "tape/cas_image.h"
#include "tape/cas_tape.h"
#include "tape/tape_format.h"
#include "tape/tape_plan.h"
#include "tape/tape_record.h"
#include "tape/wav_size_limit.h"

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

void check_tape(const std::uint8_t* data, std::size_t size, const std::vector<CasBlock>& blocks, int baud)
{
    fuzz_reset_state();
    fuzz_prepare_signal(baud);
    std::vector<std::uint8_t> samples;
    sink_to_memory(&samples);
    tape_record_start();
    write_cas_blocks(data, size);
    tape_record_stop();
    const TapePlan plan = cas_tape_plan(data, size);
    // The plan without its final silence, which write_tape_end adds, in
    // the form's own bytes.
    const UnitSamples units = current_unit_samples();
    const std::uint64_t planned = (plan_sample_count(plan, units) - units.final_silence) * units.frame_bytes;
    if (samples.size() != planned) {
        fuzz_invariant_failed("the tape of a CAS image is as long as its plan", static_cast<long>(planned),
                              static_cast<long>(samples.size()));
    }
    const std::vector<RecordedBlock>& recorded = tape_record_blocks();
    if (recorded.size() != blocks.size()) {
        fuzz_invariant_failed("the tape carries every block", static_cast<long>(blocks.size()),
                              static_cast<long>(recorded.size()));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool long_leader = blocks[i].kind != CasBlockKind::data;
        if (recorded[i].long_leader != long_leader || recorded[i].bytes.size() != blocks[i].size ||
            std::memcmp(recorded[i].bytes.data(), data + blocks[i].offset, blocks[i].size) != 0) {
            fuzz_invariant_failed("each block goes to tape as it is, behind its leader", static_cast<long>(i), -1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    return 0;
}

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
