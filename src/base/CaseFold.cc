/*
 * Implements one case mapping shared by name and text comparisons. FoldChar and UpperChar map
 * single code points by fixed ranges, and FoldCase and UpperCase apply them over UTF-8 through
 * MapCodePoints. SameText and CompareText compare the folded forms.
 */
#include "base/CaseFold.h"

#include "base/Codepage.h"

namespace paz {

char32_t FoldChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  // In this block upper case is even and lower case odd, e.g. 0x10C folds to 0x10D; UpperChar
  // clears the low bit again.
  if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) return c | 1;
  // Here the pairs start on an odd code point, so odd means upper case, e.g. 0x139 folds to 0x13A.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  return c;
}

char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) return c & ~char32_t{1};
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
  return c;
}

std::string FoldCase(std::string_view text) { return MapCodePoints(text, FoldChar); }

std::string UpperCase(std::string_view text) { return MapCodePoints(text, UpperChar); }

bool SameText(std::string_view a, std::string_view b) {
  // Names are looked up often and are nearly always ASCII: compared in place.
  const auto ascii = [](std::string_view s) {
    for (unsigned char c : s)
      if (c >= 0x80) return false;
    return true;
  };
  // With both texts ASCII only A-Z need folding, so the bytes are compared in place without
  // building strings.
  if (ascii(a) && ascii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
      if (x != y) return false;
    }
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

int CompareText(std::string_view a, std::string_view b) {
  const std::string fa = FoldCase(a), fb = FoldCase(b);
  int c = fa.compare(fb);
  // Ties on the folded text fall back to the raw bytes, so different texts never compare 0; e.g.
  // "A" sorts before "a".
  if (c == 0) c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace paz
