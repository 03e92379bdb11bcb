// The console texts as a user sees them (colours off), written out here
// rather than taken from the program, so that a changed text fails.
#pragma once

#include <string>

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
    "\n Usage: Tonelux2 <key> <file_name>\n\n"
    "  Keys:  /E  - encode Basic or binary file into WAV and MP3 sound files\n"
    "         /M  - encode multiple files (up to 15) into WAV and MP3 sound files\n"
    "         /D  - decode Basic or binary file from WAV sound file\n"
    "         /?  - this help screen\n\n"
    "  file_name  - name(s) of input file(s), maximum 12 characters (filename.ext)\n\n"
    "  Examples:\n"
    "            Tonelux2 /e File1.rom\n"
    "            Tonelux2 /m File1.rom File2.rom\n"
    "            Tonelux2 /m File1.bas File2.rom File3.rom\n"
    "            Tonelux2 /d File1.wav\n";

inline const std::string q_speed = "\n  Select MSX cassette I/O speed: [1] 1200 baud, [2] 2400 baud, [3] 3600 baud - ";
inline const std::string q_sampling = "\n  Select WAV sampling rate: [1] 8 bit/mono/11 kHz; [2] 16 bit/stereo/44 kHz - ";
inline const std::string q_waveform = "\n  Select waveform type: [1] Normal (Creative), [2] Inverted (iPOD, CD, PC) - ";
inline const std::string q_mp3 = "\n  Would you also like to get MP3 file in addition to WAV [Y/N] - ";
inline const std::string q_bitrate = "   Select MP3 output bitrate: [1] 192 kbps, [2] 256 kbps, [3] 320 kbps - ";
inline const std::string note_3600 =
    "\n NOTE: Not all MSX computers support 3600 baud cassette I/O speed. If MP3 file\n"
    "       playback causes \"Device I/O error\" on MSX, try to increase MP3 bitrate.\n"
    "       Also certain sound hardware may not play 3600 baud files correctly.\n";
inline const std::string note_2400 =
    "\n NOTE: 2400 baud tapes are written in 16 bit/stereo/44 kHz format, because an\n"
    "       11 kHz signal at this speed does not load on MSX computers.\n";
// Where a 16-bit tape has always been announced: after it is written.
inline const std::string wide_line = "\n Converting WAV file into 16 bit/stereo/44 kHz format...\n";
inline const std::string closing_wav =
    "\n The output WAV file was created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";
inline const std::string closing_mp3 =
    "\n The output files were created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";

// What fatal_error prints for a code.
std::string error_text(int code);
