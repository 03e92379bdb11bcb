/* A stand-in for lame.exe in the Windows tests: records the command line it
 * was started with, exactly as the process received it, into
 * lame_command.txt in the current directory, copies every batch file there
 * (the one that started it is still there while it runs) to NAME.seen,
 * reads its standard input to the end when its input is "-" (as LAME does)
 * and notes how many bytes came in lame_input_size.txt, writes a small
 * file under the output name (its last argument) and exits
 * with the status found in the first byte of lame_status.txt, when that
 * file exists (0 otherwise). When lame_hold.txt exists it behaves like an
 * encoder busy on a long tape instead: it keeps the output file open,
 * says so by creating lame_busy.txt, and only ends after five minutes,
 * which leaves time to interrupt the program that started it. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    FILE* record = fopen("lame_command.txt", "wb");
    if (record == NULL) {
        return 100;
    }
    fputs(GetCommandLineA(), record);
    fputc('\n', record);
    /* Each argument as the C runtime split it, one per line. */
    for (int i = 1; i < argc; ++i) {
        fprintf(record, "[%s]\n", argv[i]);
    }
    fclose(record);

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*.bat", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            char seen[MAX_PATH + 8];
            snprintf(seen, sizeof seen, "%s.seen", found.cFileName);
            CopyFileA(found.cFileName, seen, FALSE);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    int fed = 0;
    for (int i = 1; i < argc; ++i) {
        fed = fed || strcmp(argv[i], "-") == 0;
    }
    FILE* hold_probe = fopen("lame_hold.txt", "rb");
    if (hold_probe != NULL) {
        fclose(hold_probe);
    }
    /* A busy encoder reads nothing for a while; any other reads it all. */
    if (fed && hold_probe == NULL) {
        _setmode(_fileno(stdin), _O_BINARY);
        char block[65536];
        unsigned long long total = 0;
        size_t got;
        while ((got = fread(block, 1, sizeof block, stdin)) > 0) {
            total += got;
        }
        FILE* size = fopen("lame_input_size.txt", "wb");
        if (size != NULL) {
            fprintf(size, "%llu", total);
            fclose(size);
        }
    }

    if (argc >= 2) {
        FILE* mp3 = fopen(argv[argc - 1], "wb");
        if (mp3 == NULL) {
            return 101;
        }
        fputs("stand-in MP3", mp3);
        fflush(mp3);
        FILE* hold = fopen("lame_hold.txt", "rb");
        if (hold != NULL) {
            fclose(hold);
            FILE* busy = fopen("lame_busy.txt", "wb");
            if (busy != NULL) {
                fclose(busy);
            }
            Sleep(300000);
        }
        fclose(mp3);
    }

    int status = 0;
    FILE* wanted = fopen("lame_status.txt", "rb");
    if (wanted != NULL) {
        const int first = fgetc(wanted);
        status = first >= '0' && first <= '9' ? first - '0' : 0;
        fclose(wanted);
    }
    return status;
}
