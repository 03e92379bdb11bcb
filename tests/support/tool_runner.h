// Runs the built tonelux2 in a directory of its own, answers piped in.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolResult {
    int status;          // exit status, or 128 + signal
    std::string output;  // everything written to standard output
    std::string errors;  // standard error
};

// Runs tonelux2 with `arguments` (without the program name) in `directory`,
// `input` on standard input (closed after it), and `environment` entries
// (NAME=value) added to or replacing the test's own.
ToolResult run_tonelux(const std::vector<std::string>& arguments, const std::string& input,
                       const std::string& directory, const std::vector<std::string>& environment = {});

// Any program, same rules; `program` is looked up on PATH when it has no '/'.
ToolResult run_program_in(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::string& directory,
                          const std::vector<std::string>& environment = {});

// What a run may add to the plain one: limits and an identity for the
// child, and one pause at a point the output shows.
struct ChildOptions {
    // RLIMIT_FSIZE of the child in bytes, with SIGXFSZ ignored, so that a
    // write past it fails with EFBIG as on a full file system; -1: none.
    long file_size_limit = -1;
    // When the tests run as root, the child runs as the unprivileged user
    // nobody, so that file permissions apply to it (root passes them all).
    // The directory and the program must then be reachable for nobody.
    bool unprivileged = false;
    // Standard input stays open after `input` until `pause_text` appears in
    // the output; then `meanwhile` runs, `after` is written and input ends.
    std::string pause_text;
    std::function<void()> meanwhile;
    std::string after;
};

ToolResult run_tonelux_with(const ChildOptions& options, const std::vector<std::string>& arguments,
                            const std::string& input, const std::string& directory,
                            const std::vector<std::string>& environment = {});

// The user the unprivileged child runs as.
inline constexpr unsigned unprivileged_user_id = 65534;

// The test's own environment for a child: `extra` entries (NAME=value)
// added or replacing, the colour settings and the names in `dropped` left
// out.
std::vector<std::string> child_environment(const std::vector<std::string>& extra,
                                           const std::vector<std::string>& dropped = {});

// Null-terminated pointers to `strings` (which must outlive them), as
// execve takes its vectors.
std::vector<char*> c_string_array(std::vector<std::string>& strings);

// Where the scratch directories of this run go: under ctest the run's own
// directory (tests/support/test_run, named through TONELUX_TEST_RUN_FILE),
// else TMPDIR or /tmp.
std::string scratch_root();

// A fresh directory under scratch_root(), removed with everything in it at
// the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<unsigned char> read_file_bytes(const std::string& path);
void write_file_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void write_file_text(const std::string& path, const std::string& text);
bool file_present(const std::string& path);
long file_length(const std::string& path);
