// The MP3 the program makes, played by an MP3 player into the MSX: the
// real LAME's decoder turns it back into samples, and the timing model of
// the MSX BIOS's cassette routines reads them. Every block of the tape must
// load, at every speed and form, in both polarities, at the lowest bitrate
// the program offers and at the highest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "signal/wav_reader.h"
#include "support/cas_blocks.h"
#include "support/msx_cassette_input.h"
#include "support/msx_tape_reader_model.h"
#include "support/tool_runner.h"

namespace {

struct Mp3Case {
    const char* name;
    std::vector<std::string> options;
    SignalForm form;
    bool inverted;
};

void PrintTo(const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

// The decoded MP3 as the model's signal: LAME gives back a 16-bit WAV of
// the MP3's one channel.
SampledSignal decoded_mp3(const std::string& path)
{
    const Bytes wav = read_file_bytes(path);
    const WavReadResult r = read_wav(wav.data(), wav.size(), wav.size());
    if (r.verdict != WavVerdict::ok || r.description.encoding != WavEncoding::pcm_s16) {
        ADD_FAILURE() << path << " is no 16-bit WAV: " << r.reason;
        return {};
    }
    const WavDescription& d = r.description;
    const Bytes data(wav.begin() + static_cast<long>(d.data_offset),
                     wav.begin() + static_cast<long>(d.data_offset + d.data_bytes));
    return sampled_signal(data, d.block_align, d.sample_rate);
}

class Mp3Tape : public testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Tape, LoadsThroughTheBiosModel)
{
    const Mp3Case& c = GetParam();
    ScratchDirectory dir;
    write_file_bytes(dir.file("game.bas"), bas_image(400));
    std::vector<std::string> arguments = {"-q", "--no-play"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"/e", "game.bas"});
    const ToolResult encoded = run_tonelux(arguments, "", dir.path());
    ASSERT_EQ(encoded.status, 0) << encoded.output;
    const std::vector<TapeBlock> carried = wav_blocks(dir.file("game.wav"), c.form, c.inverted);
    ASSERT_EQ(carried.size(), 2u);

    const ToolResult back = run_program_in("lame", {"--silent", "--decode", "game.mp3", "back.wav"}, "", dir.path());
    ASSERT_EQ(back.status, 0) << back.errors;
    const SampledSignal played = decoded_mp3(dir.file("back.wav"));
    ASSERT_FALSE(played.samples.empty());

    const std::vector<std::size_t> sizes = {carried[0].bytes.size(), carried[1].bytes.size()};
    // An ideal input stage, and one that reconstructs the samples as a DAC
    // does and couples them through a high-pass, as a real cassette port
    // does.
    AnalogPath analog;
    analog.high_pass_hz = 100;
    const CassetteBit inputs[2] = {direct_path(played, DirectPath{}), analog_path(played, analog)};
    const char* input_names[2] = {"direct", "analog"};
    for (int i = 0; i < 2; ++i) {
        const TapeRead read = read_msx_tape(inputs[i], sizes);
        ASSERT_EQ(read.fault, ReadFault::none) << input_names[i] << ": " << read.describe();
        ASSERT_EQ(read.blocks.size(), 2u) << input_names[i];
        EXPECT_EQ(read.blocks[0].bytes, carried[0].bytes) << input_names[i];
        EXPECT_EQ(read.blocks[1].bytes, carried[1].bytes) << input_names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mp3Tape,
    testing::Values(
        Mp3Case{"b1200_8_bit_192", {"--baud=1200", "--bits=8", "--normal", "--mp3=192"}, SignalForm::eight_bit_1200,
                false},
        Mp3Case{"b1200_8_bit_inverted_192", {"--baud=1200", "--bits=8", "--inverted", "--mp3=192"},
                SignalForm::eight_bit_1200, true},
        Mp3Case{"b1200_16_bit_192", {"--baud=1200", "--bits=16", "--normal", "--mp3=192"},
                SignalForm::sixteen_bit_1200, false},
        Mp3Case{"b2400_192", {"--baud=2400", "--normal", "--mp3=192"}, SignalForm::sixteen_bit_2400, false},
        Mp3Case{"b2400_inverted_192", {"--baud=2400", "--inverted", "--mp3=192"}, SignalForm::sixteen_bit_2400, true},
        Mp3Case{"b3600_192", {"--baud=3600", "--normal", "--mp3=192"}, SignalForm::sixteen_bit_3600, false},
        Mp3Case{"b3600_inverted_192", {"--baud=3600", "--inverted", "--mp3=192"}, SignalForm::sixteen_bit_3600,
                true},
        Mp3Case{"b3600_320", {"--baud=3600", "--normal", "--mp3=320"}, SignalForm::sixteen_bit_3600, false},
        Mp3Case{"b3600_inverted_320", {"--baud=3600", "--inverted", "--mp3=320"}, SignalForm::sixteen_bit_3600,
                true}),
    [](const testing::TestParamInfo<Mp3Case>& info) { return std::string(info.param.name); });

}  // namespace
