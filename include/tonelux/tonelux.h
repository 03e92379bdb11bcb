/*
 * libtonelux: MSX files to cassette audio and recordings back to files.
 *
 * The whole public interface of the engine, in C99. Every object is an
 * opaque handle the caller creates and destroys; nothing in the library
 * exits, jumps out, prints, reads the environment or touches a file or the
 * console, and no state is shared between handles, so any number of tapes
 * and decoders may be in use at once in any threads (one handle is used by
 * one thread at a time).
 *
 * Errors are values. Every call that can fail returns 0 on success or one of
 * the program's error codes (TL_ERROR_*, the same numbers as tonelux2's exit
 * statuses), and fills the tl_status the caller passes (which may be NULL)
 * with the code and the detail text the program prints under the message.
 */
#ifndef TONELUX_TONELUX_H
#define TONELUX_TONELUX_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && defined(TONELUX_SHARED_BUILD)
#define TL_API __declspec(dllexport)
#elif defined(__GNUC__)
#define TL_API __attribute__((visibility("default")))
#else
#define TL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- version -------------------------------------------------------------- */

#define TL_VERSION_MAJOR 2
#define TL_VERSION_MINOR 1
#define TL_VERSION_PATCH 0
#define TL_VERSION_STRING "2.1.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH */
#define TL_VERSION_NUMBER (TL_VERSION_MAJOR * 10000 + TL_VERSION_MINOR * 100 + TL_VERSION_PATCH)

/* The version of the library linked, as "2.1.0". */
TL_API const char* tl_version(void);
/* TL_VERSION_NUMBER of the library linked. */
TL_API int tl_version_number(void);

/* ---- errors --------------------------------------------------------------- */

enum {
    TL_OK = 0,
    TL_ERROR_INCORRECT_PARAMETER = 1,
    TL_ERROR_INSUFFICIENT_INFORMATION = 2,
    TL_ERROR_INCORRECT_VALUE = 3,
    TL_ERROR_OUTPUT_BUFFER_MEMORY = 4,
    TL_ERROR_INPUT_BUFFER_MEMORY = 5,
    TL_ERROR_OPEN_INPUT = 6,
    TL_ERROR_INPUT_FILE_POINTER = 7,
    TL_ERROR_INPUT_NOT_PROCESSABLE = 8,
    TL_ERROR_READ_INPUT = 9,
    TL_ERROR_FORMAT_NOT_SUPPORTED = 10,
    TL_ERROR_OVERWRITE_CANCELED = 11,
    TL_ERROR_CREATE_OUTPUT = 12,
    TL_ERROR_WRITE_OUTPUT = 13,
    TL_ERROR_ROM_NOT_SUPPORTED = 14,
    TL_ERROR_NOT_SUPPORTED_MULTI = 15,
    TL_ERROR_UNKNOWN_FORMAT = 16,
    TL_ERROR_BASIC_AFTER_BINARY = 17,
    TL_ERROR_CONVERT_WAV = 18,
    TL_ERROR_PLAY_WAV = 19,
    TL_ERROR_NOT_A_WAV = 20,
    TL_ERROR_WAV_NOT_16BIT = 21,
    TL_ERROR_CONVERT_MP3 = 22,
    TL_ERROR_WAV_NOT_PROCESSABLE = 23,
    TL_ERROR_CRLF_SEQUENCE = 24,
    TL_ERROR_BIN_HEADER_CONFLICT = 25
};

#define TL_DETAIL_SIZE 1024

typedef struct tl_status {
    int code; /* TL_OK or a TL_ERROR_* */
    /* The line(s) the program prints under the message, each ending in a
       line break ("" when the program prints none): what was wrong and
       with which file, e.g. " game.bin: the program's range 8000h-F400h
       reaches the system work area at F380h\n". */
    char detail[TL_DETAIL_SIZE];
} tl_status;

/* The program's message for a code, as it prints it (" ERROR: ..." with its
   line breaks); "" for TL_OK and for a number that is no code. */
