/*
 * Decodes a recording held in memory and scores the result against the bytes a test expects. The
 * samples go to the decoder in one piece, its blocks are assembled into files, and doubts are
 * summed over all of them. Only the first file of the expected size is compared byte by byte, so a
 * wrong length leaves found false and shows up only in the summary.
 */
#include "support/decode_check.h"

#include "decode/decoder.h"
#include "decode/tape_files.h"

DecodeCheck decode_and_compare(const Recording& r, const Bytes& expected)
{
    Decoder d;
    decoder_init(d, r.rate, 1);
    decoder_feed(d, 0, r.samples.data(), r.samples.size());
    std::vector<DecodedBlock> blocks = decoder_finish(d);
    const std::vector<DecodedFile> files = assemble_files(blocks);
    DecodeCheck check{false, false, expected.size(), 0, 0, 0, ""};
    for (const DecodedFile& f : files) {
        check.in_doubt += unrecovered_bytes(f);
        check.files_in_doubt += file_in_doubt(f) ? 1 : 0;
        check.summary += " [" + std::to_string(f.content.size()) + " bytes, " +
                         std::to_string(unrecovered_bytes(f)) + " in doubt" +
                         (f.problem.empty() ? "" : ", " + f.problem) + "]";
        if (f.content.size() != expected.size() || check.found) {
            continue;
        }
        check.found = true;
        check.differing = 0;
        std::vector<bool> doubted(expected.size(), false);
        // Both ends of a range are inclusive. The second bound keeps the mark inside the vector.
        for (const ByteRange& range : doubt_ranges(f)) {
            for (std::size_t i = range.first; i <= range.last && i < expected.size(); ++i) {
                doubted[i] = true;
            }
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (f.content[i] != expected[i]) {
                ++check.differing;
                check.wrong_outside_doubt += doubted[i] ? 0 : 1;
                if (check.differing <= 8) {
                    check.summary += " wrong at " + std::to_string(i) + (doubted[i] ? " (in doubt)" : " (clean)");
                }
            }
        }
        check.exact = check.differing == 0 && !file_in_doubt(f);
    }
    return check;
}

// A name is cut or blank-padded to six characters. bin needs at least one byte, as size() - 1
// would wrap on an empty one.
std::vector<ClassicBlock> classic_bin_file(const Bytes& bin, const std::string& name)
{
    Bytes header(10, 0xD0);
    for (std::size_t i = 0; i < 6; ++i) {
        header.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    }
    return {{true, header}, {false, slice(bin, 1, bin.size() - 1)}};
}
