/*
 * Converts dBase table text between stored code-page bytes and UTF-8, and maps `.cpg` names and
 * language driver bytes to TDbfCodePage and back. Each single-byte page gets one TSingleByte,
 * built on first use inside Table(). It holds a 128-entry table of UTF-8 sequences for the bytes
 * 0x80..0xFF and a sorted reverse list used for encoding. DecodeText and EncodeText send
 * single-byte pages to that table. For UTF-8 tables they walk the text code point by code point,
 * relying on NextCodePoint to report malformed input as U+FFFD. CodePageFromCpg normalizes a name
 * before matching it against a fixed list of spellings.
 */
#include "db/dbase/DbfCodepage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "base/CaseFold.h"
#include "base/Codepage.h"

namespace paz::db {
namespace {

// Unicode of the bytes 0x80..0xFF; U+FFFD marks bytes the code page leaves
// undefined. Bytes below 0x80 are ASCII in every code page used here. Code
// page 1250 is the module's own, kCp1250High.
// clang-format off
constexpr char16_t k1252[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};
constexpr char16_t k852[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};
constexpr char16_t k8859_2[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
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

// Decoding and encoding tables of one single-byte code page, built once.
class TSingleByte {
 public:
  // A null table means each high byte decodes to the code point of the same value, 0x80+b, which
  // is how the ISO 8859-1 table is built.
  explicit TSingleByte(const char16_t* high) {
    for (int b = 0; b < 128; ++b) {
      char32_t cp = high ? high[b] : char32_t(0x80 + b);
      std::string utf8;
      AppendUtf8(utf8, cp);
      length_[b] = uint8_t(utf8.size());  // at most 3: every entry is in the BMP
      std::memcpy(decoded_[b], utf8.data(), utf8.size());
      // Undefined bytes get no reverse entry, so a U+FFFD in the text can never be encoded into a
      // single-byte page.
      if (cp != 0xFFFD) reverse_.emplace_back(cp, uint8_t(0x80 + b));
    }
    // Sorting by (code point, byte) lets Encode binary-search. Where two bytes decode to the same
    // code point, the lower byte sorts first and is the one written.
    std::sort(reverse_.begin(), reverse_.end());
  }

  void Decode(std::string_view bytes, std::string& out) const {
    // Three output bytes per input byte is the worst case, since every table entry is in the BMP.
    // The buffer is cut to the bytes actually written at the end.
    out.resize(bytes.size() * 3);
    char* p = out.data();
    for (unsigned char c : bytes) {
      if (c < 0x80) {
        *p++ = char(c);
      } else {
        const char* u = decoded_[c - 0x80];
        // All three slots are copied whatever the length; the unused tail is overwritten by the
        // next character or dropped by the final resize, which is why the buffer is sized for
        // three per byte.
        p[0] = u[0];
        p[1] = u[1];
        p[2] = u[2];
        p += length_[c - 0x80];
      }
    }
    out.resize(size_t(p - out.data()));
  }

  // ASCII passes straight through, and every other code point is looked up in reverse_. On the
  // first miss, `bad` gets that character's UTF-8 bytes and false is returned, with `out` holding
  // only the bytes encoded before it.
  bool Encode(std::string_view text, std::string& out, std::string& bad) const {
    out.clear();
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
      unsigned char c = text[pos];
      if (c < 0x80) {
        out.push_back(char(c));
        ++pos;
        continue;
      }
      size_t start = pos;
      char32_t cp = NextCodePoint(text, pos);
      // The pair (cp, 0) sorts at or before every entry for cp, so lower_bound lands on its first
      // match if one exists.
      auto it =
          std::lower_bound(reverse_.begin(), reverse_.end(), std::pair<char32_t, uint8_t>(cp, 0));
      // A U+FFFD decoded from malformed input is never in the table, so
      // broken UTF-8 is refused here too.
      if (it == reverse_.end() || it->first != cp) {
        bad.assign(text.substr(start, pos - start));
        return false;
      }
      out.push_back(char(it->second));
    }
    return true;
  }

 private:
  // UTF-8 of each high byte, zero-padded to three bytes; length_ says how many of them are real.
  char decoded_[128][3] = {};
  uint8_t length_[128] = {};
  std::vector<std::pair<char32_t, uint8_t>> reverse_;
};

// All five tables are function-local statics, built together on the first call. Any page without
// its own case, Cp1250 and also Utf8, gets the 1250 table, so callers must route Utf8 elsewhere
// first, as DecodeText and EncodeText do.
const TSingleByte& Table(TDbfCodePage cp) {
  static const TSingleByte t1250(kCp1250High.data()), t1252(k1252), t852(k852), t8859_1(nullptr),
      t8859_2(k8859_2);
  switch (cp) {
    case TDbfCodePage::Cp1252:
      return t1252;
    case TDbfCodePage::Cp852:
      return t852;
    case TDbfCodePage::Iso8859_1:
      return t8859_1;
    case TDbfCodePage::Iso8859_2:
      return t8859_2;
    default:
      return t1250;
  }
}

// Reduces a `.cpg` line to the form kNames uses. The BOM is dropped, the text is cut at the first
// line end, blanks, tabs, hyphens and underscores are removed, and the rest is upper-cased. For
// example, "windows-1250\r\n" becomes "WINDOWS1250" and "ISO-8859-2" becomes "ISO88592".
std::string Normalized(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t end = text.find_first_of("\r\n");
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::string out;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
    out.push_back(static_cast<char>(c));
  }
  return UpperCase(out);
}

}  // namespace

