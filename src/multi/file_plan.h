// The plan of a multi-file tape: what each input file is, how it goes to
// tape, and the exact number of samples the whole tape takes. Everything
// here is a pure function of its inputs, so that the WAV header can be
// written first and the tests can call the rules directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loaders/loader_images.h"
#include "tape/input_image.h"
#include "tape/tape_plan.h"

// One input file of the tape, in command-line order.
struct FilePlan {
    std::uint8_t type;          // TapeFileType: BAS, BIN, ASC or CAS; a cartridge image is refused
    std::int32_t extra_bytes;   // bytes sent beyond the 16 header bytes and the file's own
    std::int32_t block_count;   // data blocks, each opened by a short sync run
    std::int32_t skip_bytes;    // leading bytes of the file not sent
    std::uint32_t size;         // length of the file as the pre-scan measured it
    TapePlan cas;               // a CAS image: its blocks' files, blocks and byte frames
};

// A multi-file input must hold the ten bytes the classification reads;
// shorter files (which single-file mode would take from 5 bytes on) are
// refused with the read error.
inline constexpr std::uint32_t multi_min_input_size = 10;

// What a loader chain adds to each BIN file: the address header of the
// wrapped file and the ChainedBinStub in front of the program.
inline constexpr std::int32_t chained_bin_extra_bytes =
    static_cast<std::int32_t>(address_header_bytes + chained_bin_stub_length);  // 373

// A tape whose first file is a BIN is a loader chain: every BIN travels
// behind ChainedBinStub, which types the command for the next part.
bool opens_loader_chain(const std::uint8_t* first_image);

// The kind of one input file under the multi-file rule, which looks at the
// first bytes only (no character check: anything that is neither BASIC
// nor BIN is taken as a listing). Returns 0, or 15 for a cartridge image,
// 17 for BASIC on a loader chain.
int classify_multi_file(const std::uint8_t* image, bool loader_chain, TapeFileType* type);

// The content checks, made before the WAV is touched: 24 for a line feed
// after offset 0 that no carriage return precedes, 25 for conflicting BIN
// addresses or a range longer than the file, 8 for a chained BIN whose
// program would reach the MSX's work area. 0 when the file can go to tape.
int check_multi_content(const std::uint8_t* image, std::size_t size, TapeFileType type, bool loader_chain);

// Classification and content checks of one file, in that order. A CAS
// image comes first (whatever its name); it is refused with 15 on a loader
// chain, whose stubs count the parts and type the command for the next
// one, and with 8 when no block follows its marker.
int prescan_refusal(const std::uint8_t* image, std::size_t size, bool loader_chain, TapeFileType* type);

FilePlan plan_file(TapeFileType type, std::uint32_t size, bool loader_chain);

// The plan of a CAS image: its blocks stand where the image stands.
FilePlan plan_cas_file(const std::uint8_t* image, std::uint32_t size);

// F, S and B of the whole tape: the StarterStub file when the first plan
// is a BIN, then every file.
TapePlan multi_tape_plan(const FilePlan* plans, int count);

std::uint32_t multi_data_size(const FilePlan* plans, int count, const UnitSamples& units);

// A 64-bit FNV-1a digest of a file's bytes: the writing pass compares it
// with the pre-scan's, so a file changed in between is noticed.
std::uint64_t image_fingerprint(const std::uint8_t* image, std::size_t size);
