#include "base/CaseFold.h"

#include "base/Codepage.h"

namespace paz {

char32_t FoldChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) return c | 1;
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

namespace {

template <class F>
std::string MapCodePoints(std::string_view text, F map) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      out += static_cast<char>(map(b));
      ++pos;
      continue;
    }
    const size_t start = pos;
    const char32_t cp = NextCodePoint(text, pos);
    const char32_t mapped = map(cp);
    if (mapped == cp)
      out.append(text.substr(start, pos - start));  // keeps malformed bytes as they were
    else
      AppendUtf8(out, mapped);
  }
  return out;
}

}  // namespace

std::string FoldCase(std::string_view text) { return MapCodePoints(text, FoldChar); }

std::string UpperCase(std::string_view text) { return MapCodePoints(text, UpperChar); }

bool SameText(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

int CompareText(std::string_view a, std::string_view b) {
  const std::string fa = FoldCase(a), fb = FoldCase(b);
  int c = fa.compare(fb);
  if (c == 0) c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace paz
