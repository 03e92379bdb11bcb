#include "tape/input_image.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "core/errors.h"
#include "core/resources.h"
#include "tape/cas_image.h"

const char format_names[6][format_name_size] = {
    "BAS (tokenized Basic program)",
    "BIN (binary program)",
    "ROM (cartridge image)",
    "ASC (detokenized Basic program)",
    "unknown format",
    "CAS (tape image)",
};

namespace {

// The MSX's system work area begins at 0xF380; a program loaded over it
// destroys the variables that BASIC and the BIOS are running on.
constexpr std::uint32_t msx_work_area_start = 0xF380;

bool allowed_text_byte(std::uint8_t byte)
{
    // Besides printable bytes a listing may hold 0x00..0x02, line ends and
    // the MSX end-of-file mark 0x1A.
    return byte >= 0x20 || byte == 0x00 || byte == 0x01 || byte == 0x02 || byte == 0x0A || byte == 0x0D ||
           byte == 0x1A;
}

// The first bytes of the file open in the input_file slot, put back at
// its start.
bool starts_with_cas_marker()
{
    std::uint8_t first[cas_marker_size];
    const bool read = std::fseek(slots.input_file, 0, SEEK_SET) == 0 &&
                      std::fread(first, 1, sizeof first, slots.input_file) == sizeof first;
    return read && is_cas_image(first, sizeof first);
}

}  // namespace

void load_input(const char* path)
{
    // Only a regular file is an input: opening a FIFO would wait for a
    // writer that may never come, and a directory has no bytes to read.
    if (!platform_file_exists(path)) {
        fatal_error(error_open_input);
    }
    FileReadStep step = read_file_into_slots(path, min_input_size, max_input_size);
    if (step == FileReadStep::size && starts_with_cas_marker()) {
        // A CAS is known by its first bytes, and only a file too large for
        // an MSX file is read again under the CAS limit.
        free_input_buffer();
        close_slot(slots.input_file);
        step = read_file_into_slots(path, min_input_size, max_cas_input_size);
    }
    switch (step) {
    case FileReadStep::done: return;
    case FileReadStep::open: fatal_error(error_open_input);
    case FileReadStep::seek: fatal_error(error_input_file_pointer);
    case FileReadStep::size: fatal_error(error_input_not_processable);
    case FileReadStep::allocate: fatal_error(error_input_buffer_memory);
    case FileReadStep::read: fatal_error(error_read_input);
    }
}

int classify_image(const std::uint8_t* image, std::size_t size, TapeFileType* type)
{
    *type = tape_type_none;
    if (size < 2) {
        return error_input_not_processable;
    }
    if (is_cas_image(image, size)) {
        *type = tape_type_cas;
        return 0;
    }
    if (image[0] == bas_marker) {
        *type = tape_type_bas;
        return 0;
    }
    if (image[0] == bin_marker) {
        *type = tape_type_bin;
        return 0;
    }
    if (image[0] == 'A' && image[1] == 'B') {
        *type = tape_type_rom;
        return 0;
    }
    // The character pass is finished before the line-end pass begins, so a
    // bad character is reported even when a bad line end comes first.
    for (std::size_t i = 0; i < size; ++i) {
        if (!allowed_text_byte(image[i])) {
            return error_format_not_supported;
        }
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (image[i] == 0x0A && image[i - 1] != 0x0D) {
            return error_crlf_sequence;
        }
    }
    *type = tape_type_asc;
    return 0;
}

BinAddresses bin_addresses(const std::uint8_t* image)
{
    return {static_cast<std::uint16_t>(image[1] | (image[2] << 8)),
            static_cast<std::uint16_t>(image[3] | (image[4] << 8)),
            static_cast<std::uint16_t>(image[5] | (image[6] << 8))};
}

int check_bin_image(const std::uint8_t* image, std::size_t size, std::uint16_t payload_address)
{
    if (size < bin_header_size) {
        return error_input_not_processable;
    }
    const BinAddresses a = bin_addresses(image);
    if (!(a.start < a.end && a.start <= a.exec && a.exec < a.end)) {
        return error_bin_header_conflict;
    }
    const std::size_t program_bytes = size - bin_header_size;
    if (static_cast<std::size_t>(a.end - a.start) + 1 > program_bytes) {
        return error_bin_header_conflict;
    }
    if (payload_address != 0 && payload_address + program_bytes > msx_work_area_start) {
        return error_input_not_processable;
    }
    return 0;
}
