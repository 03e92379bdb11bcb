// The Z80 turbo decompressor (src/loaders/turbo_unpack.inc) run on a Z80
// over 64 KB of plain RAM: the decompressor touches no slot, port or BIOS,
// so a bare machine shows every byte it reads and writes and the T-states
// it takes. It must give the bytes turbo_decompress gives, apart from the
// stream and in place at the end of the destination with the gap the
// compressor reports, and write nothing outside the destination range.
#include <gtest/gtest.h>

#include "support/msx_images.h"
#include <z80ex/z80ex.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tape/turbo_compress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t unpack_address = 0x0100;  // the test program's org
constexpr std::uint16_t return_address = 0x0080;  // the run ends when the call returns here
// A push moves SP down before it stores, so the stack's bytes lie below 0400h and do not touch the
// destination, which begins at that address.
constexpr std::uint16_t stack_top = 0x0400;
constexpr std::uint16_t lowest_free = 0x0400;     // destination and stream lie from here on
// Ends a run that loops without reaching the return address or a HALT; such a run leaves returned
// false.
constexpr std::uint64_t step_limit = 50'000'000;

// A file that cannot be opened gives an empty vector and no error, so callers check the size
// themselves.
Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct UnpackRun {
    bool returned = false;
    std::uint16_t de = 0, hl = 0;
    std::uint64_t t_states = 0;
    // Starts at the highest value so that the first step's SP replaces it.
    std::uint16_t lowest_sp = 0xFFFF;
    std::size_t writes_outside = 0;  // writes outside [allowed_first, allowed_end) and the stack
};

class BareZ80 {
public:
    BareZ80()
    {
        ram_.fill(0x76);  // HALT: code that runs wild stops
        const Bytes image = read_file(TURBO_UNPACK_IMAGE);
        EXPECT_FALSE(image.empty()) << TURBO_UNPACK_IMAGE;
        std::copy(image.begin(), image.end(), ram_.begin() + unpack_address);
        // The context keeps this object's address and hands it back to each callback, which is how
        // the static functions reach the RAM and the counters.
        cpu_ = z80ex_create(mread, this, mwrite, this, pread, this, pwrite, this, intread, this);
    }
    ~BareZ80() { z80ex_destroy(cpu_); }
    // A copy would share the context, whose callbacks still point at the first object, and both
    // destructors would destroy it.
    BareZ80(const BareZ80&) = delete;
    BareZ80& operator=(const BareZ80&) = delete;

    void load(std::uint16_t address, const Bytes& bytes)
    {
        // The sum may equal 65536: a stream can end on the last byte of RAM. A failed assertion
        // returns from load alone, before anything is copied.
        ASSERT_LE(address + bytes.size(), ram_.size());
        std::copy(bytes.begin(), bytes.end(), ram_.begin() + address);
    }
    // The range is not checked here; address plus count must stay within 64 KB.
    Bytes bytes(std::uint16_t address, std::size_t count) const
    {
        return Bytes(ram_.begin() + address, ram_.begin() + address + static_cast<std::ptrdiff_t>(count));
    }

