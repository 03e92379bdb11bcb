/*
 * Builds CAS images for tests and reduces both a WAV and a CAS to the same list of blocks, so that
 * the two can be compared directly. A WAV is read into samples, decoded into units and then
 * grouped into blocks at each sync run. A CAS is split by parse_cas, and the leader length follows
 * from the kind of block. A problem on the WAV side is recorded as a test failure and yields an
 * empty list.
 */
#include "support/cas_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tape/cas_image.h"

// The result is 16 bytes for any name: "LIST" gets two blanks, and a longer name is cut after six
// characters.
Bytes cas_header(std::uint8_t identification, const std::string& name)
{
    Bytes header(10, identification);
    for (std::size_t i = 0; i < 6; ++i) {
        header.push_back(static_cast<std::uint8_t>(i < name.size() ? name[i] : ' '));
    }
    return header;
}

Bytes cas_of(const std::vector<Bytes>& blocks)
{
    Bytes image;
    for (const Bytes& block : blocks) append_cas_block(image, block.data(), block.size());
    return image;
}

// Only the bytes go into the image; long_leader is not passed on.
Bytes cas_of(const std::vector<TapeBlock>& blocks)
{
    Bytes image;
    for (const TapeBlock& block : blocks) append_cas_block(image, block.bytes.data(), block.bytes.size());
    return image;
}

bool tape_blocks(const std::vector<TapeUnit>& units, unsigned cell_length, std::vector<TapeBlock>& blocks,
                 std::string& problem)
{
    // Two seconds at 11025 samples a second, 22050 in all; a run of exactly that length still
    // counts as short.
    constexpr std::size_t long_leader_samples = 2 * 11025;
    blocks.clear();
    for (const TapeUnit& unit : units) {
        switch (unit.kind) {
        // Silence does not close a block: bytes after it join the latest one unless a new sync run
        // comes first. Two sync runs in a row leave an empty block.
        case UnitKind::silence: break;
        case UnitKind::sync: blocks.push_back({unit.samples * cell_length > long_leader_samples, {}}); break;
        case UnitKind::bytes:
            if (blocks.empty()) {
                problem = "bytes before any sync run";
                return false;
            }
            blocks.back().bytes.insert(blocks.back().bytes.end(), unit.data.begin(), unit.data.end());
            break;
        }
    }
    return true;
}

std::vector<TapeBlock> wav_blocks(const std::string& path, unsigned cell_length, unsigned stretch, bool inverted)
{
    const DecodedWav wav = read_wav(path, stretch, inverted);
    EXPECT_TRUE(wav.ok) << path << ": " << wav.problem;
    // EXPECT_TRUE records the failure but does not stop the function, so the return is needed.
    if (!wav.ok) return {};
    std::vector<TapeUnit> units;
    std::string problem;
    const bool decoded = decode_units(wav.samples, cell_length, units, problem);
    EXPECT_TRUE(decoded) << path << ": " << problem;
    std::vector<TapeBlock> blocks;
    // Units of a failed decode are never split, and `problem` still holds the decoder's reason for
    // the second message.
    const bool split = decoded && tape_blocks(units, cell_length, blocks, problem);
    EXPECT_TRUE(split) << path << ": " << problem;
    return blocks;
}

std::vector<TapeBlock> cas_blocks(const Bytes& image)
{
    std::vector<TapeBlock> blocks;
    for (const CasBlock& block : parse_cas(image.data(), image.size())) {
        // Every kind other than data is given a long leader, custom blocks as well as headers.
        blocks.push_back({block.kind != CasBlockKind::data,
                          Bytes(image.begin() + static_cast<std::ptrdiff_t>(block.offset),
                                image.begin() + static_cast<std::ptrdiff_t>(block.offset + block.size))});
    }
    return blocks;
}

std::string describe(const std::vector<TapeBlock>& blocks)
{
    std::string text;
    for (const TapeBlock& block : blocks) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %zu bytes:", block.long_leader ? "long " : "short", block.bytes.size());
        text += line;
        // Shows at most 16 bytes: a block of 20 prints its size, the first 16 and then " ...".
        for (std::size_t i = 0; i < block.bytes.size() && i < 16; ++i) {
            std::snprintf(line, sizeof line, " %02X", block.bytes[i]);
            text += line;
        }
        text += block.bytes.size() > 16 ? " ...\n" : "\n";
    }
    return text;
}
