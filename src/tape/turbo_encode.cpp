/*
 * Turns the input into a turbo tape plan, keeps that plan for the run and writes the tape from it.
 * An image, or a list of chained files, becomes a payload, the planner turns it into a tape or a
 * refusal, and a refusal ends in an error. The kept plans are per thread and are reused while
 * their input, level and speed stay the same. A standard tape can also be written into memory just
 * to record its blocks, with the signal state swapped out and put back around it.
 */
#include "tape/turbo_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/errors.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/sample_sink.h"
#include "signal/signal_forms.h"
#include "signal/signal_params.h"
#include "signal/turbo_signal.h"
#include "tape/cartridge.h"
#include "tape/encode_single.h"
#include "tape/tape_record.h"
#include "tape/tape_format.h"
#include "core/program_state.h"
#include "signal/signal_state.h"

namespace {

// The run's plan. One input per run, so one plan; it is made again only
// when the run changes (the tests and fuzz targets reset the program state).
thread_local std::optional<TurboTape> kept_tape;
// Together with size, level and speed this is the key of kept_tape. It is compared as an address
// and never read through.
thread_local const std::uint8_t* kept_image = nullptr;
thread_local std::uint32_t kept_size = 0;
thread_local std::int32_t kept_level = 0;
thread_local std::int32_t kept_baud = 0;

// The chain's plan, kept in the same way.
thread_local std::optional<TurboTape> kept_chain;
thread_local const std::vector<TurboChainFile>* kept_files = nullptr;
thread_local std::size_t kept_count = 0;
thread_local std::int32_t kept_chain_level = 0;
thread_local std::int32_t kept_chain_baud = 0;

// Low byte first: the bytes 0x10 0x40 give 0x4010.
std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Copies the bytes out, so the payload does not depend on the image afterwards. The image must
// hold all that its own header claims, as only the BASIC and cartridge cases look at size.
TurboPayload turbo_payload_of(TapeFileType type, const std::uint8_t* image, std::uint32_t size)
{
    TurboPayload payload;
    switch (type) {
    case tape_type_bin: {
        const BinAddresses a = bin_addresses(image);
        payload.kind = TurboKind::bin;
        payload.load_address = a.start;
        payload.exec_address = a.exec;
        // The end address is inclusive: 0x9000 to 0x90FF is 0xFF + 1 = 256 bytes.
        const std::uint32_t length = static_cast<std::uint32_t>(a.end - a.start) + 1;
        payload.bytes.assign(image + bin_header_size, image + bin_header_size + length);
        break;
    }
    case tape_type_rom:
        // A cartridge belongs where its INIT points: page 2 for an image of
        // one page whose INIT lies there, else page 1.
        payload.kind = TurboKind::rom;
        payload.exec_address = word_at(image + 2);
        // image[3] is the high byte of INIT. A small image with INIT 0x8010 loads at 0x8000, one
        // with 0x4010 at 0x4000, and one larger than rom_part1_bytes at 0x4000 whatever its INIT.
        payload.load_address = size <= rom_part1_bytes && image[3] >= 0x80 ? 0x8000 : 0x4000;
        payload.bytes.assign(image, image + size);
        break;
    default:
        payload.kind = TurboKind::bas;
        payload.load_address = basic_text_address;
        payload.bytes.assign(image + 1, image + size);
        break;
    }
    return payload;
}

TurboOptions turbo_options_of_run()
{
    TurboOptions options;
    options.level = program.settings.turbo_level;
    // Before the speed question (the input's own check) the plan's
    // refusals are the same at every speed.
    options.first_part_form = program.settings.baud == 0 ? SignalForm::sixteen_bit_1200 : signal_form_for(program.settings.baud, true);
    return options;
}

// The reference holds until the plan is made again or forgotten.
const TurboTape& single_turbo_tape()
{
    const std::uint8_t* image = program.slots.input_buffer;
    const auto size = static_cast<std::uint32_t>(program.slots.input_buffer_size);
    // The image is matched by address and size, not by content, so new bytes in the same buffer
    // need forget_turbo_tapes first.
    if (kept_tape && kept_image == image && kept_size == size && kept_level == program.settings.turbo_level &&
        kept_baud == program.settings.baud) {
        return *kept_tape;
    }
    const auto type = static_cast<TapeFileType>(program.run.single_type);
    char reason[512] = "";
    kept_tape.reset();
    {
        // The inner scope destroys the plan before the failure call below, which is why the
        // refusal is copied into a plain array that outlives it.
        TurboPlan plan = plan_turbo_tape(turbo_payload_of(type, image, size), turbo_options_of_run());
        if (plan.tape) {
            kept_tape = std::move(plan.tape);
        } else {
            std::snprintf(reason, sizeof reason, "%s", plan.refusal.c_str());
        }
    }
    if (!kept_tape) {
        fail_with_detail(error_input_not_processable, " %s: %s\n", program.run.first_name_as_typed, reason);
    }
    // The key is stored only once a plan exists, so a refused input is planned afresh on the next
    // call.
    kept_image = image;
    kept_size = size;
    kept_level = program.settings.turbo_level;
    kept_baud = program.settings.baud;
    return *kept_tape;
}

void write_turbo_tape(const TurboTape& tape, const char tape_name[6])
{
    if (tape_record_active()) {
        turbo_record_blocks(tape.blocks);
    }
    write_tape_start();
    write_loader_file(tape_name, tape.reader.data(), tape.reader.size(), tape.first_part_payload.data(),
                      tape.first_part_payload.size());
    // Cleared so that a value left by some earlier call is not reported as the cause of a failed
    // write.
    errno = 0;
    if (write_turbo_tape_part(tape, program.settings.inverted != 0) != 0) {
        fail_with_detail(error_write_output, " %s: %s\n", program.run.wav_path,
                           errno != 0 ? std::strerror(errno) : "the write failed");
    }
    write_tape_end();
}

void record_standard_tape(void (*write_standard_tape)())
{
    // The blocks come from the tape format as it writes them, so the
    // standard tape is written once more, into memory, in the smallest form
    // (its samples are dropped: only the blocks are wanted).
    std::vector<std::uint8_t> samples;
    // Form, sink and level are saved before anything changes, because the three are shared with
    // the real tape.
    const SignalForm form = current_signal_form();
    const SampleSink sink = signal_state.sink;
    const std::int32_t level = program.settings.turbo_level;
    init_signal_form(SignalForm::eight_bit_1200);
    sink_to_memory(&samples);
    // Starting drops any earlier record; the new blocks remain readable through tape_record_blocks
    // after the stop below.
    tape_record_start();
    program.settings.turbo_level = 0;
    write_standard_tape();
    program.settings.turbo_level = level;
    tape_record_stop();
    // The sink must be put back before returning, since the memory sink points at the local
    // samples vector.
    signal_state.sink = sink;
    init_signal_form(form);
}

void record_standard_single_tape()
{
    // The lambda captures nothing, so it converts to the plain function pointer that is expected.
    record_standard_tape([] { write_single_tape(); });
}

TurboChainFile turbo_chain_file_of(const std::uint8_t* image)
{
    const BinAddresses a = bin_addresses(image);
    TurboChainFile file;
    file.load_address = a.start;
    file.exec_address = a.exec;
    const std::uint32_t length = static_cast<std::uint32_t>(a.end - a.start) + 1;
    file.bytes.assign(image + bin_header_size, image + bin_header_size + length);
    return file;
}

const TurboTape& chain_turbo_tape(const std::vector<TurboChainFile>& files, const char* first_name)
{
    // The list is recognised by its address and count alone, so the caller keeps one vector alive
    // and unchanged between calls.
    if (kept_chain && kept_files == &files && kept_count == files.size() && kept_chain_level == program.settings.turbo_level &&
        kept_chain_baud == program.settings.baud) {
        return *kept_chain;
    }
    char reason[512] = "";
    kept_chain.reset();
    {
        // Scoped: no plan may be alive when fail_with jumps (fuzz builds).
        TurboPayload chain;
        chain.kind = TurboKind::bin_chain;
        chain.chain = files;
        TurboPlan plan = plan_turbo_tape(chain, turbo_options_of_run());
        if (plan.tape) {
            kept_chain = std::move(plan.tape);
        } else {
            std::snprintf(reason, sizeof reason, "%s", plan.refusal.c_str());
        }
    }
    if (!kept_chain) {
        fail_with_detail(error_input_not_processable, " %s: %s\n", first_name, reason);
    }
    kept_files = &files;
    kept_count = files.size();
    kept_chain_level = program.settings.turbo_level;
    kept_chain_baud = program.settings.baud;
    return *kept_chain;
}

void forget_turbo_tapes()
{
    // Ends the life of both plans, so references handed out earlier must not be used after this.
    // The sizes, levels and speeds can stay, because a lookup first asks whether a plan is there.
    kept_tape.reset();
    kept_image = nullptr;
    kept_chain.reset();
    kept_files = nullptr;
}
