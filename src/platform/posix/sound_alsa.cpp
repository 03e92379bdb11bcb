// Placeholder until ALSA playback lands.
#include "platform/platform.h"

bool platform_sound_start(const std::uint8_t*, std::size_t)
{
    return false;
}

void platform_sound_stop()
{
}
