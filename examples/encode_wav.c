/* A file to its tape's WAV, as `tonelux2 -e` makes it at 1200 baud, 8-bit:
   encode_wav game.bas game.wav */
#include <stdio.h>
#include <stdlib.h>
#include <tonelux/tonelux.h>

int main(int argc, char** argv)
{
    static uint8_t bytes[1 << 20];
    if (argc != 3) {
        fprintf(stderr, "usage: encode_wav FILE OUTPUT.wav\n");
        return 1;
    }
    FILE* in = fopen(argv[1], "rb");
    size_t size = in != NULL ? fread(bytes, 1, sizeof bytes, in) : 0;
    /* A read that exactly fills the buffer does not set the end-of-file flag, so feof also refuses
       input too large for it: 1048575 bytes pass, 1048576 do not. */
    if (in == NULL || ferror(in) || !feof(in)) {
        fprintf(stderr, "encode_wav: cannot read %s\n", argv[1]);
        return 6;
    }
    fclose(in);
    tl_tape_options options;
    tl_tape_options_default(&options);
    tl_tape* tape = NULL;
    tl_status status;
    tl_buffer wav = {NULL, 0};
    /* The chain stops at the first call that fails, so status holds that call's code and detail. */
    if (tl_tape_create(&options, &tape, &status) || tl_tape_add_file(tape, argv[1], bytes, size, &status) ||
        tl_tape_wav(tape, 0, &wav, &status)) {
        fprintf(stderr, "%s%s", tl_error_message(status.code), status.detail);
        return status.code;
    }
    FILE* out = fopen(argv[2], "wb");
    /* Evaluated left to right: a NULL out never reaches fwrite, and success needs the flush at
       closing too. */
    int failed = out == NULL || fwrite(wav.data, 1, wav.size, out) != wav.size || fclose(out) != 0;
    tl_buffer_free(&wav);
    tl_tape_destroy(tape);
    return failed ? TL_ERROR_WRITE_OUTPUT : 0;
}
