#include "multi/file_plan.h"

#include "core/errors.h"
#include "tape/cas_image.h"
#include "tape/cas_tape.h"

namespace {

bool is_cartridge_image(const std::uint8_t* image)
{
    // A cartridge begins with its "AB" header.
    return image[0] == 'A' && image[1] == 'B';
}

}  // namespace

bool opens_loader_chain(const std::uint8_t* first_image)
{
    return !is_cartridge_image(first_image) && first_image[0] == bin_marker;
}

int classify_multi_file(const std::uint8_t* image, bool loader_chain, TapeFileType* type)
{
    *type = tape_type_none;
    if (is_cartridge_image(image)) {
        return error_not_supported_multi;
    }
    if (image[0] == bin_marker) {
        *type = tape_type_bin;
        return 0;
    }
    // Every chained binary types a BLOAD command for the next part, and
    // BLOAD passes over files whose identification bytes are not 0xD0, so
    // a BASIC file behind one could never be loaded.
    if (loader_chain) {
        return error_basic_after_binary;
    }
    *type = image[0] == bas_marker ? tape_type_bas : tape_type_asc;
    return 0;
}

int check_multi_content(const std::uint8_t* image, std::size_t size, TapeFileType type, bool loader_chain,
                        std::string* detail)
{
    switch (type) {
    case tape_type_bin:
        // Chained, the program lands behind ChainedBinStub and is moved to
        // its start; on a plain tape BLOAD puts it at its own addresses.
        return check_bin_image(image, size, loader_chain ? chained_bin_stub_payload_address : 0, detail);
    default:
        return 0;
    }
}

int prescan_refusal(const std::uint8_t* image, std::size_t size, bool loader_chain, TapeFileType* type,
                    std::string* detail)
{
    if (is_cas_image(image, size)) {
        *type = tape_type_none;
        if (loader_chain) {
            return error_not_supported_multi;
        }
        const int refusal = check_cas_image(image, size);
        if (refusal == 0) {
            *type = tape_type_cas;
        }
        return refusal;
    }
    const int refusal = classify_multi_file(image, loader_chain, type);
    if (refusal != 0) {
        return refusal;
    }
    return check_multi_content(image, size, *type, loader_chain, detail);
}

FilePlan plan_file(TapeFileType type, std::uint32_t size, bool loader_chain)
{
    FilePlan plan{};
    plan.type = type;
    plan.size = size;
    switch (type) {
    case tape_type_bas:
        // The 0xFF marker only names the kind; BASIC expects seven zero
        // bytes after the program.
        plan.extra_bytes = static_cast<std::int32_t>(bas_end_bytes);
        plan.block_count = 1;
        plan.skip_bytes = 1;
        break;
    case tape_type_asc:
        plan.extra_bytes = static_cast<std::int32_t>(asc_end_bytes);
        plan.block_count = static_cast<std::int32_t>(asc_block_count(size));
        plan.skip_bytes = 0;
        break;
    default:
        // On a plain tape only the 0xFE marker stays behind: the file's own
        // addresses are the address header BLOAD reads. In a chain the
        // encoder makes the header and the addresses go into the loader.
        plan.extra_bytes = loader_chain ? chained_bin_extra_bytes : 0;
        plan.block_count = 1;
        plan.skip_bytes = loader_chain ? static_cast<std::int32_t>(bin_header_size) : 1;
        break;
    }
    return plan;
}

FilePlan plan_cas_file(const std::uint8_t* image, std::uint32_t size)
{
    FilePlan plan{};
    plan.type = tape_type_cas;
    plan.size = size;
    plan.cas = cas_tape_plan(image, size);
    return plan;
}

TapePlan multi_tape_plan(const FilePlan* plans, int count)
{
    TapePlan tape{};
    if (count > 0 && plans[0].type == tape_type_bin) {
        plan_add_file(&tape, 1, address_header_bytes + starter_stub_length);
    }
    for (int i = 0; i < count; ++i) {
        const FilePlan& p = plans[i];
        if (p.type == tape_type_cas) {
            tape.files += p.cas.files;
            tape.blocks += p.cas.blocks;
            tape.byte_frames += p.cas.byte_frames;
            continue;
        }
        plan_add_file(&tape, static_cast<std::uint32_t>(p.block_count),
                      p.size - static_cast<std::uint32_t>(p.skip_bytes) + static_cast<std::uint32_t>(p.extra_bytes));
    }
    return tape;
}

std::uint32_t multi_data_size(const FilePlan* plans, int count, const UnitSamples& units)
{
    return plan_data_size(multi_tape_plan(plans, count), units);
}

std::uint64_t image_fingerprint(const std::uint8_t* image, std::size_t size)
{
    constexpr std::uint64_t fnv_offset_basis = 14695981039346656037ull;
    constexpr std::uint64_t fnv_prime = 1099511628211ull;
    std::uint64_t digest = fnv_offset_basis;
    for (std::size_t i = 0; i < size; ++i) {
        digest = (digest ^ image[i]) * fnv_prime;
    }
    return digest;
}
