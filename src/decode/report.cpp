/*
 * Turns decoded files and the facts of a recording into the text shown to the user; every function
 * returns a string or a count and prints nothing itself. The main path runs through file_report,
 * which builds one paragraph in a fixed order: heading, speed and polarity, single bytes in doubt,
 * ranges, problem, cut. It leans on the small formatters here for times, grouped numbers and tape
 * names. count_doubts sums over all files and its result feeds doubt_line. No state is kept
 * between calls.
 */
#include "decode/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/framing.h"
#include "tape/input_image.h"

namespace {

// The attribute makes the compiler check the arguments against the pattern. It stands on a
// separate declaration because GCC does not accept it there on a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    // Text beyond 511 characters is cut off, not overrun, so a string of unbounded length has to
    // be joined on outside this function, as recording_line does with the name.
    char text[512];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// Sizes as the one integer type every C library's printf knows (%llu).
unsigned long long wide(std::size_t value)
{
    return value;
}

}  // namespace

const char* kind_text(DecodedKind kind)
{
    switch (kind) {
    // The tape_type constants count from one, the table from zero.
    case DecodedKind::bas: return format_names[tape_type_bas - 1];
    case DecodedKind::asc: return format_names[tape_type_asc - 1];
    case DecodedKind::bin: return format_names[tape_type_bin - 1];
    case DecodedKind::rom: return format_names[tape_type_rom - 1];
    case DecodedKind::loader: return "loader program";
    case DecodedKind::custom: return "block of no standard file";
    case DecodedKind::broken: return "no file";
    }
    // Reached only by a value that is none of the enumerators; with no default case the compiler
    // can still warn when a new kind is left out.
    return "";
}

