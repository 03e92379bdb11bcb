/*
 * Collects the blocks of a tape in one record per thread while recording is switched on. Opening a
 * block appends an empty entry, and bytes then go to the last entry. While recording is off, the
 * calls that add return without touching the record.
 */
#include "tape/tape_record.h"

namespace {

struct TapeRecord {
    bool active = false;
    std::vector<RecordedBlock> blocks;
};

thread_local TapeRecord record;

}  // namespace

void tape_record_start()
{
    record.blocks.clear();
    record.active = true;
}

void tape_record_stop()
{
    // The blocks stay, so they can be read after recording has stopped, until the next start
    // clears them.
    record.active = false;
}

bool tape_record_active()
{
    return record.active;
}

const std::vector<RecordedBlock>& tape_record_blocks()
{
    // A reference to the live record: later recording changes what the caller sees.
    return record.blocks;
}

void tape_record_open_block(bool long_leader, std::uint64_t leader_start)
{
    if (!record.active) {
        return;
    }
    record.blocks.push_back({long_leader, {}, leader_start});
}

void tape_record_bytes(const std::uint8_t* bytes, std::size_t count)
{
    // Bytes with no block open would have no leader on tape to stand
    // behind; the tape format always opens one first.
    if (!record.active || record.blocks.empty() || count == 0) {
        return;
    }
    std::vector<std::uint8_t>& block = record.blocks.back().bytes;
    block.insert(block.end(), bytes, bytes + count);
}

void tape_record_repeated(std::uint8_t value, std::size_t count)
{
    if (!record.active || record.blocks.empty()) {
        return;
    }
    std::vector<std::uint8_t>& block = record.blocks.back().bytes;
    block.insert(block.end(), count, value);
}
