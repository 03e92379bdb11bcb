#include "run/run_flow.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "multi/encode_multi.h"
#include "output/mp3_export.h"
#include "output/playback.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/decode_run.h"
#include "run/console.h"
#include "core/errors.h"
#include "run/input_files.h"
#include "run/interrupted_outputs.h"
#include "run/questions.h"
#include "run/run_failure.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/texts.h"
#include "signal/signal_params.h"
#include "tape/encode_single.h"
#include "run/encode_runs.h"
#include "run/file_slots.h"
#include "signal/signal_state.h"
#include "run/program_run.h"

namespace {

void print_banner()
{
    platform_console_title(console_title);
    console_colour(colour_yellow);
    console_write(banner_text);
    console_colour(colour_grey);
    console_write(description_text);
    console_colour(colour_bright_white);
}

// The status of a run whose result could not be written, as GNU's tools
// end `--help >/dev/full`; the error table's codes are for the tape's own
// failures.
constexpr int result_not_written_status = 1;

// The run's whole result (help, usage, version): a standard output that
// cannot take it is the run's failure, said on standard error.
int write_result(const char* text)
{
    errno = 0;
    if (console_write_result(text)) {
        return 0;
    }
    const int reason = errno;
    console_print_to(console_errors, "%s: write error on standard output: %s\n", program_name,
                     reason != 0 ? std::strerror(reason) : "the text was not taken whole");
    return result_not_written_status;
}

// An MP3 asked for on the command line needs the encoder before anything
// is written; an MP3 asked for in the dialogue only gets the warning, when
// the tape is done.
void refuse_mp3_without_encoder()
{
    if (program_run.given.mp3 == 'Y' && !platform_encoder_present()) {
        fail_with_detail(error_convert_mp3, " --mp3: %s\n",
                           "the LAME encoder (lame) is not found; install it, or give --no-mp3");
    }
}

void closing_question(bool mp3_made)
{
    const char given = program_run.given.playback;
    console_colour(colour_bright_green);
    console_write(mp3_made ? success_with_mp3_line : success_wav_line);
    console_colour(colour_bright_white);
    if (given != 0) {
        console_colour(colour_bright_green);
        console_write(playback_question);
        console_colour(colour_bright_white);
        console_print("%c\n", given);
        if (given == 'Y') {
            play_wav();
        }
        return;
    }
    if (program_run.given.quiet) {
        // The success line that ends the line before is not shown.
        console_write_to(console_prompts, "\n");
    }
    console_write_coloured_to(console_prompts, colour_bright_green, playback_question);
    const int key = console_read_key();
    if (key < 0) {
        console_write_to(console_prompts, "\n");  // end of input: no key, no playback
        return;
    }
    console_print_to(console_prompts, "%c\n", upper_key(key));
    if (upper_key(key) == 'Y') {
        play_wav();
    }
}

void farewell()
{
    release_run_resources();
    clean_interrupted_outputs();
    console_colour(colour_grey);
    console_write(farewell_text);
    console_print(feedback_format, contact_address);
    console_colour(colour_bright_white);
}

int run_steps(int argument_count, char** arguments)
{
    // A fresh run deletes nothing of the last one.
    forget_all_interrupted_outputs();
    reset_program_state();
    reset_program_run();
    use_file_inputs();
    program.notes = print_engine_note;
    platform_console_open();

    const CommandLineOutcome outcome = read_command_line(argument_count, arguments);
    // GNU's rule: help and version are the only output, with no banner.
    if (outcome == command_line_help) {
        return write_result(usage_text);
    }
    if (outcome == command_line_version) {
        return write_result(version_line());
    }
    print_banner();
    switch (outcome) {
    case command_line_help_hint:
        return write_result(help_hint_text);
    case command_line_usage:
        return write_result(usage_text);
    case command_line_refused:
        fail_command_line();
    default:
        break;
    }
    warn_of_left_out_names();
    if (program.run.mode == run_mode_encode_single || program.run.mode == run_mode_encode_multi) {
        refuse_mp3_without_encoder();
    }

    // Every input is opened and checked before the first question, so a
    // refused file costs no answers.
    if (program.run.mode == run_mode_encode_single) {
        prepare_single_input();
    } else if (program.run.mode == run_mode_encode_multi) {
        prescan_multi_inputs(names_argument_count());
    }

    // Decoding and listing read a recording: no question is theirs.
    const bool decoding = program.run.mode == run_mode_decode || program.run.mode == run_mode_list;
    if (!decoding) {
        ask_questions();
        apply_3600_baud_rule();
        init_signal();
    }

    int status = 0;
    switch (program.run.mode) {
    case run_mode_encode_single:
        encode_single();
        break;
    case run_mode_encode_multi:
        encode_multi(names_argument_count());
        break;
    default:
        status = decode_recording(program.run.mode == run_mode_list);
        break;
    }

    if (decoding) {
        if (!program_run.decode_success_suppressed) {
            console_write_coloured(colour_bright_green, decode_success_text);
        }
    } else {
        // Without the encoder export_mp3 warns and makes none, and the
        // closing line must not speak of MP3 files.
        const bool mp3_made = program_run.mp3_wanted != 0 && platform_encoder_present();
        if (program_run.mp3_wanted != 0) {
            export_mp3();
        }
        closing_question(mp3_made);
    }

    farewell();
    return status;
}

}  // namespace

int run_program(int argument_count, char** arguments)
{
    try {
        return run_steps(argument_count, arguments);
    } catch (const EngineFailure& failure) {
        return report_failure(failure);
    }
}
