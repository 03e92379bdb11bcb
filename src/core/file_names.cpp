#include "core/file_names.h"

#include <cstring>

#include "core/settings.h"

bool name_acceptable(const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length < 2 || length > max_name_length) {
        return false;
    }
    // Bytes are taken as signed, so anything from 0x80 up fails too.
    const auto second = static_cast<signed char>(name[1]);
    return second >= '0' && second <= 'z';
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
