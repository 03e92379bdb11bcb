// The decoder through the public API gives what /d gives for the same
// recording: the report's text, the verdict or the error with its detail,
// every file under its name and the CAS, whatever the pieces it is fed in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/api_decoding.h"
#include "support/degraded_recording.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"
#include "tonelux/tonelux.h"

namespace {

// Makes the two blocks of one file on tape: a 16-byte header block, ten times the identification
// and six name characters, then the data. A short name is filled with spaces, so "game" gets two,
// and a longer one is cut after six.
std::vector<ClassicBlock> classic_file(std::uint8_t identification, const std::string& name, const Bytes& data)
{
    Bytes header(10, identification);
    for (std::size_t i = 0; i < 6; ++i) {
        header.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    }
    return {{true, header}, {false, data}};
}

// These constants are built in the order they stand here, and classic_bin_data reads small_bin, so
// it has to come after it. The ranges fit the lengths: C000h to C3FFh is 1024 bytes, B000h to
// B1FFh is 512.
const Bytes small_bas = bas_image(300);
const Bytes small_asc = asc_image(700);
const Bytes small_bin = bin_image(0xC000, 0xC3FF, 0xC000, 1024);
const Bytes second_bin = bin_image(0xB000, 0xB1FF, 0xB000, 512, 9);
// Drops the first byte of the BIN header: on tape a binary's data block begins with its 6 address
// bytes, and the header block's identification tells the kind.
const Bytes classic_bin_data = slice(small_bin, 1, small_bin.size() - 1);

// The cuts in cases() are counted in samples of this tape. It runs at 43200 Hz, so a bit at 1200
// baud takes 36 samples and a byte of 11 bits 396.
Recording classic_bin()
{
    return classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false);
}

// `wav` is a function, so an input is made when its test runs. The table itself is built while the
// tests are being registered, and encoding there would slow down each start of the test program.
struct Case {
    const char* name;
    std::function<Bytes()> wav;
    int status;  // what /d ends with, written out so that both sides agreeing on a wrong one fails
};

// A WAV whose fmt chunk says `rate`.
Bytes wav_at_rate(std::uint32_t rate, std::size_t samples = 2000)
{
    return to_wav(Recording{rate, std::vector<float>(samples, 0.0f)}, 16, 1);
}

// The data chunk ahead of fmt, running `cut` bytes past the end of the
// file: the reader learns that only from the file's length.
Bytes data_chunk_first(std::size_t samples, std::size_t cut)
{
    // The header is taken to be 44 bytes: 12 of RIFF, a fmt chunk of 24, then the data chunk at
    // 36. With fmt moved to the end, a cut of 30 takes all of its 24 bytes and the last 6 bytes of
    // the samples; a cut of 0 leaves both chunks whole.
    const Bytes wav = wav_at_rate(11025, samples);
    Bytes moved = slice(wav, 0, 12);
    const Bytes data = slice(wav, 36, wav.size() - 36);
    moved.insert(moved.end(), data.begin(), data.end());
    const Bytes fmt = slice(wav, 12, 24);
    moved.insert(moved.end(), fmt.begin(), fmt.end());
    moved.resize(moved.size() - cut);
    return moved;
}

