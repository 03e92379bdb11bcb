// The format checking of the program's printf-like functions.
#pragma once

// MinGW's own printf checking is Microsoft's, which knows no %zu; the C++
// library there formats the GNU way, which is what the checking must follow.
#if defined(__MINGW32__)
#define TONELUX_PRINTF_FORMAT gnu_printf
#else
#define TONELUX_PRINTF_FORMAT printf
#endif
