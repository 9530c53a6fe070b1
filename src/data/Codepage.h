// Text encodings at the module's boundaries. Inside, every string is UTF-8;
// files in the Windows code page are code page 1250; the host speaks UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace paz {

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

}  // namespace paz
