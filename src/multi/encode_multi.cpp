// Placeholder until the multi-file encoder lands: refuses every list.
#include "multi/encode_multi.h"

#include "run/errors.h"

void encode_multi(int)
{
    fatal_error(error_not_supported_multi);
}
