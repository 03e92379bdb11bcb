// The program's fixed console texts.
#pragma once

// Where users send feedback; named in the farewell.
#define TONELUX_CONTACT_ADDRESS "feedback@tonelux.org"
// The address exists as a macro too because usage_text joins it to its neighbouring literals,
// which an array can't do.
inline constexpr char contact_address[] = TONELUX_CONTACT_ADDRESS;

// The version number is spelt out here, in banner_text and in program_version, so a new version
// has to change all three.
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

// The program as its users call it: the command on POSIX, the name of
// the executable file on Windows.
#if defined(_WIN32)
#define TONELUX_PROGRAM "Tonelux2"
#else
// A macro, so that the compiler can splice it between literals: " Usage: " and " <key>" around it
// become " Usage: tonelux2 <key>". Both spellings have eight letters, which keeps the columns of
// the help screen the same on each platform.
#define TONELUX_PROGRAM "tonelux2"
#endif
// Stays in lower case on Windows as well, unlike TONELUX_PROGRAM.
inline constexpr char program_name[] = "tonelux2";
inline constexpr char program_version[] = "2.1";

inline constexpr char help_hint_text[] = "\n To get help on command line options use /? key or --help...\n\n";

// Longer than the 1024 characters at which console_print cuts, so it has to be written whole, as
// console_write does. Its limits are typed by hand and must follow the constants: 15 files is
// max_file_count, 12 characters is max_name_length, and exit status 25 is error_code_count.
// Adjacent literals join with nothing between them, so each line needs its own line break.
inline constexpr char usage_text[] =
    "\n Usage: " TONELUX_PROGRAM " <key> <file_name>... [options]\n\n"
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
    "            " TONELUX_PROGRAM " /e File1.rom\n"
    "            " TONELUX_PROGRAM " /m File1.rom File2.rom\n"
    "            " TONELUX_PROGRAM " /m File1.bas File2.rom File3.rom\n"
    "            " TONELUX_PROGRAM " /d File1.wav\n"
    "            " TONELUX_PROGRAM " -e --baud=2400 --bits=16 --no-mp3 --no-play game.bas\n\n"
    "  Exit status: 0 when all went well, otherwise the error's number (1 to 25).\n"
    "  Report bugs to: " TONELUX_CONTACT_ADDRESS "\n";

// Multi-file mode, when more names are given than fit on one tape.
inline constexpr char left_out_names_format[] = "\n WARNING: Only %d files fit on one tape; these are left out:";

// Ends without a line break, so the answer is given on the same line. The digits are positions,
// not speeds: [2] stands for a baud of 2400 in EncodeSettings.
inline constexpr char speed_question[] =
    "\n  Select MSX cassette I/O speed: [1] 1200 baud, [2] 2400 baud, [3] 3600 baud - ";
// The digit is one more than the setting it stands for: [1] is wide_output 0 and [2] is
// wide_output 1. The choice is open only at 1200 baud, since 2400 and 3600 always take the 16-bit
// form.
inline constexpr char sampling_question[] =
    "\n  Select WAV sampling rate: [1] 8 bit/mono/11 kHz; [2] 16 bit/stereo/44 kHz - ";
// Here too the digit is one above the setting: [2] means inverted 1, with the low and high levels
// of every cell swapped.
inline constexpr char waveform_question[] =
    "\n  Select waveform type: [1] Normal (Creative), [2] Inverted (iPOD, CD, PC) - ";
inline constexpr char mp3_question[] = "\n  Would you also like to get MP3 file in addition to WAV [Y/N] - ";
// Unlike the questions before it, this one has no leading line break, so the line holding the
// previous answer must be ended first. The three rates are those of --mp3 in usage_text, where 192
// is the one used when no number is given.
inline constexpr char bitrate_question[] =
    "   Select MP3 output bitrate: [1] 192 kbps, [2] 256 kbps, [3] 320 kbps - ";

// At 3600 baud a bit lasts only about 12 samples at 44100 Hz (44100 / 3600 = 12.25), against about
// 37 at 1200 baud, so losses in compression or playback weigh more.
inline constexpr char baud_3600_note[] =
    "\n NOTE: Not all MSX computers support 3600 baud cassette I/O speed. If MP3 file\n"
    "       playback causes \"Device I/O error\" on MSX, try to increase MP3 bitrate.\n"
    "       Also certain sound hardware may not play 3600 baud files correctly.\n";

// The arithmetic behind this: 11 kHz gives a bit at 2400 baud fewer than 5 samples (11000 / 2400 =
// 4.6), while 44100 Hz gives it about 18.
inline constexpr char baud_2400_note[] =
    "\n NOTE: 2400 baud tapes are written in 16 bit/stereo/44 kHz format, because an\n"
    "       11 kHz signal at this speed does not load on MSX computers.\n";

// A listing with Unix line ends, put in the form the MSX reads.
inline constexpr char listing_line_ends_note[] =
    "\n NOTE: %s: %zu line end%s of LF alone written to tape as CR LF, as the MSX reads a listing\n";

// --verify, when the tape decoded back to every block it was meant to hold.
inline constexpr char verify_success_format[] =
    "\n Verified: the %zu block%s decoded from the tape match the blocks written.\n";

inline constexpr char success_with_mp3_line[] = "\n The output files were created successfully!\n";
inline constexpr char success_wav_line[] = "\n The output WAV file was created successfully!\n";
// Has no leading line break because the success lines above already end with one, which puts the
// question directly beneath them.
inline constexpr char playback_question[] = " Do you want to playback the created WAV file now? [Y/N] - ";

inline constexpr char decode_success_text[] = "\n All files have been successfully decoded!\n";
inline constexpr char decode_notice_text[] = "\n\n Sorry this feature is not implemented yet...\n\n";

inline constexpr char farewell_text[] = "\n Have a nice day!\n";
// Takes exactly one string, the place for contact_address, so it must go through a formatting call
// such as console_print; console_write would show the %s itself. It follows farewell_text without
// a blank line between them.
inline constexpr char feedback_format[] = " Please send your comments and suggestions to the Tonelux authors: %s\n\n";
