// The answers of the dialogue and the facts of the command line: the
// program-wide state of a run, written by the run subsystem and read by the
// encoders and the output steps.
#pragma once

#include <cstddef>
#include <cstdint>

struct EncodeSettings {
    std::int32_t baud;            // 1200, 2400 or 3600
    std::int32_t wide_output;     // 1: 16-bit stereo 44100 Hz WAV (always at 2400 and 3600 baud)
    std::int32_t inverted;        // 1: the low and high levels of every cell swapped
    std::int32_t amplitude;       // always 100
    // Options of the command line beyond the dialogue's answers.
    std::int32_t cas_output;  // 1: also write the tape as stem.cas (--cas)
    std::int32_t verify;      // 1: decode the tape just written and compare (--verify)
    std::int32_t turbo_level; // 0: a standard tape; else the turbo level (--turbo[=LEVEL])
};

enum RunMode : std::uint8_t {
    run_mode_none = 0,
    run_mode_encode_single = 1,
    run_mode_encode_multi = 2,
    run_mode_decode = 3,
    run_mode_list = 4,  // decode and report, write nothing (/l)
};

inline constexpr std::size_t name_buffer_size = 32;
inline constexpr std::size_t max_name_length = 12;   // "filename.ext"
inline constexpr std::size_t max_base_name_length = 8;
inline constexpr int first_file_position = 2;         // argv[2] is the first name
inline constexpr int max_file_count = 15;             // positions 2..16
inline constexpr std::size_t text_buffer_size = 1024;
// A path as given on the command line, or a directory plus a WAV name.
inline constexpr std::size_t max_path_size = 4096;

struct RunState {
    RunMode mode;
    char first_name[name_buffer_size];  // lower-cased
    char wav_path[max_path_size];       // [output directory/] base name + ".wav": the name a failed write gives
    // Multi-file mode: the lower-cased names (the last component of each
    // path) by position in the list (2..16), and the paths exactly as typed,
    // which are the ones opened on a case-sensitive file system.
    char file_list[first_file_position + max_file_count][name_buffer_size];
    char file_list_as_typed[first_file_position + max_file_count][max_path_size];
    char first_name_as_typed[max_path_size];
    // Single-file mode: the kind of the checked input, tape_type_none
    // (0) until prepare_single_input has accepted it.
    std::uint8_t single_type;
    // Multi-file mode: true once prescan_multi_inputs has examined the list.
    bool multi_prescanned;
};

