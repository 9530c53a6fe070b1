/*
 * Gathers the value rules shared by fields, engines and statements: type groups, Czech text order,
 * date and number parsing and printing, and conversion of values to a column's type. CoerceTo
 * builds on the parsers and the type groups and raises through Cannot, whose message prints the
 * value with ValueToText. CompareValues uses the same parsers to compare mixed kinds and falls
 * back on CollateText for text.
 */
#include "db/Convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/Codepage.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Utf8.h"

namespace paz::db {

bool IsTextType(TAdoType t) {
  switch (t) {
    case TAdoType::Char:
    case TAdoType::WChar:
    case TAdoType::VarChar:
    case TAdoType::LongVarChar:
    case TAdoType::VarWChar:
    case TAdoType::LongVarWChar:
      return true;
    default:
      return false;
  }
}

bool IsIntegerType(TAdoType t) {
  switch (t) {
    case TAdoType::SmallInt:
    case TAdoType::Integer:
    case TAdoType::TinyInt:
    case TAdoType::UnsignedTinyInt:
    case TAdoType::BigInt:
      return true;
    default:
      return false;
  }
}

// The numeric group also contains every integer type.
bool IsNumericType(TAdoType t) {
  switch (t) {
    case TAdoType::Single:
    case TAdoType::Double:
    case TAdoType::Currency:
    case TAdoType::Numeric:
      return true;
    default:
      return IsIntegerType(t);
  }
}

namespace {

[[noreturn]] void Cannot(const TColumnDef& c, const TValue& v, const char* what) {
  throw EDatabaseError(Format("Hodnotu \"%s\" nelze uložit do sloupce [%s] (%s)", ValueToText(v).c_str(),
                              c.name.c_str(), what));
}

double Pow10(int n) {
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
                                   1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28};
  // The table covers the usual scales 0 to 28; any other n, negative ones included, goes to
  // std::pow.
  return n >= 0 && n <= 28 ? kPowers[n] : std::pow(10.0, n);
}

int Days(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 2024 and 2000 are leap years, 1900 is not. m must be 1..12, which
  // ValidDate checks before calling.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// Reads an unsigned decimal number of 1..max digits at s[i].
bool Digits(std::string_view s, size_t& i, int maxDigits, int& out) {
  size_t start = i;
  out = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits) out = out * 10 + (s[i++] - '0');
  return i > start;
}

}  // namespace

namespace {

// Primary weight of one case-folded code point.
int Weight(char32_t c) {
  // Each letter owns four weight slots and the caron letters take slot 2, so c=108, č=110, d=112:
  // č sorts after every plain c and before d.
  auto letter = [](char base, int extra = 0) { return 100 + (base - 'a') * 4 + extra; };
  if (c >= 'a' && c <= 'z') return letter(static_cast<char>(c));
  if (c >= '0' && c <= '9') return 60 + static_cast<int>(c - '0');
  // Text is folded before weighting, so any ASCII left here is a non-alphanumeric character; its
  // weight, at most 31, puts it before the digits at 60..69 and the letters from 100 up.
  if (c < 0x80) return static_cast<int>(c) / 4;  // spaces and punctuation first
  switch (c) {
    case U'á': case U'ä': case U'à': case U'â': return letter('a');
    case U'č': return letter('c', 2);
    case U'ç': case U'ć': return letter('c');
    case U'ď': return letter('d');
    case U'é': case U'ě': case U'ë': case U'è': case U'ê': return letter('e');
    case U'í': case U'î': return letter('i');
    case U'ľ': case U'ĺ': case U'ł': return letter('l');
    case U'ň': case U'ń': return letter('n');
    case U'ó': case U'ô': case U'ö': case U'ő': return letter('o');
    case U'ř': return letter('r', 2);
    case U'ŕ': return letter('r');
    case U'š': return letter('s', 2);
    case U'ś': return letter('s');
    case U'ť': return letter('t');
    case U'ú': case U'ů': case U'ü': case U'ű': return letter('u');
    case U'ý': return letter('y');
    case U'ž': return letter('z', 2);
    case U'ź': case U'ż': return letter('z');
    // Any other code point sorts after all letters, in code point order.
    default: return 1000 + static_cast<int>(c);
  }
}

}  // namespace

