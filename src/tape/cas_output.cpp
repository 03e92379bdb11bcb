/*
 * Decides whether a run yields a CAS image, and builds one from recorded blocks.
 */
#include "tape/cas_output.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "tape/cas_image.h"
#include "tape/input_image.h"

bool cas_output_wanted()
{
    return program.settings.cas_output != 0 &&
           !(program.run.mode == run_mode_encode_single && program.run.single_type == tape_type_cas);
}

std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks)
{
    std::vector<std::uint8_t> image;
    for (const RecordedBlock& block : blocks) {
        // After a 3-byte first block the image holds 11 bytes, so five zeros precede the next
        // marker.
        append_cas_block(image, block.bytes.data(), block.bytes.size());
    }
    return image;
}
