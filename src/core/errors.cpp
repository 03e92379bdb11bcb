/*
 * Turns an error code and an optional detail text into a thrown EngineFailure. The detail waits in
 * a buffer of the thread's own until fail_with moves it into the exception, so set_error_detail
 * has to run before the fail_with it belongs to; fail_with_detail does both in one call. The
 * exception then looks up its fixed message in the table by code.
 */
#include "core/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>


// Row order must follow ErrorCode: code 13 reads row 12, the failed write. A row left out would
// shift every later message and leave the last one empty without a compile error.
const char ErrorTable[error_code_count][error_entry_size] = {
    " ERROR: Incorrect parameter passed to command line...\n\n",
    " ERROR: Insufficient command line information. Need more options...\n\n",
    " ERROR: Incorrect value specified...\n\n",
    " ERROR: Failed to allocate memory for output buffer...\n\n",
    " ERROR: Failed to allocate memory for input buffer...\n\n",
    " ERROR: Failed to open input file...\n\n",
    " ERROR: Failed to manipulate input file pointer...\n\n",
    " ERROR: Input file can't be processed...\n\n",
    " ERROR: Failed to read input file...\n\n",
    " ERROR: Input file format is not supported...\n\n",
    " CANCEL: Overwrite request canceled by user...\n\n",
    " ERROR: Failed to create output file...\n\n",
    " ERROR: Failed to write to output file...\n\n",
    " STOP: This type of 32kb ROM is not supported...\n\n",
    " STOP: This type of file is not supported in multi-file mode...\n\n",
    " STOP: Unknown file format: conversion is not possible...\n\n",
    " STOP: Basic program can't be loaded after binary in multi-file mode...\n\n",
    " ERROR: Failed to convert WAV file...\n\n",
    " ERROR: Failed to play the created WAV file...\n\n",
    " ERROR: The input file is not a WAV file...\n\n",
    " ERROR: The input WAV file should be 16 bit/stereo/44 kHz...\n\n",
    " ERROR: Failed to convert to MP3 file...\n\n",
    " ERROR: WAV file can not be processed...\n\n",
    " ERROR: Wrong CR+LF character sequence in the input ASCII file...\n\n",
    " ERROR: BIN file header contains conflicting information...\n\n",
};

namespace {
// Per thread: each thread's engine call sets and takes its own.
thread_local char error_detail[2048];
}

const char* EngineFailure::what() const noexcept
{
    // Code 0 would index row -1 and code 26 the row past the end, so both give an empty text.
    return code_ >= 1 && code_ <= error_code_count ? ErrorTable[code_ - 1] : "";
}

void set_error_detail(const char* text)
{
    std::strncpy(error_detail, text, sizeof error_detail - 1);
    // strncpy writes no zero when the text has 2047 characters or more.
    error_detail[sizeof error_detail - 1] = '\0';
}

void fail_with_detail(int code, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // No argument may point into error_detail itself, since vsnprintf must not read from the
    // buffer it writes.
    std::vsnprintf(error_detail, sizeof error_detail, format, arguments);
    va_end(arguments);
    fail_with(code);
}

void fail_with(int code)
{
    // Copied before the buffer is emptied, so a later failure on this thread can't inherit this
    // detail.
    std::string detail(error_detail);
    error_detail[0] = '\0';
    throw EngineFailure(code, std::move(detail));
}
