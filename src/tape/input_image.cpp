/*
 * Brings one input into the input_buffer slot, tells its kind from its content and checks or
 * converts it for the tape. load_input fills the slot from disk or from memory and ends the run
 * when that fails. Classifying and BIN checking work on a plain pointer and size instead, and hand
 * an error code back for the caller to report. Converting a listing swaps the buffer in the slot
 * for a longer one, so a pointer taken from the slot earlier is stale afterwards.
 */
#include "tape/input_image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine_notes.h"
#include "core/errors.h"
#include "core/texts.h"
#include "core/memory_inputs.h"
#include "core/resources.h"
#include "loaders/load_limits.h"
#include "loaders/msx_memory.h"
#include "tape/cas_image.h"
#include "core/program_state.h"

// The first kind, tape_type_bas (1), is row 0 and tape_type_cas (6) is row 5; tape_type_none has
// no row, so subtracting 1 from it would index before the table.
const char format_names[6][format_name_size] = {
    "BAS (tokenized Basic program)",
    "BIN (binary program)",
    "ROM (cartridge image)",
    "ASC (detokenized Basic program)",
    "unknown format",
    "CAS (tape image)",
};

namespace {

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

}  // namespace

// Everything from 0x20 up passes, including 0x7F and the codes above it, while a control byte such
// as a tab (0x09) makes classify_image refuse the text.
bool listing_byte(std::uint8_t byte)
{
    // Besides printable bytes a listing may hold 0x00..0x02, line ends and
    // the MSX end-of-file mark 0x1A.
    return byte >= 0x20 || byte == 0x00 || byte == 0x01 || byte == 0x02 || byte == 0x0A || byte == 0x0D ||
           byte == 0x1A;
}

void load_input(const char* path, const char* list_note)
{
    std::size_t found_size = 0;
    std::uint32_t size_limit = max_input_size;
    FileReadStep step = FileReadStep::open;
    const char* file_reason = nullptr;
    // Both ways of reading end in the same step value, so the switch below words a refusal alike
    // for disk and memory.
    if (memory_inputs_in_use()) {
        // Tests and fuzz targets may hand the inputs over in memory instead;
        // a CAS image there has the CAS limit, as on disk.
        step = read_memory_input_into_slots(path, min_input_size, max_cas_input_size, &found_size);
        // The memory read was given the larger CAS limit because the kind is known only once the
        // bytes are there. A 40000-byte listing therefore arrives whole, is released again here
        // and is reported as a size refusal with the 33000 limit.
        if (step == FileReadStep::done && found_size > max_input_size &&
            !is_cas_image(program.slots.input_buffer, found_size)) {
            free_input_buffer();
            step = FileReadStep::size;
        }
    } else {
        const InputFileReader read_file = input_file_reader();
        if (read_file == nullptr) {
            fail_with_detail(error_open_input, " %s%s: %s\n", path, list_note, "inputs are taken only from memory");
        }
        const InputFileOutcome got = read_file(path, min_input_size, max_input_size, max_cas_input_size);
        step = got.step;
        found_size = got.found_size;
        size_limit = static_cast<std::uint32_t>(got.size_limit);
        file_reason = got.reason;
    }
    const char* reason = file_reason != nullptr ? file_reason : "unknown reason";
    // Only the done case returns; the others have no break and rely on fail_with_detail ending the
    // run.
    switch (step) {
    case FileReadStep::done: return;
    case FileReadStep::open: fail_with_detail(error_open_input, " %s%s: %s\n", path, list_note, reason);
    case FileReadStep::seek: fail_with_detail(error_input_file_pointer, " %s%s: %s\n", path, list_note, reason);
    case FileReadStep::size:
        fail_with_detail(error_input_not_processable, " %s%s: %zu bytes; an input holds %s %u\n", path, list_note,
                           found_size, found_size < min_input_size ? "at least" : "at most",
                           found_size < min_input_size ? min_input_size : size_limit);
    case FileReadStep::allocate:
        fail_with_detail(error_input_buffer_memory, " %s%s: %zu bytes\n", path, list_note, found_size);
    case FileReadStep::read: fail_with_detail(error_read_input, " %s%s: %s\n", path, list_note, reason);
    }
}