// The program's WAVs and recordings in the classic form, clean and
// degraded, and files that are no tape at all.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"bas_1200_8_bit", [] { return encode_with_program({{"game.bas", small_bas}}, {"-e"}, "111n", "game.wav"); },
         0},
        {"asc_1200_16_bit_inverted",
         [] { return encode_with_program({{"list.asc", small_asc}}, {"-e"}, "122n", "list.wav"); }, 0},
        {"bin_2400", [] { return encode_with_program({{"prog.bin", small_bin}}, {"-e"}, "21n", "prog.wav"); }, 0},
        {"rom_3600_inverted",
         [] { return encode_with_program({{"cart.rom", rom_image(32768, 0x4010)}}, {"-e"}, "32n", "cart.wav"); }, 0},
        {"multi_chained_bins_2400",
         [] {
             return encode_with_program({{"prog.bin", small_bin}, {"next.bin", second_bin}}, {"-m"}, "21n",
                                        "prog.wav");
         },
         0},
        {"turbo_bin_level_2",
         [] { return encode_with_program({{"prog.bin", small_bin}}, {"-e", "--turbo=2"}, "21n", "prog.wav"); }, 0},
        {"classic_bin_8_bit", [] { return to_wav(classic_bin(), 8); }, 0},
        {"classic_bin_with_noise_and_hum",
         [] {
             Recording r = classic_bin();
             add_white_noise(r, 20.0, 7);
             add_hum(r, 50.0, -12.0);
             return to_wav(r, 16);
         },
         0},
        {"dropout_leaves_bytes_in_doubt",
         [] {
             Recording r = classic_bin();
             dropout(r, 12.3, 20.0);
             return to_wav(r, 8);
         },
         23},
        {"cut_in_its_data_block",
         [] {
             Recording r = classic_bin();
             // Takes one second off the end, 43200 samples, and then half the length of 1031 bytes
             // at 11 bits and 36 samples a bit, 204138 samples, so the recording stops in the
             // middle of the data block.
             r.samples.resize(r.samples.size() - 43200 - 1031 * 11 * 36 / 2);
             return to_wav(r, 8);
         },
         23},
        {"starts_inside_a_block",
         [] {
             Recording r = classic_bin();
             // Skips 557286 samples. The terms with 396 are the 16 bytes of the header block and
             // 100 bytes of the data block; those with 18 count cycles of half a bit. The last 150
             // samples are 4 bits of 36 and 6 samples more, so the recording begins inside a byte.
             r.samples.erase(r.samples.begin(), r.samples.begin() + 21600 + 86400 + 16000 * 18 + 16 * 396 + 43200 +
                                                    4000 * 18 + 100 * 396 + 150);
             return to_wav(r, 16, 2, true);
         },
         23},
        {"header_without_data_and_a_stray_block",
         [] {
             // classic_file gives a header and an empty data block; front() keeps the header
             // alone, so it announces a file whose data never comes. The block before it belongs
             // to no header.
             std::vector<ClassicBlock> blocks = {{true, text("stray block")},
                                                 classic_file(0xD3, "lonely", {}).front()};
             return to_wav(classic_tape(blocks, 1200, false), 8);
         },
         23},
        {"file_cut_inside_its_data_chunk",
         [] {
             Bytes wav = to_wav(classic_bin(), 8);
             // The sizes in the header stay as they were and promise 200000 bytes more than the
             // file has: at 8 bit, mono and 43200 Hz that is about 4.6 seconds.
             wav.resize(wav.size() - 200000);
             return wav;
         },
         23},
        {"silence_is_no_tape", [] { return wav_at_rate(44100); }, 23},
        {"no_wav_at_all", [] { return text("10 PRINT \"HELLO\"\r\n"); }, 20},
        {"shorter_than_a_riff_header", [] { return text("RIFF"); }, 20},
        {"rate_below_the_decoder", [] { return wav_at_rate(4000); }, 23},
        {"rate_above_the_decoder", [] { return wav_at_rate(384000); }, 23},
        {"format_tag_of_no_pcm",
         [] {
             Bytes wav = wav_at_rate(11025);
             // Offset 20 is the format tag, behind the 12 bytes of RIFF and the 8 of the fmt
             // chunk's own header. PCM is 1; the 2 must be refused although the rest of the header
             // is in order.
             put_word(wav, 20, 2);
             return wav;
         },
         23},
        {"data_chunk_first_and_cut", [] { return data_chunk_first(2000, 30); }, 23},
        // Longer than the head the reader looks at: the refusal is known
        // before the end, its reason only at the end.
        {"data_chunk_first_and_cut_past_the_head", [] { return data_chunk_first(600000, 30); }, 23},
        {"data_chunk_first_whole_past_the_head", [] { return data_chunk_first(600000, 0); }, 23},
    };
    return table;
}

struct Row {
    Case c;
    std::size_t chunk;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.c.name << " in pieces of " << r.chunk;
}

