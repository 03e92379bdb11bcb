// The version and the small things every client needs before any tape: the
// error texts, the kind names, and the buffers the library hands over.
#include "tonelux/tonelux.h"

#include <cstdlib>

#include "core/errors.h"

extern "C" {

const char* tl_version(void)
{
    return TL_VERSION_STRING;
}

int tl_version_number(void)
{
    return TL_VERSION_NUMBER;
}

const char* tl_error_message(int code)
{
    return code >= 1 && code <= error_code_count ? ErrorTable[code - 1] : "";
}

void tl_buffer_free(tl_buffer* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

}  // extern "C"
