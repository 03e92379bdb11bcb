#include "run/interrupted_outputs.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/platform.h"

namespace {

// An entry is written only while `in_use` is 0 and published by setting
// it, with a signal fence between, so the handler never sees half a path.
struct Entry {
    char path[interrupted_path_size];
    volatile std::sig_atomic_t in_use;
};

Entry outputs[interrupted_output_count];
Entry moved_entry;
char moved_target[interrupted_path_size];

bool fits(const char* path)
{
    return std::strlen(path) < interrupted_path_size;
}

void publish(Entry& entry, const char* path)
{
    std::strcpy(entry.path, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    entry.in_use = 1;
}

void withdraw(Entry& entry)
{
    entry.in_use = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

void note_output_in_progress(const char* path)
{
    if (!fits(path)) {
        return;
    }
    for (Entry& entry : outputs) {
        if (entry.in_use == 0) {
            publish(entry, path);
            platform_on_interruption(clean_interrupted_outputs);
            return;
        }
    }
}

void forget_output_in_progress(const char* path)
{
    for (Entry& entry : outputs) {
        if (entry.in_use != 0 && std::strcmp(entry.path, path) == 0) {
            withdraw(entry);
        }
    }
}

void note_moved_aside(const char* moved, const char* path)
{
    if (!fits(moved) || !fits(path)) {
        return;
    }
    withdraw(moved_entry);
    std::strcpy(moved_target, path);
    publish(moved_entry, moved);
    platform_on_interruption(clean_interrupted_outputs);
}

void forget_moved_aside()
{
    withdraw(moved_entry);
}

void clean_interrupted_outputs()
{
    // The encoder goes first: killed while it still holds the MP3 open, it
    // would otherwise write on into a file that has just been deleted (or
    // create it again).
    platform_encoder_stop();
    for (Entry& entry : outputs) {
        if (entry.in_use != 0) {
            platform_file_delete(entry.path);
            entry.in_use = 0;
        }
    }
    if (moved_entry.in_use != 0) {
        platform_file_replace(moved_entry.path, moved_target);
        moved_entry.in_use = 0;
    }
}

void forget_all_interrupted_outputs()
{
    for (Entry& entry : outputs) {
        withdraw(entry);
    }
    withdraw(moved_entry);
}
