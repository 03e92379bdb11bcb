/* A recording to the files on it, written in the current directory under
   the names /d gives them: decode_wav tape.wav */
#include <stdio.h>
#include <tonelux/tonelux.h>

int main(int argc, char** argv)
{
    static uint8_t chunk[1 << 16];
    tl_decoder* decoder = NULL;
    tl_status status;
    /* A wrong argument count leaves in NULL, so it shares the usage exit with a file that cannot
       be opened. */
    FILE* in = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (in == NULL) {
        fprintf(stderr, "usage: decode_wav RECORDING.wav\n");
        return 1;
    }
    int code = tl_decoder_create_wav(argv[1], &decoder, &status);
    for (size_t n; code == 0 && (n = fread(chunk, 1, sizeof chunk, in)) > 0;) {
        code = tl_decoder_feed_wav(decoder, chunk, n, &status);
    }
    fclose(in);
    /* Skipped after an earlier error, so code and status keep describing the first failure. */
    code = code != 0 ? code : tl_decoder_finish(decoder, &status);
    tl_decode_result result = {0};
    tl_decoder_result(decoder, &result, NULL);
    /* Reached with code 23 too: files holding doubtful bytes are still written. */
    for (size_t i = 0; i < result.file_count; ++i) {
        tl_decoded_file file;
        if (tl_decoder_file(decoder, i, &file, NULL) == 0 && file.output_name[0] != '\0') {
            FILE* out = fopen(file.output_name, "wb");
            /* fclose is checked as well, since buffered bytes may fail to reach the disk only
               there. */
            if (out == NULL || fwrite(file.bytes, 1, file.size, out) != file.size || fclose(out) != 0) {
                code = TL_ERROR_WRITE_OUTPUT;
            }
        }
    }
    if (code != 0 && code != TL_ERROR_WRITE_OUTPUT) {
        fprintf(stderr, "%s%s", tl_error_message(status.code), status.detail);
    }
    /* Comes after the writing because file.bytes is valid only until this call. */
    tl_decoder_destroy(decoder);
    return code;
}
