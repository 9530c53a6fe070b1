/*
 * Implements the shared text helpers: trimming, tokenising over byte positions counted from 1,
 * name/value and path splitting, number reading that honours the user's decimal separator, and the
 * Czech diacritic and case helpers. NextToken drives TokenAt. Both TextToFloatDef overloads share
 * one parser that differs only in the separator, which UserFormatSettings reads from the
 * environment once and keeps for the process.
 */
#include "base/Strings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/CaseFold.h"
#include "base/Codepage.h"

namespace paz {

namespace {

// Every byte up to 32 counts as blank, so control characters go as well as spaces; UTF-8 lead and
// continuation bytes are all above 127 and stay.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string NextToken(std::string_view text, int& pos, const TDelimiters& delims) {
  if (pos < 1) pos = 1;
  const size_t start = static_cast<size_t>(pos) - 1;
  // A start at or past the end gives an empty token and still moves pos on by one, so repeated
  // calls keep advancing.
  if (start >= text.size()) {
    ++pos;
    return std::string();
  }
  size_t i = start;
  while (i < text.size() && !delims.Contains(text[i])) ++i;
  // Example: in "ab;c" from pos 1 the scan stops at index 2 and pos becomes 4, the "c"; from pos 4
  // it runs to the end at index 4 and pos becomes 6, two past the end.
  pos = static_cast<int>(i) + 2;  // behind the delimiter, or two behind the end
  return Trim(text.substr(start, i - start));
}

std::string NextToken(std::string_view text, int& pos, std::string_view delims) {
  return NextToken(text, pos, TDelimiters(delims));
}

std::string TokenAt(std::string_view text, int n) {
  std::string token;
  int pos = 1;
  for (int i = 0; i < n; ++i) {
    // pos passes size+1 only after a token reached the text's end; a text ending in a delimiter
    // leaves pos at size+1, so "a;" still yields an empty second element.
    if (static_cast<size_t>(pos) > text.size() + 1) return std::string();  // ran out
    token = NextToken(text, pos);
  }
  return token;
}

std::string NamePart(std::string_view text) {
  const size_t eq = text.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(text.substr(0, eq));
}

std::string ValuePart(std::string_view text) {
  const size_t eq = text.find('=');
  return std::string(eq == std::string_view::npos ? text : text.substr(eq + 1));
}

std::string AddBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && !IsPathDelim(out.back())) out += kPathDelim;
  return out;
}

std::string DelBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && IsPathDelim(out.back())) out.pop_back();
  return out;
}

std::string FileTitle(std::string_view path) {
  size_t cut = path.find_last_of(kPathDelims);
  const size_t colon = path.rfind(':');
  // A colon after the last delimiter also cuts, so "x:a.dbf" gives "a".
  if (colon != std::string_view::npos && (cut == std::string_view::npos || colon > cut)) cut = colon;
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return std::string(name.substr(0, name.find('.')));
}

std::string ExtractFileName(std::string_view path) {
  const size_t cut = path.find_last_of(kPathDelims);
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExtractFilePath(std::string_view path) {
  const size_t cut = path.find_last_of(kPathDelims);
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

TFormatSettings& UserFormatSettings() {
  // Built once on the first call; the returned reference lets tests and the host overwrite the
  // separator later. When the environment's locale cannot be created, the separator stays ".".
  static TFormatSettings settings = [] {
    TFormatSettings s;
    // The environment's locale, asked for explicitly: the program's global
    // locale stays "C" so that no other number formatting depends on it.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0)) {
      const char* radix = nl_langinfo_l(RADIXCHAR, user);
      if (radix != nullptr && *radix != '\0') s.decimalSeparator = radix;
      freelocale(user);
    }
    return s;
  }();
  return settings;
}

double TextToFloatDef(std::string_view text, double def) {
  return TextToFloatDef(text, def, UserFormatSettings());
}

double TextToFloatDef(std::string_view text, double def, const TFormatSettings& settings) {
  std::string s = Trim(text);
  const std::string& sep = settings.decimalSeparator;
  // Only the first separator is replaced: with "," the text "1,5" reads as 1.5, while "1,5,6"
  // becomes "1.5,6" and fails the completeness check below.
  if (!sep.empty() && sep != ".") {
    const size_t at = s.find(sep);
    if (at != std::string::npos) s.replace(at, sep.size(), ".");
  }
  std::string_view digits = s;
  bool negative = false;
  // The sign is taken off by hand because from_chars refuses a leading "+"; a second sign then
  // fails the digit check, so "--1" gives the default.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Only the decimal notation: from_chars would also take "inf" and "nan".
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.'))
    return def;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  if (end != digits.data() + digits.size()) return def;
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is an overflow.
    const size_t e = digits.find_first_of("eE");
    // Example: "1e-400" underflows and reads as 0, while "1e400" and "1e+400" give the default.
    if (e == std::string_view::npos || e + 1 >= digits.size() || digits[e + 1] != '-') return def;
    value = 0;
  } else if (ec != std::errc()) {
    return def;
  }
  return negative ? -value : value;
}

int StrToIntDef(std::string_view text, int def) {
  const std::string s = Trim(text);
  std::string_view digits = s;
  // from_chars takes "-" itself but not "+", so one "+" is dropped here, and "++1" or "+-1" are
  // refused; values outside int, such as "3000000000", give the default.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || digits[0] == '+' || (s[0] == '+' && digits[0] == '-')) return def;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return def;
  return value;
}

namespace {

constexpr std::u32string_view kAccented =
    U"áäčďéěëíľňóôöřŕšťúůüýžÁÄČĎÉĚËÍĽŇÓÔÖŘŔŠŤÚŮÜÝŽ";
constexpr std::string_view kPlain = "aacdeeeilnooorrstuuuyzAACDEEEILNOOORRSTUUUYZ";
static_assert(kAccented.size() == 44 && kPlain.size() == 44);

}  // namespace

std::string StripDiacritics(std::string_view text) {
  // Code points below 0x80 pass unchanged; others are looked up in kAccented and replaced by the
  // letter at the same index in kPlain, whose lengths the static_assert keeps equal.
  return MapCodePoints(text, [](char32_t c) -> char32_t {
    if (c < 0x80) return c;
    const size_t at = kAccented.find(c);
    return at == std::u32string_view::npos ? c : static_cast<char32_t>(kPlain[at]);
  });
}

std::string AnsiUpperCase(std::string_view text) { return UpperCase(text); }

std::string AnsiLowerCase(std::string_view text) { return FoldCase(text); }

bool AnsiSameText(std::string_view a, std::string_view b) { return SameText(a, b); }

char32_t AnsiLowerChar(char32_t c) { return FoldChar(c); }

}  // namespace paz