// The tests run from the most specific marker to the loosest. On every refusal the type stays
// tape_type_none, set before the first check.
int classify_image(const std::uint8_t* image, std::size_t size, TapeFileType* type)
{
    *type = tape_type_none;
    // The cartridge test below reads image[1], so two bytes must exist.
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
    // Both letters are also valid listing bytes, so this has to come before the text scan, which
    // would otherwise accept a cartridge made up of such bytes as a listing.
    if (image[0] == 'A' && image[1] == 'B') {
        *type = tape_type_rom;
        return 0;
    }
    // Text has no marker of its own: it is what remains when every byte passes, and a single byte
    // that does not refuses the image.
    for (std::size_t i = 0; i < size; ++i) {
        if (!listing_byte(image[i])) {
            return error_format_not_supported;
        }
    }
    *type = tape_type_asc;
    return 0;
}

// A line feed at offset 0 counts as bare, having nothing before it. In the six bytes A, LF, B, CR,
// LF, LF the first and last line feeds are bare, so the result is 2.
std::size_t bare_line_feed_count(const std::uint8_t* image, std::size_t size)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (image[i] == line_feed && (i == 0 || image[i - 1] != carriage_return)) {
            ++count;
        }
    }
    return count;
}

void add_carriage_returns(const std::uint8_t* image, std::size_t size, std::uint8_t* out)
{
    for (std::size_t i = 0; i < size; ++i) {
        // This condition must stay the same as in bare_line_feed_count, which sized the output; if
        // it matched more often here, the writes would run past the end of `out`. It looks back in
        // the input, not in the output, so the two buffers must not overlap.
        if (image[i] == line_feed && (i == 0 || image[i - 1] != carriage_return)) {
            *out++ = carriage_return;
        }
        *out++ = image[i];
    }
}

void convert_listing_line_ends(const char* name, bool announce)
{
    const std::size_t count = bare_line_feed_count(program.slots.input_buffer, program.slots.input_buffer_size);
    // A converted listing has no bare line feed left, so a second call stops here without
    // allocating or printing a note.
    if (count == 0) {
        return;
    }
    // Each bare line feed adds one byte, so a listing of nothing but line feeds doubles in size.
    const std::size_t size = program.slots.input_buffer_size + count;
    auto* converted = static_cast<std::uint8_t*>(std::malloc(size));
    if (converted == nullptr) {
        fail_with_detail(error_input_buffer_memory, " %s: %zu bytes in the CR LF form\n", name, size);
    }
    // The copy reads from the old buffer, so that one may be released only afterwards; pointer and
    // size are then replaced together.
    add_carriage_returns(program.slots.input_buffer, program.slots.input_buffer_size, converted);
    free_input_buffer();
    program.slots.input_buffer = converted;
    program.slots.input_buffer_size = size;
    if (announce) {
        engine_note(NoteKind::text, listing_line_ends_note, name, count, count == 1 ? "" : "s");
    }
}

// Reads bytes 1 to 6, low byte first, so the caller must have made sure of a whole header. FE 00
// 90 FF 9F 00 90 gives start 0x9000, end 0x9FFF and exec 0x9000.
BinAddresses bin_addresses(const std::uint8_t* image)
{
    return {static_cast<std::uint16_t>(image[1] | (image[2] << 8)),
            static_cast<std::uint16_t>(image[3] | (image[4] << 8)),
            static_cast<std::uint16_t>(image[5] | (image[6] << 8))};
}

int check_bin_image(const std::uint8_t* image, std::size_t size, std::uint16_t payload_address, std::string* detail)
{
    if (size < bin_header_size) {
        return error_input_not_processable;
    }
    const BinAddresses a = bin_addresses(image);
    if (!(a.start <= a.end && a.start <= a.exec && a.exec <= a.end)) {
        return error_bin_header_conflict;
    }
    const std::size_t program_bytes = size - bin_header_size;
    // The end is inclusive, hence the + 1, done in size_t so that 0x0000 to 0xFFFF counts as 65536
    // and not 0. A range of 0x9000 to 0x9FFF needs 4096 program bytes, a file of at least 4103;
    // surplus bytes are accepted.
    if (static_cast<std::size_t>(a.end - a.start) + 1 > program_bytes) {
        return error_bin_header_conflict;
    }
    if (payload_address == 0) {
        return check_clear_of_stack(a.start, a.end, detail);
    }
    // Behind a loader, BLOAD loads the loader and every program byte of
    // the file from LOADAD on; then the loader moves the range to start.
    const int refusal = check_below_stack(LoadRange::bload, loader_load_address,
                                          static_cast<std::uint32_t>(payload_address + program_bytes - 1), detail);
    if (refusal != 0) {
        return refusal;
    }
    // Only the range from start to end is tested here, while the loaded range above counted every
    // program byte, surplus ones included.
    return check_below_stack(LoadRange::destination, a.start, a.end, detail);
}