    // Calls the decompressor as a CALL would, with HL at the stream and DE at the destination, and
    // steps it until it returns, meets a HALT or uses up the steps. The bounds are size_t because
    // an end of 65536 does not fit in 16 bits.
    UnpackRun unpack(std::uint16_t source, std::uint16_t destination, std::size_t allowed_first, std::size_t allowed_end)
    {
        allowed_first_ = allowed_first;
        allowed_end_ = allowed_end;
        run_ = UnpackRun{};
        // The return address goes in low byte first, as the Z80 pushes it: 80h at 03FEh and 00h at
        // 03FFh. The final RET pops it and lands on 0080h.
        ram_[stack_top - 2] = return_address & 0xFF;
        ram_[stack_top - 1] = return_address >> 8;
        z80ex_set_reg(cpu_, regSP, stack_top - 2);
        z80ex_set_reg(cpu_, regPC, unpack_address);
        z80ex_set_reg(cpu_, regHL, source);
        z80ex_set_reg(cpu_, regDE, destination);
        for (std::uint64_t steps = 0; steps < step_limit; ++steps) {
            const std::uint16_t pc = z80ex_get_reg(cpu_, regPC);
            if (pc == return_address) {
                run_.returned = true;
                break;
            }
            // The byte is looked at before it is executed, so a run that strays into the filled
            // RAM ends here with returned still false.
            if (ram_[pc] == 0x76) {
                break;
            }
            run_.t_states += static_cast<std::uint64_t>(z80ex_step(cpu_));
            // SP is sampled after each step, so the minimum shows how deep the pushes and calls
            // went.
            run_.lowest_sp = std::min<std::uint16_t>(run_.lowest_sp, z80ex_get_reg(cpu_, regSP));
        }
        run_.de = z80ex_get_reg(cpu_, regDE);
        run_.hl = z80ex_get_reg(cpu_, regHL);
        return run_;
    }

private:
    static Z80EX_BYTE mread(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* self)
    {
        return static_cast<BareZ80*>(self)->ram_[address];
    }
    static void mwrite(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self)
    {
        auto* z = static_cast<BareZ80*>(self);
        // The window is 03F0h to 03FFh. A stack that grows deeper is counted as writing outside.
        const bool stack = address >= stack_top - 16 && address < stack_top;
        if (!stack && (address < z->allowed_first_ || address >= z->allowed_end_)) {
            ++z->run_.writes_outside;
        }
        // A stray write is counted but still carried out, so the run goes on as it would on a real
        // machine.
        z->ram_[address] = value;
    }
    static Z80EX_BYTE pread(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
    static void pwrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
    static Z80EX_BYTE intread(Z80EX_CONTEXT*, void*) { return 0xFF; }

    // One element for each 16-bit address, so the callbacks can index it without a bounds check.
    std::array<std::uint8_t, 65536> ram_{};
    Z80EX_CONTEXT* cpu_ = nullptr;
    UnpackRun run_;
    std::size_t allowed_first_ = 0, allowed_end_ = 0;
};

struct UnpackRow {
    std::string name;
    // Made (or read) by the case that checks it: every test process
    // registers every row, and only one of them runs in it.
    std::function<Bytes()> make;
};

std::vector<UnpackRow> unpack_rows()
{
    std::vector<UnpackRow> rows = {
        {"Empty", [] { return Bytes{}; }},
        {"OneByte", [] { return Bytes{0x42}; }},
        {"RunOf20000Bytes", [] { return Bytes(20000, 0xE5); }},
        {"Noise", [] { return noise(3000, 1); }},
        {"NoiseThenRun", [] { Bytes b = noise(2000, 4); b.resize(6000, 0); return b; }},
        {"RunThenNoise", [] { Bytes b(4000, 0x11); Bytes n = noise(4000, 8); b.insert(b.end(), n.begin(), n.end()); return b; }},
        {"RepeatBeyond256", [] { return far_repeat(1000); }},
        {"RepeatBeyond16K", [] { return far_repeat(17000); }},
    };
    // The directory must exist, since this form of the iterator throws when it cannot open it.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/cbios")) {
        if (entry.path().extension() == ".rom") {
            std::string name = entry.path().stem().string();
            for (char& c : name) {
                // GoogleTest accepts only letters, digits and underscores in a parameter's name: a
                // stem "a-b" becomes "Cbios_a_b".
                if (!std::isalnum(static_cast<unsigned char>(c))) {
                    c = '_';
                }
            }
            // The path is captured by value because entry is gone by the time the case runs.
            rows.push_back({"Cbios_" + name, [path = entry.path()] { return read_file(path); }});
        }
    }
    // Directory order is unspecified; sorting gives each test process the same rows in the same
    // order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return rows;
}

class TurboUnpack : public testing::TestWithParam<UnpackRow> {};

