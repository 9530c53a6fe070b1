// The shared text and path helpers. Texts are UTF-8. Positions count from 1
// and are byte positions (every delimiter is an ASCII character, so a token
// never splits a multi-byte character). Paths use the platform delimiter "/"
// (kPathDelim) where the Windows module writes "\".
#pragma once

#include <string>
#include <string_view>

namespace paz {

constexpr char kPathDelim = '/';
// What ends a path component: "/", and on Windows "\" too, which the system's
// own paths (from the host, the registry, the file dialogs) are written with.
#ifdef _WIN32
constexpr std::string_view kPathDelims = "/\\";
#else
constexpr std::string_view kPathDelims = "/";
#endif
constexpr bool IsPathDelim(char c) { return kPathDelims.find(c) != std::string_view::npos; }

// A set of delimiter characters, optionally with every control character
// (code below 32).
class TDelimiters {
 public:
  constexpr explicit TDelimiters(std::string_view chars, bool controls = false)
      : chars_(chars), controls_(controls) {}
  constexpr bool Contains(char c) const {
    return (controls_ && static_cast<unsigned char>(c) < 32) ||
           chars_.find(c) != std::string_view::npos;
  }

 private:
  std::string_view chars_;
  bool controls_;
};

// The standard set: every control character, "," and ";".
inline constexpr TDelimiters kStdDelimiters{",;", true};

// Removes every character with a code up to 32 at both ends.
std::string Trim(std::string_view text);

// The trimmed text from pos up to the first delimiter or the end. pos then
// points just behind that delimiter (two behind the end when the text ran
// out); from a position beyond the end the result is empty.
std::string NextToken(std::string_view text, int& pos, const TDelimiters& delims = kStdDelimiters);
std::string NextToken(std::string_view text, int& pos, std::string_view delims);

// The n-th element (n from 1) under the standard delimiters; empty elements
// count, so TokenAt("a;;b", 3) is "b".
std::string TokenAt(std::string_view text, int n);

// Text before / after the first "=". NamePart is empty and ValuePart is the
// whole text when there is no "=".
std::string NamePart(std::string_view text);
std::string ValuePart(std::string_view text);

// The path with a trailing delimiter added (the empty text stays empty) / with
// one trailing delimiter removed.
std::string AddBackslash(std::string_view path);
std::string DelBackslash(std::string_view path);

// The file name of a path (after the last delimiter or ":"), cut before its
// first ".": "a.b.dbf" gives "a".
std::string FileTitle(std::string_view path);
// The file name of a path with its extension (after the last delimiter).
std::string ExtractFileName(std::string_view path);
// The directory part of a path including its trailing delimiter ("" if none).
std::string ExtractFilePath(std::string_view path);

// Number formatting conventions of the user (the decimal separator).
struct TFormatSettings {
  std::string decimalSeparator = ".";
};
// Taken from the user's environment (LC_NUMERIC of the environment, not the
// program's global locale) on first use; tests and the host may change it.
TFormatSettings& UserFormatSettings();

// Replaces the first user decimal separator by "." and reads the text as a
// floating-point number ("." notation, exponent allowed, surrounding blanks
// ignored). Default when the text is not a complete number or overflows.
double TextToFloatDef(std::string_view text, double def);
double TextToFloatDef(std::string_view text, double def, const TFormatSettings& settings);

// Reads a decimal integer (surrounding blanks ignored); Default when the text
// is not a complete integer or does not fit.
int StrToIntDef(std::string_view text, int def);

// The 44 Czech accented letters replaced by their plain letters.
std::string StripDiacritics(std::string_view text);

// Upper / lower case of a UTF-8 text under the one case rule of
// base/CaseFold.h (ASCII, Latin-1 and Latin Extended-A letters).
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Equal without regard to letter case (SameText of base/CaseFold.h).
bool AnsiSameText(std::string_view a, std::string_view b);
// The lower case of one code point as AnsiLowerCase folds it, for callers
// that compare character by character without building strings.
char32_t AnsiLowerChar(char32_t c);

}  // namespace paz
