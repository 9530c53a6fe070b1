// Single-byte code pages and UTF-8 as dBase tables store their text, and the
// rules that pick one for a table: the `.cpg` beside the file first, else the
// language driver byte of the header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paz::db {

// Windows/OEM code page numbers; 65001 is UTF-8.
enum class TDbfCodePage : int {
  Cp1250 = 1250,
  Cp1252 = 1252,
  Cp852 = 852,
  Iso8859_1 = 28591,
  Iso8859_2 = 28592,
  Utf8 = 65001,
};

// The code page named by the first line of a `.cpg` file ("1250", "CP1250",
// "windows-1250", "UTF-8", "65001", "852", "ISO-8859-2", ...; case, blanks,
// a BOM and the line end ignored). None when the name is unknown.
std::optional<TDbfCodePage> CodePageFromCpg(std::string_view text);

// The code page a language driver byte stands for. An unset byte (0) means
// the Windows code page of the data, 1250. None for bytes we do not know.
std::optional<TDbfCodePage> CodePageFromLdid(uint8_t ldid);

// The language driver byte written for a code page, 0 where none exists.
uint8_t LdidOfCodePage(TDbfCodePage cp);

// The text written to a `.cpg` for a code page ("1250", "UTF-8", ...).
std::string CpgTextOf(TDbfCodePage cp);

// Stored bytes to UTF-8. Bytes the code page leaves undefined become U+FFFD;
// malformed UTF-8 in a UTF-8 table is replaced the same way.
void DecodeText(TDbfCodePage cp, std::string_view bytes, std::string& out);

// UTF-8 to stored bytes. Returns false, leaving the offending character in
// `bad` (UTF-8), when the code page cannot hold a character or the text is
// not valid UTF-8.
bool EncodeText(TDbfCodePage cp, std::string_view text, std::string& out, std::string& bad);

}  // namespace paz::db
