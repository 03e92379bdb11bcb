/*
 * Passes tape bytes to the one target held in signal_state.sink, a vector or a writer function.
 * The sink is aimed first, then sink_write() takes the bytes and sink_flush() ends the tape, all
 * on that shared record.
 */
#include "signal/sample_sink.h"

#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

// Points the sink at one target; what was written so far is forgotten.
void aim_sink(SinkTarget target, std::vector<std::uint8_t>* memory, SinkWriter writer, SinkFlush flush,
              void* context)
{
    // The tap and its context are left alone, so a tap set before aiming stays in force.
    SampleSink& sink = signal_state.sink;
    sink.target = target;
    sink.memory = memory;
    sink.writer = writer;
    sink.flush = flush;
    sink.writer_context = context;
    sink.bytes_written = 0;
}

}  // namespace

void sink_to_memory(std::vector<std::uint8_t>* memory)
{
    // `memory` must not be null, and the vector must outlive the sink's use of it, as only the
    // pointer is kept.
    memory->clear();
    aim_sink(SinkTarget::memory, memory, nullptr, nullptr, nullptr);
}

void sink_to_writer(SinkWriter writer, SinkFlush flush, void* context)
{
    aim_sink(SinkTarget::writer, nullptr, writer, flush, context);
}

void sink_set_tap(SinkTap tap, void* context)
{
    signal_state.sink.tap = tap;
    signal_state.sink.tap_context = context;
}

int sink_write(const void* bytes, std::size_t count)
{
    SampleSink& sink = signal_state.sink;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    switch (sink.target) {
    case SinkTarget::memory:
        if (sink.memory == nullptr) {
            return 1;
        }
        sink.memory->insert(sink.memory->end(), data, data + count);
        break;
    case SinkTarget::writer:
        if (sink.writer == nullptr || sink.writer(sink.writer_context, data, count) != 0) {
            return 1;
        }
        break;
    case SinkTarget::none:
        return 1;
    }
    // Reached only when the target took all the bytes: a failed write is neither counted nor shown
    // to the tap.
    sink.bytes_written += count;
    if (sink.tap != nullptr) {
        sink.tap(sink.tap_context, data, count);
    }
    return 0;
}

int sink_flush()
{
    const SampleSink& sink = signal_state.sink;
    // With no writer target or no flush function there is nothing to hand on, which counts as
    // success.
    if (sink.target != SinkTarget::writer || sink.flush == nullptr) {
        return 0;
    }
    return sink.flush(sink.writer_context) != 0 ? 1 : 0;
}
