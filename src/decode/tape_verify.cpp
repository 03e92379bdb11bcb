/*
 * Decodes a tape while its bytes are on their way to the sink and compares the result with the
 * blocks recorded as written. verify_begin creates the verifier, starts the records and sets the
 * tap; the tap passes bytes through a header stage into the WAV stream; verify_end removes the
 * tap, finishes decoding and reports. Both calls belong on the same thread, since the verifier is
 * thread-local. An empty string stands for "no difference" throughout.
 */
#include "decode/tape_verify.h"

#include <cstdio>
#include <memory>

#include "core/engine_notes.h"
#include "core/errors.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "core/texts.h"
#include "decode/tape_files.h"
#include "decode/turbo_files.h"
#include "signal/sample_sink.h"

namespace {

// The program's verifier lives from verify_begin to verify_end; the
// decoder's state is a few hundred kilobytes, too much for the stack and
// not worth a slot.
thread_local std::unique_ptr<TapeVerifier> verifier;

// Gives %llu the exact argument type it needs, whatever the width of std::size_t.
unsigned long long wide(std::size_t value)
{
    return value;
}

// Little-endian: bytes 00 01 00 00 give 256. The top byte is widened before its shift, because an
// int of 0x80 or more shifted left by 24 would reach the sign bit.
std::uint32_t declared_data_size(const std::uint8_t* head)
{
    constexpr std::size_t data_size_offset = 40;
    const std::uint8_t* at = head + data_size_offset;
    return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

void tape_verifier_begin(TapeVerifier& v)
{
    v.head_bytes = 0;
    v.started = false;
    v.refused = false;
}

void tape_verifier_feed(TapeVerifier& v, const std::uint8_t* bytes, std::size_t count)
{
    if (v.refused) {
        return;
    }
    if (!v.started) {
        // The header may arrive in pieces over several calls. The loop moves bytes and count
        // along, so samples that follow the header in the same call still reach the stream.
        while (count > 0 && v.head_bytes < wav_header_size) {
            v.head[v.head_bytes++] = *bytes++;
            --count;
        }
        if (v.head_bytes < wav_header_size) {
            return;
        }
        // The writers' header is the fixed one: its data size is the
        // tape's, known before the samples are written.
        const WavReadResult r =
            read_wav(v.head, wav_header_size, wav_header_size + static_cast<std::uint64_t>(declared_data_size(v.head)));
        // Refusal is final: later bytes are dropped, and as started stays false, the finish
        // reports the header.
        if (r.verdict != WavVerdict::ok) {
            v.refused = true;
            return;
        }
        wav_stream_begin(v.stream, r.description);
        v.started = true;
    }
    wav_stream_feed(v.stream, bytes, count);
}

std::string tape_verifier_finish(TapeVerifier& v, const std::vector<RecordedBlock>& recorded,
                                 const std::vector<TurboBlock>& turbo)
{
    if (!v.started) {
        return "the tape's header did not read as a WAV";
    }
    std::vector<DecodedBlock> blocks = wav_stream_finish(v.stream);
    const std::vector<FoundTurboBlock>& found = v.stream.decoder.turbo_blocks;
    drop_blocks_inside_turbo_parts(blocks, found);
    const std::vector<DecodedFile> files = assemble_files(blocks);
    bool clean = true;
    std::vector<std::vector<std::uint8_t>> decoded;
    for (const DecodedBlock& b : blocks) {
        decoded.push_back(b.bytes);
        for (ByteStatus s : b.status) {
            clean = clean && s == ByteStatus::good;
        }
    }
    // The byte comparison comes first, and each later check runs only while no difference is
    // known, so the caller gets the first one found.
    std::string difference = compare_with_record(decoded, clean, recorded);
    if (difference.empty()) {
        difference = turbo_part_problem(files, found);
    }
    if (difference.empty()) {
        difference = compare_with_turbo_blocks(found, turbo);
    }
    return difference;
}

std::string verify_failure_detail(const std::string& difference)
{
    return " The tape does not decode to what was written: " + difference + "\n";
}

void verify_tap(void* context, const std::uint8_t* bytes, std::size_t count)
{
    if (context != nullptr) {
        tape_verifier_feed(*static_cast<TapeVerifier*>(context), bytes, count);
    }
}

void* verify_tap_context()
{
    return verifier.get();
}

void verify_begin()
{
    if (program.settings.verify == 0) {
        return;
    }
    verifier = std::make_unique<TapeVerifier>();
    tape_verifier_begin(*verifier);
    tape_record_start();
    turbo_record_clear();
    // The tap holds a bare pointer to the verifier, so verify_end must clear the tap before it
    // frees the verifier.
    sink_set_tap(verify_tap, verifier.get());
}

// Blocks are named from 1 and bytes from 0: decoded AB CF against recorded AB CD gives "block 1,
// byte 1: 0xCF read back, 0xCD written". A length is compared only after the shared bytes agree,
// and the block count only after all common blocks do.
std::string compare_with_record(const std::vector<std::vector<std::uint8_t>>& decoded, bool all_clean,
                                const std::vector<RecordedBlock>& recorded)
{
    char text[200];
    const std::size_t common = decoded.size() < recorded.size() ? decoded.size() : recorded.size();
    for (std::size_t i = 0; i < common; ++i) {
        const std::vector<std::uint8_t>& d = decoded[i];
        const std::vector<std::uint8_t>& r = recorded[i].bytes;
        for (std::size_t k = 0; k < d.size() && k < r.size(); ++k) {
            if (d[k] != r[k]) {
                std::snprintf(text, sizeof text, "block %llu, byte %llu: 0x%02X read back, 0x%02X written", wide(i + 1), wide(k),
                              d[k], r[k]);
                return text;
            }
        }
        if (d.size() != r.size()) {
            std::snprintf(text, sizeof text, "block %llu: %llu bytes read back, %llu written", wide(i + 1),
                          wide(d.size()), wide(r.size()));
            return text;
        }
    }
    if (decoded.size() != recorded.size()) {
        std::snprintf(text, sizeof text, "%llu blocks read back, %llu written", wide(decoded.size()),
                      wide(recorded.size()));
        return text;
    }
    // Reached only when every byte matches, so a failed check is reported even though the data
    // came out equal.
    if (!all_clean) {
        return "a byte read back failed its checks";
    }
    return "";
}

void verify_end()
{
    if (program.settings.verify == 0 || !verifier) {
        return;
    }
    sink_set_tap(nullptr, nullptr);
    tape_record_stop();
    const std::string difference = tape_verifier_finish(*verifier, tape_record_blocks(), turbo_recorded_blocks());
    verifier.reset();
    if (!difference.empty()) {
        set_error_detail(verify_failure_detail(difference).c_str());
        fail_with(error_write_output);
    }
    // The record is read again after tape_record_stop, which must therefore leave the blocks in
    // place.
    const std::size_t blocks = tape_record_blocks().size();
    engine_note(NoteKind::text, verify_success_format, blocks, blocks == 1 ? "" : "s");
}
