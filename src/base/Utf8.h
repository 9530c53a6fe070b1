// Character-wise helpers over UTF-8 texts: a character is one code point, a
// malformed byte counts as one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace paz {

// The number of characters.
size_t CharCount(std::string_view text);
// The first n characters (the whole text when it is shorter).
std::string FirstChars(std::string_view text, size_t n);
// Characters from the k-th (0-based) to the end.
std::string CharsFrom(std::string_view text, size_t k);
// The text without its last character ("" stays "").
std::string WithoutLastChar(std::string_view text);

}  // namespace paz
