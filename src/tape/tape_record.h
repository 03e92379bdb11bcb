// A record of the blocks a tape carries, kept while the tape format
// writes them: each block's leader (long before a header or custom block,
// short before data) and its bytes, in order. The encoders use it to
// write the same tape as a CAS image (--cas) and to compare the decoded
// WAV with what they meant to write (--verify).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RecordedBlock {
    bool long_leader;                 // long sync tone ahead (header or custom block)
    std::vector<std::uint8_t> bytes;  // as framed on tape, identification bytes included
    // The sink's byte count where the block's leader begins: a long
    // leader's silence, a short leader's sync tone.
    std::uint64_t leader_start = 0;
};

// Starts recording (forgetting any earlier record); until then, and after
// tape_record_stop, the tape format records nothing and costs nothing.
void tape_record_start();
void tape_record_stop();
bool tape_record_active();

// The blocks recorded so far.
const std::vector<RecordedBlock>& tape_record_blocks();

// Called by the tape format: a new block opens after a sync run, and bytes
// join the block that is open. `leader_start` as in RecordedBlock.
void tape_record_open_block(bool long_leader, std::uint64_t leader_start);
void tape_record_bytes(const std::uint8_t* bytes, std::size_t count);
void tape_record_repeated(std::uint8_t value, std::size_t count);
