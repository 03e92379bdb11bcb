// Placeholder until playback lands.
#include "output/playback.h"

#include "run/errors.h"

void play_wav()
{
    fatal_error(error_play_wav);
}
