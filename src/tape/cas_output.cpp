/*
 * Builds a CAS image in memory from the tape record and writes it out in one go. The existence
 * check and the writer take their path from the same function, so the file asked about is the file
 * replaced. The record must be filled before the write starts.
 */
#include "tape/cas_output.h"

#include <cstdio>

#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tape/cas_image.h"

namespace {

constexpr char cas_suffix[] = ".cas";

}  // namespace

void cas_output_path(char* out, std::size_t size)
{
    // An empty directory leaves out the slash, which would otherwise point at the root.
    if (run_state.output_directory[0] != '\0') {
        std::snprintf(out, size, "%s/%.8s%s", run_state.output_directory, run_state.base_name, cas_suffix);
    } else {
        std::snprintf(out, size, "%.8s%s", run_state.base_name, cas_suffix);
    }
}

bool cas_output_exists()
{
    if (settings.cas_output == 0) {
        return false;
    }
    char path[sizeof run_state.output_directory + name_buffer_size];
    cas_output_path(path, sizeof path);
    return platform_file_exists(path);
}

std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks)
{
    std::vector<std::uint8_t> image;
    // A 5-byte first block ends at offset 13, so three zeros put the next marker at 16.
    for (const RecordedBlock& block : blocks) {
        append_cas_block(image, block.bytes.data(), block.bytes.size());
    }
    return image;
}

void write_cas_output()
{
    const std::vector<std::uint8_t> image = cas_image_of(tape_record_blocks());
    char path[sizeof run_state.output_directory + name_buffer_size];
    cas_output_path(path, sizeof path);
    // The WAV is finished and flushed, and everything after this reads it
    // by its name; its slot holds the CAS file while it is written, so
    // fatal_error closes whichever is open.
    close_slot(slots.wav_file);
    slots.wav_file = std::fopen(path, "wb");
    if (slots.wav_file == nullptr) {
        fatal_error(error_create_output);
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), slots.wav_file) == image.size();
    std::FILE* file = slots.wav_file;
    // Emptied before fclose, so fatal_error cannot close the same file again.
    slots.wav_file = nullptr;
    if (std::fclose(file) != 0 || !written) {
        fatal_error(error_write_output);
    }
}