TEST_P(TurboUnpack, GivesTheBytesTurboDecompressGivesApartFromTheStream)
{
    const Bytes data = GetParam().make();
    const Bytes packed = turbo_compress(data);
    // Checks the compressor against the C++ decompressor first, so a later mismatch points at the
    // Z80 code.
    ASSERT_EQ(turbo_decompress(packed, data.size() + 1), data);
    const std::uint16_t destination = lowest_free;
    // With 20000 bytes the output ends at 1024 + 20000 = 21024 and the stream starts at 21040. A
    // short overrun lands in the 16 bytes between and is counted without damaging the stream.
    const std::uint16_t source = static_cast<std::uint16_t>(destination + data.size() + 16);
    ASSERT_LE(source + packed.size(), 65536u);
    BareZ80 z80;
    z80.load(source, packed);
    const UnpackRun run = z80.unpack(source, destination, destination, destination + data.size());
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(z80.bytes(destination, data.size()), data);
    EXPECT_EQ(run.de, destination + data.size());
    // HL must end just past the stream, which shows that all of it was consumed, end mark
    // included.
    EXPECT_EQ(run.hl, source + packed.size());
    EXPECT_EQ(run.writes_outside, 0u);
    // The lowest SP allowed is 03FEh - 6 = 03F8h.
    EXPECT_GE(run.lowest_sp, stack_top - 2 - 6) << "two words and one call below the return address";
    // The threshold also keeps the empty row away from the divisions below.
    if (data.size() >= 16384) {
        std::cout << GetParam().name << ": " << data.size() << " -> " << packed.size() << " bytes ("
                  << (100.0 * static_cast<double>(packed.size()) / static_cast<double>(data.size())) << " %), "
                  << static_cast<double>(run.t_states) / static_cast<double>(data.size()) << " T-states a byte\n";
    }
}

TEST_P(TurboUnpack, UnpacksInPlaceAtTheEndOfTheDestinationWithTheReportedGap)
{
    const Bytes data = GetParam().make();
    const TurboCompressed packed = turbo_compress_in_place(data);
    const std::uint16_t destination = lowest_free;
    // The stream's last byte is the last byte of destination plus gap. For example, 6000 bytes
    // with a gap of 3 and a stream of 2100 give an end of 1024 + 6003 = 7027 and a source of 4927.
    const std::size_t end = destination + data.size() + packed.in_place_gap;
    const auto source = static_cast<std::uint16_t>(end - packed.bytes.size());
    ASSERT_GE(source, destination) << "the stream lies inside the destination range";
    BareZ80 z80;
    z80.load(source, packed.bytes);
    // The gap belongs to the allowed range here, so writes into it are not counted; the check of
    // DE still requires the output to stop at the data's own end.
    const UnpackRun run = z80.unpack(source, destination, destination, end);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(z80.bytes(destination, data.size()), data);
    EXPECT_EQ(run.de, destination + data.size());
    EXPECT_EQ(run.writes_outside, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TurboUnpack, testing::ValuesIn(unpack_rows()),
                         [](const auto& info) { return info.param.name; });

// The gap is not slack: one byte less, and the output overwrites stream
// bytes not yet read (here the end mark, behind a run that reaches the end).
TEST(TurboUnpackInPlace, OneByteLessThanTheGapSpoilsTheOutput)
{
    Bytes data = noise(2000, 21);
    data.resize(6000, 0xE5);
    const TurboCompressed packed = turbo_compress_in_place(data);
    ASSERT_GT(packed.in_place_gap, 0u);
    // Even moved down by one byte, the stream still starts above the destination, so the shorter
    // gap is the only thing that differs from the in-place case.
    ASSERT_LT(packed.bytes.size() + 1, data.size() + packed.in_place_gap);
    const std::uint16_t destination = lowest_free;
    const std::size_t end = destination + data.size() + packed.in_place_gap - 1;
    const auto source = static_cast<std::uint16_t>(end - packed.bytes.size());
    BareZ80 z80;
    z80.load(source, packed.bytes);
    const UnpackRun run = z80.unpack(source, destination, destination, end);
    // Overwritten stream bytes can show up in several ways, such as a run that does not return, a
    // wrong end address, stray writes or wrong data, so any one of them is enough.
    const bool whole = run.returned && run.de == destination + data.size() && run.writes_outside == 0 &&
                       z80.bytes(destination, data.size()) == data;
    EXPECT_FALSE(whole);
}

TEST(TurboUnpackImage, IsSmall)
{
    const Bytes image = read_file(TURBO_UNPACK_IMAGE);
    // Tells a missing or empty image apart from a small one, as read_file gives no bytes for
    // either.
    EXPECT_GT(image.size(), 0u);
    EXPECT_LT(image.size(), 200u);
}

}  // namespace
