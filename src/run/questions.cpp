#include "run/questions.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/texts.h"

namespace {

// Shows the question and returns the key; -1 (no key) and every key not in
// `accepted` end the run with error 3.
int ask(const char* question, const char* accepted)
{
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

}  // namespace

void ask_questions()
{
    settings.amplitude = 100;

    int key = ask(speed_question, "123");
    settings.baud = key == '1' ? 1200 : key == '2' ? 2400 : 3600;
    console_print("%c", key);

    // Only 1200 baud has a choice of sample form.
    if (settings.baud == 1200) {
        key = ask(sampling_question, "12");
        settings.wide_output = key == '2' ? 1 : 0;
        console_print("%c", key);
    }

    key = ask(waveform_question, "12");
    settings.inverted = key == '2' ? 1 : 0;
    console_print("%c\n", key);

    key = ask(mp3_question, "YyNn");
    settings.mp3_wanted = upper_key(key) == 'Y' ? 1 : 0;
    console_print("%c\n", upper_key(key));

    if (settings.mp3_wanted != 0) {
        key = ask(bitrate_question, "123");
        settings.mp3_bitrate = key == '1' ? 192 : key == '2' ? 256 : 320;
        console_print("%c\n", key);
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
