// Every tape the program writes, read by the timing model of the MSX
// BIOS's cassette routines (tests/support/msx_tape_reader_model.h): a
// header block and a data block of all 256 byte values, in every form and
// polarity, through the direct and the analog input path and under speed
// error, jitter, filtering and comparator faults. The model's own rows show
// that it can fail: the 2400-baud signal the program wrote before never
// locks, and a classic sine tape reads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/model_tape.h"
#include "support/msx_cassette_input.h"
#include "support/msx_tape_reader_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FormCase {
    const char* name;
    int baud;
    bool wide;
    bool inverted;
};

// A tape as the program writes it: the header part of a binary file and
// one data block of every byte value, then the final silence.
SampledSignal program_tape(const FormCase& f)
{
    SampledSignal s;
    EXPECT_TRUE(write_model_tape(f.baud, f.wide, f.inverted, s));
    return s;
}

const SampledSignal& cached_tape(const FormCase& f)
{
    static std::map<std::string, SampledSignal> tapes;
    auto it = tapes.find(f.name);
    if (it == tapes.end()) it = tapes.emplace(f.name, program_tape(f)).first;
    return it->second;
}

enum class Path { direct, analog };

struct Variant {
    const char* name;
    Path path;
    DirectPath direct;
    AnalogPath analog;
    double caller_gap;
};

DirectPath direct_with(double speed, bool invert, double jitter_us)
{
    DirectPath d;
    d.speed = speed;
    d.invert = invert;
    d.jitter_us = jitter_us;
    return d;
}

AnalogPath analog_with(double speed, double high_pass, double low_pass, double offset, double hysteresis)
{
    AnalogPath a;
    a.speed = speed;
    a.high_pass_hz = high_pass;
    a.low_pass_hz = low_pass;
    a.offset = offset;
    a.hysteresis = hysteresis;
    return a;
}

const Variant variants[] = {
    {"direct", Path::direct, direct_with(1.0, false, 0), {}, 200},
    {"speed_0_98", Path::direct, direct_with(0.98, false, 0), {}, 200},
    {"speed_0_99", Path::direct, direct_with(0.99, false, 0), {}, 200},
    {"speed_1_01", Path::direct, direct_with(1.01, false, 0), {}, 200},
    {"speed_1_02", Path::direct, direct_with(1.02, false, 0), {}, 200},
    {"caller_gap_1000_t", Path::direct, direct_with(1.0, false, 0), {}, 1000},
    {"inverting_input", Path::direct, direct_with(1.0, true, 0), {}, 200},
    {"jitter_1_us", Path::direct, direct_with(1.0, false, 1.0), {}, 200},
    {"jitter_2_us", Path::direct, direct_with(1.0, false, 2.0), {}, 200},
    {"analog", Path::analog, {}, analog_with(1.0, 0, 0, 0, 0), 200},
    {"analog_high_pass_100_hz", Path::analog, {}, analog_with(1.0, 100, 0, 0, 0), 200},
    {"analog_low_pass_8_khz", Path::analog, {}, analog_with(1.0, 0, 8000, 0, 0), 200},
    {"analog_low_pass_4_khz", Path::analog, {}, analog_with(1.0, 0, 4000, 0, 0), 200},
    {"analog_offset_plus_0_2", Path::analog, {}, analog_with(1.0, 0, 0, 0.2, 0), 200},
    {"analog_offset_minus_0_2", Path::analog, {}, analog_with(1.0, 0, 0, -0.2, 0), 200},
    {"analog_hysteresis_0_1", Path::analog, {}, analog_with(1.0, 0, 0, 0, 0.1), 200},
    {"analog_speed_0_98", Path::analog, {}, analog_with(0.98, 0, 0, 0, 0), 200},
    {"analog_speed_1_02", Path::analog, {}, analog_with(1.02, 0, 0, 0, 0), 200},
};

// Every speed, form and polarity the program writes.
const FormCase forms[] = {
    {"1200_8_bit_normal", 1200, false, false},  {"1200_8_bit_inverted", 1200, false, true},
    {"1200_16_bit_normal", 1200, true, false},  {"1200_16_bit_inverted", 1200, true, true},
    {"2400_16_bit_normal", 2400, true, false},  {"2400_16_bit_inverted", 2400, true, true},
    {"3600_16_bit_normal", 3600, true, false},  {"3600_16_bit_inverted", 3600, true, true},
};

TapeRead read_through(const SampledSignal& s, const Variant& v)
{
    const CassetteBit bit = v.path == Path::direct ? direct_path(s, v.direct) : analog_path(s, v.analog);
    ReaderTiming timing;
    timing.caller_gap = v.caller_gap;
    return read_msx_tape(bit, {16, 256}, timing);
}

using ReadCase = std::tuple<FormCase, Variant>;

void PrintTo(const FormCase& f, std::ostream* os)
{
    *os << f.name;
}

void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.name;
}

class EveryTape : public testing::TestWithParam<ReadCase> {};

TEST_P(EveryTape, IsReadByteExactByTheBiosModel)
{
    const FormCase& f = std::get<0>(GetParam());
    const Variant& v = std::get<1>(GetParam());
    const TapeRead read = read_through(cached_tape(f), v);
    ASSERT_EQ(read.fault, ReadFault::none) << read.describe();
    ASSERT_EQ(read.blocks.size(), 2u);
    EXPECT_EQ(read.blocks[0].bytes, model_header_block());
    EXPECT_EQ(read.blocks[1].bytes, every_byte_value());
}

