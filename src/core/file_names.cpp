/*
 * Checks input names and cuts them out of paths. The check looks only at length and second
 * character, and name_refusal holds the rules while name_acceptable just asks whether it found a
 * reason.
 */
#include "core/file_names.h"

#include <cstring>

#include "core/settings.h"

bool name_acceptable(const char* name)
{
    return name_refusal(name) == nullptr;
}

const char* name_refusal(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length > max_name_length) {
        return "more than 12 characters";
    }
    if (length < 2) {
        return "fewer than 2 characters";
    }
    // Bytes are taken as signed, so anything from 0x80 up fails too.
    const auto second = static_cast<signed char>(name[1]);
    // The length test above guarantees that name[1] is a real character.
    if (second < '0' || second > 'z') {
        return "the second character is not between '0' and 'z'";
    }
    return nullptr;
}

const char* path_file_name(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
#if defined(_WIN32)
        const bool separator = *c == '/' || *c == '\\' || *c == ':';
#else
        const bool separator = *c == '/';
#endif
        if (separator) {
            // Every separator moves the start on, so the last one wins; a path ending in a
            // separator gives an empty name.
            name = c + 1;
        }
    }
    return name;
}

void name_stem(const char* name, unsigned limit, char* out)
{
    unsigned i = 0;
    while (i < limit && name[i] != '\0' && name[i] != '.') {
        out[i] = name[i];
        ++i;
    }
    out[i] = '\0';
}
