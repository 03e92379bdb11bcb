// Placeholder until the encoder process lands.
#include "platform/platform.h"

bool platform_encoder_present()
{
    return false;
}

bool platform_encoder_start(const char* const*)
{
    return false;
}

bool platform_encoder_wait(int, int* exit_status)
{
    *exit_status = -1;
    return true;
}

const char* platform_encoder_output()
{
    return "";
}
