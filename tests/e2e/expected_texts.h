// The console texts as a user sees them (colours off), written out here
// rather than taken from the program, so that a changed text fails.
#pragma once

#include <string>
#include <vector>

// Holds the expected console output as separate pieces that a test joins in the order of the run,
// such as banner, questions with their echoed answers, then error_text and a detail line.
// Comparison is exact, so the line breaks at both ends of each piece matter. The strings are
// inline variables, which lets several test files include them and build their own constants from
// them at startup. A helper at the end prepares argument lists whose file names may look like
// options.
inline const std::string banner =
    "\nTonelux Version 2.1\n"
    "Copyright (C) 2025-2026 the Tonelux authors. All rights reserved.\n"
    "\n"
    "\n This utility encodes/decodes files that are transfered via the MSX cassette\n"
    " interface with the help of most common sound input/output capable hardware:\n"
    " PC sound card, CD or MP3 player.\n\n"
    " Supported formats: BAS (tokenized/detokenized), SCR (screenshots)\n"
    "                    BIN (8/16/24/32 kb), ROM (8/16/24/32 kb)\n";

inline const std::string farewell =
    "\n Have a nice day!\n"
    " Please send your comments and suggestions to the Tonelux authors: feedback@tonelux.org\n\n";

inline const std::string usage =
    "\n Usage: tonelux2 <key> <file_name>... [options]\n\n"
    "  Keys:  /E  - encode Basic or binary file into WAV and MP3 sound files\n"
    "         /M  - encode multiple files (up to 15) into WAV and MP3 sound files\n"
    "         /D  - decode Basic or binary file from WAV sound file\n"
    "         /L  - list the files in a WAV sound file, writing nothing\n"
    "         /?  - this help screen\n"
    "         -e, -m, -d, -l and -h are the same keys\n\n"
    "  file_name  - name(s) of input file(s), maximum 12 characters (filename.ext),\n"
    "               with or without a directory in front (the WAV still goes to\n"
    "               the current directory)\n\n"
    "  Options (each answers its question, which is then not asked):\n"
    "    -b, --baud=1200|2400|3600  cassette I/O speed\n"
    "        --bits=8|16            8 bit/mono/11 kHz or 16 bit/stereo/44 kHz WAV\n"
    "        --normal, --inverted   waveform type: Normal (Creative) or Inverted\n"
    "        --mp3[=192|256|320]    also an MP3 file at this bitrate (192 if none)\n"
    "        --no-mp3               no MP3 file\n"
    "        --play, --no-play      play the created WAV file at the end, or not\n"
    "    -f, --force                overwrite existing output files without asking\n"
    "    -n, --no-clobber           never overwrite them (error 11 instead)\n"
    "    -o, --output=DIR           write the WAV and MP3 files into DIR\n"
    "        --cas                  also write the tape as a CAS image\n"
    "        --verify               decode the written tape and compare it\n"
    "        --turbo[=1|2|3|4]      a turbo tape: our reader, at the chosen speed,\n"
    "                               loads the BIN, ROM or BAS several times faster\n"
    "                               (level 4, the fastest, if none; 1 the slowest)\n"
    "    -q, --quiet                errors and warnings only (and the questions that\n"
    "                               no option answers)\n"
    "    -h, --help                 this help screen\n"
    "        --version              the version\n\n"
    "  Examples:\n"
    "            tonelux2 /e File1.rom\n"
    "            tonelux2 /m File1.rom File2.rom\n"
    "            tonelux2 /m File1.bas File2.rom File3.rom\n"
    "            tonelux2 /d File1.wav\n"
    "            tonelux2 -e --baud=2400 --bits=16 --no-mp3 --no-play game.bas\n\n"
    "  Exit status: 0 when all went well, otherwise the error's number (1 to 25).\n"
    "  Report bugs to: feedback@tonelux.org\n";

inline const std::string help_hint = "\n To get help on command line options use /? key or --help...\n\n";

// The questions stop after the dash without a line break, because the echoed answer follows on the
// same line. The next question's leading break then ends that line, as in q_speed + "1" +
// q_sampling + "1".
inline const std::string q_speed = "\n  Select MSX cassette I/O speed: [1] 1200 baud, [2] 2400 baud, [3] 3600 baud - ";
inline const std::string q_sampling = "\n  Select WAV sampling rate: [1] 8 bit/mono/11 kHz; [2] 16 bit/stereo/44 kHz - ";
inline const std::string q_waveform = "\n  Select waveform type: [1] Normal (Creative), [2] Inverted (iPOD, CD, PC) - ";
// The echo is expected in upper case with its own line break: typing n shows as "N\n".
inline const std::string q_mp3 = "\n  Would you also like to get MP3 file in addition to WAV [Y/N] - ";
// Has no leading line break, unlike the other questions, so the text before it must already have
// ended its line. It takes one more answer: "111nn" without MP3 becomes "111y1n" with it.
inline const std::string q_bitrate = "   Select MP3 output bitrate: [1] 192 kbps, [2] 256 kbps, [3] 320 kbps - ";
// Asks nothing and ends its own line, so no echoed answer goes after it.
inline const std::string note_3600 =
    "\n NOTE: Not all MSX computers support 3600 baud cassette I/O speed. If MP3 file\n"
    "       playback causes \"Device I/O error\" on MSX, try to increase MP3 bitrate.\n"
    "       Also certain sound hardware may not play 3600 baud files correctly.\n";
inline const std::string note_2400 =
    "\n NOTE: 2400 baud tapes are written in 16 bit/stereo/44 kHz format, because an\n"
    "       11 kHz signal at this speed does not load on MSX computers.\n";
// Where a 16-bit tape has always been announced: after it is written.
inline const std::string wide_line = "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n";
// Joins the success message and the playback question in one string, so it fits only runs where
// that question is asked.
inline const std::string closing_wav =
    "\n The output WAV file was created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";
// Differs from closing_wav only in "files were"; the playback question still concerns the WAV.
inline const std::string closing_mp3 =
    "\n The output files were created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";

// What fail_with prints for a code.
std::string error_text(int code);

// The key, then "--" so that every name after it is a name even when it
// begins with "-" (as getopt_long reads a command line), then the names.
inline std::vector<std::string> names_after_end_of_options(std::vector<std::string> arguments)
{
    // The list must already hold the key, since inserting after the first element of an empty
    // vector is undefined. For example, {"/e", "-e.bas"} becomes {"/e", "--", "-e.bas"}. The key
    // stays in front so that it is still read as a key, and an option placed after it would be
    // taken as a file name. The vector is passed by value, so the caller's list is unchanged.
    arguments.insert(arguments.begin() + 1, "--");
    return arguments;
}

struct ToolResult;

// Whether the run showed `transcript` with each part on its own stream:
// everything before fail_with's message on standard output, the message
// and its reason line on standard error (nothing there when the transcript
// holds no error).
bool shown_as(const ToolResult& result, const std::string& transcript);

// Where `transcript` holds fail_with's message (std::string::npos: none).
std::size_t error_position(const std::string& transcript);
