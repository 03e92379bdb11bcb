// The program's fixed console texts.
#pragma once

// Where users send feedback; named in the farewell.
inline constexpr char contact_address[] = "feedback@tonelux.org";

inline constexpr char console_title[] = "Tonelux 2.1 - MSX cassette audio encoder - (C) 2025-2026 the Tonelux authors";

inline constexpr char banner_text[] =
    "\nTonelux Version 2.1\n"
    "Copyright (C) 2025-2026 the Tonelux authors. All rights reserved.\n"
    "\n";

inline constexpr char description_text[] =
    "\n This utility encodes/decodes files that are transfered via the MSX cassette\n"
    " interface with the help of most common sound input/output capable hardware:\n"
    " PC sound card, CD or MP3 player.\n\n"
    " Supported formats: BAS (tokenized/detokenized), SCR (screenshots)\n"
    "                    BIN (8/16/24/32 kb), ROM (8/16/24/32 kb)\n";

inline constexpr char help_hint_text[] = "\n To get help on command line options use /? key...\n\n";

inline constexpr char usage_text[] =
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

inline constexpr char speed_question[] =
    "\n  Select MSX cassette I/O speed: [1] 1200 baud, [2] 2400 baud, [3] 3600 baud - ";
inline constexpr char sampling_question[] =
    "\n  Select WAV sampling rate: [1] 8 bit/mono/11 kHz; [2] 16 bit/stereo/44 kHz - ";
inline constexpr char waveform_question[] =
    "\n  Select waveform type: [1] Normal (Creative), [2] Inverted (iPOD, CD, PC) - ";
inline constexpr char mp3_question[] = "\n  Would you also like to get MP3 file in addition to WAV [Y/N] - ";
inline constexpr char bitrate_question[] =
    "   Select MP3 output bitrate: [1] 192 kbps, [2] 256 kbps, [3] 320 kbps - ";

inline constexpr char baud_3600_note[] =
    "\n NOTE: Not all MSX computers support 3600 baud cassette I/O speed. If MP3 file\n"
    "       playback causes \"Device I/O error\" on MSX, try to increase MP3 bitrate.\n"
    "       Also certain sound hardware may not play 3600 baud files correctly.\n";

inline constexpr char baud_2400_note[] =
    "\n NOTE: 2400 baud tapes are written in 16 bit/stereo/44 kHz format, because an\n"
    "       11 kHz signal at this speed does not load on MSX computers.\n";

inline constexpr char success_with_mp3_question[] =
    "\n The output files were created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";
inline constexpr char success_wav_question[] =
    "\n The output WAV file was created successfully!\n Do you want to playback the created WAV file now? [Y/N] - ";

inline constexpr char decode_success_text[] = "\n All files have been successfully decoded!\n";
inline constexpr char decode_notice_text[] = "\n\n Sorry this feature is not implemented yet...\n\n";

inline constexpr char farewell_text[] = "\n Have a nice day!\n";
inline constexpr char feedback_format[] = " Please send your comments and suggestions to the Tonelux authors: %s\n\n";
