#include "run/questions.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/texts.h"

namespace {

// Shows the question and returns the key; -1 (no key) and every key not in
// `accepted` end the run with error 3. A given key is taken as typed.
int ask(const char* question, const char* accepted, char given)
{
    if (given != 0) {
        if (!run_state.given.quiet) {
            console_write(question);
        }
        return given;
    }
    console_write(question);
    const int key = console_read_key();
    if (key > 0) {
        for (const char* c = accepted; *c != '\0'; ++c) {
            if (*c == key) {
                return key;
            }
        }
    }
    fatal_error(error_incorrect_value);
}

// The echo of an answer; a given answer under --quiet shows nothing.
void echo(const char* format, int key, char given)
{
    if (given == 0 || !run_state.given.quiet) {
        console_print(format, key);
    }
}

}  // namespace

int speed_of_key(int key)
{
    return key == '1' ? 1200 : key == '2' ? 2400 : 3600;
}

bool speed_has_sampling_choice(int baud)
{
    // Only 1200 baud has a choice of sample form: at 11025 Hz neither the
    // 2400 nor the 3600 signal loads with any margin.
    return baud == 1200;
}

void ask_questions()
{
    settings.amplitude = 100;
    const GivenAnswers& given = run_state.given;

    int key = ask(speed_question, "123", given.speed);
    settings.baud = speed_of_key(key);
    echo("%c", key, given.speed);

    if (speed_has_sampling_choice(settings.baud)) {
        key = ask(sampling_question, "12", given.sampling);
        settings.wide_output = key == '2' ? 1 : 0;
        echo("%c", key, given.sampling);
    } else if (given.sampling == '1') {
        // Typed at the speed question, so the command line could not tell.
        fatal_error_detail(error_incorrect_value, " --bits=8: %d baud has only the 16-bit form\n", settings.baud);
    }

    key = ask(waveform_question, "12", given.waveform);
    settings.inverted = key == '2' ? 1 : 0;
    echo("%c\n", key, given.waveform);

    key = ask(mp3_question, "YyNn", given.mp3);
    settings.mp3_wanted = upper_key(key) == 'Y' ? 1 : 0;
    echo("%c\n", upper_key(key), given.mp3);

    if (settings.mp3_wanted != 0) {
        key = ask(bitrate_question, "123", given.bitrate);
        settings.mp3_bitrate = key == '1' ? 192 : key == '2' ? 256 : 320;
        echo("%c\n", key, given.bitrate);
    }
}

void apply_3600_baud_rule()
{
    if (settings.baud == 3600) {
        settings.wide_output = 1;
        console_write_coloured(colour_yellow, baud_3600_note);
    } else if (settings.baud == 2400) {
        // An 11025 Hz signal cannot carry a 2400-baud cell the BIOS reads
        // with margin: no 5-sample cell gives the sync tone one steady
        // cycle length.
        settings.wide_output = 1;
        console_write_coloured(colour_yellow, baud_2400_note);
    }
}