INSTANTIATE_TEST_SUITE_P(Table, EveryTape, testing::Combine(testing::ValuesIn(forms), testing::ValuesIn(variants)),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- the model's own rows ------------------------------------------------------

// A tape of fixed cells made here, not by the program: leader, header
// block, silence, leader, data block, silence.
template <typename Cell>
SampledSignal tape_of_cells(double rate, double leader_seconds, Cell cell)
{
    SampledSignal s;
    s.sample_rate = rate;
    auto silence = [&](double seconds) { s.samples.insert(s.samples.end(), static_cast<std::size_t>(seconds * rate), 0.0f); };
    auto bits = [&](int bit) {
        const std::vector<float> c = cell(bit);
        s.samples.insert(s.samples.end(), c.begin(), c.end());
    };
    auto block = [&](const Bytes& bytes) {
        const std::size_t one_length = cell(1).size();
        const auto leader_cells = static_cast<std::size_t>(leader_seconds * rate) / one_length;
        for (std::size_t i = 0; i < leader_cells; ++i) bits(1);
        for (const std::uint8_t b : bytes) {
            bits(0);
            for (int i = 0; i < 8; ++i) bits((b >> i) & 1);
            bits(1);
            bits(1);
        }
    };
    silence(1.0);
    block(model_header_block());
    silence(0.5);
    block(every_byte_value());
    silence(0.5);
    return s;
}

// Runs of -1 and +1 samples: (false, n) is n low samples.
std::vector<float> runs(std::initializer_list<std::pair<bool, int>> list)
{
    std::vector<float> out;
    for (const auto& r : list) out.insert(out.end(), static_cast<std::size_t>(r.second), r.first ? 1.0f : -1.0f);
    return out;
}

// The 2400-baud cells the program wrote before: at 11025 Hz a 0 bit of 2
// low and 3 high samples and a 1 bit of low, high, low, high, low; the
// 16-bit form repeated each sample 4 times, the 3600-baud form 3 times at
// 44100 Hz.
SampledSignal former_2400_tape(int repeat, double rate)
{
    return tape_of_cells(rate, 6.0, [repeat](int bit) {
        return bit == 0 ? runs({{false, 2 * repeat}, {true, 3 * repeat}})
                        : runs({{false, repeat}, {true, repeat}, {false, repeat}, {true, repeat}, {false, repeat}});
    });
}

// The classic tape: whole cycles of a sine at 43200 Hz, high half first; a
// 0 bit one cycle of the low tone, a 1 bit two of the high one.
SampledSignal sine_tape(int baud)
{
    const double rate = 43200;
    const int zero_length = static_cast<int>(rate / baud);
    return tape_of_cells(rate, 1.5, [zero_length](int bit) {
        const int cycles = bit == 0 ? 1 : 2;
        const int length = zero_length / cycles;
        std::vector<float> out;
        for (int c = 0; c < cycles; ++c) {
            for (int i = 0; i < length; ++i) {
                out.push_back(static_cast<float>(0.9 * std::sin(2 * 3.14159265358979323846 * i / length)));
            }
        }
        return out;
    });
}

struct ControlCase {
    const char* name;
    SampledSignal (*tape)();
    bool invert;
    ReadFault fault;  // none: reads both blocks byte-exact
};

void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderModel : public testing::TestWithParam<ControlCase> {};

TEST_P(ReaderModel, TellsTapesThatLoadFromTapesThatDoNot)
{
    const ControlCase& c = GetParam();
    DirectPath path;
    path.invert = c.invert;
    const TapeRead read = read_msx_tape(direct_path(c.tape(), path), {16, 256});
    EXPECT_EQ(read.fault, c.fault) << read.describe();
    if (c.fault == ReadFault::none) {
        ASSERT_EQ(read.blocks.size(), 2u);
        EXPECT_EQ(read.blocks[0].bytes, model_header_block());
        EXPECT_EQ(read.blocks[1].bytes, every_byte_value());
    } else {
        ASSERT_FALSE(read.blocks.empty());
        EXPECT_FALSE(read.blocks[0].locked);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ReaderModel,
    testing::Values(
        ControlCase{"former_2400_8_bit_never_locks", [] { return former_2400_tape(1, 11025); }, false,
                    ReadFault::no_lock},
        ControlCase{"former_2400_8_bit_inverted_never_locks", [] { return former_2400_tape(1, 11025); }, true,
                    ReadFault::no_lock},
        ControlCase{"former_2400_16_bit_never_locks", [] { return former_2400_tape(4, 44100); }, false,
                    ReadFault::no_lock},
        ControlCase{"former_2400_16_bit_inverted_never_locks", [] { return former_2400_tape(4, 44100); }, true,
                    ReadFault::no_lock},
        ControlCase{"sine_1200_reads", [] { return sine_tape(1200); }, false, ReadFault::none},
        ControlCase{"sine_1200_inverted_reads", [] { return sine_tape(1200); }, true, ReadFault::none},
        ControlCase{"sine_2400_reads", [] { return sine_tape(2400); }, false, ReadFault::none},
        ControlCase{"sine_2400_inverted_reads", [] { return sine_tape(2400); }, true, ReadFault::none},
        ControlCase{"program_1200_tape_reads", [] { return program_tape({"1200", 1200, false, false}); }, false,
                    ReadFault::none}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

}  // namespace
