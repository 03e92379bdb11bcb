/*
 * Prints the shared notice text, which carries its own line breaks.
 */
#include "signal/wide_form_notice.h"

#include "core/console.h"

void announce_wide_form()
{
    console_write(wide_form_notice_text);
}
