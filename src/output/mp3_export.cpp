// Placeholder until MP3 export lands.
#include "output/mp3_export.h"

#include "run/errors.h"

void export_mp3()
{
    fatal_error(error_convert_mp3);
}
