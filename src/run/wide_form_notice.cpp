/*
 * Prints the fixed notice of the 16-bit form and converts nothing itself.
 */
#include "run/wide_form_notice.h"

#include "run/console.h"

void announce_wide_form()
{
    console_write(wide_form_notice_text);
}
