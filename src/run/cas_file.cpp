#include "run/cas_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "tape/cas_output.h"
#include "tape/tape_record.h"
#include "run/file_slots.h"

namespace {

constexpr char cas_suffix[] = ".cas";

NewOutput cas_output;

}  // namespace

void cas_output_path(char* out, std::size_t size)
{
    wav_sibling_path(cas_suffix, out, size);
}

void write_cas_output()
{
    const std::vector<std::uint8_t> image = cas_image_of(tape_record_blocks());
    char path[cas_path_size];
    cas_output_path(path, sizeof path);
    // The WAV is complete and under its name, and everything after this
    // reads it by that name; the output slot holds the CAS while it is
    // written, so a failure closes it (and its temporary file goes).
    close_slot(file_slots.wav_file);
    file_slots.wav_file = begin_output(cas_output, path);
    errno = 0;
    if (std::fwrite(image.data(), 1, image.size(), file_slots.wav_file) != image.size()) {
        const int reason = errno;
        fail_with_detail(error_write_output, " %s: %s\n", path,
                           reason != 0 ? std::strerror(reason) : "the write failed");
    }
    complete_output(cas_output, file_slots.wav_file);
}
