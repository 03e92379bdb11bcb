// Win32 playback through the multimedia sound service, which plays a whole
// WAV file image from memory in the background.
#include <windows.h>

#include <mmsystem.h>

#include "platform/platform.h"

bool platform_sound_start(const std::uint8_t* wav_image, std::size_t)
{
    // SND_MEMORY: the pointer is a whole WAV file image, not a name.
    // SND_NODEFAULT: no system beep in its place when it cannot be played.
    // SND_ASYNC: returns at once while the sound plays.
    return PlaySoundA(reinterpret_cast<LPCSTR>(wav_image), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC) != 0;
}

void platform_sound_stop()
{
    // Stopping is synchronous: when the call returns the service no longer
    // reads the image, so the caller may free it.
    PlaySoundA(nullptr, nullptr, SND_PURGE | SND_NODEFAULT);
}