std::vector<Row> rows()
{
    std::vector<Row> out;
    for (const Case& c : cases()) {
        // Each case runs twice, because the result must not depend on how the bytes are cut. 4093
        // is 4 * 1023 + 1, so the cuts move on by one byte within a 4-byte frame from piece to
        // piece.
        out.push_back({c, std::size_t{1} << 30});  // the whole file at once
        out.push_back({c, 4093});                  // pieces that cut frames and the header
    }
    return out;
}

// The first check holds the program to the status written in the table; the others hold the
// library to the program. With equal counts and each of the program's names found, the library can
// have no extra file.
void expect_same(const Decoding& api, const Decoding& program, int status)
{
    EXPECT_EQ(program.status, status) << program.report << program.detail;
    EXPECT_EQ(api.status, program.status);
    EXPECT_EQ(api.detail, program.detail);
    EXPECT_EQ(api.report, program.report);
    EXPECT_EQ(api.files.size(), program.files.size());
    for (const auto& [name, bytes] : program.files) {
        const auto it = api.files.find(name);
        // Ends this helper when the name is missing, since the next line would dereference the end
        // iterator. The calling test goes on.
        ASSERT_NE(it, api.files.end()) << "no " << name << " from the library";
        EXPECT_EQ(it->second, bytes) << name;
    }
}

class DecoderLikeTheProgram : public testing::TestWithParam<Row> {};

// Both sides get the same bytes and the same name; the name matters because the report quotes it.
TEST_P(DecoderLikeTheProgram, SameReportVerdictFilesAndCas)
{
    const Row& row = GetParam();
    const Bytes wav = row.c.wav();
    const Decoding program = decode_with_program(wav, "tape.wav");
    expect_same(decode_with_api(wav, "tape.wav", row.chunk), program, row.c.status);
}

// Builds test names such as bin_2400_whole and bin_2400_pieces. GoogleTest wants them unique and
// made of letters, digits and underscores, so a new case needs such a name. The limit of 1000000
// merely parts 4093 from the size that stands for the whole file.
INSTANTIATE_TEST_SUITE_P(Table, DecoderLikeTheProgram, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.c.name) + "_" +
                                    (info.param.chunk > 1000000 ? "whole" : "pieces");
                         });

// Pieces of one byte put a cut at each possible place, within the WAV header as well as within
// samples.
TEST(DecoderFedByteByByte, GivesWhatTheWholeFileGives)
{
    const Bytes wav = encode_with_program({{"game.bas", small_bas}}, {"-e"}, "111n", "game.wav");
    const Decoding program = decode_with_program(wav, "game.wav");
    expect_same(decode_with_api(wav, "game.wav", 1), program, 0);
}

// Raw samples: the same recording as the WAV's 16-bit samples gives the
// same report (the recording line says 16 bit, as for the WAV).
struct SamplesCase {
    const char* name;
    // Has to give a 16-bit WAV: its samples go to the program as a file and to the library as raw
    // values, and the two reports are compared word for word, bit depth included.
    std::function<Bytes()> wav16;
    int status;
};

