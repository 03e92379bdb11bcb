#include "run/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/settings.h"

namespace {

void lower_case(char* name)
{
    for (char* c = name; *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
}

void copy_name(char* to, const char* from)
{
    std::snprintf(to, name_buffer_size, "%s", from);
}

}  // namespace

CommandLineOutcome read_command_line(int argument_count, char** arguments)
{
    if (argument_count < 2) {
        return command_line_help_hint;
    }
    const char* key = arguments[1];
    if (key[0] != '/') {
        fatal_error(error_incorrect_parameter);
    }
    if (key[1] == '?') {
        return command_line_usage;
    }
    switch (key[1]) {
    case 'D':
    case 'd':
        if (argument_count < 3) {
            fatal_error(error_insufficient_information);
        }
        run_state.mode = run_mode_decode;
        break;
    case 'L':
    case 'l':
        if (argument_count < 3) {
            fatal_error(error_insufficient_information);
        }
        run_state.mode = run_mode_list;
        break;
    case 'E':
    case 'e':
        if (argument_count < 3) {
            fatal_error(error_insufficient_information);
        }
        if (argument_count > 3) {
            fatal_error(error_incorrect_parameter);
        }
        run_state.mode = run_mode_encode_single;
        break;
    case 'M':
    case 'm':
        if (argument_count < 3) {
            fatal_error(error_insufficient_information);
        }
        if (argument_count == 3) {
            fatal_error(error_incorrect_parameter);
        }
        run_state.mode = run_mode_encode_multi;
        break;
    default:
        fatal_error(error_incorrect_parameter);
    }

    char* first = arguments[first_file_position];
    if (!name_acceptable(first)) {
        fatal_error(error_incorrect_parameter);
    }
    copy_name(run_state.first_name_as_typed, first);
    lower_case(first);
    copy_name(run_state.first_name, first);
    if (run_state.mode == run_mode_decode || run_state.mode == run_mode_list) {
        return command_line_run;
    }

    name_stem(run_state.first_name, max_base_name_length, run_state.base_name);
    std::snprintf(run_state.wav_path, sizeof run_state.wav_path, "%.8s.wav", run_state.base_name);

    if (run_state.mode == run_mode_encode_multi) {
        // Names beyond the fifteenth (position 17 on) are neither checked
        // nor used.
        const int end = argument_count < first_file_position + max_file_count
                            ? argument_count
                            : first_file_position + max_file_count;
        for (int position = first_file_position + 1; position < end; ++position) {
            if (!name_acceptable(arguments[position])) {
                fatal_error(error_incorrect_parameter);
            }
        }
        for (int position = first_file_position; position < end; ++position) {
            copy_name(run_state.file_list_as_typed[position],
                      position == first_file_position ? run_state.first_name_as_typed : arguments[position]);
            lower_case(arguments[position]);
            copy_name(run_state.file_list[position], arguments[position]);
        }
    }
    return command_line_run;
}
