#include "run/questions.h"

#include "run/console.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/program_state.h"
#include "run/program_run.h"

namespace {

// What the reason line of error 3 names: the question, the option that
// answers it on the command line, and the keys it takes.
struct Question {
    const char* text;
    const char* name;
    const char* option;
    const char* accepted;
    const char* keys_in_words;
};

const Question speed{speed_question, "speed", "--baud", "123", "1, 2 or 3"};
const Question sampling{sampling_question, "sampling", "--bits", "12", "1 or 2"};
const Question waveform{waveform_question, "waveform", "--normal or --inverted", "12", "1 or 2"};
const Question mp3{mp3_question, "MP3", "--mp3 or --no-mp3", "YyNn", "Y or N"};
const Question bitrate{bitrate_question, "bitrate", "--mp3=192|256|320", "123", "1, 2 or 3"};

// Shows the question and returns the key; -1 (no key) and every key not in
// the question's own end the run with error 3. A given key is taken as
// typed, and its question is part of the transcript (it waits for
// nothing); a question that waits goes where a person sees it.
int ask(const Question& q, char given)
{
    if (given != 0) {
        console_write(q.text);
        return given;
    }
    console_write_to(console_prompts, q.text);
    const int key = console_read_key();
    if (key > 0) {
        for (const char* c = q.accepted; *c != '\0'; ++c) {
            if (*c == key) {
                return key;
            }
        }
    }
    if (key < 0) {
        fail_with_detail(error_incorrect_value, " end of input at the %s question: give %s\n", q.name, q.option);
    }
    if (key >= ' ' && key < 0x7f) {
        fail_with_detail(error_incorrect_value, " key '%c': press %s\n", key, q.keys_in_words);
    }
    // A control byte (an arrow key's escape, Enter) shows as its number.
    fail_with_detail(error_incorrect_value, " key 0x%02X: press %s\n", static_cast<unsigned>(key),
                       q.keys_in_words);
}

// The echo of an answer, on the stream of its question; a given answer
// under --quiet shows nothing.
void echo(const char* format, int key, char given)
{
    if (given != 0) {
        console_print(format, key);
    } else {
        console_print_to(console_prompts, format, key);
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
    program.settings.amplitude = 100;
    const GivenAnswers& given = program_run.given;

    int key = ask(speed, given.speed);
    program.settings.baud = speed_of_key(key);
    echo("%c", key, given.speed);

    if (speed_has_sampling_choice(program.settings.baud)) {
        key = ask(sampling, given.sampling);
        program.settings.wide_output = key == '2' ? 1 : 0;
        echo("%c", key, given.sampling);
    } else if (given.sampling == '1') {
        // Typed at the speed question, so the command line could not tell.
        fail_with_detail(error_incorrect_value, " --bits=8: %d baud has only the 16-bit form\n", program.settings.baud);
    }

    key = ask(waveform, given.waveform);
    program.settings.inverted = key == '2' ? 1 : 0;
    echo("%c\n", key, given.waveform);

    key = ask(mp3, given.mp3);
    program_run.mp3_wanted = upper_key(key) == 'Y' ? 1 : 0;
    echo("%c\n", upper_key(key), given.mp3);

    if (program_run.mp3_wanted != 0) {
        key = ask(bitrate, given.bitrate);
        program_run.mp3_bitrate = key == '1' ? 192 : key == '2' ? 256 : 320;
        echo("%c\n", key, given.bitrate);
    }
}

void apply_3600_baud_rule()
{
    if (program.settings.baud == 3600) {
        program.settings.wide_output = 1;
        console_write_coloured(colour_yellow, baud_3600_note);
    } else if (program.settings.baud == 2400) {
        // An 11025 Hz signal cannot carry a 2400-baud cell the BIOS reads
        // with margin: no 5-sample cell gives the sync tone one steady
        // cycle length.
        program.settings.wide_output = 1;
        console_write_coloured(colour_yellow, baud_2400_note);
    }
}
