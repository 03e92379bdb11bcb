// The table of errors and the one way the engine fails. A failure is a call
// of fail_with: the step in progress is abandoned (the exception unwinds
// every frame, so whatever a frame holds is released on the way) and the
// caller at the top learns the code and the detail text. The library's
// functions turn it into their returned status; the program prints the
// message and ends with the code as its exit status.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "core/printf_format.h"

enum ErrorCode : int {
    error_incorrect_parameter = 1,
    error_insufficient_information = 2,
    error_incorrect_value = 3,
    error_output_buffer_memory = 4,
    error_input_buffer_memory = 5,
    error_open_input = 6,
    error_input_file_pointer = 7,
    error_input_not_processable = 8,
    error_read_input = 9,
    error_format_not_supported = 10,
    error_overwrite_canceled = 11,
    error_create_output = 12,
    error_write_output = 13,
    error_rom_not_supported = 14,
    error_not_supported_multi = 15,
    error_unknown_format = 16,
    error_basic_after_binary = 17,
    error_convert_wav = 18,
    error_play_wav = 19,
    error_not_a_wav = 20,
    error_wav_not_16bit = 21,
    error_convert_mp3 = 22,
    error_wav_not_processable = 23,
    error_crlf_sequence = 24,
    error_bin_header_conflict = 25,
};

inline constexpr int error_code_count = 25;
inline constexpr int error_entry_size = 80;

// Indexed by code - 1; every message begins with a blank and ends with two
// line breaks.
extern const char ErrorTable[error_code_count][error_entry_size];

// What fail_with throws: the code and the detail line(s) set for it (empty
// when there are none). Nothing but the top of a call into the engine
// catches it.
class EngineFailure : public std::exception {
public:
    EngineFailure(int code, std::string detail) : code_(code), detail_(std::move(detail)) {}
    int code() const noexcept { return code_; }
    const std::string& detail() const noexcept { return detail_; }
    const char* what() const noexcept override;

private:
    int code_;
    std::string detail_;
};

// Abandons the step in progress with `code`, taking along the detail text
// set by set_error_detail (which is emptied).
[[noreturn]] void fail_with(int code);

// Text printed under the error message, for details that only the platform
// knows (such as what the MP3 encoder said). Empty unless set; the next
// fail_with takes it along. Kept per thread.
void set_error_detail(const char* text);

// Formats the detail line (what was wrong and where: the file, the reason,
// the limit), then fails as fail_with(code) does.
[[noreturn, gnu::format(TONELUX_PRINTF_FORMAT, 2, 3)]] void fail_with_detail(int code, const char* format, ...);