TL_API const char* tl_error_message(int code);

/* Memory the library hands over (a WAV image, a CAS image, a report). */
typedef struct tl_buffer {
    uint8_t* data;
    size_t size;
} tl_buffer;

/* Frees a buffer's data and empties it; an empty buffer is left as it is. */
TL_API void tl_buffer_free(tl_buffer* buffer);

/* ---- tapes ---------------------------------------------------------------- */

typedef struct tl_tape tl_tape;

typedef struct tl_tape_options {
    int baud;        /* 1200, 2400 or 3600 */
    int wide;        /* 0: 8-bit mono 11025 Hz; 1: 16-bit stereo 44100 Hz.
                        2400 and 3600 baud and turbo tapes are always 16-bit
                        (0 is taken as 1 there, as the program asks nothing). */
    int inverted;    /* 1: every cell's low and high levels swapped */
    int turbo_level; /* 0: a standard tape; 1..4: a turbo tape of that level;
                        `baud` is then the speed of the reader's own file */
} tl_tape_options;

/* 1200 baud, 8-bit, normal polarity, standard tape. */
TL_API void tl_tape_options_default(tl_tape_options* options);

/* A tape with these choices and no file yet; a value the program has no
   answer for is refused with error 3 (" baud=1800: not one of 1200, 2400
   or 3600 (baud)\n"). Destroy it with tl_tape_destroy (NULL is let be). */
TL_API int tl_tape_create(const tl_tape_options* options, tl_tape** tape, tl_status* status);
TL_API void tl_tape_destroy(tl_tape* tape);

/* Adds one file: `name` as the user named it (its last component gives the
   tape name and the kinds the program reads from extensions), and its bytes,
   which the library copies. The file is classified (BAS, ASC, BIN, ROM, or a
   CAS image) and checked as the program checks it, with the same refusals.
   One file makes the program's single-file tape (/e); several make its
   multi-file tape (/m), with the multi-file rules checked as each is added
   and again when the tape is planned. The whole list with the new file is
   checked (its name's check, sizes, kinds, the order rules, a turbo plan,
   the 4 GB of a WAV), so a refusal names the file and its place as the
   program's does (" game.rom (file 2 of 2): ..."); a refused file is not
   added and the tape keeps every file it had. At most 15 files (error 1).
   Two files may have the same name. */
TL_API int tl_tape_add_file(tl_tape* tape, const char* name, const uint8_t* bytes, size_t size,
                            tl_status* status);

/* Kinds of a tape's files and of decoded files. */
enum {
    TL_KIND_BAS = 1,    /* tokenized BASIC */
    TL_KIND_BIN = 2,    /* BLOAD binary */
    TL_KIND_ROM = 3,    /* cartridge image */
    TL_KIND_ASC = 4,    /* BASIC listing */
    TL_KIND_CAS = 6,    /* a CAS tape image (input only) */
    TL_KIND_LOADER = 7, /* one of this program's loader programs (decoded only) */
    TL_KIND_CUSTOM = 8, /* a block of no standard file (decoded only) */
    TL_KIND_BROKEN = 9  /* a leader with too few bytes to be a file (decoded only) */
};

/* The program's name of a kind ("BAS (tokenized Basic program)", ...,
   "loader program"), "" for a number that is no kind. */
TL_API const char* tl_kind_name(int kind);

/* Plans the tape (the checks that need every file are made here); the
   functions below plan it first if needed. Planning renders the tape once
   without keeping its samples (to find its blocks) and keeps what it found
   in the handle until a file is added. Error 2 for a tape with no file. */
TL_API int tl_tape_plan(tl_tape* tape, tl_status* status);

