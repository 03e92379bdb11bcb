/*
 * Adds up the planned files of a turbo tape and prints one console line with its level, bytes,
 * blocks and duration.
 */
#include "run/turbo_line.h"

#include <cstdio>

#include "run/console.h"

void print_turbo_line(const TurboTape& tape)
{
    // A chain's files together.
    unsigned payload = 0;
    unsigned stream = 0;
    bool compressed = false;
    for (const TurboFilePlan& f : tape.files) {
        payload += f.payload_length;
        stream += f.stream_length;
        // One compressed file gives the whole chain the "packed into" wording, and the stream
        // total then includes the uncompressed files too.
        compressed = compressed || f.compressed;
    }
    const auto block_count = static_cast<unsigned>(tape.blocks.size());
    const char* blocks = block_count == 1 ? "block" : "blocks";
    // Stays empty for a single file, so its %s prints nothing; three files give "3 files, ".
    char files[32] = "";
    if (tape.files.size() > 1) {
        std::snprintf(files, sizeof files, "%u files, ", static_cast<unsigned>(tape.files.size()));
    }
    console_colour(colour_dark_grey);
    if (compressed) {
        console_print("  Turbo level %d: %s%u bytes packed into %u, %u %s, %.0f seconds of tape\n", tape.level, files,
                      payload, stream, block_count, blocks, tape.seconds());
    } else {
        console_print("  Turbo level %d: %s%u bytes, %u %s, %.0f seconds of tape\n", tape.level, files, payload,
                      block_count, blocks, tape.seconds());
    }
    console_colour(colour_bright_white);
}
