/*
 * Turns a WAV file back into tape files in three stages: samples become levels of -1, 0 and 1,
 * levels become silence, sync and byte units, and the units are checked against the tape layout.
 * Each stage stops at its first mismatch and describes it in `problem`. Lengths are compared
 * exactly against the chosen signal form, with no tolerance for a stretched or noisy signal.
 */
#include "support/tape_decoder.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "signal/wav_reader.h"

namespace {

// Low byte first, so 0x34, 0x12 reads as 0x1234. Both at and at + 1 must lie inside the vector.
std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The text has 48 characters, so the array's 49th byte is the terminating null, and the comparison
// in read_wav expects that null in the file too.
const char expected_trailer[49] = " *** This WAV file was produced by Tonelux2 *** ";

// Compares frame by frame without a bounds check; cell_at first makes sure that a whole cell is
// left.
bool matches(const std::vector<std::int8_t>& s, std::size_t at, const CellShape& shape)
{
    for (int r = 0; r < shape.run_count; ++r) {
        const std::int8_t level = shape.runs[r].high ? 1 : -1;
        for (int f = 0; f < shape.runs[r].frames; ++f, ++at) {
            if (s[at] != level) return false;
        }
    }
    return true;
}

// 0 = zero cell, 1 = one cell, -1 = neither.
int cell_at(const std::vector<std::int8_t>& s, std::size_t at, const SignalFormDefinition& form)
{
    // A cell cut off by the end of the signal counts as neither kind. This lets the loops in
    // decode_units probe past the last frame and simply stop.
    if (at + form.cell_frames > s.size()) {
        return -1;
    }
    if (matches(s, at, form.one_bit)) return 1;
    if (matches(s, at, form.zero_bit)) return 0;
    return -1;
}

// Notes a sample value of one side and fails when the side has had another.
bool same_value(std::int32_t value, std::int32_t& seen)
{
    // Zero means that no value has been noted yet, so callers must keep silence samples away from
    // here. The first value becomes the reference: after -64, another -64 passes and -63 fails.
    if (seen == 0) {
        seen = value;
    }
    return seen == value;
}

}  // namespace

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return get16(bytes, offset);
}

DecodedWav read_wav(const std::string& path, bool inverted)
{
    DecodedWav wav;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 93 is the 44-byte header plus the 49-byte trailer. Passing this test keeps the subtractions
    // of 49 and 93 below from wrapping. A file that cannot be opened reads as empty and is turned
    // away here as well.
    if (file.size() < 93) {
        wav.problem = "file shorter than header and trailer";
        return wav;
    }
    // The container through the program's one WAV reader; what is checked
    // here is only that the program wrote its own canonical form: a PCM fmt
    // chunk of 16 bytes, then the data, at 44.
    const WavReadResult read = read_wav(file.data(), file.size(), file.size());
    if (read.verdict != WavVerdict::ok) {
        wav.problem = std::string("not a WAV the reader takes: ") + read.reason;
        return wav;
    }
    const WavDescription& d = read.description;
    if (d.format_tag != 1 || d.data_offset != 44) {
        wav.problem = "not a canonical RIFF/WAVE header";
        return wav;
    }
    wav.riff_size = d.declared_riff_size;
    wav.format_tag = d.format_tag;
    wav.channels = d.channels;
    wav.sample_rate = d.sample_rate;
    wav.byte_rate = d.byte_rate;
    wav.block_align = d.block_align;
    wav.bits_per_sample = d.bits_per_sample;
    wav.data_size = static_cast<std::uint32_t>(d.declared_data_bytes);
    // A wrong trailer is only recorded: `ok` can still become true, so a test that cares must look
    // at `trailer_ok` itself.
    wav.trailer_ok = std::memcmp(file.data() + file.size() - 49, expected_trailer, 49) == 0;
    const std::size_t data_bytes = file.size() - 93;
    // The declared size must fill the space exactly: a file of 1093 bytes has to declare 1000.
    if (wav.data_size != data_bytes) {
        wav.problem = "data_size " + std::to_string(wav.data_size) + " but " + std::to_string(data_bytes) +
                      " bytes between header and trailer";
        return wav;
    }
    // Only `levels` is turned back for an inverted file. `low_value` and `high_value` keep the
    // sides as stored, so a byte of 64 is noted as low value -64 even where its level becomes +1.
    const std::int8_t flip = inverted ? -1 : 1;
    if (wav.bits_per_sample == 8) {
        wav.levels.reserve(data_bytes);
        for (std::size_t at = 44; at < 44 + data_bytes; ++at) {
            const std::int32_t value = file[at] - 128;
            if (value != 0 && !same_value(value, value < 0 ? wav.low_value : wav.high_value)) {
                wav.problem = "8-bit sample off its level at byte " + std::to_string(at);
                return wav;
            }
            wav.levels.push_back(static_cast<std::int8_t>(value == 0 ? 0 : (value < 0 ? -flip : flip)));
        }
    } else {
        // A frame is two 16-bit samples, 4 bytes. The multiple-of-4 test also keeps the reads at
        // at + 2 and at + 3 inside the data.
        if (wav.channels != 2 || wav.bits_per_sample != 16 || data_bytes % 4 != 0) {
            wav.problem = "16-bit data is not whole stereo frames";
            return wav;
        }
        wav.levels.reserve(data_bytes / 4);
        for (std::size_t at = 44; at < 44 + data_bytes; at += 4) {
            const auto left = static_cast<std::int16_t>(get16(file, at));
            const auto right = static_cast<std::int16_t>(get16(file, at + 2));
            if (left != right) {
                wav.problem = "channels of a frame differ at byte " + std::to_string(at);
                return wav;
            }
            if (left != 0 && !same_value(left, left < 0 ? wav.low_value : wav.high_value)) {
                wav.problem = "16-bit sample off its level at byte " + std::to_string(at);
                return wav;
            }
            wav.levels.push_back(static_cast<std::int8_t>(left == 0 ? 0 : (left < 0 ? -flip : flip)));
        }
    }
    wav.ok = true;
    return wav;
}