typedef struct tl_tape_facts {
    uint32_t sample_rate;   /* 11025 or 44100 */
    unsigned channels;      /* 1 or 2 */
    unsigned bits;          /* 8 or 16 */
    uint64_t frames;        /* sample frames of the whole tape */
    uint64_t data_bytes;    /* bytes of the WAV's data chunk */
    uint64_t wav_bytes;     /* bytes of the whole WAV file */
    double seconds;         /* frames / sample_rate */
    size_t file_count;      /* files added */
    size_t block_count;     /* blocks on the tape (loaders included) */
} tl_tape_facts;

/* The tape's form and sizes. `wide_form` 0 gives the form of the tape's
   choices, 1 the 16-bit form of the same tape (what the MP3 export takes). */
TL_API int tl_tape_facts_get(tl_tape* tape, int wide_form, tl_tape_facts* facts, tl_status* status);

typedef struct tl_file_info {
    char name[33];      /* as added, lower-cased last component */
    char tape_name[7];  /* the six characters the MSX sees, blanks kept,
                           NUL-terminated: the first file's name for every
                           file; a CAS image's own first header's name */
    int kind;           /* TL_KIND_* */
    size_t size;        /* bytes as added (a listing after its CR LF form) */
} tl_file_info;

/* File `index` (from 0, in the order added); error 1 beyond the last. */

TL_API int tl_tape_file(tl_tape* tape, size_t index, tl_file_info* info, tl_status* status);

/* The blocks in tape order, the loaders' included. A leader is the
   silence and sync tone ahead of a header or custom block, the sync tone
   ahead of a data block. A turbo tape's blocks are the reader's two BIOS
   blocks, then its turbo blocks of 256 bytes; a turbo block's leader is
   its pilot, with the part's silence ahead of the first block and a file's
   gap ahead of a chain's next file (those count as long leaders). The
   blocks follow one another from frame 0; the last runs to the tape's
   end. */
typedef struct tl_block_info {
    int long_leader;       /* 1: a header (or custom) block's long leader ahead of it */
    size_t bytes;          /* bytes of the block as framed on tape */
    uint64_t first_frame;  /* where its leader begins, in frames of the tape's form */
    uint64_t frames;       /* frames from its leader's start to the next block's leader */
    double seconds;        /* `frames` in seconds */
} tl_block_info;

/* Block `index` (from 0); error 1 beyond the last. */

TL_API int tl_tape_block(tl_tape* tape, size_t index, tl_block_info* info, tl_status* status);

/* Called with the tape's bytes in order, in chunks (up to 64 KB, often
   that); returns 0 to go on, any other value to stop: the render then fails
   with TL_ERROR_WRITE_OUTPUT (" game.wav: the write failed\n", the WAV the
   program would write) and calls it no more. It may not call the library
   on the same thread (error 1). */
typedef int (*tl_write_fn)(void* context, const uint8_t* bytes, size_t count);

/* Renders the tape into `write`: with `with_header` 1 the whole WAV file
   (header, samples, trailer) exactly as tonelux2 writes it, with 0 only the
   sample frames. `wide_form` as in tl_tape_facts_get. */
TL_API int tl_tape_render(tl_tape* tape, int wide_form, int with_header, tl_write_fn write, void* context,
                          tl_status* status);

/* The whole WAV file in memory (free it with tl_buffer_free). */
TL_API int tl_tape_wav(tl_tape* tape, int wide_form, tl_buffer* wav, tl_status* status);

/* The tape as a CAS image, as --cas writes it: for a turbo tape the
   standard tape of the same files (a CAS cannot hold the turbo signal);
   for a tape of one CAS image, the blocks it plays, each behind an aligned
   marker (the program writes none: that is the input itself). */
TL_API int tl_tape_cas(tl_tape* tape, tl_buffer* cas, tl_status* status);

/* What to type on the MSX to load the tape's first file: "CLOAD",
   "RUN\"CAS:\"" or "BLOAD\"CAS:\",R" (the kind of the tape's first
   header: a CAS image's own, the reader's for a turbo tape); "" before the
   tape has a file, or when its first block is no file header. */
TL_API const char* tl_tape_load_command(tl_tape* tape);

