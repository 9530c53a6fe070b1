// printf-style formatting of the module's messages and statements.
#pragma once

#include <string>

namespace paz {

// Formats like printf ("%s" takes a const char*, "%d" an int). Used for the
// module's fixed message and statement templates only, never for user text.
#ifdef __MINGW32__
#define PAZ_PRINTF_FORMAT gnu_printf  // the C99 printf of mingw's own stdio
#else
#define PAZ_PRINTF_FORMAT printf
#endif
std::string Format(const char* fmt, ...) __attribute__((format(PAZ_PRINTF_FORMAT, 1, 2)));

}  // namespace paz
