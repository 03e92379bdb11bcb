// A tape handle and the runs of the engine made from it. The handle holds
// everything a tape is between calls (its choices, copies of its files'
// bytes and names, what its plan found); each call rebuilds the calling
// thread's engine record from it, exactly as the program sets that record
// for /e (one file) or /m (several), and leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory_inputs.h"
#include "core/settings.h"
#include "tonelux/tonelux.h"

// One file of a tape, as the caller named it.
struct TapeFileView {
    const char* path;  // as added: the name the refusals give
    const char* name;  // its last component, lower-cased: the tape name's source
    const std::uint8_t* bytes;
    std::size_t size;
};

struct TapeFile {
    std::string path;
    std::string name;
    std::vector<std::uint8_t> bytes;
    TapeFileView view() const { return {path.c_str(), name.c_str(), bytes.data(), bytes.size()}; }
};

// One block as the tape carries it, in frames of the tape's own form.
struct TapeBlockFacts {
    bool long_leader;
    std::size_t bytes;
    std::uint64_t first_frame;
    std::uint64_t frames;
};

// What planning the tape found; good until a file is added.
struct TapeLayout {
    bool planned = false;
    tl_tape_facts facts[2]{};  // the tape's own form, its 16-bit form
    // Why the 16-bit form cannot be had (a tape too long for a WAV in it),
    // for the calls that ask for that form.
    std::optional<EngineFailure> wide_refusal;
    std::vector<tl_file_info> files;
    std::vector<TapeBlockFacts> blocks;
    std::vector<std::uint8_t> cas;
    const char* load_command = "";
};

struct tl_tape {
    tl_tape_options options;
    std::vector<TapeFile> files;
    TapeLayout layout;
};

// The views of a tape's files.
std::vector<TapeFileView> tape_file_views(const tl_tape& tape);

// One run of the engine over `files` with `options`, inside engine_call.
// The constructor starts the thread's record afresh, sets it as the
// program's command line and answers would, reads and checks every file as
// /e or /m does (the same refusals, codes and detail texts), refuses a
// tape too long for a WAV, chooses the signal form (`wide_form`: the
// 16-bit form of an 8-bit tape, as the MP3 export takes it) and plans the
// WAV header. A refusal is an EngineFailure.
class TapeRun {
public:
    TapeRun(const tl_tape_options& options, std::span<const TapeFileView> files, bool wide_form);
    TapeRun(const TapeRun&) = delete;
    TapeRun& operator=(const TapeRun&) = delete;

    bool multi() const { return count_ > 1; }
    bool turbo() const;

    // Writes the whole tape (the WAV header, the samples, the trailer)
    // through the sample sink as it is set; a write the sink refuses is
    // error 13.
    void write() const;

    // The kinds and sizes of the files as the checks took them (a listing
    // in its CR LF form) and their tape names.
    std::vector<tl_file_info> file_infos() const;

    // The facts of the form chosen, from the planned header.
    tl_tape_facts facts() const;

    // Renders the tape once more, uncounted, with the tape record on, and
    // reads its blocks, their positions and the CAS image from it (for a
    // turbo tape the CAS holds the standard tape, as --cas writes it).
    void lay_out(TapeLayout& layout) const;

private:
    MemoryInput inputs_[max_file_count];
    std::vector<TapeFileView> files_;
    std::size_t count_;
};