/* --verify: renders the tape, decodes it and compares the blocks with the
   ones written; TL_ERROR_WRITE_OUTPUT with the difference in the detail when
   they differ. */
TL_API int tl_tape_verify(tl_tape* tape, tl_status* status);

/* ---- decoding ------------------------------------------------------------- */

typedef struct tl_decoder tl_decoder;

/* A decoder for raw samples at `sample_rate` (8000..192000) with `channels`
   interleaved channels (1 or 2); other values are refused with
   TL_ERROR_WAV_NOT_PROCESSABLE and the reason (" sample rate 4000 Hz lies
   outside 8000..192000 Hz", as /d says of such a WAV). `name` is the
   recording's name as the user gave it, for the report's recording line
   and the CAS's name (NULL: ""). */
TL_API int tl_decoder_create(uint32_t sample_rate, unsigned channels, const char* name, tl_decoder** decoder,
                             tl_status* status);
/* A decoder fed the bytes of a WAV file (any the program reads), from its
   first byte on, through the bounded WAV reader. `name` as above. */
TL_API int tl_decoder_create_wav(const char* name, tl_decoder** decoder, tl_status* status);
TL_API void tl_decoder_destroy(tl_decoder* decoder);

/* Lowers the decoder's memory guard: a recording that makes more than
   `max_bytes` decoded bytes (in all of the decoder's tracks together) is
   given up with TL_ERROR_WAV_NOT_PROCESSABLE, as /d gives up one that makes
   more than any tape holds (16 MB, the guard's value and its ceiling: a
   larger value leaves it as it is). */
TL_API int tl_decoder_limit_bytes(tl_decoder* decoder, uint64_t max_bytes, tl_status* status);

/* The next frames: `frame_count` frames of interleaved samples: 16-bit as
   v / 32768, floats nominally in [-1, 1] (clamped, NaN as silence), as the
   WAV reader takes those encodings. The report's recording line names 16
   or 32 bits after the first kind fed. A failure (the memory guard's) ends
   the recording: every later feed and tl_decoder_finish fail the same way. */
TL_API int tl_decoder_feed_s16(tl_decoder* decoder, const int16_t* samples, size_t frame_count,
                               tl_status* status);
TL_API int tl_decoder_feed_float(tl_decoder* decoder, const float* samples, size_t frame_count,
                                 tl_status* status);
/* The next bytes of the WAV file (a decoder made by tl_decoder_create_wav);
   chunks of any size. Errors 20 and 23 as /d gives them for the same file
   (/d gives no 21), as soon as the bytes fed decide them: the header is
   read from the same head as /d reads (the first 1 MB, or the whole file
   when shorter), so a header that fails to read may only be decided when
   the head is complete or the file has ended. No sample is decoded before
   the header is read. A failure ends the recording: later feeds fail the
   same way, but their bytes are still counted, so that a caller that feeds
   the whole file gets from tl_decoder_finish the detail and the recording
   line /d gives for it (for a header refused before the end, whether a
   chunk runs past the end is known only then). */
TL_API int tl_decoder_feed_wav(tl_decoder* decoder, const uint8_t* bytes, size_t size, tl_status* status);

/* Events come in the order they happen. A block is announced as soon as
   no track of the decoder can add to it (about when its last byte has been
   fed); a few are known only at the end (the blocks still open, one the
   recording starts inside, a leader no block followed) and are announced by
   tl_decoder_finish. BLOCK events count the blocks in the order they were
   announced; the tape's blocks in the end (tl_decode_result) are in tape
   order, and may be fewer: the standard framing of a turbo part's signal is
   dropped then. FILE events come from tl_decoder_finish, one per file in
   the order of tl_decoder_file, since a file is known whole only when the
   tape is (a turbo part replaces its reader's file, a file cut short is
   told by its structure). PROGRESS events stand for the latest position:
   while one is not taken, later positions update it rather than queue. */