namespace {

// A byte may carry several fault bits but gets one text, so the order of the tests is the order of
// precedence: a fault of 3 (data bit and stop bit) reads "stop bit failed". What no test catches
// falls through to the data bit, so a fault of 0 must not be passed.
const char* fault_text(std::uint8_t fault)
{
    if ((fault & fault_disputed) != 0) {
        return "tracks disagree";
    }
    if ((fault & fault_lost) != 0) {
        return "no start bit";
    }
    if ((fault & fault_unsure) != 0) {
        return "cycles out of shape";
    }
    if ((fault & (fault_stop_bit | fault_second_stop_bit)) != 0) {
        return "stop bit failed";
    }
    return "data bit failed";
}

// The name is six bytes with no terminator, hence the fixed count. Bytes outside printable ASCII
// show as '?', so that they cannot disturb a terminal. Blanks are trimmed from the end only: those
// inside a name stay, and a name of six blanks gives an empty string.
std::string tape_name_text(const char name[6])
{
    std::string text;
    for (int i = 0; i < 6; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The runs of offsets in doubt, "36..38, 512".
std::string ranges_text(const std::vector<ByteRange>& ranges)
{
    std::string text;
    for (const ByteRange& r : ranges) {
        text += text.empty() ? "" : ", ";
        text += grouped_number(r.first);
        // Both ends belong to the range, so a single offset has first equal to last and is written
        // once.
        if (r.last != r.first) {
            text += ".." + grouped_number(r.last);
        }
    }
    return text;
}

}  // namespace

std::string grouped_number(std::size_t value)
{
    std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: in 3079 that
        // is before the 0, with three left. Testing i > 0 keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

std::string recording_position(double samples, std::uint32_t sample_rate)
{
    // A rate of 0 gives 00:00 instead of a division by zero, and a negative time is raised to 0
    // before the conversion to an unsigned type. Fractions are dropped and minutes do not roll
    // over into hours: 3725 seconds print as 62:05.
    const double seconds = sample_rate > 0 ? samples / sample_rate : 0.0;
    const auto whole = static_cast<unsigned long>(seconds < 0 ? 0 : seconds);
    return format("%02lu:%02lu", whole / 60, whole % 60);
}

std::string recording_line(const RecordingFacts& facts)
{
    // The name goes in whole, however long a path the user gave.
    return "\n Decoding \"" + std::string(facts.name) + "\"" +
           format(": %u Hz, %u bit, %u channel%s, %s%s\n", facts.sample_rate, facts.bits, facts.channels,
                  facts.channels == 1 ? "" : "s",
                  recording_position(static_cast<double>(facts.frames), facts.sample_rate).c_str(),
                  facts.truncated ? " (the file ends before its data does)" : "");
}

std::string file_report(const DecodedFile& file, const std::string& name, std::uint32_t sample_rate)
{
    std::string text = format("\n  [ %s ] ", recording_position(file.time, sample_rate).c_str());
    if (file.kind == DecodedKind::broken) {
        // Not a file: what it was stands in its place.
        text += file.problem.empty() ? format("a click in a leader: %llu byte%s of its tone framed, not a file",
                                              wide(file.content.size()), file.content.size() == 1 ? "" : "s")
                                     : file.problem;
    } else if (file.kind == DecodedKind::loader) {
        // A file of this kind must have its loader set, since it goes straight into %s; for the
        // other kinds the pointer may be null and is tested first.
        text += format("%s %s", kind_text(file.kind), file.loader);
        if (file.has_name) {
            text += format(" \"%s\"", tape_name_text(file.tape_name).c_str());
        }
    } else {
        text += name.empty() ? std::string("(nothing to write)") : name;
        text += format(": %s", kind_text(file.kind));
        if (file.has_name) {
            text += format(", tape name \"%s\"", tape_name_text(file.tape_name).c_str());
        }
        if (file.has_addresses) {
            text += format(", start 0x%04X, end 0x%04X, exec 0x%04X", file.start, file.end, file.exec);
        }
        text += format(", %llu bytes", wide(file.content.size()));
        if (file.loader != nullptr) {
            text += format(", behind %s", file.loader);
        }
    }
    // The cell is in samples, so 36.75 samples at 44100 Hz give 1200 baud. A file with no measured
    // cell shows 0.
    const double baud = file.cell > 0.0 ? sample_rate / file.cell : 0.0;
    if (file.kind == DecodedKind::broken && file.content.empty()) {
        // A leader's cycles are alike in both directions: no polarity.
        text += format(", %.0f baud\n", baud);
    } else {
        text += format(", %.0f baud, %s polarity\n", baud, file.falling ? "normal" : "inverted");
    }
    for (const ByteDoubt& d : file.doubts) {
        // Blocks are counted from 1 for the reader, while the byte's index is printed as stored.
        text += format("      byte %llu of block %llu at %s: %s, %s\n", wide(d.index), wide(d.block + 1),
                       recording_position(d.time, sample_rate).c_str(), fault_text(d.fault),
                       d.recovered ? "recovered from the other tracks" : "not recovered");
    }
    const std::vector<ByteRange> ranges = doubt_ranges(file);
    if (!ranges.empty()) {
        text += "      bytes in doubt (offsets in the file): " + ranges_text(ranges) + "\n";
    }
    // A broken file has already shown its problem in the heading.
    if (!file.problem.empty() && file.kind != DecodedKind::broken) {
        text += format("      %s\n", file.problem.c_str());
    }
    const std::string cut_at = recording_position(file.cut_time, sample_rate);
    // When the number of missing bytes is known they are taken to follow the content: 1000 bytes
    // read and 24 missing give a whole of 1,024 and the offsets 1,000..1,023. Otherwise a cut_time
    // above zero is the only sign of a cut.
    if (file.missing > 0) {
        const std::size_t whole = file.content.size() + file.missing;
        text += "      cut at " + cut_at + ": " + grouped_number(file.missing) + " of " + grouped_number(whole) +
                " bytes missing (offsets " + ranges_text({{file.content.size(), whole - 1}}) + ")\n";
    } else if (file.cut_time > 0.0) {
        text += "      cut at " + cut_at + ": the rest is lost, how much of it is not known\n";
    }
    return text;
}

DoubtCount count_doubts(const std::vector<DecodedFile>& files)
{
    DoubtCount count{0, 0};
    for (const DecodedFile& f : files) {
        if (file_in_doubt(f)) {
            ++count.files;
        }
        // Added for every file, whether or not it was counted as in doubt just above.
        count.bytes += doubtful_bytes(f);
    }
    return count;
}

std::string doubt_line(const DoubtCount& count)
{
    // The count is not tested for zero here, so the caller decides whether the line is wanted at
    // all.
    const std::string files = grouped_number(count.files) + (count.files == 1 ? " file" : " files");
    // A file can be in doubt as a whole without one doubtful byte; the byte count is then left
    // out.
    if (count.bytes == 0) {
        return "\n " + files + " in doubt: see the report above.\n";
    }
    return "\n " + files + " and " + grouped_number(count.bytes) + (count.bytes == 1 ? " byte" : " bytes") +
           " in doubt: see the report above.\n";
}
