/*
 * Carries an encode from plan to finished WAV, for one input or for a file list. Both runs plan
 * the tape first, then settle the overwrite question, and only then create the file. The tape is
 * written between the verifier's begin and end calls, with recording started beforehand if a CAS
 * is wanted. Once the WAV is complete, a shared last step announces the wide form and writes the
 * CAS.
 */
#include "run/encode_runs.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "decode/tape_verify.h"
#include "multi/encode_multi.h"
#include "run/cas_file.h"
#include "run/console.h"
#include "run/output_file.h"
#include "run/turbo_line.h"
#include "run/wide_form_notice.h"
#include "tape/cas_output.h"
#include "tape/encode_single.h"
#include "tape/input_image.h"
#include "tape/tape_record.h"
#include "tape/turbo_encode.h"

namespace {

// What follows the tape's last byte in both runs: the wide form's line, and
// --cas (for a turbo tape, the standard tape recorded again, with its note).
void finish_run(void (*record_standard_tape)())
{
    if (program.settings.wide_output != 0) {
        announce_wide_form();
    }
    if (cas_output_wanted()) {
        // Must come before write_cas_output, so that the CAS is written from the standard tape's
        // recording.
        if (program.settings.turbo_level != 0) {
            record_standard_tape();
            console_write_coloured(colour_yellow, turbo_cas_note);
        }
        write_cas_output();
    }
}

// The engine's notes in a multi-file run: the turbo plan's line is shown
// where the engine asks for it.
void print_multi_note(NoteKind kind, const char* text)
{
    if (kind == NoteKind::turbo_plan) {
        print_turbo_line(multi_turbo_tape());
        return;
    }
    print_engine_note(kind, text);
}

}  // namespace

void encode_single()
{
    plan_single_tape();
    const auto type = static_cast<TapeFileType>(program.run.single_type);

    // Asked before the file is created: a refusal ends the run here with the existing outputs
    // untouched.
    confirm_overwrite("\n ATTENTION: Overwrite previously created WAV and MP3 files ? [Y/N] - ");
    console_print("\n Creating output file \"%s\". Please wait...\n", program.run.wav_path);
    console_colour(colour_dark_grey);
    // Types count from 1 and the table from 0, so type 1 shows format_names[0].
    console_print("\n  [ %s ]: File format - %s\n", program.run.first_name, format_names[type - 1]);
    console_colour(colour_bright_white);
    if (program.settings.turbo_level != 0) {
        print_turbo_line(single_turbo_tape());
    }

    create_wav_file();
    if (cas_output_wanted()) {
        tape_record_start();
    }
    verify_begin();
    write_single_tape();
    verify_end();
    tape_record_stop();
    // The WAV takes its final name here, so a failure in the later CAS step leaves it whole.
    wav_file_complete();
    finish_run(record_standard_single_tape);
}

void encode_multi(int argument_count)
{
    plan_multi_tape(argument_count);

    confirm_overwrite("\n WARNING: File with this name already exists. Overwrite ? [Y/N] - ");
    console_print("\n Creating output file \"%s\". Please wait...\n", program.run.wav_path);
    create_wav_file();
    if (cas_output_wanted()) {
        tape_record_start();
    }
    verify_begin();
    const NoteSink notes = program.notes;
    // Swapped in only while the tape is written; the earlier sink is put back afterwards.
    program.notes = print_multi_note;
    write_multi_tape(true);
    program.notes = notes;
    verify_end();
    tape_record_stop();
    wav_file_complete();
    console_write("\n");
    finish_run(record_standard_multi_tape);
}
