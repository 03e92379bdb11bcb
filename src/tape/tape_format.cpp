#include "tape/tape_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "loaders/loader_images.h"
#include "core/errors.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/sample_writers.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "tape/tape_plan.h"
#include "tape/tape_record.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

void check(int result)
{
    if (result != 0) {
        fail_with_detail(error_write_output, " %s: %s\n", program.run.wav_path,
                           errno != 0 ? std::strerror(errno) : "the write failed");
    }
}

// What stands before a header part's bytes (and a custom block's): the
// long silence and the long sync tone; a block opens behind it.
void write_long_leader()
{
    const std::uint64_t leader_start = signal_state.sink.bytes_written;
    check(write_silence_run(signal_state.params.long_silence_frames));
    check(write_sync_run(signal_state.params.long_sync_cells));
    tape_record_open_block(true, leader_start);
}

// What follows them: the short silence before the data's sync.
void write_short_silence()
{
    check(write_silence_run(signal_state.params.short_silence_frames));
}

}  // namespace

// GAME.BAS gives GAME and two blanks, LONGNAME.BIN gives LONGNA. The zero test comes before any
// later character is read, so a short name is not overrun.
void make_tape_name(const char* first_name, char tape_name[6])
{
    std::size_t i = 0;
    for (; i < tape_name_length && first_name[i] != '\0' && first_name[i] != '.'; ++i) {
        tape_name[i] = first_name[i];
    }
    for (; i < tape_name_length; ++i) {
        tape_name[i] = ' ';
    }
}

std::uint8_t identification_of(TapeFileType type)
{
    switch (type) {
    case tape_type_bas: return identification_bas;
    case tape_type_asc: return identification_asc;
    default: return identification_bin;
    }
}

void write_tape_start()
{
    check(write_wav_header());
}

void write_header_part(std::uint8_t identification, const char tape_name[6])
{
    write_long_leader();
    write_repeated_byte(identification, identification_count);
    write_tape_bytes(reinterpret_cast<const std::uint8_t*>(tape_name), tape_name_length);
    write_short_silence();
}

void write_data_block_sync()
{
    const std::uint64_t leader_start = signal_state.sink.bytes_written;
    check(write_sync_run(signal_state.params.short_sync_cells));
    tape_record_open_block(false, leader_start);
}

void write_long_block(const std::uint8_t* bytes, std::size_t count)
{
    write_long_leader();
    write_tape_bytes(bytes, count);
    write_short_silence();
}

// Record and signal get the same bytes here and in write_repeated_byte; bytes sent past these two
// would be missing from the record.
void write_tape_bytes(const std::uint8_t* bytes, std::size_t count)
{
    tape_record_bytes(bytes, count);
    check(write_byte_frames(bytes, count));
}

void write_repeated_byte(std::uint8_t value, std::size_t count)
{
    tape_record_repeated(value, count);
    check(write_repeated_frames(value, count));
}

void write_address_header(std::uint16_t start, std::uint16_t end, std::uint16_t exec)
{
    // Each address goes out low byte first, so 0x9000 becomes 0x00 0x90.
    const std::uint8_t header[6] = {
        static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
        static_cast<std::uint8_t>(end),   static_cast<std::uint8_t>(end >> 8),
        static_cast<std::uint8_t>(exec),  static_cast<std::uint8_t>(exec >> 8),
    };
    write_tape_bytes(header, sizeof header);
}

void write_bas_data_part(const std::uint8_t* image, std::uint32_t size)
{
    write_data_block_sync();
    // The 0xFF marker only tells the file kind; the MSX does not expect it
    // on tape.
    write_tape_bytes(image + 1, size - 1);
    write_repeated_byte(0x00, bas_end_bytes);
}

void write_asc_data_part(const std::uint8_t* image, std::uint32_t size)
{
    for (std::uint32_t at = 0; at < size; at += asc_block_bytes) {
        // The last block takes what is left: 600 bytes go out as 256, 256 and 88. Comparing size -
        // at cannot wrap, as at is below size here.
        const std::uint32_t count = size - at < asc_block_bytes ? size - at : asc_block_bytes;
        write_data_block_sync();
        write_tape_bytes(image + at, count);
    }
    // The MSX reads an ASCII file until it meets 0x1A.
    write_repeated_byte(asc_end_of_file, asc_end_bytes);
}

void write_tape_end()
{
    check(write_silence_run(signal_state.params.final_silence_frames));
    check(write_wav_trailer());
    // The stream holds up to its whole buffer of samples that have not
    // reached the file yet; a full disk shows only when they are written.
    // Without this flush a tape shorter than the buffer would be reported
    // done while the file holds only its first part.
    check(sink_flush());
}

void write_loader_block(const std::uint8_t* loader, std::size_t loader_length, const std::uint8_t* payload,
                        std::size_t payload_length)
{
    write_data_block_sync();
    // The end address is inclusive, hence the minus 1: a loader of 0x100 bytes with a payload of
    // 0x200 ends at 0x92FF. The cast keeps 16 bits, so loader and payload together must stay
    // within 0x7000 bytes. With no payload, passed as null and 0, the end is the last byte of the
    // loader.
    const auto end = static_cast<std::uint16_t>(loader_load_address + loader_length + payload_length - 1);
    write_address_header(loader_load_address, end, loader_load_address);
    write_tape_bytes(loader, loader_length);
    write_tape_bytes(payload, payload_length);
}

void write_loader_file(const char tape_name[6], const std::uint8_t* loader, std::size_t loader_length,
                       const std::uint8_t* payload, std::size_t payload_length)
{
    write_header_part(identification_bin, tape_name);
    write_loader_block(loader, loader_length, payload, payload_length);
}