std::optional<TDbfCodePage> CodePageFromCpg(std::string_view text) {
  static const std::pair<const char*, TDbfCodePage> kNames[] = {
      {"1250", TDbfCodePage::Cp1250},        {"CP1250", TDbfCodePage::Cp1250},
      {"WINDOWS1250", TDbfCodePage::Cp1250}, {"ANSI1250", TDbfCodePage::Cp1250},
      {"1252", TDbfCodePage::Cp1252},        {"CP1252", TDbfCodePage::Cp1252},
      {"WINDOWS1252", TDbfCodePage::Cp1252}, {"ANSI1252", TDbfCodePage::Cp1252},
      {"852", TDbfCodePage::Cp852},          {"CP852", TDbfCodePage::Cp852},
      {"IBM852", TDbfCodePage::Cp852},       {"OEM852", TDbfCodePage::Cp852},
      {"88591", TDbfCodePage::Iso8859_1},    {"ISO88591", TDbfCodePage::Iso8859_1},
      {"28591", TDbfCodePage::Iso8859_1},    {"LATIN1", TDbfCodePage::Iso8859_1},
      {"88592", TDbfCodePage::Iso8859_2},    {"ISO88592", TDbfCodePage::Iso8859_2},
      {"28592", TDbfCodePage::Iso8859_2},    {"LATIN2", TDbfCodePage::Iso8859_2},
      {"UTF8", TDbfCodePage::Utf8},          {"65001", TDbfCodePage::Utf8},
  };
  // A linear scan with exact comparison; a name that normalizes to something not in kNames gives
  // none.
  std::string name = Normalized(text);
  for (const auto& [n, cp] : kNames)
    if (name == n) return cp;
  return std::nullopt;
}

std::optional<TDbfCodePage> CodePageFromLdid(uint8_t ldid) {
  // Several driver bytes share one code page. Any byte not listed gives none, so Open can warn and
  // fall back instead of failing.
  switch (ldid) {
    case 0x00:
    case 0xC8:
      return TDbfCodePage::Cp1250;
    case 0x1F:
    case 0x64:
    case 0x87:
      return TDbfCodePage::Cp852;
    case 0x03:
    case 0x57:
      return TDbfCodePage::Cp1252;
    default:
      return std::nullopt;
  }
}

uint8_t LdidOfCodePage(TDbfCodePage cp) {
  // Every byte returned here is one CodePageFromLdid maps back to the same page, so a table
  // created without a `.cpg` reopens with its page. The ISO pages and UTF-8 get 0, which reads
  // back as 1250, so those tables depend on their `.cpg`.
  switch (cp) {
    case TDbfCodePage::Cp1250:
      return 0xC8;
    case TDbfCodePage::Cp1252:
      return 0x57;
    case TDbfCodePage::Cp852:
      return 0x64;
    default:
      return 0x00;
  }
}

std::string CpgTextOf(TDbfCodePage cp) {
  // Each text returned is a spelling CodePageFromCpg accepts after normalizing. Numeric pages use
  // their enum value, so Cp852 gives "852".
  switch (cp) {
    case TDbfCodePage::Utf8:
      return "UTF-8";
    case TDbfCodePage::Iso8859_1:
      return "ISO-8859-1";
    case TDbfCodePage::Iso8859_2:
      return "ISO-8859-2";
    default:
      return std::to_string(int(cp));
  }
}

void DecodeText(TDbfCodePage cp, std::string_view bytes, std::string& out) {
  // Single-byte pages decode through their table. UTF-8 tables are rebuilt code point by code
  // point rather than copied, so malformed sequences come out as U+FFFD.
  if (cp != TDbfCodePage::Utf8) {
    Table(cp).Decode(bytes, out);
    return;
  }
  out.clear();
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      out.push_back(bytes[pos++]);
      continue;
    }
    AppendUtf8(out, NextCodePoint(bytes, pos));
  }
}

bool EncodeText(TDbfCodePage cp, std::string_view text, std::string& out, std::string& bad) {
  if (cp != TDbfCodePage::Utf8) return Table(cp).Encode(text, out, bad);
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = NextCodePoint(text, pos);
    // A U+FFFD that did not come from its own three-byte encoding marks malformed input; a genuine
    // U+FFFD written in the text is accepted.
    if (c == 0xFFFD && text.substr(start, pos - start) != "\xEF\xBF\xBD") {
      bad.assign(text.substr(start, pos - start));
      return false;
    }
  }
  // Valid text is stored unchanged; on failure `out` stays empty because it was cleared before the
  // scan.
  out.assign(text);
  return true;
}

}  // namespace paz::db
