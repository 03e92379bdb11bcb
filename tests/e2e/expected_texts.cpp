/*
 * Splits an expected console transcript into its standard output and standard error parts and
 * compares both with what a run produced. error_text supplies each message by code, error_position
 * searches the transcript for the earliest of them, and shown_as cuts there before checking the
 * two streams.
 */
#include "expected_texts.h"

#include <gtest/gtest.h>

#include "support/tool_runner.h"

std::string error_text(int code)
{
    // Order matters: the entry at index n is the text for code n + 1, so code 6 gives "Failed to
    // open input file". A new message also needs the loop bound in error_position raised.
    static const char* const messages[] = {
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
    // code must be 1 to 25; nothing checks it here. The two leading newlines belong to the
    // message, so they count as standard error when a transcript is split.
    return "\n\n" + std::string(messages[code - 1]);
}

std::size_t error_position(const std::string& transcript)
{
    std::size_t first = std::string::npos;
    for (int code = 1; code <= 25; ++code) {
        const std::size_t at = transcript.find(error_text(code));
        // npos is the largest size_t, so a message that is not found never replaces an earlier
        // hit.
        if (at < first) {
            first = at;
        }
    }
    return first;
}

bool shown_as(const ToolResult& result, const std::string& transcript)
{
    const std::size_t at = error_position(transcript);
    // With "A" followed by error_text(6), the position is 1: "A" is expected on standard output
    // and everything after it, including any reason line, on standard error.
    const std::string output = at == std::string::npos ? transcript : transcript.substr(0, at);
    const std::string errors = at == std::string::npos ? std::string() : transcript.substr(at);
    // EXPECT_EQ does not stop the test, so a mismatch on one stream still lets the other be
    // reported.
    EXPECT_EQ(result.output, output) << "standard output";
    EXPECT_EQ(result.errors, errors) << "standard error";
    return result.output == output && result.errors == errors;
}
