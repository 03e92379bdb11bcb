#include "tape/cas_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "tape/input_image.h"
#include "tape/cas_image.h"

namespace {

constexpr char cas_suffix[] = ".cas";
constexpr std::size_t wav_suffix_length = 4;

}  // namespace

void cas_output_path(char* out, std::size_t size)
{
    // The WAV path holds the output directory and the stem already.
    const std::size_t length = std::strlen(run_state.wav_path);
    const bool wav_suffix = length >= wav_suffix_length &&
                            std::strcmp(run_state.wav_path + length - wav_suffix_length, ".wav") == 0;
    const int kept = static_cast<int>(wav_suffix ? length - wav_suffix_length : length);
    std::snprintf(out, size, "%.*s%s", kept, run_state.wav_path, cas_suffix);
}

bool cas_output_wanted()
{
    return settings.cas_output != 0 &&
           !(run_state.mode == run_mode_encode_single && run_state.single_type == tape_type_cas);
}

bool cas_output_exists()
{
    if (!cas_output_wanted()) {
        return false;
    }
    char path[cas_path_size];
    cas_output_path(path, sizeof path);
    return platform_file_exists(path);
}

std::vector<std::uint8_t> cas_image_of(const std::vector<RecordedBlock>& blocks)
{
    std::vector<std::uint8_t> image;
    for (const RecordedBlock& block : blocks) {
        append_cas_block(image, block.bytes.data(), block.bytes.size());
    }
    return image;
}

void write_cas_output()
{
    const std::vector<std::uint8_t> image = cas_image_of(tape_record_blocks());
    char path[cas_path_size];
    cas_output_path(path, sizeof path);
    // The WAV is finished and flushed, and everything after this reads it
    // by its name; its slot holds the CAS file while it is written, so
    // fatal_error closes whichever is open.
    close_slot(slots.wav_file);
    errno = 0;
    slots.wav_file = std::fopen(path, "wb");
    if (slots.wav_file == nullptr) {
        fatal_error_detail(error_create_output, " %s: %s\n", path, std::strerror(errno));
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), slots.wav_file) == image.size();
    std::FILE* file = slots.wav_file;
    slots.wav_file = nullptr;
    if (std::fclose(file) != 0 || !written) {
        fatal_error_detail(error_write_output, " %s: %s\n", path,
                           errno != 0 ? std::strerror(errno) : "the write failed");
    }
}
