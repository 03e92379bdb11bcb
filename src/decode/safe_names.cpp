/*
 * Makes the file names for decoded files out of names read from a tape or from the recording's
 * path, neither of which can be used as it stands. Both stem functions replace awkward bytes, then
 * mend the ends, then step around Windows device names. output_names picks a stem for each file to
 * be written, adds the extension for its kind and numbers any name already used in the same call.
 * Nothing is checked against the disk.
 */
#include "decode/safe_names.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "loaders/loader_images.h"

namespace {

bool plain_byte(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F) {
        return false;  // control bytes, blanks, and the MSX's own graphic characters
    }
    // strchr also finds the terminating zero of its list, but a zero byte has been turned away
    // above.
    return std::strchr("/\\:*?\"<>|", c) == nullptr;
}

// Folds only ASCII letters and ignores the locale, so UTF-8 bytes pass through unchanged.
std::string lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Windows opens a device, not a file, under these names whatever the
// extension.
bool device_name(const std::string& stem)
{
    static const char* const devices[] = {"con", "prn", "aux", "nul"};
    const std::string s = lower(stem);
    for (const char* d : devices) {
        if (s == d) {
            return true;
        }
    }
    // Covers com1 to com9 and lpt1 to lpt9; the size is tested first, which makes s[3] valid.
    return s.size() == 4 && (s.compare(0, 3, "com") == 0 || s.compare(0, 3, "lpt") == 0) && s[3] >= '1' &&
           s[3] <= '9';
}

const char* extension_of(DecodedKind kind)
{
    switch (kind) {
    case DecodedKind::bas: return ".bas";
    case DecodedKind::asc: return ".asc";
    case DecodedKind::bin: return ".bin";
    case DecodedKind::rom: return ".rom";
    case DecodedKind::custom: return ".dat";
    case DecodedKind::loader:
    case DecodedKind::broken: break;
    }
    return "";
}

}  // namespace

std::string safe_stem(const char tape_name[6])
{
    std::size_t length = tape_name_length;
    // Padding goes before bytes are replaced, or it would turn into underscores: "A B" padded to
    // six gives "A_B", not "A_B___".
    while (length > 0 && (tape_name[length - 1] == ' ' || tape_name[length - 1] == '\0')) {
        --length;
    }
    std::string stem;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(tape_name[i]);
        stem.push_back(plain_byte(c) ? static_cast<char>(c) : '_');
    }
    if (stem.empty()) {
        return "noname";
    }
    // A leading dot would hide the file on Unix, and a leading dash could be read as an option on
    // a command line.
    if (stem[0] == '.' || stem[0] == '-') {
        stem[0] = '_';
    }
    if (stem.back() == '.') {
        stem.back() = '_';
    }
    // Comes last because it judges the finished stem: "CON" becomes "_CON".
    if (device_name(stem)) {
        stem.insert(stem.begin(), '_');
    }
    return stem;
}

// Takes the part between the last separator of either style and the first dot after it, in lower
// case: "tapes/Game.side1.wav" gives "game". A name that begins with a dot leaves nothing and ends
// up as "tape".
std::string recording_stem(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            name = c + 1;
        }
    }
    std::string stem;
    for (const char* c = name; *c != '\0' && *c != '.'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // Bytes from 0x80 are the user's own characters (UTF-8 or the
        // code page the name was typed in) and stay; control bytes and
        // the characters Windows keeps for itself do not.
        const bool plain = byte >= 0x80 || (byte >= 0x20 && byte != 0x7F && std::strchr("/\\:*?\"<>|", byte) == nullptr);
        stem.push_back(plain ? static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte) : '_');
    }
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    if (stem.size() > max_recording_stem) {
        std::size_t length = max_recording_stem;
        // Not in the middle of a UTF-8 character.
        while (length > 0 && (static_cast<unsigned char>(stem[length]) & 0xC0) == 0x80) {
            --length;
        }
        stem.resize(length);
    }
    if (stem.empty()) {
        return "tape";
    }
    if (stem[0] == '-' || stem[0] == ' ') {
        stem[0] = '_';
    }
    if (device_name(stem)) {
        stem.insert(stem.begin(), '_');
    }
    return stem;
}

// The result runs parallel to `files`: an empty string at an index means that file is not written.
std::vector<std::string> output_names(const std::vector<DecodedFile>& files)
{
    std::vector<std::string> names(files.size());
    std::set<std::string> taken;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const DecodedFile& f = files[i];
        if (f.kind == DecodedKind::loader || f.kind == DecodedKind::broken || f.content.empty()) {
            continue;
        }
        std::string stem;
        if (f.kind == DecodedKind::custom || !f.has_name) {
            char block_stem[32];
            // Numbered from the file's first block, counting from 1, so the first block of all
            // gives "block01"; "block00" stands for a file with no blocks listed.
            std::snprintf(block_stem, sizeof block_stem, "block%02llu",
                          static_cast<unsigned long long>(f.blocks.empty() ? 0 : f.blocks[0] + 1));
            stem = block_stem;
        } else {
            stem = safe_stem(f.tape_name);
        }
        const std::string extension = extension_of(f.kind);
        std::string name = stem + extension;
        // Compared without regard to case, since "Game.bas" and "GAME.bas" are one file on
        // Windows. Numbered candidates are tested too: if "game_2.bas" is taken, the next tried is
        // "game_3.bas". The extension counts, so "game.bas" and "game.bin" both keep their plain
        // names.
        for (int n = 2; taken.count(lower(name)) != 0; ++n) {
            name = stem + "_" + std::to_string(n) + extension;
        }
        taken.insert(lower(name));
        names[i] = name;
    }
    return names;
}
