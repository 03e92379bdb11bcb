#include "run/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "run/console.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/settings.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "run/questions.h"
#include "signal/turbo_signal.h"
#include "core/program_state.h"
#include "run/program_run.h"

#if !defined(TONELUX_GIT_REVISION)
#define TONELUX_GIT_REVISION ""
#endif

namespace {

// Long options without a short form get values above the byte range.
enum OptionId : int {
    option_bits = 256,
    option_inverted,
    option_normal,
    option_mp3,
    option_no_mp3,
    option_play,
    option_no_play,
    option_cas,
    option_verify,
    option_version,
    option_turbo,
};

const option long_options[] = {
    {"baud", required_argument, nullptr, 'b'},
    {"bits", required_argument, nullptr, option_bits},
    {"inverted", no_argument, nullptr, option_inverted},
    {"normal", no_argument, nullptr, option_normal},
    {"mp3", optional_argument, nullptr, option_mp3},
    {"no-mp3", no_argument, nullptr, option_no_mp3},
    {"play", no_argument, nullptr, option_play},
    {"no-play", no_argument, nullptr, option_no_play},
    {"force", no_argument, nullptr, 'f'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output", required_argument, nullptr, 'o'},
    {"cas", no_argument, nullptr, option_cas},
    {"verify", no_argument, nullptr, option_verify},
    {"turbo", optional_argument, nullptr, option_turbo},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes a missing value its own answer, told apart from an
// unknown option; getopt itself prints nothing (opterr = 0).
constexpr char short_options[] = ":b:fnqo:hemdl";

constexpr char only_one_key_reason[] = "only one of -e, -m, -d and -l (or one key) is given";

// The refusal kept for fail_command_line().
int refusal_code = 0;

// The names of a /m list that do not fit on the tape, as typed.
char* const* left_out_names = nullptr;
// left_out_names points into the caller's argument array and copies nothing, so that array must
// live until the warning has been printed.
int left_out_count = 0;

int names_count = 0;

// Always returns command_line_refused, so a caller can return the call itself. The format may use
// only %s, at most twice. A detail longer than the buffer is cut, and a later refusal replaces an
// earlier one.
CommandLineOutcome refuse(int code, const char* format, const char* a, const char* b = "")
{
    char detail[1024];
    std::snprintf(detail, sizeof detail, format, a, b);
    set_error_detail(detail);
    refusal_code = code;
    return command_line_refused;
}

void lower_case(char* name)
{
    // Only A to Z change, whatever the locale; bytes of other alphabets stay as they are.
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
}

// "1, 2, 3 or 4 (turbo levels, 1 the slowest), or none for 3", from the
// table of levels.
const char* turbo_level_values()
{
    static char text[160];
    std::size_t used = 0;
    for (int i = 0; i < turbo_level_count; ++i) {
        const char* separator = i == 0 ? "" : i + 1 == turbo_level_count ? " or " : ", ";
        used += static_cast<std::size_t>(std::snprintf(text + used, sizeof text - used, "%s%d", separator,
                                                       static_cast<int>(turbo_levels[static_cast<std::size_t>(i)].number)));
    }
    std::snprintf(text + used, sizeof text - used, " (turbo levels, 1 the slowest), or none for %d",
                  default_turbo_level);
    return text;
}

// The turbo level a value names, or 0.
int turbo_level_of_value(const char* value)
{
    for (const TurboLevel& level : turbo_levels) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(level.number));
        if (std::strcmp(text, value) == 0) {
            return level.number;
        }
    }
    return 0;
}

// The values an option takes, for the detail line of a wrong one.
const char* option_values(int id)
{
    switch (id) {
    case 'b': return "1200, 2400 or 3600 (baud)";
    case option_bits: return "8 or 16 (bits per sample)";
    case option_mp3: return "192, 256 or 320 (kbit/s), or none for 192";
    case 'o': return "an existing directory";
    case option_turbo: return turbo_level_values();
    default: return "";
    }
}

// Lets a message name the long form even when the short one was typed: a bad value after -b is
// reported as --baud. The null test keeps the closing row, whose id is 0, from matching.
const char* long_name(int id)
{
    for (const option& o : long_options) {
        if (o.name != nullptr && o.val == id) {
            return o.name;
        }
    }
    return "";
}

// The key a value stands for, from a table of value and key; 0 for none.
struct ValueKey {
    const char* value;
    char key;
};

// The whole string must match: "2400" gives '2', while "2400x" or "02400" gives 0. Since 0 also
// means that no answer was given, callers must turn it into a refusal.
template <std::size_t n>
char key_of_value(const char* value, const ValueKey (&table)[n])
{
    for (const ValueKey& row : table) {
        if (std::strcmp(row.value, value) == 0) {
            return row.key;
        }
    }
    return 0;
}

// The keys in these tables are characters, not numbers: '1' in bits_values is 8 bits, which the
// check at the end of read_options relies on.
constexpr ValueKey speed_values[] = {{"1200", '1'}, {"2400", '2'}, {"3600", '3'}};
constexpr ValueKey bits_values[] = {{"8", '1'}, {"16", '2'}};
constexpr ValueKey bitrate_values[] = {{"192", '1'}, {"256", '2'}, {"320", '3'}};

// One option into the given answers; a refusal when its value is wrong.
bool take_option(int id, const char* value, RunMode* mode_option, CommandLineOutcome* outcome)
{
    GivenAnswers& given = program_run.given;
    auto wrong_value = [&] {
        char option_text[512];
        std::snprintf(option_text, sizeof option_text, "--%s=%s", long_name(id), value);
        *outcome = refuse(error_incorrect_value, " %s: not one of %s\n", option_text, option_values(id));
        return false;
    };
    RunMode mode = run_mode_none;
    switch (id) {
    case 'b':
        given.speed = key_of_value(value, speed_values);
        if (given.speed == 0) {
            return wrong_value();
        }
        break;
    case option_bits:
        given.sampling = key_of_value(value, bits_values);
        if (given.sampling == 0) {
            return wrong_value();
        }
        break;
    case option_inverted: given.waveform = '2'; break;
    case option_normal: given.waveform = '1'; break;
    case option_mp3:
        given.mp3 = 'Y';
        // Without a value the first rate the question offers.
        given.bitrate = value == nullptr ? '1' : key_of_value(value, bitrate_values);
        if (given.bitrate == 0) {
            return wrong_value();
        }
        break;
    case option_no_mp3:
        given.mp3 = 'N';
        given.bitrate = 0;
        break;
    case option_play: given.playback = 'Y'; break;
    case option_no_play: given.playback = 'N'; break;
    case 'f': given.overwrite = 'Y'; break;
    case 'n': given.overwrite = 'N'; break;
    case 'q': given.quiet = true; break;
    case 'o':
        if (std::strlen(value) + 1 + max_name_length >= max_path_size) {
            *outcome = refuse(error_incorrect_value, " --output=%.60s...: %s\n", value, "the path is too long");
            return false;
        }
        if (!platform_directory_exists(value)) {
            *outcome = refuse(error_incorrect_value, " --output=%s: %s\n", value,
                              platform_file_exists(value) ? "a file, not a directory" : "no such directory");
            return false;
        }
        std::snprintf(program_run.output_directory, sizeof program_run.output_directory, "%s", value);
        break;
    case option_cas: program.settings.cas_output = 1; break;
    case option_verify: program.settings.verify = 1; break;
    case option_turbo:
        program.settings.turbo_level = value == nullptr ? default_turbo_level : turbo_level_of_value(value);
        if (program.settings.turbo_level == 0) {
            return wrong_value();
        }
        break;
    case 'e': mode = run_mode_encode_single; break;
    case 'm': mode = run_mode_encode_multi; break;
    case 'd': mode = run_mode_decode; break;
    case 'l': mode = run_mode_list; break;
    default: break;
    }
    if (mode != run_mode_none) {
        if (*mode_option != run_mode_none && *mode_option != mode) {
            *outcome = refuse(error_incorrect_parameter, " -%s: %s\n", value, only_one_key_reason);
            return false;
        }
        *mode_option = mode;
    }
    return true;
}

// The mode a key stands for; only its second character counts, so that
// /Encode is /E.
RunMode mode_of_key(char letter)
{
    switch (letter) {
    case 'D':
    case 'd': return run_mode_decode;
    case 'E':
    case 'e': return run_mode_encode_single;
    case 'M':
    case 'm': return run_mode_encode_multi;
    case 'L':
    case 'l': return run_mode_list;
    default: return run_mode_none;
    }
}

// Messages use the key form even when the mode came as an option, so a lone -m is reported as /m.
// The default serves the list mode; the mode must be settled before the call.
const char* key_text(RunMode mode)
{
    switch (mode) {
    case run_mode_encode_single: return "/e";
    case run_mode_encode_multi: return "/m";
    case run_mode_decode: return "/d";
    default: return "/l";
    }
}

// The path as typed into `path`, and its own name, lower-cased, into
// `name`; a refusal when the name check fails. The check is for names
// that go onto a tape, not for a recording being read (`any_name`).
bool take_name(const char* argument, char* path, char* name, CommandLineOutcome* outcome, bool any_name = false)
{
    if (std::strlen(argument) >= max_path_size) {
        *outcome = refuse(error_incorrect_parameter, " %.60s...: %s\n", argument, "the path is too long");
        return false;
    }
    const char* own_name = path_file_name(argument);
    if (const char* reason = any_name ? nullptr : name_refusal(own_name)) {
        *outcome = refuse(error_incorrect_parameter, " %s: %s\n", argument, reason);
        return false;
    }
    std::snprintf(path, max_path_size, "%s", argument);
    std::snprintf(name, name_buffer_size, "%s", own_name);
    lower_case(name);
    return true;
}

void form_wav_path()
{
    name_stem(program.run.first_name, max_base_name_length, program_run.base_name);
    const char* directory = program_run.output_directory;
    const std::size_t length = std::strlen(directory);
    const char* separator = length == 0 || directory[length - 1] == '/' ? "" : "/";
    // take_option kept the directory short enough for a name behind it;
    // the precision says so to the compiler too.
    constexpr int directory_room = static_cast<int>(max_path_size - max_name_length - 2);
    std::snprintf(program.run.wav_path, sizeof program.run.wav_path, "%.*s%s%.8s.wav", directory_room, directory,
                  separator, program_run.base_name);
}

constexpr char unknown_option_reason[] =
    "unknown option (see --help); a file name that begins with - goes after --";

// The argument that held an unknown short option, or null when the refusal
// is a long option's. getopt_long moves on to
// the next argument once it has read the last letter of a group, so the
// letter is the last of the argument before optind, or in the one at it.
const char* short_option_argument(int argument_count, char** arguments, int previous, int letter)
{
    const auto holds = [&](int index, bool as_last) {
        if (index < 1 || index >= argument_count) {
            return false;
        }
        const char* a = arguments[index];
        if (a[0] != '-' || a[1] == '-' || a[1] == '\0') {
            return false;
        }
        const std::size_t length = std::strlen(a);
        return as_last ? a[length - 1] == letter : std::strchr(a + 1, letter) != nullptr;
    };
    if (holds(optind - 1, true)) {
        return arguments[optind - 1];
    }
    if (holds(optind, false)) {
        return arguments[optind];
    }
    if (holds(previous, false)) {
        return arguments[previous];
    }
    return nullptr;  // a long option (--force=yes gives optopt 'f')
}

// Whether --quiet stands anywhere among the options (before a `--`), so
// that it holds for everything the run prints, also for a refusal of an
// option that stands before it. Only what getopt_long would read as -q
// counts: "-q", a group of letters without values that holds q ("-fq"),
// and --quiet or an abbreviation of it.
bool quiet_asked(int argument_count, char** arguments)
{
    for (int i = 1; i < argument_count; ++i) {
        const char* a = arguments[i];
        if (std::strcmp(a, "--") == 0) {
            return false;
        }
        if (a[0] != '-' || a[1] == '\0') {
            continue;
        }
        if (a[1] == '-') {
            const std::size_t length = std::strlen(a + 2);
            if (length >= 1 && std::strncmp(a + 2, "quiet", length) == 0) {
                return true;
            }
            // --baud, --bits and --output without '=' take the next
            // argument as their value.
            const bool takes_next = std::strchr(a, '=') == nullptr &&
                                    (std::strcmp(a, "--baud") == 0 || std::strcmp(a, "--bits") == 0 ||
                                     std::strcmp(a, "--output") == 0);
            i += takes_next ? 1 : 0;
            continue;
        }
        for (const char* c = a + 1; *c != '\0'; ++c) {
            if (*c == 'q') {
                return true;
            }
            // A letter with a value takes the rest of the group as it, or
            // the next argument when it is the group's last letter.
            if (*c == 'b' || *c == 'o') {
                i += c[1] == '\0' ? 1 : 0;
                break;
            }
            if (std::strchr(short_options, *c) == nullptr) {
                break;
            }
        }
    }
    return false;
}

// A name that stands where a file name goes but is written as a key: a
// second key (`/e /d game.bas`). A path that begins with / is told apart
// by its further '/' or its '.'.
bool looks_like_key(const char* name)
{
    if (name[0] != '/' || name[1] == '\0') {
        return false;
    }
    if (std::strchr(name + 1, '/') != nullptr || std::strchr(name, '.') != nullptr) {
        return false;
    }
    return name[1] == '?' || mode_of_key(name[1]) != run_mode_none;
}

CommandLineOutcome read_options(int argument_count, char** arguments, RunMode* mode_option)
{
    opterr = 0;
    optind = 0;  // a fresh scan: glibc and MinGW both start over at 0
    CommandLineOutcome outcome = command_line_run;
    bool help = false;
    bool version = false;
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int id = getopt_long(argument_count, arguments, short_options, long_options, nullptr);
        if (id == -1) {
            break;
        }
        if (id == '?') {
            // An unknown option, an ambiguous abbreviation, or a value
            // given to an option that takes none. The whole argument is
            // named: `-x.bas` is more likely a file than an option.
            const char* group = optopt != 0 && optopt < 256
                                    ? short_option_argument(argument_count, arguments, previous, optopt)
                                    : nullptr;
            if (group != nullptr) {
                return refuse(error_incorrect_parameter, " %s: %s\n", group, unknown_option_reason);
            }
            const char* text = arguments[optind - 1];
            if (optopt != 0 && std::strchr(text, '=') != nullptr) {
                return refuse(error_incorrect_parameter, " %s: %s\n", text, "the option takes no value");
            }
            return refuse(error_incorrect_parameter, " %s: %s\n", text, unknown_option_reason);
        }
        if (id == ':') {
            char detail[256];
            std::snprintf(detail, sizeof detail, " --%s needs a value: %s\n", long_name(optopt),
                          option_values(optopt));
            refusal_code = error_incorrect_value;
            set_error_detail(detail);
            return command_line_refused;
        }
        if (id == 'h') {
            help = true;
            continue;
        }
        if (id == option_version) {
            version = true;
            continue;
        }
        char letter[2] = {static_cast<char>(id), '\0'};
        const char* value = id == 'e' || id == 'm' || id == 'd' || id == 'l' ? letter : optarg;
        if (!take_option(id, value, mode_option, &outcome)) {
            return outcome;
        }
    }
    if (help) {
        return command_line_help;
    }
    if (version) {
        return command_line_version;
    }
    const GivenAnswers& given = program_run.given;
    if (given.speed != 0 && given.sampling == '1' && !speed_has_sampling_choice(speed_of_key(given.speed))) {
        char detail[256];
        std::snprintf(detail, sizeof detail, " --bits=8: %d baud has only the 16-bit form\n",
                      speed_of_key(given.speed));
        refusal_code = error_incorrect_value;
        set_error_detail(detail);
        return command_line_refused;
    }
    if (program.settings.turbo_level != 0 && given.sampling == '1') {
        // The turbo signal's cycles are a few frames at 44100 Hz.
        refusal_code = error_incorrect_value;
        set_error_detail(" --bits=8: a turbo tape has only the 16-bit form\n");
        return command_line_refused;
    }
    return command_line_run;
}

}  // namespace

