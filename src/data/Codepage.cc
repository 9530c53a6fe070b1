/*
 * Converts between UTF-8, code page 1250 and UTF-16, the last both as char16_t strings and as
 * little-endian bytes. A 128-entry table maps the upper half of code page 1250 to Unicode, and a
 * reverse table built from it at compile time maps back. Bytes below 0x80 are the same in both
 * encodings. NextCodePoint is the one UTF-8 decoder and AppendUtf8 the one encoder behind every
 * conversion, so malformed input is handled the same way everywhere.
 */
#include "data/Codepage.h"

#include <array>

namespace paz {
namespace {

// Unicode of the code page 1250 bytes 0x80..0xFF; 0 marks an undefined byte.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160,
    0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0,
    0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1,
    0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2,
    0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159,
    0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Code page 1250 byte of every code point below kReverseSize; 0 where there is none.
constexpr char32_t kReverseSize = 0x2200;
// Entries of 0 are skipped, so undefined bytes get no reverse mapping. A table entry at or above
// kReverseSize would make this constant evaluation fail to compile.
struct ReverseTable {
  std::array<unsigned char, kReverseSize> bytes{};
  constexpr ReverseTable() {
    for (size_t i = 0; i < kCp1250High.size(); ++i) {
      if (kCp1250High[i] != 0) bytes[kCp1250High[i]] = static_cast<unsigned char>(0x80 + i);
    }
  }
};
constexpr ReverseTable kReverse;

// Byte for a code point, -1 when code page 1250 has none.
int Cp1250ByteOf(char32_t cp) {
  // ASCII maps to itself. A 0 in the reverse table can only mean "no byte", because every mapped
  // byte is at least 0x80.
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= kReverseSize || kReverse.bytes[cp] == 0) return -1;
  return kReverse.bytes[cp];
}

}  // namespace

// Picks the length by range alone. For example, U+010D gives 0xC0|4 = 0xC4, then 0x80|0x0D = 0x8D.
// The callers pass values from NextCodePoint or U+FFFD.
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

// Requires pos < text.size(). For example, C4 8D gives cp 4, then (4<<6)|0x0D = 0x10D, and pos
// advances by 2. A truncated sequence, a bad continuation byte, an overlong form (C0 80 gives 0 <
// 0x80), a surrogate or a value above 0x10FFFF advances only one byte, so the following bytes are
// decoded again on their own.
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
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  std::string out;
  // Each high byte becomes two or three UTF-8 bytes, so this reservation is only a starting
  // estimate.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      const char16_t u = kCp1250High[b - 0x80];
      AppendUtf8(out, u == 0 ? 0xFFFD : u);
    }
  }
  return out;
}

// Malformed UTF-8 decodes to U+FFFD, which lies above kReverseSize, so it becomes '?'. Each
// rejected byte of a bad sequence yields its own '?'.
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
    const int byte = Cp1250ByteOf(NextCodePoint(text, pos));
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

// Empty text fits. Malformed UTF-8 does not fit, because its U+FFFD has no byte.
bool FitsCp1250(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (Cp1250ByteOf(NextCodePoint(text, pos)) < 0) return false;
  }
  return true;
}

// Splits code points above the BMP into a surrogate pair: U+1F600 gives 0xF600, whose top 10 bits
// 0x3D give D83D and whose low bits 0x200 give DE00. NextCodePoint never returns a surrogate, so
// no lone surrogate is written.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = NextCodePoint(text, pos);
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
    // A high surrogate followed by a low one combines into one code point and consumes both units.
    // Any other surrogate becomes U+FFFD.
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

// Input shorter than two bytes compares unequal, so it has no BOM.
bool HasUtf16LeBom(std::string_view bytes) { return bytes.substr(0, 2) == kUtf16LeBom; }

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size() / 2);
  // Each unit is read low byte first. The loop condition i + 1 < size drops an odd last byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return Utf16ToUtf8(wide);
}

std::string Utf8ToUtf16Le(std::string_view text) {
  std::string out;
  // Each UTF-16 unit is written as two bytes, low byte first, so a surrogate pair takes four
  // bytes.
  for (char16_t u : Utf8ToUtf16(text)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

}  // namespace paz
