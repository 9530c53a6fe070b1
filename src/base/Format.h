// printf-style formatting of the module's messages and statements.
#pragma once

#include <string>

namespace paz {

// Formats like printf ("%s" takes a const char*, "%d" an int). Used for the
// module's fixed message and statement templates only, never for user text.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace paz