void PrintTo(const SamplesCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecoderFedSamples : public testing::TestWithParam<SamplesCase> {};

TEST_P(DecoderFedSamples, LikeTheProgramOnTheirWav)
{
    const SamplesCase& c = GetParam();
    const Bytes wav = c.wav16();
    const Decoding program = decode_with_program(wav, "tape.wav");
    expect_same(decode_samples_with_api(wav, "tape.wav", 1000), program, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecoderFedSamples,
    testing::Values(
        SamplesCase{"stereo_program_tape_2400",
                    [] { return encode_with_program({{"prog.bin", small_bin}}, {"-e"}, "21n", "prog.wav"); }, 0},
        SamplesCase{"mono_with_wow_and_flutter",
                    [] { return to_wav(wow_and_flutter(classic_bin(), 0.02, 0.5, 0.005, 8.0), 16); }, 0},
        SamplesCase{"mono_dropout",
                    [] {
                        Recording r = classic_bin();
                        dropout(r, 12.3, 20.0);
                        return to_wav(r, 16);
                    },
                    23}),
    [](const testing::TestParamInfo<SamplesCase>& info) { return std::string(info.param.name); });

// Raw decoders refuse what the decoder cannot take, with the WAV's words
// for a rate.
struct RawRefusal {
    const char* name;
    std::uint32_t rate;
    unsigned channels;
    std::string detail;
};

void PrintTo(const RawRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class DecoderRefusesRaw : public testing::TestWithParam<RawRefusal> {};

TEST_P(DecoderRefusesRaw, WithError23AndItsDetail)
{
    const RawRefusal& c = GetParam();
    // Starts as its own address, a value that is not null, so that the last check shows the failed
    // call has set the pointer to null. It points at no decoder and must not be used as one.
    tl_decoder* d = reinterpret_cast<tl_decoder*>(&d);
    tl_status status{};
    EXPECT_EQ(tl_decoder_create(c.rate, c.channels, "mic", &d, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(status.code, TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(std::string(status.detail), c.detail);
    EXPECT_EQ(d, nullptr);
}

// The rates lie one outside the limits, and so do the channel counts 0 and 3. In each row the
// other argument is valid, so the refusal has a single cause.
INSTANTIATE_TEST_SUITE_P(
    Table, DecoderRefusesRaw,
    testing::Values(RawRefusal{"rate_too_low", 7999, 1, " sample rate 7999 Hz lies outside 8000..192000 Hz\n"},
                    RawRefusal{"rate_too_high", 192001, 2, " sample rate 192001 Hz lies outside 8000..192000 Hz\n"},
                    RawRefusal{"no_channel", 44100, 0, " 0 channels lie outside 1..2\n"},
                    RawRefusal{"three_channels", 44100, 3, " 3 channels lie outside 1..2\n"}),
    [](const testing::TestParamInfo<RawRefusal>& info) { return std::string(info.param.name); });

TEST(DecoderRaw, RatesAtTheLimitsAreTaken)
{
    for (std::uint32_t rate : {8000u, 192000u}) {
        tl_decoder* d = nullptr;
        tl_status status{};
        EXPECT_EQ(tl_decoder_create(rate, 1, nullptr, &d, &status), 0) << status.detail;
        EXPECT_NE(d, nullptr);
        tl_decoder_destroy(d);
    }
}

// Events: blocks as they are read, while the recording is still being
// fed; files and the last position at the end.
TEST(DecoderEvents, BlocksComeWhileFeedingAndFilesAtTheEnd)
{
    const Bytes wav = encode_with_program({{"prog.bin", small_bin}, {"next.bin", second_bin}}, {"-m"}, "21n",
                                          "prog.wav");
    tl_decoder* d = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create_wav("prog.wav", &d, &status), 0);
    std::size_t blocks_while_feeding = 0;
    double last_progress = -1.0;
    std::size_t progress_events = 0;
    std::vector<tl_event> blocks;
    // 65536 bytes are 16384 stereo frames of 4 bytes, about 0.37 seconds. Events are taken after
    // each piece, since untaken progress runs together into one event, as
    // ProgressNotTakenIsOneEvent shows.
    constexpr std::size_t chunk = 65536;
    for (std::size_t at = 0; at < wav.size(); at += chunk) {
        ASSERT_EQ(tl_decoder_feed_wav(d, wav.data() + at, std::min(chunk, wav.size() - at), &status), 0);
        tl_event e;
        // A file event is passed over here and not counted, so one that came too early would make
        // the comparison with file_count fail later.
        while (tl_decoder_next_event(d, &e) == 1) {
            if (e.type == TL_EVENT_BLOCK) {
                ++blocks_while_feeding;
                blocks.push_back(e);
            } else if (e.type == TL_EVENT_PROGRESS) {
                EXPECT_GT(e.time, last_progress);
                last_progress = e.time;
                ++progress_events;
            }
        }
    }
    ASSERT_EQ(tl_decoder_finish(d, &status), 0) << status.detail;
    std::vector<std::size_t> files;
    tl_event e;
    // Finishing can still bring blocks, so they join the same list; together they have to match
    // block_count.
    while (tl_decoder_next_event(d, &e) == 1) {
        if (e.type == TL_EVENT_FILE) {
            files.push_back(e.index);
        } else if (e.type == TL_EVENT_BLOCK) {
            blocks.push_back(e);
        }
    }
    tl_decode_result result{};
    ASSERT_EQ(tl_decoder_result(d, &result, &status), 0);
    // Without this the test would also pass for a decoder that keeps back its blocks until
    // tl_decoder_finish.
    EXPECT_GT(blocks_while_feeding, 0u);
    EXPECT_EQ(blocks.size(), result.block_count);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].index, i);
        EXPECT_EQ(blocks[i].in_doubt, 0);
        if (i > 0) {
            EXPECT_GT(blocks[i].time, blocks[i - 1].time);
        }
    }
    // last_progress comes from the feeding loop alone, so the position has to be within 0.2
    // seconds of the recording's end before the decoder is finished.
    EXPECT_GT(progress_events, 10u);
    // The WAV's samples: its length after the 44-byte header, 4 bytes a frame.
    EXPECT_NEAR(last_progress, (wav.size() - 44) / 4 / 44100.0, 0.2);
    ASSERT_EQ(files.size(), result.file_count);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i], i);
    }
    // As the report's first paragraph says (the loader's blocks, measured).
    const std::string report = tl_decoder_report(d);
    // The report's rate is compared with the measured value in the result, not with 2400: the
    // measurement only has to lie between 2000 and 2600.
    EXPECT_NE(report.find(", " + std::to_string(result.baud) + " baud, normal polarity\n"), std::string::npos)
        << report;
    EXPECT_GT(result.baud, 2000);
    EXPECT_LT(result.baud, 2600);
    EXPECT_EQ(result.inverted, 0);
    tl_decoded_file f{};
    ASSERT_EQ(tl_decoder_file(d, result.file_count - 1, &f, &status), 0);
    // The output name follows the WAV's name, with a number for the second program, and not the
    // input's name next.bin.
    EXPECT_STREQ(f.output_name, "prog_2.bin");
    EXPECT_EQ(Bytes(f.bytes, f.bytes + f.size), second_bin);
    tl_decoder_destroy(d);
}

