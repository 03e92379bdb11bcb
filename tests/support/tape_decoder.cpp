#include "support/tape_decoder.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "signal/wav_reader.h"

namespace {

const std::uint8_t zero_cells[2][10] = {{0, 0, 0, 0, 0, 255, 255, 255, 255, 255}, {0, 0, 255, 255, 255}};
const std::uint8_t one_cells[2][10] = {{0, 0, 255, 255, 255, 0, 0, 255, 255, 255}, {0, 255, 0, 255, 0}};

std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

const char expected_trailer[49] = " *** This WAV file was produced by Tonelux2 *** ";

// 0 = zero cell, 1 = one cell, -1 = neither.
int cell_at(const std::vector<std::uint8_t>& s, std::size_t at, unsigned length)
{
    if (at + length > s.size()) {
        return -1;
    }
    const int row = length == 10 ? 0 : 1;
    if (std::memcmp(s.data() + at, one_cells[row], length) == 0) return 1;
    if (std::memcmp(s.data() + at, zero_cells[row], length) == 0) return 0;
    return -1;
}

}  // namespace

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return get16(bytes, offset);
}

DecodedWav read_wav(const std::string& path, unsigned stretch, bool inverted)
{
    DecodedWav wav;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    wav.trailer_ok = std::memcmp(file.data() + file.size() - 49, expected_trailer, 49) == 0;
    const std::size_t data_bytes = file.size() - 93;
    if (wav.data_size != data_bytes) {
        wav.problem = "data_size " + std::to_string(wav.data_size) + " but " + std::to_string(data_bytes) +
                      " bytes between header and trailer";
        return wav;
    }
    if (wav.bits_per_sample == 8) {
        wav.samples.assign(file.begin() + 44, file.begin() + 44 + static_cast<long>(data_bytes));
    } else {
        const std::size_t group = 4u * stretch;
        if (data_bytes % group != 0) {
            wav.problem = "16-bit data is not a whole number of sample groups";
            return wav;
        }
        wav.samples.reserve(data_bytes / group);
        for (std::size_t at = 44; at < 44 + data_bytes; at += group) {
            const std::uint16_t value = get16(file, at);
            for (std::size_t k = 0; k < group; k += 2) {
                if (get16(file, at + k) != value) {
                    wav.problem = "16-bit frames of one sample differ at byte " + std::to_string(at + k);
                    return wav;
                }
            }
            std::uint8_t sample;
            if (value == 0) {
                sample = 128;
            } else if (value == 0x7FFF) {
                sample = inverted ? 0 : 255;
            } else if (value == 0x8000) {
                sample = inverted ? 255 : 0;
            } else {
                wav.problem = "16-bit value not at full scale";
                return wav;
            }
            wav.samples.push_back(sample);
        }
    }
    wav.ok = true;
    return wav;
}

bool decode_units(const std::vector<std::uint8_t>& s, unsigned length, std::vector<TapeUnit>& units,
                  std::string& problem)
{
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] == 128) {
            std::size_t end = at;
            while (end < s.size() && s[end] == 128) ++end;
            units.push_back({UnitKind::silence, end - at, {}});
            at = end;
            continue;
        }
        const int cell = cell_at(s, at, length);
        if (cell == 1) {
            std::size_t cells = 0;
            while (cell_at(s, at, length) == 1) {
                ++cells;
                at += length;
            }
            units.push_back({UnitKind::sync, cells, {}});
            continue;
        }
        if (cell == 0) {
            TapeUnit bytes{UnitKind::bytes, 0, {}};
            while (cell_at(s, at, length) == 0) {
                unsigned value = 0;
                for (unsigned bit = 0; bit < 8; ++bit) {
                    const int data = cell_at(s, at + (1 + bit) * length, length);
                    if (data < 0) {
                        problem = "broken data cell at sample " + std::to_string(at + (1 + bit) * length);
                        return false;
                    }
                    value |= static_cast<unsigned>(data) << bit;
                }
                if (cell_at(s, at + 9 * length, length) != 1 || cell_at(s, at + 10 * length, length) != 1) {
                    problem = "missing stop bits at sample " + std::to_string(at);
                    return false;
                }
                bytes.data.push_back(static_cast<std::uint8_t>(value));
                at += 11 * length;
            }
            units.push_back(std::move(bytes));
            continue;
        }
        problem = "sample " + std::to_string(at) + " is neither silence nor a bit cell";
        return false;
    }
    return true;
}

DecodedTape decode_tape(const std::vector<std::uint8_t>& samples, unsigned length)
{
    DecodedTape tape;
    std::vector<TapeUnit> units;
    if (!decode_units(samples, length, units, tape.problem)) {
        return tape;
    }
    const std::size_t long_sync_cells = 6 * 11025 / length;
    const std::size_t short_sync_cells = 11025 / length;
    std::size_t i = 0;
    auto fail = [&](const std::string& what) {
        tape.problem = what + " at unit " + std::to_string(i);
        return tape;
    };
    while (i < units.size()) {
        if (units[i].kind == UnitKind::silence && units[i].samples == 11050 && i + 1 == units.size()) {
            tape.ok = true;
            return tape;
        }
        if (i + 4 > units.size()) return fail("tape ends inside a header part");
        if (units[i].kind != UnitKind::silence || units[i].samples != 22050) return fail("no 2 s silence");
        if (units[i + 1].kind != UnitKind::sync || units[i + 1].samples != long_sync_cells) return fail("no 6 s sync");
        if (units[i + 2].kind != UnitKind::bytes || units[i + 2].data.size() != 16) return fail("no 16 header bytes");
        if (units[i + 3].kind != UnitKind::silence || units[i + 3].samples != 11025) return fail("no 1 s silence");
        TapeFile file;
        file.identification.assign(units[i + 2].data.begin(), units[i + 2].data.begin() + 10);
        file.name.assign(units[i + 2].data.begin() + 10, units[i + 2].data.end());
        i += 4;
        while (i + 1 < units.size() && units[i].kind == UnitKind::sync) {
            if (units[i].samples != short_sync_cells) return fail("data block sync is not 1 s");
            if (units[i + 1].kind != UnitKind::bytes) return fail("sync without bytes");
            file.blocks.push_back(units[i + 1].data);
            i += 2;
        }
        if (file.blocks.empty()) return fail("file without data block");
        tape.files.push_back(std::move(file));
    }
    return fail("no final silence of 11050 samples");
}
