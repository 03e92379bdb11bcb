// One rule for every file the program writes: the WAV, its CAS (--cas), its
// MP3 (made by the real LAME), and the files /d decodes from a recording
// with the recording's CAS. Each output kind meets each hazard at its
// name: an older file (with --no-clobber, with --force, and with the
// question met by end of input), a symbolic link (dangling and live), a
// FIFO, the input itself, and a full file system. Whatever the hazard, no
// file is written through a link or into a FIFO, no older file is lost
// unasked or cut, and nothing partial is left under any name.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "expected_texts.h"
#include "support/msx_images.h"
#include "support/tool_runner.h"

namespace {

enum class Hazard {
    older_file_no_clobber,
    older_file_force,
    older_file_question_without_answer,
    dangling_link,
    live_link,
    fifo,
    input_at_the_output,
    full_file_system,
};

struct OutputKind {
    const char* name;
    bool decodes;                        // /d of tape.wav, else /e of game.bas
    std::vector<std::string> options;    // the answers, given as options
    std::string output;                  // the output file the hazard stands at
    long room;                           // file size limit that fails this output (or one before it)
    int full_status;                     // the status then
};

struct SafetyCase {
    OutputKind kind;
    Hazard hazard;
};

const std::vector<std::string> encode_options = {"--baud=1200", "--bits=8", "--normal", "--no-play"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The 8-bit WAV of the input is about 125 KB and its MP3 about 290 KB: a
// limit between the two fails the MP3 alone (LAME inherits it, and says
// so with a failing status). The CAS is smaller than the WAV written
// before it, so its run fails at the WAV, which must leave the older CAS
// whole all the same.
const std::vector<OutputKind> kinds = {
    {"wav", false, with(encode_options, {"--no-mp3"}), "game.wav", 1000, 13},
    {"cas", false, with(encode_options, {"--no-mp3", "--cas"}), "game.cas", 1000, 13},
    {"mp3", false, with(encode_options, {"--mp3"}), "game.mp3", 200000, 22},
    {"decoded_file", true, {}, "game.bas", 10, 13},
    {"decoded_cas", true, {}, "tape.cas", 10, 13},
};

const char* hazard_name(Hazard h)
{
    switch (h) {
    case Hazard::older_file_no_clobber: return "older_file_no_clobber";
    case Hazard::older_file_force: return "older_file_force";
    case Hazard::older_file_question_without_answer: return "older_file_question_without_answer";
    case Hazard::dangling_link: return "dangling_link";
    case Hazard::live_link: return "live_link";
    case Hazard::fifo: return "fifo";
    case Hazard::input_at_the_output: return "input_at_the_output";
    case Hazard::full_file_system: return "full_file_system";
    }
    return "";
}

void PrintTo(const SafetyCase& c, std::ostream* os)
{
    *os << c.kind.name << "_" << hazard_name(c.hazard);
}

const Bytes program = bas_image(60);
const std::string older = "an older file";

// A recording of game.bas, made by the program itself.
Bytes recording_of_the_program()
{
    static const Bytes recording = [] {
        ScratchDirectory dir;
        write_file_bytes(dir.file("game.bas"), program);
        const ToolResult r = run_tonelux(with({"/e", "game.bas"}, with(encode_options, {"--no-mp3"})), "", dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        return read_file_bytes(dir.file("game.wav"));
    }();
    return recording;
}

// Every name in a directory with what it holds: a file's bytes, a link's
// target, or "fifo".
std::map<std::string, std::string> snapshot(const std::string& directory)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_fifo()) {
            contents[name] = "fifo";
        } else {
            const Bytes bytes = read_file_bytes(entry.path().string());
            contents[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return contents;
}

bool has_temporary_file(const std::map<std::string, std::string>& listing)
{
    for (const auto& [name, content] : listing) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
    }
    return false;
}

class OutputSafety : public testing::TestWithParam<SafetyCase> {};

TEST_P(OutputSafety, NoFileIsLostMisdirectedOrLeftCut)
{
    const SafetyCase& c = GetParam();
    const OutputKind& k = c.kind;
    ScratchDirectory dir;
    ScratchDirectory elsewhere;
    const std::string input = k.decodes ? "tape.wav" : "game.bas";
    write_file_bytes(dir.file(input), k.decodes ? recording_of_the_program() : program);
    const std::string output = dir.file(k.output);
    const std::string outside = elsewhere.file("target");

    std::vector<std::string> arguments = with({k.decodes ? "/d" : "/e", input}, k.options);
    ChildOptions options;
    switch (c.hazard) {
    case Hazard::older_file_no_clobber:
        write_file_text(output, older);
        arguments.push_back("--no-clobber");
        break;
    case Hazard::older_file_force:
        write_file_text(output, older);
        arguments.push_back("--force");
        break;
    case Hazard::older_file_question_without_answer:
    case Hazard::full_file_system:
        write_file_text(output, older);
        if (c.hazard == Hazard::full_file_system) {
            arguments.push_back("--force");
            options.file_size_limit = k.room;
        }
        break;
    case Hazard::dangling_link:
        ASSERT_EQ(symlink(outside.c_str(), output.c_str()), 0);
        break;
    case Hazard::live_link:
        write_file_text(outside, older);
        ASSERT_EQ(symlink(outside.c_str(), output.c_str()), 0);
        break;
    case Hazard::fifo:
        ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
        break;
    case Hazard::input_at_the_output:
        ASSERT_EQ(link(dir.file(input).c_str(), output.c_str()), 0);
        break;
    }
    const auto before = snapshot(dir.path());

    // No answers on standard input: every question meets its end.
    const ToolResult r = run_tonelux_with(options, arguments, "", dir.path(), {"PATH=/usr/bin:/bin"});
    const std::string said = r.output + r.errors;
    const auto after = snapshot(dir.path());

    EXPECT_FALSE(has_temporary_file(after)) << said;
    switch (c.hazard) {
    case Hazard::older_file_no_clobber:
        EXPECT_EQ(r.status, 11) << said;
        EXPECT_NE(said.find(error_text(11) + " " + k.output + ": kept (--no-clobber)\n"), std::string::npos) << said;
        EXPECT_EQ(after, before);
        break;
    case Hazard::older_file_question_without_answer:
        EXPECT_EQ(r.status, 11) << said;
        EXPECT_NE(said.find("Overwrite"), std::string::npos) << said;
        EXPECT_EQ(after, before);
        break;
    case Hazard::older_file_force:
        EXPECT_EQ(r.status, 0) << said;
        ASSERT_TRUE(file_present(output));
        EXPECT_NE(read_file_bytes(output), text(older)) << "the older file was not replaced";
        EXPECT_GT(file_length(output), 0);
        break;
    case Hazard::dangling_link:
    case Hazard::live_link:
        EXPECT_EQ(r.status, 12) << said;
        EXPECT_NE(said.find(error_text(12) + " " + k.output +
                            ": a symbolic link; the program writes no file through a link\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(after, before);
        if (c.hazard == Hazard::dangling_link) {
            EXPECT_FALSE(file_present(outside)) << "a file was written through the link";
        } else {
            EXPECT_EQ(read_file_bytes(outside), text(older));
        }
        break;
    case Hazard::fifo:
        EXPECT_EQ(r.status, 12) << said;
        EXPECT_NE(said.find(error_text(12) + " " + k.output +
                            ": a named pipe (FIFO); the program writes only regular files\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(after, before);
        break;
    case Hazard::input_at_the_output:
        EXPECT_EQ(r.status, 8) << said;
        EXPECT_NE(said.find(error_text(8) + " " + input + ": this input is also the output file " + k.output + "\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(after, before);
        break;
    case Hazard::full_file_system: {
        EXPECT_EQ(r.status, k.full_status) << said;
        // The older file is whole, and nothing new stands beside it but
        // what was complete before the failure.
        EXPECT_EQ(read_file_bytes(output), text(older));
        for (const auto& [name, content] : before) {
            EXPECT_EQ(after.at(name), content) << name;
        }
        break;
    }
    }
}

std::vector<SafetyCase> every_case()
{
    std::vector<SafetyCase> cases;
    for (const OutputKind& k : kinds) {
        for (Hazard h : {Hazard::older_file_no_clobber, Hazard::older_file_force,
                         Hazard::older_file_question_without_answer, Hazard::dangling_link, Hazard::live_link,
                         Hazard::fifo, Hazard::input_at_the_output, Hazard::full_file_system}) {
            cases.push_back({k, h});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputSafety, testing::ValuesIn(every_case()),
                         [](const testing::TestParamInfo<SafetyCase>& info) {
                             return std::string(info.param.kind.name) + "_" + hazard_name(info.param.hazard);
                         });

}  // namespace
