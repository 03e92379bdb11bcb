#include "signal/signal_forms.h"

namespace {

constexpr std::uint32_t rate_8bit = 11025;
constexpr std::uint32_t rate_16bit = 44100;
// 16-bit frames per 8-bit sample: the 16-bit form of the 1200-baud tape is
// the 8-bit tape with every sample lasting exactly as long.
constexpr std::uint32_t frames_per_8bit_sample = rate_16bit / rate_8bit;  // 4

// Durations, in 8-bit samples, of the units every tape has had: 2 s, 1 s,
// 1 s and 25 samples of silence; 6 s and 1 s of sync tone (whole cells).
constexpr std::uint32_t long_silence_8bit = 2 * rate_8bit;
constexpr std::uint32_t short_silence_8bit = rate_8bit;
constexpr std::uint32_t final_silence_8bit = rate_8bit + 25;
constexpr std::uint32_t long_sync_seconds = 6;
constexpr std::uint32_t short_sync_seconds = 1;

// The 3600-baud tape keeps the silence and sync durations it has always
// had, which were three quarters of the others' (the 2400-baud tape played
// in three quarters of the time): 1.5 s, 0.75 s, 0.75 s + 18.75 ms of
// silence, 4.5 s and 0.75 s of sync in as many whole cells as fit.
constexpr std::uint32_t frames_3600_per_8bit_sample = 3;
constexpr std::uint8_t cell_frames_3600 = 16;

// Lows and highs of the new 2400 and 3600 signals stay below full scale:
// a decoder that negates each 16-bit sample's top byte as a signed byte
// (castools' wav2cas does) overflows on -32768 and reads nothing.
constexpr std::int32_t new_signal_level = 32000;

constexpr SignalFormDefinition definitions[signal_form_count] = {
    // 1200 baud, 8-bit: a 0 bit is one square period of 5 low and 5 high
    // samples, a 1 bit two periods of 2 low and 3 high: 1102.5 and 2205 Hz,
    // the MSX's 1200/2400 Hz tones as near as whole samples allow. Speed
    // x0.85-1.60, 6.5 us of jitter in the tests' BIOS model.
    {"1200 baud, 8-bit", rate_8bit, 1, 10,
     {{{false, 5}, {true, 5}}, 2},
     {{{false, 2}, {true, 3}, {false, 2}, {true, 3}}, 4},
     -128, 127,
     long_silence_8bit, short_silence_8bit, final_silence_8bit,
     long_sync_seconds * rate_8bit / 10, short_sync_seconds * rate_8bit / 10},
    // 1200 baud, 16-bit: the same cells, each sample 4 frames, at full
    // scale as the 16-bit tape has always been.
    {"1200 baud, 16-bit", rate_16bit, 4, 40,
     {{{false, 20}, {true, 20}}, 2},
     {{{false, 8}, {true, 12}, {false, 8}, {true, 12}}, 4},
     -32768, 32767,
     long_silence_8bit * frames_per_8bit_sample, short_silence_8bit * frames_per_8bit_sample,
     final_silence_8bit * frames_per_8bit_sample,
     long_sync_seconds * rate_8bit / 10, short_sync_seconds * rate_8bit / 10},
    // 2400 baud, 16-bit, 2205 cells per second: a 0 bit is 8 low and 12
    // high frames (181 + 272 us), a 1 bit two equal cycles of 5 low and 5
    // high (227 us each), so the sync tone is one steady cycle the BIOS
    // locks on. The old 1 bit (low, high, low, high, low at 11025 Hz) gave
    // cycles of 2 and 3 samples in turn and never locked. Measured with the
    // tests' BIOS model, in both polarities: speed x0.50-1.26, 8 us of
    // jitter, comparator offset -0.75..+0.75.
    {"2400 baud, 16-bit", rate_16bit, 4, 20,
     {{{false, 8}, {true, 12}}, 2},
     {{{false, 5}, {true, 5}, {false, 5}, {true, 5}}, 4},
     -new_signal_level, new_signal_level,
     long_silence_8bit * frames_per_8bit_sample, short_silence_8bit * frames_per_8bit_sample,
     final_silence_8bit * frames_per_8bit_sample,
     long_sync_seconds * rate_16bit / 20, short_sync_seconds * rate_16bit / 20},
    // 3600 baud, 16-bit, 2756.25 cells per second: a 0 bit is 8 low and 8
    // high frames (181 + 181 us), a 1 bit two cycles of 5 low and 3 high
    // (181 us each). Every low lasts at least 113 us, longer than the BIOS
    // takes to look at the input again after an edge (up to 90 us); the old
    // 3600-baud lows of 68 us were read only by luck. Cells of exactly 3600
    // baud (12.25 frames) failed the timing model; this is the fastest
    // whole-frame pair that passes all of it.
    {"3600 baud, 16-bit", rate_16bit, 4, cell_frames_3600,
     {{{false, 8}, {true, 8}}, 2},
     {{{false, 5}, {true, 3}, {false, 5}, {true, 3}}, 4},
     -new_signal_level, new_signal_level,
     long_silence_8bit * frames_3600_per_8bit_sample, short_silence_8bit * frames_3600_per_8bit_sample,
     final_silence_8bit * frames_3600_per_8bit_sample,
     long_sync_seconds * rate_8bit * frames_3600_per_8bit_sample / cell_frames_3600,
     short_sync_seconds * rate_8bit * frames_3600_per_8bit_sample / cell_frames_3600},
};

}  // namespace

const SignalFormDefinition& signal_form_definition(SignalForm form)
{
    const auto index = static_cast<int>(form);
    return definitions[index < signal_form_count ? index : 0];
}

SignalForm signal_form_for(std::int32_t baud, bool wide_output)
{
    if (baud == 3600) {
        return SignalForm::sixteen_bit_3600;
    }
    if (baud == 2400) {
        return SignalForm::sixteen_bit_2400;
    }
    return wide_output ? SignalForm::sixteen_bit_1200 : SignalForm::eight_bit_1200;
}

double signal_form_baud(SignalForm form)
{
    const SignalFormDefinition& d = signal_form_definition(form);
    return static_cast<double>(d.sample_rate) / d.cell_frames;
}