int CollateText(std::string_view a, std::string_view b) {
  std::string fa = FoldCase(a), fb = FoldCase(b);
  size_t i = 0, j = 0;
  while (i < fa.size() && j < fb.size()) {
    int wa = Weight(NextCodePoint(fa, i)), wb = Weight(NextCodePoint(fb, j));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one comes first.
  if (i < fa.size()) return 1;
  if (j < fb.size()) return -1;
  // Equal weights, as with "a" and "á", are settled by comparing the folded bytes, so other
  // accents only break ties.
  int c = fa.compare(fb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ValidDate(const TDateTime& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= Days(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 &&
         d.second >= 0 && d.second < 60;
}

std::string FormatDate(const TDateTime& d) {
  // A time of exactly midnight is left out of the text.
  if (d.hour == 0 && d.minute == 0 && d.second == 0) return Format("%d.%d.%04d", d.day, d.month, d.year);
  return Format("%d.%d.%04d %d:%02d:%02d", d.day, d.month, d.year, d.hour, d.minute, d.second);
}

std::string FormatIsoDate(const TDateTime& d) {
  // written by hand: a bulk run formats a date per row
  char buf[19];
  // Digits are written from the right into a fixed width, so put(5, 2, 2) writes "02"; the clamps
  // keep every field within its width.
  auto put = [&](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) buf[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, std::clamp(d.year, 0, 9999), 4);
  buf[4] = '-';
  put(5, std::clamp(d.month, 0, 99), 2);
  buf[7] = '-';
  put(8, std::clamp(d.day, 0, 99), 2);
  buf[10] = ' ';
  put(11, std::clamp(d.hour, 0, 99), 2);
  buf[13] = ':';
  put(14, std::clamp(d.minute, 0, 99), 2);
  buf[16] = ':';
  put(17, std::clamp(d.second, 0, 99), 2);
  return std::string(buf, sizeof buf);
}

std::optional<TDateTime> ParseDate(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  TDateTime d;
  size_t i = 0;
  int a = 0, b = 0, c = 0;
  // Exactly eight digits is the compact form YYYYMMDD.
  if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
    Digits(s, i, 4, d.year);
    Digits(s, i, 2, d.month);
    Digits(s, i, 2, d.day);
  } else {
    // The separator sets the field order: '-' gives year-month-day ("2024-02-01"), '.' gives
    // day.month.year ("1.2.2024").
    if (!Digits(s, i, 4, a) || i >= s.size()) return std::nullopt;
    char sep = s[i++];
    if (sep != '-' && sep != '.') return std::nullopt;
    // The same separator must appear twice, so "1.2-2024" is refused.
    if (!Digits(s, i, 2, b) || i >= s.size() || s[i++] != sep) return std::nullopt;
    if (!Digits(s, i, 4, c)) return std::nullopt;
    if (sep == '-') {
      d.year = a, d.month = b, d.day = c;
    } else {
      d.day = a, d.month = b, d.year = c;
    }
    if (i < s.size()) {
      // The time may follow a space or 'T', and its seconds may be left out.
      if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
      ++i;
      while (i < s.size() && s[i] == ' ') ++i;
      if (!Digits(s, i, 2, d.hour) || i >= s.size() || s[i++] != ':') return std::nullopt;
      if (!Digits(s, i, 2, d.minute)) return std::nullopt;
      if (i < s.size()) {
        if (s[i++] != ':' || !Digits(s, i, 2, d.second)) return std::nullopt;
      }
    }
  }
  // Leftover characters or an impossible date such as "31.2.2024" give no value; so does
  // "2024.02.01", whose day would be 2024.
  if (i != s.size() || !ValidDate(d)) return std::nullopt;
  return d;
}

namespace {

// Numbers come padded with spaces from fixed-width fields; nothing else
// around them is accepted.
std::string WithoutOuterSpaces(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

std::optional<double> ParseNumber(std::string_view s) {
  std::string t = WithoutOuterSpaces(s);
  if (t.empty()) return std::nullopt;
  size_t comma = t.find(',');
  // Only the first comma becomes a point; a second one fails the character check below, so "1,5"
  // gives 1.5.
  if (comma != std::string::npos) t[comma] = '.';
  // The filter also refuses forms strtod would take, such as "inf", "nan" or hexadecimal.
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The whole text must be consumed, and an overflow such as "1e999" is refused.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInteger(std::string_view s) {
  std::string t = WithoutOuterSpaces(s);
  if (t.empty()) return std::nullopt;
  // Plain integer text goes through strtoll, so values beyond int64 are refused rather than
  // rounded.
  if (t.find_first_not_of("0123456789+-") == std::string::npos) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str() + t.size() && errno != ERANGE && !t.empty()) return v;
    return std::nullopt;
  }
  // Other text counts only when it holds an integral number: "1e3" gives 1000 and "2.0" gives 2,
  // "2.5" gives nothing; the 9.2e18 bound keeps the cast inside int64.
  auto d = ParseNumber(t);
  if (!d || std::nearbyint(*d) != *d || std::fabs(*d) > 9.2e18) return std::nullopt;
  return static_cast<int64_t>(*d);
}

std::string FormatNumber(double v) {
  // Integral values below 1e15 print without decimals, so 3.0 prints as "3".
  if (std::nearbyint(v) == v && std::fabs(v) < 1e15) return Format("%.0f", v);
  std::string s = Format("%.15g", v);
  // 15 significant digits are kept when they read back as the same double, as for 0.1; otherwise
  // 17 are printed.
  if (std::strtod(s.c_str(), nullptr) != v) s = Format("%.17g", v);
  return s;
}

std::string ValueToText(const TValue& v) {
  struct V {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return FormatNumber(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const TDateTime& d) const { return FormatDate(d); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(const TBlob& b) const { return std::string(b.bytes.begin(), b.bytes.end()); }
  };
  return std::visit(V{}, v);
}

TValue CoerceTo(const TColumnDef& c, TValue v) {
  // Null passes unchanged into a column of any type.
  if (IsNull(v)) return v;
  const std::string* text = std::get_if<std::string>(&v);
  // Empty or all-space text into a number, date or Boolean column becomes null; text, binary and
  // GUID columns keep it.
  if (text && !IsTextType(c.type) && c.type != TAdoType::LongVarBinary && c.type != TAdoType::GUID) {
    if (text->find_first_not_of(' ') == std::string::npos) return TValue{};
  }
  if (IsTextType(c.type) || c.type == TAdoType::GUID) {
    if (std::holds_alternative<TBlob>(v)) Cannot(c, v, "binární data");
    // A non-text value is turned into text and checked again, so 3.5 into a text column becomes
    // "3.5".
    if (!text) return CoerceTo(c, TValue(ValueToText(v)));
    // Length is counted in characters, not UTF-8 bytes, and a defined size of 0 means no limit.
    if (c.definedSize > 0 && CharCount(*text) > static_cast<size_t>(c.definedSize))
      throw EDatabaseError(Format("Hodnota \"%s\" je pro sloupec [%s] příliš dlouhá (nejvýše %d znaků)",
                                  text->c_str(), c.name.c_str(), c.definedSize));
    return v;
  }
  if (IsIntegerType(c.type)) {
    int64_t i = 0;
    if (auto p = std::get_if<int64_t>(&v)) {
      i = *p;
    } else if (auto d = std::get_if<double>(&v)) {
      if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) Cannot(c, v, "mimo rozsah");
      // Rounding follows the current mode, by default to nearest with ties to even: 2.5 becomes 2.
      i = static_cast<int64_t>(std::nearbyint(*d));
    } else if (auto b = std::get_if<bool>(&v)) {
      // True is stored as -1 and False as 0, as in the numeric branch and CompareValues.
      i = *b ? -1 : 0;
    } else if (text) {
      // Text is tried as an integer first and then as any number, rounded: "12.7" becomes 13.
      auto p2 = ParseInteger(*text);
      if (!p2) {
        auto d = ParseNumber(*text);
        if (!d || std::fabs(*d) > 9.2e18) Cannot(c, v, "není celé číslo");
        p2 = static_cast<int64_t>(std::nearbyint(*d));
      }
      i = *p2;
    } else {
      Cannot(c, v, "není celé číslo");
    }
    // BigInt keeps the full int64 range, and narrower types reject values outside theirs: "300"
    // into UnsignedTinyInt fails.
    int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    if (c.type == TAdoType::Integer) lo = INT32_MIN, hi = INT32_MAX;
    if (c.type == TAdoType::SmallInt) lo = INT16_MIN, hi = INT16_MAX;
    if (c.type == TAdoType::UnsignedTinyInt) lo = 0, hi = 255;
    if (c.type == TAdoType::TinyInt) lo = -128, hi = 127;
    if (i < lo || i > hi) Cannot(c, v, "mimo rozsah");
    return i;
  }
  if (IsNumericType(c.type)) {
    double d = 0;
    if (auto p = std::get_if<int64_t>(&v))
      d = static_cast<double>(*p);
    else if (auto q = std::get_if<double>(&v))
      d = *q;
    else if (auto b = std::get_if<bool>(&v))
      d = *b ? -1 : 0;
    else if (text) {
      auto n = ParseNumber(*text);
      if (!n) Cannot(c, v, "není číslo");
      d = *n;
    } else {
      Cannot(c, v, "není číslo");
    }
    if (!std::isfinite(d)) Cannot(c, v, "není číslo");
    // Single keeps only float precision, though the value is returned as a double.
    if (c.type == TAdoType::Single) d = static_cast<float>(d);
    if (c.type == TAdoType::Numeric && (c.precision > 0 || c.definedSize > 0)) {
      double scale = Pow10(c.numericScale);
      // The value is rounded to numericScale decimals: with scale 2, 3.14159 becomes 3.14.
      d = std::nearbyint(d * scale) / scale;
      // A fixed width holds its places less the point's and the decimals';
      // a negative number that has no place left for its sign is refused by
      // the table itself.
      const int whole = c.definedSize > 0 ? c.definedSize - (c.numericScale > 0 ? c.numericScale + 1 : 0)
                                          : c.precision - c.numericScale;
      if (std::fabs(d) >= Pow10(whole)) Cannot(c, v, "příliš mnoho číslic");
    }
    return d;
  }
  switch (c.type) {
    case TAdoType::Date:
    case TAdoType::DBDate: {
      if (auto p = std::get_if<TDateTime>(&v)) {
        if (!ValidDate(*p)) Cannot(c, v, "neplatné datum");
        return v;
      }
      if (text) {
        if (auto d = ParseDate(*text)) return *d;
      }
      // Cannot never returns, so no case falls through into the next.
      Cannot(c, v, "není datum");
    }
    case TAdoType::Boolean: {
      if (auto b = std::get_if<bool>(&v)) return *b;
      if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
      if (auto d = std::get_if<double>(&v)) return *d != 0;
      if (text) {
        std::string f = FoldCase(*text);
        while (!f.empty() && f.back() == ' ') f.pop_back();
        // The words are compared folded and without trailing spaces, so "Ano " and "YES" give
        // true.
        if (f == "true" || f == "ano" || f == "t" || f == "y" || f == "yes" || f == "1" || f == "-1") return true;
        if (f == "false" || f == "ne" || f == "f" || f == "n" || f == "no" || f == "0") return false;
      }
      Cannot(c, v, "není logická hodnota");
    }
    case TAdoType::LongVarBinary:
      if (std::holds_alternative<TBlob>(v)) return v;
      // Text is stored as its UTF-8 bytes.
      if (text) return TBlob{std::vector<uint8_t>(text->begin(), text->end())};
      Cannot(c, v, "nejsou binární data");
    default:
      // Any other column type takes the value unchanged.
      return v;
  }
}

int CompareValues(const TValue& a, const TValue& b, bool foldText) {
  auto num = [](const TValue& v, double& out) {
    if (auto i = std::get_if<int64_t>(&v)) return out = static_cast<double>(*i), true;
    if (auto d = std::get_if<double>(&v)) return out = *d, true;
    if (auto b = std::get_if<bool>(&v)) return out = *b ? -1 : 0, true;
    return false;
  };
  auto ia = std::get_if<int64_t>(&a), ib = std::get_if<int64_t>(&b);
  // Two integers are compared exactly, without the precision lost in a double for large values.
  if (ia && ib) return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
  double da, db;
  bool na = num(a, da), nb = num(b, db);
  // Any other mix of integer, double and Boolean is compared as double.
  if (na && nb) return da < db ? -1 : (da > db ? 1 : 0);
  auto sa = std::get_if<std::string>(&a), sb = std::get_if<std::string>(&b);
  // Number against text compares numerically only when the text parses as a number; otherwise both
  // fall through to the text comparison.
  if (na && sb) {
    if (auto p = ParseNumber(*sb)) return da < *p ? -1 : (da > *p ? 1 : 0);
  }
  if (sa && nb) {
    if (auto p = ParseNumber(*sa)) return *p < db ? -1 : (*p > db ? 1 : 0);
  }
  auto ta = std::get_if<TDateTime>(&a), tb = std::get_if<TDateTime>(&b);
  if (ta && tb) return *ta < *tb ? -1 : (*tb < *ta ? 1 : 0);
  if (ta && sb) {
    if (auto p = ParseDate(*sb)) return *ta < *p ? -1 : (*p < *ta ? 1 : 0);
  }
  if (sa && tb) {
    if (auto p = ParseDate(*sa)) return *p < *tb ? -1 : (*tb < *p ? 1 : 0);
  }
  // Anything left is compared as text: 10 against "abc" compares "10" with "abc", by collation
  // when foldText is set and by bytes otherwise.
  std::string xa = ValueToText(a), xb = ValueToText(b);
  if (foldText) return CollateText(xa, xb);
  int c = xa.compare(xb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace paz::db
