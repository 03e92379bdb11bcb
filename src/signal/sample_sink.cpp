#include "signal/sample_sink.h"

#include <cstdio>

#include "core/program_state.h"

void sink_to_wav_file()
{
    program.sink.target = SinkTarget::wav_file;
    program.sink.memory = nullptr;
    program.sink.bytes_written = 0;
}

void sink_to_memory(std::vector<std::uint8_t>* memory)
{
    memory->clear();
    program.sink.target = SinkTarget::memory;
    program.sink.memory = memory;
    program.sink.bytes_written = 0;
}

void sink_to_callback(SinkCallback callback, void* context)
{
    program.sink.target = SinkTarget::callback;
    program.sink.memory = nullptr;
    program.sink.callback = callback;
    program.sink.callback_context = context;
    program.sink.bytes_written = 0;
}

void sink_set_tap(SinkTap tap, void* context)
{
    program.sink.tap = tap;
    program.sink.tap_context = context;
}

int sink_write(const void* bytes, std::size_t count)
{
    SampleSink& sink = program.sink;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (sink.target == SinkTarget::memory) {
        if (sink.memory == nullptr) {
            return 1;
        }
        sink.memory->insert(sink.memory->end(), data, data + count);
    } else if (sink.target == SinkTarget::callback) {
        if (sink.callback == nullptr || sink.callback(sink.callback_context, data, count) != 0) {
            return 1;
        }
    } else {
        if (program.slots.wav_file == nullptr ||
            std::fwrite(data, 1, count, program.slots.wav_file) != count) {
            return 1;
        }
    }
    sink.bytes_written += count;
    if (sink.tap != nullptr) {
        sink.tap(sink.tap_context, data, count);
    }
    return 0;
}

int sink_flush()
{
    if (program.sink.target != SinkTarget::wav_file) {
        return 0;
    }
    return program.slots.wav_file == nullptr || std::fflush(program.slots.wav_file) != 0 ? 1 : 0;
}
