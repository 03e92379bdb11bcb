/*
 * The check, the plan and the writer each parse the image afresh, so they agree on its blocks as
 * long as its bytes stay unchanged. The plan sorts blocks by kind the way the writer does, so a
 * new kind must be handled in both.
 */
#include "tape/cas_tape.h"

#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "loaders/loader_images.h"
#include "tape/cas_image.h"
#include "tape/tape_format.h"

// The plan counts 16 bytes for a header, so the writer's ten plus six must match.
static_assert(cas_header_block_size == identification_count + tape_name_length,
              "a CAS header block is what the header part writes");

int check_cas_image(const std::uint8_t* image, std::size_t size)
{
    return parse_cas(image, size).empty() ? error_input_not_processable : 0;
}

void set_cas_refusal_detail(const char* file_name)
{
    char detail[160];
    std::snprintf(detail, sizeof detail, " %s: a CAS image with no block after its marker\n", file_name);
    set_error_detail(detail);
}

TapePlan cas_tape_plan(const std::uint8_t* image, std::size_t size)
{
    TapePlan plan{};
    for (const CasBlock& block : parse_cas(image, size)) {
        // Custom blocks count as files because they get a long leader, as headers do. A header and
        // two 256-byte data blocks give 1 file, 2 blocks and 528 byte frames.
        if (block.kind == CasBlockKind::data) {
            plan.blocks += 1;
        } else {
            plan.files += 1;
        }
        plan.byte_frames += static_cast<std::uint32_t>(block.size);
    }
    return plan;
}

void write_cas_blocks(const std::uint8_t* image, std::size_t size)
{
    for (const CasBlock& block : parse_cas(image, size)) {
        const std::uint8_t* bytes = image + block.offset;
        switch (block.kind) {
        case CasBlockKind::header: {
            // The header part writes the identification byte ten times and
            // the name: the block's own bytes, as parse_cas checked them.
            char name[tape_name_length];
            // Bytes 10 to 15 are the name, copied without a terminator.
            for (std::size_t i = 0; i < tape_name_length; ++i) {
                name[i] = static_cast<char>(bytes[cas_header_id_count + i]);
            }
            write_header_part(bytes[0], name);
            break;
        }
        case CasBlockKind::data:
            write_data_block_sync();
            write_tape_bytes(bytes, block.size);
            break;
        case CasBlockKind::custom:
            write_long_block(bytes, block.size);
            break;
        }
    }
}
