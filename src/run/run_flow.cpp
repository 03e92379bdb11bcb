/*
 * Drives one run from the command line to the exit status. Help and version return at once;
 * otherwise the banner is shown, inputs are checked, and the mode picks one worker. Encoding first
 * gathers its settings through the questions and prepares the signal, and afterwards exports the
 * MP3 if wanted and offers playback. Decoding and listing skip all of that and supply the status
 * themselves. The steps pass their results through the shared settings and run state, so their
 * order matters.
 */
#include "run/run_flow.h"

#include "multi/encode_multi.h"
#include "output/mp3_export.h"
#include "output/playback.h"
#include "platform/platform.h"
#include "run/command_line.h"
#include "run/decode_run.h"
#include "core/console.h"
#include "run/questions.h"
#include "core/program_state.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/texts.h"
#include "signal/signal_params.h"
#include "tape/encode_single.h"

namespace {

void print_banner()
{
    platform_console_title(console_title);
    if (!run_state.given.quiet) {
        console_colour(colour_yellow);
        console_write(banner_text);
        console_colour(colour_grey);
        console_write(description_text);
    }
    console_colour(colour_bright_white);
}

void closing_question()
{
    const char given = run_state.given.playback;
    console_colour(colour_bright_green);
    // The success line appears even under --quiet; only the question and its echo are held back.
    console_write(settings.mp3_wanted != 0 ? success_with_mp3_line : success_wav_line);
    if (given == 0 || !run_state.given.quiet) {
        console_write(playback_question);
    }
    console_colour(colour_bright_white);
    if (given != 0) {
        if (!run_state.given.quiet) {
            console_print("%c\n", given);
        }
        // An answer given by option reads no key, so an unattended run does not wait here.
        if (given == 'Y') {
            play_wav();
        }
        return;
    }
    const int key = console_read_key();
    if (key < 0) {
        console_write("\n");  // end of input: no key, no playback
        return;
    }
    console_print("%c\n", upper_key(key));
    if (upper_key(key) == 'Y') {
        play_wav();
    }
}

void farewell()
{
    // Comes before the quiet test, so that the files are closed and the buffers freed in a quiet
    // run too.
    release_resources();
    if (run_state.given.quiet) {
        return;
    }
    console_colour(colour_grey);
    console_write(farewell_text);
    console_print(feedback_format, contact_address);
    console_colour(colour_bright_white);
}

}  // namespace

int run_program(int argument_count, char** arguments)
{
    reset_program_state();
    platform_console_open();

    const CommandLineOutcome outcome = read_command_line(argument_count, arguments);
    // GNU's rule: help and version are the only output, with no banner.
    if (outcome == command_line_help) {
        console_write(usage_text);
        return 0;
    }
    if (outcome == command_line_version) {
        console_write(version_line());
        return 0;
    }
    print_banner();
    switch (outcome) {
    case command_line_help_hint:
        console_write(help_hint_text);
        return 0;
    case command_line_usage:
        console_write(usage_text);
        return 0;
    case command_line_refused:
        fail_command_line();
    default:
        break;
    }
    warn_of_left_out_names();

    // Every input is opened and checked before the first question, so a
    // refused file costs no answers.
    if (run_state.mode == run_mode_encode_single) {
        prepare_single_input();
    } else if (run_state.mode == run_mode_encode_multi) {
        prescan_multi_inputs(names_argument_count());
    }

    // Decoding and listing read a recording: no question is theirs.
    const bool decoding = run_state.mode == run_mode_decode || run_state.mode == run_mode_list;
    if (!decoding) {
        // Each step needs the one before: the speed rule reads the chosen baud and may force the
        // 16-bit form, and init_signal must find both settled. At 2400 baud, for example, no
        // sampling question is asked and the rule alone sets wide_output to 1.
        ask_questions();
        apply_3600_baud_rule();
        init_signal();
    }

    int status = 0;
    switch (run_state.mode) {
    case run_mode_encode_single:
        encode_single();
        break;
    case run_mode_encode_multi:
        encode_multi(names_argument_count());
        break;
    // Only decoding and listing get here, and only they can change the status from 0.
    default:
        status = decode_recording(run_state.mode == run_mode_list);
        break;
    }

    if (decoding) {
        // decode_recording sets this flag on both of its returns, having printed its own verdict.
        if (!program.decode_success_suppressed) {
            console_write_coloured(colour_bright_green, decode_success_text);
        }
    } else {
        if (settings.mp3_wanted != 0) {
            // Runs before the closing question, whose success line already speaks of the MP3.
            export_mp3();
        }
        closing_question();
    }

    farewell();
    return status;
}
