#include "signal/sample_writers.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/resources.h"
#include "signal/sample_sink.h"
#include "signal/signal_params.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

// Everything goes out in blocks of about this size: the bytes are the
// same, the number of calls into the sink is not. A frame table per form
// holds all 256 byte frames, so a byte costs one copy.
constexpr std::size_t block_bytes = 256 * 1024;

struct SampleTables {
    // Packed at the form's own frame length, so that the 8-bit table stays
    // as small as its 28 KB and close in the cache.
    std::uint8_t frame_table[256 * max_byte_frame_bytes];
    std::uint8_t frame_block[block_bytes + max_byte_frame_bytes];
    // Silence and sync tone of the form in use, a whole number of frames
    // and cells long.
    std::uint8_t silence_block[block_bytes];
    std::uint8_t sync_block[block_bytes];
    std::size_t sync_block_cells;
};

struct FreeTables {
    void operator()(SampleTables* t) const { std::free(t); }
};

// One set per thread that writes a tape, made when it first does: 1.2 MB
// that a thread which never writes a tape does not pay for. calloc hands
// it out zeroed from pages the system gives zeroed, where a value-
// initialising new would first write every byte, most of which (the frame
// table beyond the form's own frames) a tape never touches.
thread_local std::unique_ptr<SampleTables, FreeTables> thread_tables;

SampleTables& tables()
{
    if (!thread_tables) {
        void* memory = std::calloc(1, sizeof(SampleTables));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        thread_tables.reset(static_cast<SampleTables*>(memory));
    }
    return *thread_tables;
}

std::size_t byte_frame_bytes()
{
    return cell_bytes() * frame_cell_count;
}

}  // namespace

int write_bit_cell(const std::uint8_t* row)
{
    return sink_write(row, cell_bytes());
}

void assemble_byte_frame(std::uint8_t value, std::uint8_t* frame)
{
    const std::size_t length = cell_bytes();
    // Frame bit 0 is the start bit (0), bits 1..8 the data from the least
    // significant bit up, bits 9 and 10 the stop bits (1).
    const unsigned bits = (static_cast<unsigned>(value) << 1) | 0x600u;
    const std::uint8_t* const one = one_bit_row();
    const std::uint8_t* const zero = zero_bit_row();
    for (unsigned i = 0; i < frame_cell_count; ++i) {
        const std::uint8_t* row = ((bits >> i) & 1u) != 0 ? one : zero;
        std::memcpy(frame + i * length, row, length);
    }
}

int write_byte_frame(std::uint8_t value)
{
    assemble_byte_frame(value, program.slots.frame_buffer);
    return sink_write(program.slots.frame_buffer, byte_frame_bytes());
}

void prepare_frame_table()
{
    SampleTables& t = tables();
    for (unsigned value = 0; value < 256; ++value) {
        assemble_byte_frame(static_cast<std::uint8_t>(value), t.frame_table + value * byte_frame_bytes());
    }
    // 8-bit silence is the middle of the unsigned range; 16-bit silence is 0.
    std::memset(t.silence_block, signal_state.params.sample_bytes == 1 ? signal_state.params.silence_level : 0,
                sizeof t.silence_block);
    const std::size_t length = cell_bytes();
    t.sync_block_cells = sizeof t.sync_block / length;
    const std::uint8_t* const one = one_bit_row();
    for (std::size_t i = 0; i < t.sync_block_cells; ++i) {
        std::memcpy(t.sync_block + i * length, one, length);
    }
}

int write_byte_frames(const std::uint8_t* bytes, std::size_t count)
{
    SampleTables& t = tables();
    const std::size_t frame_length = byte_frame_bytes();
    const std::size_t frames_per_block = block_bytes / frame_length;
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        std::uint8_t* at = t.frame_block;
        for (std::size_t i = 0; i < n; ++i, at += frame_length) {
            std::memcpy(at, t.frame_table + bytes[i] * frame_length, frame_length);
        }
        if (sink_write(t.frame_block, n * frame_length) != 0) {
            return 1;
        }
        bytes += n;
        count -= n;
    }
    return 0;
}

int write_repeated_frames(std::uint8_t value, std::size_t count)
{
    SampleTables& t = tables();
    const std::size_t frame_length = byte_frame_bytes();
    const std::size_t frames_per_block = block_bytes / frame_length;
    const std::size_t fill = count < frames_per_block ? count : frames_per_block;
    for (std::size_t i = 0; i < fill; ++i) {
        std::memcpy(t.frame_block + i * frame_length, t.frame_table + value * frame_length, frame_length);
    }
    while (count > 0) {
        const std::size_t n = count < frames_per_block ? count : frames_per_block;
        if (sink_write(t.frame_block, n * frame_length) != 0) {
            return 1;
        }
        count -= n;
    }
    return 0;
}

int write_silence_run(std::uint32_t frames)
{
    SampleTables& t = tables();
    const std::size_t frames_per_block = sizeof t.silence_block / signal_state.params.sample_bytes;
    while (frames > 0) {
        const std::size_t n = frames < frames_per_block ? frames : frames_per_block;
        if (sink_write(t.silence_block, n * signal_state.params.sample_bytes) != 0) {
            return 1;
        }
        frames -= static_cast<std::uint32_t>(n);
    }
    return 0;
}

int write_sync_run(std::uint32_t cells)
{
    SampleTables& t = tables();
    const std::size_t length = cell_bytes();
    while (cells > 0) {
        const std::size_t n = cells < t.sync_block_cells ? cells : t.sync_block_cells;
        if (sink_write(t.sync_block, n * length) != 0) {
            return 1;
        }
        cells -= static_cast<std::uint32_t>(n);
    }
    return 0;
}
