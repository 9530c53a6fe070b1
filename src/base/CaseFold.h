// The one rule of letter case for every comparison of names and texts: file
// names, registry and INI names, dBase table and field names, SQL names and
// text comparison. Letters of ASCII, Latin-1 and Latin Extended-A pair up as
// in Unicode's simple case folding; U+0130 (İ), U+0131 (ı), U+017F (ſ) and ß
// fold to themselves, so no two different letters ever compare equal.
#pragma once

#include <string>
#include <string_view>

namespace paz {

// The folded (lower-case) form of one code point / its upper-case partner.
char32_t FoldChar(char32_t c);
char32_t UpperChar(char32_t c);

// The text with every letter folded / in upper case; malformed UTF-8 bytes
// are kept as they are.
std::string FoldCase(std::string_view text);
std::string UpperCase(std::string_view text);

// Equal once folded.
bool SameText(std::string_view a, std::string_view b);
// Ordered by the folded texts, ties broken by the texts' bytes: -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b);

}  // namespace paz
