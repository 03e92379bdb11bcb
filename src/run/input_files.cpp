#include "run/input_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/program_state.h"
#include "platform/platform.h"
#include "tape/cas_image.h"
#include "run/file_slots.h"

namespace {

// The first bytes of the file open in the input_file slot, put back at
// its start.
bool starts_with_cas_marker()
{
    std::uint8_t first[cas_marker_size];
    const bool read = std::fseek(file_slots.input_file, 0, SEEK_SET) == 0 &&
                      std::fread(first, 1, sizeof first, file_slots.input_file) == sizeof first;
    return read && is_cas_image(first, sizeof first);
}

}  // namespace

FileReadStep read_file_into_slots(const char* path, std::size_t min_size, std::size_t max_size,
                                  std::size_t* found_size)
{
    file_slots.input_file = std::fopen(path, "rb");
    if (file_slots.input_file == nullptr) {
        return FileReadStep::open;
    }
    // 64 bits wide, so that a file of several GB is measured as it is
    // (Win32's long, what ftell gives, is 32 bits) and refused by its size.
    std::uint64_t measured = 0;
    if (!platform_file_size(file_slots.input_file, &measured)) {
        return FileReadStep::seek;
    }
    // size_t is 64 bits wide on both 64-bit platforms.
    const auto size = static_cast<std::size_t>(measured);
    if (found_size != nullptr) {
        *found_size = size;
    }
    if (size < min_size || size > max_size) {
        return FileReadStep::size;
    }
    program.slots.input_buffer = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (program.slots.input_buffer == nullptr) {
        return FileReadStep::allocate;
    }
    program.slots.input_buffer_size = size;
    if (std::fread(program.slots.input_buffer, 1, size, file_slots.input_file) != size) {
        return FileReadStep::read;
    }
    return FileReadStep::done;
}

InputFileOutcome read_input_file(const char* path, std::size_t min_size, std::size_t max_size,
                                 std::size_t cas_max_size)
{
    InputFileOutcome got{FileReadStep::open, 0, max_size, nullptr};
    // Only a regular file is an input: opening a FIFO would wait for a
    // writer that may never come, and a directory has no bytes to read.
    errno = 0;
    if (!platform_file_exists(path)) {
        got.reason = errno != 0 ? std::strerror(errno) : "not a regular file";
        return got;
    }
    errno = 0;
    got.step = read_file_into_slots(path, min_size, max_size, &got.found_size);
    if (got.step == FileReadStep::size && got.found_size > max_size && starts_with_cas_marker()) {
        // A CAS is known by its first bytes, and only a file too large for
        // an MSX file is read again under the CAS limit.
        free_input_buffer();
        close_slot(file_slots.input_file);
        errno = 0;
        got.size_limit = cas_max_size;
        got.step = read_file_into_slots(path, min_size, cas_max_size, &got.found_size);
    }
    got.reason = errno != 0 ? std::strerror(errno) : "unknown reason";
    if (got.step == FileReadStep::read) {
        got.reason = file_slots.input_file != nullptr && std::ferror(file_slots.input_file) != 0
                         ? std::strerror(errno)
                         : "the file ended before the size it had when measured";
    }
    // The engine holds the bytes: the file is done with.
    close_slot(file_slots.input_file);
    return got;
}

void use_file_inputs()
{
    set_input_file_reader(&read_input_file);
}
