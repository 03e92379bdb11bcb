/*
 * Gives the fuzz targets a repeatable process to run the program in. Setup happens once: it moves
 * into a new scratch directory and points standard output and input at /dev/null. Before each run
 * the program-wide state is reset, and only then is the signal prepared, because the reset would
 * undo settings made earlier. The body then runs under a jump target that turns a fatal error into
 * a returned code. The checks abort the process when a result breaks a rule.
 */
#include "fuzz_harness.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run/command_line.h"
#include "core/errors.h"
#include "run/questions.h"
#include "core/resources.h"
#include "core/settings.h"
#include "signal/signal_params.h"
#include "signal/wav_header.h"
#include "core/program_state.h"

namespace {

// The answer the program gives amplitude: the questions never change it.
constexpr std::int32_t full_amplitude = 100;

}  // namespace

void fuzz_setup()
{
    // Prefers the memory-backed /dev/shm, then TMPDIR, then /tmp, so file writes stay off the disk
    // where possible.
    const char* base = "/dev/shm";
    struct stat info;
    if (stat(base, &info) != 0 || !S_ISDIR(info.st_mode)) {
        base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    }
    std::string pattern = std::string(base) + "/tonelux-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr || chdir(buffer.data()) != 0) {
        std::perror("tonelux fuzz: working directory");
        std::abort();
    }
    // The console text of thousands of runs is of no use to anyone;
    // libFuzzer reports on standard error, which stays.
    const int null_output = open("/dev/null", O_WRONLY);
    if (null_output >= 0) {
        dup2(null_output, STDOUT_FILENO);
        close(null_output);
    }
    // Questions read standard input; none is asked in these runs (no WAV
    // is left to overwrite), and a stray one finds end of input.
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) {
        dup2(null_input, STDIN_FILENO);
        close(null_input);
    }
    reset_program_state();
}

void fuzz_write_file(const char* name, const std::uint8_t* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    // A size of 0 skips fwrite, so an empty input makes an empty file. The result of fclose counts
    // too, since buffered bytes may reach the file only then.
    if (file == nullptr || (size > 0 && std::fwrite(bytes, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror("tonelux fuzz: writing an input");
        std::abort();
    }
}

void fuzz_remove_file(const char* name)
{
    // A file that is already absent counts as removed.
    if (unlink(name) != 0 && errno != ENOENT) {
        std::perror("tonelux fuzz: removing a file");
        std::abort();
    }
}

long fuzz_file_length(const char* name)
{
    struct stat info;
    // -1 marks a missing file, which keeps it apart from an empty one of length 0.
    return stat(name, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

void fuzz_reset_state()
{
    reset_program_state();
    // Has to follow the reset, which would otherwise overwrite it.
    settings.amplitude = full_amplitude;
}

// setjmp returns 0 on the first pass and the error code after a jump. longjmp never delivers 0, so
// a result of 0 means that `body` returned by itself.
int fuzz_guarded(void (*body)(void* context), void* context)
{
    static std::jmp_buf jump;
    // volatile: read after the longjmp.
    volatile int code = setjmp(jump);
    if (code == 0) {
        fatal_error_jump = &jump;
        body(context);
    }
    // Both ways out pass here. The jump target must be cleared because it is valid only while this
    // call is active.
    fatal_error_jump = nullptr;
    release_resources();
    return code;
}

void fuzz_read_command_line(const char* const* words, int count)
{
    // read_command_line lower-cases the names in place, so it gets copies.
    constexpr int max_words = 20;
    static char storage[1 + max_words][name_buffer_size];
    // One slot for the program name, 20 for words and one for the closing null: with 20 words the
    // null lands in argv[21], the last slot.
    static char* argv[1 + max_words + 1];
    if (count > max_words) {
        count = max_words;
    }
    std::snprintf(storage[0], name_buffer_size, "%s", "tonelux2");
    argv[0] = storage[0];
    for (int i = 0; i < count; ++i) {
        // A word longer than the buffer is cut to name_buffer_size - 1 characters.
        std::snprintf(storage[1 + i], name_buffer_size, "%s", words[i]);
        argv[1 + i] = storage[1 + i];
    }
    argv[1 + count] = nullptr;
    read_command_line(1 + count, argv);
}

void fuzz_prepare_signal(int baud, bool wide_output)
{
    // The settings are filled in first, so that the 3600-baud rule and init_signal work on this
    // run's values.
    settings.baud = baud;
    settings.wide_output = wide_output ? 1 : 0;
    settings.inverted = 0;
    settings.amplitude = full_amplitude;
    apply_3600_baud_rule();
    init_signal();
}

void fuzz_check_written_wav(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    std::uint8_t image[wav_header_size] = {};
    const bool read = file != nullptr && std::fread(image, 1, sizeof image, file) == sizeof image;
    if (file != nullptr) {
        std::fclose(file);
    }
    // A missing file and one shorter than a header both end here; the call does not return, so
    // parse_header only sees a fully read header.
    if (!read) {
        fuzz_invariant_failed("a finished run leaves a WAV with a whole header", static_cast<long>(wav_header_size),
                              fuzz_file_length(name));
    }
    WavHeader header{};
    parse_header(image, &header);
    // With 1000 data bytes the RIFF size must be 1085 and the file 1093 bytes long. The 8 bytes
    // between them are the RIFF tag and the size field itself, which a RIFF size leaves out.
    if (header.riff_size != header.data_size + riff_size_overhead) {
        fuzz_invariant_failed("RIFF size is data size + 85", static_cast<long>(header.data_size + riff_size_overhead),
                              static_cast<long>(header.riff_size));
    }
    const long expected = static_cast<long>(header.data_size) + static_cast<long>(wav_overhead);
    if (fuzz_file_length(name) != expected) {
        fuzz_invariant_failed("WAV length is data size + 93", expected, fuzz_file_length(name));
    }
}

void fuzz_invariant_failed(const char* what, long expected, long found)
{
    std::fprintf(stderr, "tonelux fuzz: %s: expected %ld, found %ld\n", what, expected, found);
    std::abort();
}