enum {
    TL_EVENT_NONE = 0,
    TL_EVENT_BLOCK = 1,    /* a block was read: index, bytes (as framed, before
                              it is cut to its file's length), time (where it
                              begins), in_doubt */
    TL_EVENT_FILE = 2,     /* a file is complete: index (into the files),
                              bytes (its content), time, in_doubt */
    TL_EVENT_PROGRESS = 3  /* time: seconds of recording decoded so far */
};

typedef struct tl_event {
    int type;       /* TL_EVENT_* */
    size_t index;   /* the block's or file's index */
    size_t bytes;   /* the block's bytes */
    double time;    /* seconds into the recording */
    int in_doubt;   /* the block holds a byte that failed its checks */
} tl_event;

/* Takes the oldest event not taken yet: 1 when `event` was filled, 0 when
   there is none. */
TL_API int tl_decoder_next_event(tl_decoder* decoder, tl_event* event);

/* Ends the recording: the files are assembled and the report is made. The
   status is TL_OK or TL_ERROR_WAV_NOT_PROCESSABLE (23) as /d's exit status
   is: with /d's detail when there is no tape ("No MSX tape signal was found
   in the recording"), or the header or the memory guard failed (the report
   then holds what /d printed before it: the recording line, for the bytes
   fed, or nothing for a refused header); with no detail when files or bytes are in doubt (the
   report's closing line counts them, tl_decoder_result too). Calling it
   again returns the same. */
TL_API int tl_decoder_finish(tl_decoder* decoder, tl_status* status);

typedef struct tl_decode_result {
    size_t file_count;     /* files decoded (loaders, custom and broken blocks included) */
    size_t block_count;
    size_t files_in_doubt;
    size_t bytes_in_doubt; /* bytes that failed or are missing */
    int baud;              /* the speed measured on the first file, 0 when none */
    int inverted;          /* 1 when the first file's cells open with a rising
                              edge: the report's "inverted polarity" */
} tl_decode_result;

/* Valid after tl_decoder_finish (before it: TL_ERROR_INCORRECT_PARAMETER). */
TL_API int tl_decoder_result(tl_decoder* decoder, tl_decode_result* result, tl_status* status);

typedef struct tl_decoded_file {
    int kind;              /* TL_KIND_* */
    char output_name[33];  /* the name /d writes it under; "" when not written */
    char tape_name[7];     /* as the report shows it (a byte that is no printable
                              character as '?', the blanks at the end dropped);
                              "" when it had no header */
    const uint8_t* bytes;  /* valid until the decoder is destroyed */
    size_t size;
    int has_addresses;
    uint16_t start, end, exec;
    double time;           /* seconds into the recording */
    int in_doubt;
    size_t doubt_bytes;    /* bytes that failed or are missing */
    uint8_t tape_name_bytes[6]; /* the header's six name bytes as read; zeros when none */
    const char* loader;    /* the loader program it is or travelled behind
                              ("BinStub", ...), "" for none */
} tl_decoded_file;

/* File `index` (0 .. file_count - 1) after tl_decoder_finish. */
TL_API int tl_decoder_file(tl_decoder* decoder, size_t index, tl_decoded_file* file, tl_status* status);

/* The report as /d prints it (colours left out), NUL-terminated, valid until
   the decoder is destroyed: from the recording line ("\n Decoding ...") to
   the closing line (the success line or the count of what is in doubt),
   without the banner, the questions and the farewell; "" before
   tl_decoder_finish. */
TL_API const char* tl_decoder_report(tl_decoder* decoder);

/* A CAS image of every block read, as /d writes it (empty when no block
   holds a byte), after tl_decoder_finish; free it with tl_buffer_free. */
TL_API int tl_decoder_cas(tl_decoder* decoder, tl_buffer* cas, tl_status* status);

/* The name /d writes that CAS under: the recording's name up to its first
   '.', made safe, with ".cas" ("tape.cas" for no name); "" before
   tl_decoder_finish. */
TL_API const char* tl_decoder_cas_name(tl_decoder* decoder);

#ifdef __cplusplus
}
#endif

#endif