TEST(DecoderEvents, ProgressNotTakenIsOneEvent)
{
    tl_decoder* d = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create(44100, 1, nullptr, &d, &status), 0);
    const std::vector<std::int16_t> silence(441, 0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(tl_decoder_feed_s16(d, silence.data(), silence.size(), &status), 0);
    }
    tl_event e{};
    ASSERT_EQ(tl_decoder_next_event(d, &e), 1);
    EXPECT_EQ(e.type, TL_EVENT_PROGRESS);
    EXPECT_NEAR(e.time, 10.0, 1e-9);
    EXPECT_EQ(tl_decoder_next_event(d, &e), 0);
    tl_decoder_destroy(d);
}

// The memory guard: a lowered limit gives the recording up as /d gives up
// one that makes more bytes than any tape, and every later call says so.
TEST(DecoderGuard, TooManyBytesEndsTheRecording)
{
    const Bytes wav = to_wav(classic_bin(), 8);
    tl_decoder* d = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create_wav("tape.wav", &d, &status), 0);
    // The header block (16 bytes), read by each of the decoder's four
    // tracks, passes it.
    ASSERT_EQ(tl_decoder_limit_bytes(d, 20, &status), 0);
    int fed = 0;
    std::size_t at = 0;
    // Stops at the first error. The step is still made after the failing piece, so `at` counts
    // that piece in, and the check against wav.size() below asks for at least one byte never fed.
    for (; at < wav.size() && fed == 0; at += 8192) {
        fed = tl_decoder_feed_wav(d, wav.data() + at, std::min<std::size_t>(8192, wav.size() - at), &status);
    }
    EXPECT_EQ(fed, TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_LT(at, wav.size());  // given up before the end
    EXPECT_STREQ(status.detail, " The recording makes far more bytes than any tape holds\n");
    // The error sticks: ten more bytes, too few for any block, and the finish give the same code.
    EXPECT_EQ(tl_decoder_feed_wav(d, wav.data(), 10, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(tl_decoder_finish(d, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_STREQ(status.detail, " The recording makes far more bytes than any tape holds\n");
    // The recording line /d shows before it gives up, for the bytes fed.
    EXPECT_EQ(std::string(tl_decoder_report(d)),
              "\n Decoding \"tape.wav\": 43200 Hz, 8 bit, 1 channel, 00:10 (the file ends before its data does)\n");
    tl_buffer cas{};
    EXPECT_EQ(tl_decoder_cas(d, &cas, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(cas.data, nullptr);
    tl_decoder_destroy(d);
}

// Misuse is refused with error 1 and changes nothing.
TEST(DecoderMisuse, CallsOutOfOrder)
{
    tl_decoder* raw = nullptr;
    tl_decoder* wav = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create(44100, 2, "mic", &raw, &status), 0);
    ASSERT_EQ(tl_decoder_create_wav("tape.wav", &wav, &status), 0);
    const std::uint8_t byte = 0;
    const std::int16_t frame[2] = {0, 0};
    tl_decode_result result{};
    EXPECT_EQ(tl_decoder_result(raw, &result, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " the decoder has not been finished yet\n");
    EXPECT_EQ(tl_decoder_feed_wav(raw, &byte, 1, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_EQ(tl_decoder_feed_s16(wav, frame, 1, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_EQ(tl_decoder_feed_s16(raw, nullptr, 1, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_EQ(tl_decoder_feed_s16(nullptr, frame, 1, &status), TL_ERROR_INCORRECT_PARAMETER);
    // The same decoder still takes a proper frame, so the refused calls before have left it
    // usable.
    EXPECT_EQ(tl_decoder_feed_s16(raw, frame, 1, &status), 0);
    // One silent frame holds no tape, hence error 23, yet the decoder counts as finished: feeding
    // is refused from here on, and a second finish gives the same verdict again.
    EXPECT_EQ(tl_decoder_finish(raw, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_STREQ(status.detail, " No MSX tape signal was found in the recording\n");
    EXPECT_EQ(tl_decoder_feed_s16(raw, frame, 1, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " the decoder has finished: no more of the recording can be fed\n");
    EXPECT_EQ(tl_decoder_finish(raw, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(std::string(tl_decoder_report(raw)), "\n Decoding \"mic\": 44100 Hz, 16 bit, 2 channels, 00:00\n");
    tl_decoded_file f{};
    EXPECT_EQ(tl_decoder_file(raw, 0, &f, &status), TL_ERROR_INCORRECT_PARAMETER);
    EXPECT_STREQ(status.detail, " file 0 asked for: the tape holds 0\n");
    tl_decoder_destroy(raw);
    // This one was never finished; destroying has to work in that state, and on null as well.
    tl_decoder_destroy(wav);
    tl_decoder_destroy(nullptr);
}

}  // namespace

namespace {

// The same guard on raw samples, and lowered before the first byte of a
// WAV's header: it holds from the first samples on.
TEST(DecoderGuard, RawSamplesAndAWavFedWhole)
{
    const Recording r = classic_tape(classic_file(0xD0, "game", classic_bin_data), 1200, false);
    tl_decoder* raw = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create(r.rate, 1, "line", &raw, &status), 0);
    ASSERT_EQ(tl_decoder_limit_bytes(raw, 20, &status), 0);
    // Raising it again is no way round it.
    ASSERT_EQ(tl_decoder_limit_bytes(raw, std::uint64_t{1} << 40, &status), 0);
    int fed = 0;
    for (std::size_t at = 0; at < r.samples.size() && fed == 0; at += 4096) {
        fed = tl_decoder_feed_float(raw, r.samples.data() + at, std::min<std::size_t>(4096, r.samples.size() - at),
                                    &status);
    }
    EXPECT_EQ(fed, TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_STREQ(status.detail, " The recording makes far more bytes than any tape holds\n");
    tl_decoder_destroy(raw);

    const Bytes wav = to_wav(r, 8);
    tl_decoder* whole = nullptr;
    ASSERT_EQ(tl_decoder_create_wav("tape.wav", &whole, &status), 0);
    // Set before the first byte is fed, when the decoder cannot know the WAV's rate yet, so the
    // limit has to be kept until decoding begins.
    ASSERT_EQ(tl_decoder_limit_bytes(whole, 20, &status), 0);
    EXPECT_EQ(tl_decoder_feed_wav(whole, wav.data(), wav.size(), &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    EXPECT_EQ(tl_decoder_finish(whole, &status), TL_ERROR_WAV_NOT_PROCESSABLE);
    // The bytes were handed over in one call, so the line gives the full 22 seconds and no note of
    // a cut, unlike the test that feeds pieces.
    EXPECT_EQ(std::string(tl_decoder_report(whole)), "\n Decoding \"tape.wav\": 43200 Hz, 8 bit, 1 channel, 00:22\n");
    tl_decoder_destroy(whole);
}

}  // namespace

namespace {

// What each decoded file tells, as the report says it.
TEST(DecoderFiles, FieldsOfABinaryAndOfTheLoaderItTravelledBehind)
{
    const Bytes wav = encode_with_program({{"prog.bin", small_bin}}, {"-e"}, "21n", "prog.wav");
    tl_decoder* d = nullptr;
    tl_status status{};
    ASSERT_EQ(tl_decoder_create_wav("prog.wav", &d, &status), 0);
    ASSERT_EQ(tl_decoder_feed_wav(d, wav.data(), wav.size(), &status), 0);
    ASSERT_EQ(tl_decoder_finish(d, &status), 0) << status.detail;
    tl_decode_result result{};
    ASSERT_EQ(tl_decoder_result(d, &result, &status), 0);
    // file_count - 1 below would wrap to a huge index if no file had been found.
    ASSERT_GE(result.file_count, 1u);
    tl_decoded_file bin{};
    ASSERT_EQ(tl_decoder_file(d, result.file_count - 1, &bin, &status), 0);
    EXPECT_EQ(bin.kind, TL_KIND_BIN);
    EXPECT_STREQ(bin.output_name, "prog.bin");
    EXPECT_STREQ(bin.tape_name, "prog");
    // The raw name keeps the spaces that fill it to six characters, while tape_name comes without
    // them. It is read by its length, so it needs no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin.tape_name_bytes), 6), "prog  ");
    EXPECT_EQ(bin.has_addresses, 1);
    EXPECT_EQ(bin.start, 0xC000);
    EXPECT_EQ(bin.end, 0xC3FF);
    EXPECT_EQ(bin.exec, 0xC000);
    EXPECT_EQ(Bytes(bin.bytes, bin.bytes + bin.size), small_bin);
    EXPECT_STREQ(bin.loader, "BinStub");
    EXPECT_EQ(bin.in_doubt, 0);
    EXPECT_EQ(bin.doubt_bytes, 0u);
    const std::string report = tl_decoder_report(d);
    // The expected sentence repeats the values checked field by field above, so report and fields
    // cannot drift apart unnoticed.
    EXPECT_NE(report.find("prog.bin: BIN (binary program), tape name \"prog\", start 0xC000, end 0xC3FF, exec 0xC000, " +
                          std::to_string(small_bin.size()) + " bytes, behind BinStub, "),
              std::string::npos)
        << report;
    // The loader that goes first: shown, not written.
    tl_decoded_file loader{};
    // Index 0 is the loader because files stand in tape order; the time check below holds it to
    // that.
    ASSERT_EQ(tl_decoder_file(d, 0, &loader, &status), 0);
    EXPECT_EQ(loader.kind, TL_KIND_LOADER);
    EXPECT_STREQ(loader.loader, "StarterStub");
    EXPECT_STREQ(loader.output_name, "");
    EXPECT_LT(loader.time, bin.time);
    EXPECT_STREQ(tl_decoder_cas_name(d), "prog.cas");
    tl_decoder_destroy(d);
}

}  // namespace