// Looks at the frame at `at` to choose a unit, then extends that unit as far as it goes. Units are
// appended to whatever the vector holds, and those found before a failure stay in it.
bool decode_units(const std::vector<std::int8_t>& s, SignalForm form_id, std::vector<TapeUnit>& units,
                  std::string& problem)
{
    const SignalFormDefinition& form = signal_form_definition(form_id);
    const std::size_t length = form.cell_frames;
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] == 0) {
            std::size_t end = at;
            while (end < s.size() && s[end] == 0) ++end;
            units.push_back({UnitKind::silence, end - at, {}});
            at = end;
            continue;
        }
        const int cell = cell_at(s, at, form);
        if (cell == 1) {
            std::size_t cells = 0;
            // Stop bits are one cells too, but the byte branch consumes them with their frame, so
            // a sync run counts only the cells outside byte frames.
            while (cell_at(s, at, form) == 1) {
                ++cells;
                at += length;
            }
            units.push_back({UnitKind::sync, cells, {}});
            continue;
        }
        if (cell == 0) {
            TapeUnit bytes{UnitKind::bytes, 0, {}};
            while (cell_at(s, at, form) == 0) {
                // A zero cell is the start bit. Cells 1 to 8 carry the data, lowest bit first, and
                // cells 9 and 10 must be ones. Data cells 1,0,0,0,0,0,1,0 set bits 0 and 6 and
                // give 0x41.
                unsigned value = 0;
                for (unsigned bit = 0; bit < 8; ++bit) {
                    const int data = cell_at(s, at + (1 + bit) * length, form);
                    if (data < 0) {
                        problem = "broken data cell at frame " + std::to_string(at + (1 + bit) * length);
                        return false;
                    }
                    value |= static_cast<unsigned>(data) << bit;
                }
                if (cell_at(s, at + 9 * length, form) != 1 || cell_at(s, at + 10 * length, form) != 1) {
                    problem = "missing stop bits at frame " + std::to_string(at);
                    return false;
                }
                bytes.data.push_back(static_cast<std::uint8_t>(value));
                // Frames that follow directly join the same unit; silence or a one cell at this
                // place ends it.
                at += 11 * length;
            }
            units.push_back(std::move(bytes));
            continue;
        }
        problem = "frame " + std::to_string(at) + " is neither silence nor a bit cell";
        return false;
    }
    return true;
}

DecodedTape decode_tape(const DecodedWav& wav, SignalForm form)
{
    // A failed read may have left part of its levels behind, so they are not decoded; the reason
    // is passed on instead.
    if (!wav.ok) {
        DecodedTape tape;
        tape.problem = "no WAV: " + wav.problem;
        return tape;
    }
    return decode_tape(wav.levels, form);
}

DecodedTape decode_tape(const std::vector<std::int8_t>& levels, SignalForm form_id)
{
    const SignalFormDefinition& form = signal_form_definition(form_id);
    DecodedTape tape;
    std::vector<TapeUnit> units;
    if (!decode_units(levels, form_id, units, tape.problem)) {
        return tape;
    }
    std::size_t i = 0;
    // `i` is captured by reference, so the message names the unit reached at the time of the call.
    // The returned copy keeps the files completed before it, with `ok` still false.
    auto fail = [&](const std::string& what) {
        tape.problem = what + " at unit " + std::to_string(i);
        return tape;
    };
    while (i < units.size()) {
        // Tested before the header because a file also opens with silence. Both the length and the
        // last position must fit. A tape of nothing but the final silence is accepted with no
        // files.
        if (units[i].kind == UnitKind::silence && units[i].samples == form.final_silence_frames &&
            i + 1 == units.size()) {
            tape.ok = true;
            return tape;
        }
        // Guarantees that units i to i + 3 exist before they are examined below.
        if (i + 4 > units.size()) return fail("tape ends inside a header part");
        if (units[i].kind != UnitKind::silence || units[i].samples != form.long_silence_frames) {
            return fail("no long silence");
        }
        if (units[i + 1].kind != UnitKind::sync || units[i + 1].samples != form.long_sync_cells) {
            return fail("no long sync");
        }
        if (units[i + 2].kind != UnitKind::bytes || units[i + 2].data.size() != 16) return fail("no 16 header bytes");
        if (units[i + 3].kind != UnitKind::silence || units[i + 3].samples != form.short_silence_frames) {
            return fail("no short silence");
        }
        TapeFile file;
        // The 16 header bytes split into 10 of identification and 6 of name.
        file.identification.assign(units[i + 2].data.begin(), units[i + 2].data.begin() + 10);
        file.name.assign(units[i + 2].data.begin() + 10, units[i + 2].data.end());
        i += 4;
        // Blocks come in pairs of sync and bytes. Anything other than a sync ends the file, and
        // the outer loop decides whether it is the final silence or the next header.
        while (i + 1 < units.size() && units[i].kind == UnitKind::sync) {
            if (units[i].samples != form.short_sync_cells) return fail("data block sync is not the short sync");
            if (units[i + 1].kind != UnitKind::bytes) return fail("sync without bytes");
            file.blocks.push_back(units[i + 1].data);
            i += 2;
        }
        if (file.blocks.empty()) return fail("file without data block");
        tape.files.push_back(std::move(file));
    }
    // Reached when the units run out right after a file, or when there were none at all.
    return fail("no final silence");
}
