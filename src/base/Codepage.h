// Text encodings at the module's boundaries. Inside, every string is UTF-8;
// files in the Windows code page are code page 1250; the host speaks UTF-16.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace paz {

// Unicode of the code page 1250 bytes 0x80..0xFF; U+FFFD marks the bytes it
// leaves undefined. Bytes below 0x80 are ASCII.
// clang-format off
inline constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

// Code page 1250 bytes to UTF-8. Bytes that code page 1250 leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) become U+FFFD.
std::string Cp1250ToUtf8(std::string_view bytes);

// UTF-8 to code page 1250. A character that code page 1250 cannot hold, and any
// malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToCp1250(std::string_view text);

// True when every character of the UTF-8 text exists in code page 1250.
bool FitsCp1250(std::string_view text);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Text files and registry data written by Windows tools come as UTF-16LE
// bytes, a file marked by the byte order mark FF FE at its start.
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
bool HasUtf16LeBom(std::string_view bytes);
// UTF-16LE bytes (without the byte order mark) to UTF-8; an odd last byte is
// dropped.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE bytes, without a byte order mark.
std::string Utf8ToUtf16Le(std::string_view text);

// Decodes one UTF-8 character at text[pos], advancing pos; malformed input
// yields U+FFFD and advances by one byte.
char32_t NextCodePoint(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

// The text with every code point c replaced by map(c) (an ASCII character
// must map to ASCII); characters map leaves alone, and malformed bytes, are
// kept as they were.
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

}  // namespace paz