CommandLineOutcome read_command_line(int argument_count, char** arguments)
{
    refusal_code = 0;
    left_out_names = nullptr;
    left_out_count = 0;
    names_count = 0;
    if (argument_count < 2) {
        return command_line_help_hint;
    }

    program_run.given.quiet = quiet_asked(argument_count, arguments);
    RunMode mode = run_mode_none;
    const CommandLineOutcome options = read_options(argument_count, arguments, &mode);
    if (options != command_line_run) {
        return options;
    }
    char** names = arguments + optind;
    int count = argument_count - optind;

    if (mode == run_mode_none) {
        if (count == 0) {
            return refuse(error_insufficient_information, " %s%s\n", "no key and no file name",
                          " (see --help)");
        }
        const char* key = names[0];
        if (key[0] != '/') {
            return refuse(error_incorrect_parameter, " %s: %s\n", key,
                          "a key begins with / (/E, /M, /D, /L; /? or --help for help)");
        }
        if (key[1] == '?') {
            return command_line_usage;
        }
        mode = mode_of_key(key[1]);
        if (mode == run_mode_none) {
            return refuse(error_incorrect_parameter, " %s: %s\n", key,
                          "the keys are /E, /M, /D and /L (/? or --help for help)");
        }
        ++names;
        --count;
    }

    if (count > 0 && looks_like_key(names[0])) {
        return refuse(error_incorrect_parameter, " %s: %s\n", names[0], only_one_key_reason);
    }
    const char* key = key_text(mode);
    if (count == 0) {
        return refuse(error_insufficient_information, " %s: %s\n", key, "no file name given");
    }
    if (mode == run_mode_encode_single && count > 1) {
        return refuse(error_incorrect_parameter, " %s: %s\n", key, "one file name only (several: /m)");
    }
    if (mode == run_mode_encode_multi && count == 1) {
        return refuse(error_incorrect_parameter, " %s: %s\n", key, "two file names or more (one: /e)");
    }
    program.run.mode = mode;

    CommandLineOutcome outcome = command_line_run;
    const bool reading = mode == run_mode_decode || mode == run_mode_list;
    if (!take_name(names[0], program.run.first_name_as_typed, program.run.first_name, &outcome, reading)) {
        return outcome;
    }
    if (reading) {
        // The names after the first are not used.
        return command_line_run;
    }
    form_wav_path();

    if (mode == run_mode_encode_multi) {
        const int used = count < max_file_count ? count : max_file_count;
        for (int i = 0; i < used; ++i) {
            const int position = first_file_position + i;
            if (!take_name(names[i], program.run.file_list_as_typed[position], program.run.file_list[position],
                           &outcome)) {
                return outcome;
            }
        }
        // Names beyond the fifteenth are not checked: they are not used.
        left_out_names = names + used;
        left_out_count = count - used;
        names_count = used;
    } else {
        names_count = 1;
    }
    return command_line_run;
}

void fail_command_line()
{
    fail_with(refusal_code);
}

int names_argument_count()
{
    return first_file_position + names_count;
}

void warn_of_left_out_names()
{
    if (left_out_count == 0) {
        return;
    }
    console_colour_to(console_errors, colour_yellow);
    console_print_to(console_errors, left_out_names_format, max_file_count);
    for (int i = 0; i < left_out_count; ++i) {
        console_print_to(console_errors, " %s", left_out_names[i]);
    }
    console_write_to(console_errors, "\n");
    console_colour_to(console_errors, colour_bright_white);
}

const char* version_line()
{
    // Static so that the returned pointer stays valid; each call writes the line again into the
    // same buffer, and callers must not free it.
    static char line[128];
    const char* revision = TONELUX_GIT_REVISION;
    std::snprintf(line, sizeof line, "%s %s%s%s%s\n", program_name, program_version,
                  revision[0] != '\0' ? " (git " : "", revision, revision[0] != '\0' ? ")" : "");
    return line;
}
