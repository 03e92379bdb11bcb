// The same tape made twice: by the real tonelux2 in a scratch directory of
// its own, and through the public API in memory, for the tests that hold
// the two side by side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/msx_images.h"
#include "support/tool_runner.h"
#include "tonelux/tonelux.h"

struct InputFile {
    std::string name;
    Bytes bytes;
};

struct TapeChoice {
    int baud;
    bool wide;
    bool inverted;
    int turbo;  // 0: a standard tape
};

inline tl_tape_options options_of(const TapeChoice& choice)
{
    tl_tape_options options;
    tl_tape_options_default(&options);
    options.baud = choice.baud;
    options.wide = choice.wide ? 1 : 0;
    options.inverted = choice.inverted ? 1 : 0;
    options.turbo_level = choice.turbo;
    return options;
}

inline std::string choice_text(const TapeChoice& choice)
{
    return std::to_string(choice.baud) + (choice.wide ? "/16" : "/8") + (choice.inverted ? " inverted" : " normal") +
           (choice.turbo != 0 ? " turbo " + std::to_string(choice.turbo) : "");
}

struct ProgramTape {
    int status;
    std::string errors;
    Bytes wav;  // empty when the program wrote none
    Bytes cas;  // empty when it wrote none (--cas)
};

inline std::string stem_of(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    if (stem.size() > 8) {
        stem.resize(8);
    }
    for (char& c : stem) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return stem;
}

// tonelux2 -e (one file) or -m (several) with every answer given, and
// --cas.
inline ProgramTape program_tape(const std::vector<InputFile>& files, const TapeChoice& choice)
{
    ScratchDirectory dir;
    for (const InputFile& f : files) {
        write_file_bytes(dir.file(f.name), f.bytes);
    }
    std::vector<std::string> arguments = {"-q", "--no-mp3", "--no-play", "--force", "--cas",
                                          "--baud=" + std::to_string(choice.baud),
                                          choice.wide || choice.baud != 1200 || choice.turbo != 0 ? "--bits=16"
                                                                                                   : "--bits=8",
                                          choice.inverted ? "--inverted" : "--normal"};
    if (choice.turbo != 0) {
        arguments.push_back("--turbo=" + std::to_string(choice.turbo));
    }
    arguments.push_back(files.size() == 1 ? "-e" : "-m");
    for (const InputFile& f : files) {
        arguments.push_back(f.name);
    }
    const ToolResult result = run_tonelux(arguments, "", dir.path());
    ProgramTape tape{result.status, result.errors, {}, {}};
    const std::string stem = stem_of(files[0].name);
    if (file_present(dir.file(stem + ".wav"))) {
        tape.wav = read_file_bytes(dir.file(stem + ".wav"));
    }
    if (file_present(dir.file(stem + ".cas")) && stem + ".cas" != files[0].name) {
        tape.cas = read_file_bytes(dir.file(stem + ".cas"));
    }
    return tape;
}

// A tape handle that is destroyed with its scope.
class ApiTape {
public:
    explicit ApiTape(const TapeChoice& choice)
    {
        const tl_tape_options options = options_of(choice);
        tl_status status;
        created = tl_tape_create(&options, &tape, &status);
    }
    ~ApiTape() { tl_tape_destroy(tape); }
    ApiTape(const ApiTape&) = delete;
    ApiTape& operator=(const ApiTape&) = delete;

    // Adds every file; the status of the first refusal, or TL_OK.
    tl_status add(const std::vector<InputFile>& files)
    {
        tl_status status{};
        for (const InputFile& f : files) {
            if (tl_tape_add_file(tape, f.name.c_str(), f.bytes.data(), f.bytes.size(), &status) != TL_OK) {
                return status;
            }
        }
        return status;
    }

    Bytes wav(int wide_form = 0, int* code = nullptr)
    {
        tl_buffer buffer{};
        tl_status status;
        const int result = tl_tape_wav(tape, wide_form, &buffer, &status);
        if (code != nullptr) {
            *code = result;
        }
        Bytes bytes(buffer.data, buffer.data + buffer.size);
        tl_buffer_free(&buffer);
        return bytes;
    }

    Bytes cas()
    {
        tl_buffer buffer{};
        tl_status status;
        tl_tape_cas(tape, &buffer, &status);
        Bytes bytes(buffer.data, buffer.data + buffer.size);
        tl_buffer_free(&buffer);
        return bytes;
    }

    tl_tape* tape = nullptr;
    int created = -1;
};

inline const std::string examples_dir = std::string(TONELUX_SOURCE_DIR) + "/examples/";

inline InputFile example(const std::string& name)
{
    return {name, read_file_bytes(examples_dir + name)};
}

// A CAS image as tonelux2 --cas writes it: the tape of the bundled binary
// (its loader's file and the binary's own).
inline InputFile cas_example(const std::string& name)
{
    static const Bytes image = [] {
        const ProgramTape tape = program_tape({example("hello.bin")}, {1200, false, false, 0});
        return tape.cas;
    }();
    return {name, image};
}
