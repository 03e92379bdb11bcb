// The table of fatal errors and the one routine that reports them. There is
// no recovery anywhere in the program: a failure is a call of fatal_error,
// and its code is the exit status.
#pragma once

#include "core/printf_format.h"

#if defined(TONELUX_FATAL_ERROR_JUMP)
#include <csetjmp>
#endif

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

// Releases every resource slot, prints the message in red after two line
// breaks on standard error, and ends the process with the code as exit status.
[[noreturn]] void fatal_error(int code);

#if defined(TONELUX_FATAL_ERROR_JUMP)
// Fuzz builds only (the definition is set for the fuzz targets' own copy of
// the core library, never for tonelux2 or the test suite). A fuzz target
// runs thousands of inputs in one process, and a process per input would
// cost libFuzzer its coverage feedback; so while this points at a jump
// buffer, fatal_error does all it always does (stops the sound, releases
// every slot, prints the message, restores the console) and then, instead
// of std::exit, longjmps to the buffer with the code as setjmp's value.
// The pointer is emptied before the jump, so a second failure without a
// fresh setjmp ends the process as usual. Nothing between the setjmp and
// fatal_error may own a resource outside the slots: the jump runs no
// destructors.
extern std::jmp_buf* fatal_error_jump;
#endif

// Text printed under the error message before the process ends, for
// details that only the platform knows (such as what the MP3 encoder said).
// Empty unless set; fatal_error prints it in the ordinary colour.
void set_error_detail(const char* text);

// Formats the detail line (what was wrong and where: the file, the reason,
// the limit), then fails as fatal_error(code) does.
[[noreturn, gnu::format(TONELUX_PRINTF_FORMAT, 2, 3)]] void fatal_error_detail(int code, const char* format, ...);
