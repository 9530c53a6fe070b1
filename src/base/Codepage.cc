/*
 * Converts text between UTF-8 and code page 1250, UTF-16 and UTF-16LE bytes. NextCodePoint decodes
 * single code points and AppendUtf8 encodes them, and each converter is a loop over them. Decoding
 * failures come back as U+FFFD, which becomes '?' in code page 1250 and stays U+FFFD elsewhere.
 * Byte lookups use kCp1250High forwards, and backwards a table built from it at compile time.
 */
#include "base/Codepage.h"

namespace paz {
namespace {

// Code page 1250 byte of every code point below kReverseSize; 0 where there is none.
constexpr char32_t kReverseSize = 0x2200;
// Filled by a constexpr constructor, so the table costs nothing at run time; each defined entry of
// kCp1250High must lie below kReverseSize to index into it. Zero means no byte, which cannot clash
// with a real entry, since each stored byte is at least 0x80.
struct ReverseTable {
  std::array<unsigned char, kReverseSize> bytes{};
  constexpr ReverseTable() {
    for (size_t i = 0; i < kCp1250High.size(); ++i) {
      if (kCp1250High[i] != 0xFFFD) bytes[kCp1250High[i]] = static_cast<unsigned char>(0x80 + i);
    }
  }
};
constexpr ReverseTable kReverse;

// Byte for a code point, -1 when code page 1250 has none.
int Cp1250ByteOf(char32_t cp) {
  // ASCII maps to itself; U+FFFD has no byte, because the table skips those entries.
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= kReverseSize || kReverse.bytes[cp] == 0) return -1;
  return kReverse.bytes[cp];
}

}  // namespace

// Does no validation, so the caller must pass a valid code point; e.g. U+010D: 0x10D >> 6 = 4
// gives 0xC4, and 0x10D & 0x3F = 0x0D gives 0x8D.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Requires pos < text.size().
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // Too few bytes are left for the sequence that the lead byte announces.
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, values beyond U+10FFFF and surrogates, e.g. C0 80 decodes to 0, below
  // the two-byte minimum 0x80; advancing one byte lets each following byte be tried afresh.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  std::string out;
  // Each high byte becomes two or three UTF-8 bytes, so a quarter extra is reserved up front.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, kCp1250High[b - 0x80]);
    }
  }
  return out;
}

std::string Utf8ToCp1250(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {  // fast path for ASCII
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    // Malformed sequences decode to U+FFFD, which has no byte, so they become '?' like characters
    // the code page lacks.
    const int byte = Cp1250ByteOf(NextCodePoint(text, pos));
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

bool FitsCp1250(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    // Malformed UTF-8 also makes this false; empty text gives true.
    if (Cp1250ByteOf(NextCodePoint(text, pos)) < 0) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = NextCodePoint(text, pos);
    // Above U+FFFF a surrogate pair is written: U+10437 minus 0x10000 is 0x437, giving 0xD801 and
    // 0xDC37.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one joins back into one code point; 0xD801 0xDC37 gives
    // 0x10437.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// substr keeps this valid for texts shorter than two bytes.
bool HasUtf16LeBom(std::string_view bytes) { return bytes.substr(0, 2) == kUtf16LeBom; }

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size() / 2);
  // Low byte first; the loop stops before an odd trailing byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return Utf16ToUtf8(wide);
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  for (char16_t u : Utf8ToUtf16(text)) {
    // Each unit is written low byte first.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

}  // namespace paz
