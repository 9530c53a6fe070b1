/*
 * Converts between TValue variants and the fixed-width text that dBase Char, Numeric, Float, Date
 * and Logical fields store, plus the block numbers that memo fields hold. Decoding never raises:
 * blank, malformed or out-of-range bytes become null. Encoding goes through AsText, FormatNumber
 * and ParseDateText, and every refusal raises EDatabaseError through NotFit, WrongType or
 * EncodeChecked, with the field and value in the message. The TValue alternatives are read by
 * index: 0 null, 1 int64_t, 2 double, 3 text, 4 TDateTime, 5 bool, and anything else is a TBlob.
 */
#include "db/dbase/DbfValues.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/Errors.h"
#include "base/Format.h"

namespace paz::db {
namespace {

// 2^63 is exactly representable as a double, and any integral double strictly below it in
// magnitude converts to int64_t without overflow.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::string_view Trim(std::string_view s) {
  // Spaces and NULs are both padding in stored fields, so both are stripped from each end.
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Digits with an optional sign: the common case of an integer field, read
// without the general number parser.
bool IsIntegerText(std::string_view t) {
  // Only rules out text that needs the general parser. Other characters, such as letters, still
  // pass here and are rejected by the from_chars end check at the call site.
  for (char c : t)
    if (c == '.' || c == ',' || c == 'e' || c == 'E') return false;
  return true;
}

// Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by 400.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years stop at 9999 because the stored form has exactly four year digits.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  int days = kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
  return d <= days;
}

// Unsigned decimal only: a sign, a blank or an empty string fails.
bool Digits(std::string_view s, int& out) {
  if (s.empty()) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// YYYYMMDD of a valid date.
std::string DateText(const TDateTime& d) {
  // The string starts as eight '0's and is filled right to left, so a year below 1000 keeps its
  // leading zero.
  std::string s(8, '0');
  int v = d.year * 10000 + d.month * 100 + d.day;
  for (int i = 7; i >= 0; --i, v /= 10) s[size_t(i)] = char('0' + v % 10);
  return s;
}

// Text "YYYYMMDD", "YYYY-MM-DD" or the Czech "D.M.YYYY" as a date.
std::optional<TDateTime> ParseDateText(std::string_view s) {
  TDateTime d;
  bool ok = false;
  // Eight characters with no dot are taken as the compact stored form.
  if (s.size() == 8 && s.find('.') == std::string_view::npos) {
    ok = Digits(s.substr(0, 4), d.year) && Digits(s.substr(4, 2), d.month) &&
         Digits(s.substr(6, 2), d.day);
  } else if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    ok = Digits(s.substr(0, 4), d.year) && Digits(s.substr(5, 2), d.month) &&
         Digits(s.substr(8, 2), d.day);
  } else {
    // For the dotted form, the day is read untrimmed, the month is trimmed, and the year may have
    // leading spaces but must then be exactly four digits. This means "D. M. YYYY" with spaces
    // after the dots also parses.
    size_t p1 = s.find('.');
    size_t p2 = p1 == std::string_view::npos ? p1 : s.find('.', p1 + 1);
    if (p2 != std::string_view::npos) {
      std::string_view year = s.substr(p2 + 1);
      while (!year.empty() && year.front() == ' ') year.remove_prefix(1);
      ok = Digits(s.substr(0, p1), d.day) && Digits(Trim(s.substr(p1 + 1, p2 - p1 - 1)), d.month) &&
           year.size() == 4 && Digits(year, d.year);
    }
  }
  // Also rejects well-formed text naming a day the month lacks, such as day 31 of month 4, or day
  // 29 of month 2 in a year that is not a leap year.
  if (!ok || !ValidDate(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

std::string NumberText(double v) {
  char buf[64];
  // Without a format argument, to_chars writes the shortest text that reads back as the same
  // double, so 0.1 prints as "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

[[noreturn]] void NotFit(const TDbfField& f, const TValue& v) {
  // Callers pass only Char, Numeric or Float fields. A Char message shows the length, and a number
  // message shows length and decimals.
  const char* kind = f.type == TDbfType::Char ? "C" : f.type == TDbfType::Numeric ? "N" : "F";
  if (f.type == TDbfType::Char)
    throw EDatabaseError(Format("Hodnota '%s' se nevejde do položky '%s' (%s %d)",
                                ValueText(v).c_str(), f.name.c_str(), kind, f.length));
  throw EDatabaseError(Format("Hodnota '%s' se nevejde do položky '%s' (%s %d,%d)",
                              ValueText(v).c_str(), f.name.c_str(), kind, f.length, f.decimals));
}

[[noreturn]] void WrongType(const TDbfField& f, const TValue& v, const char* what) {
  throw EDatabaseError(
      Format("Hodnota '%s' není %s (položka '%s')", ValueText(v).c_str(), what, f.name.c_str()));
}

void EncodeChecked(const TDbfField& f, TDbfCodePage cp, const TValue& v, std::string_view text,
                   std::string& out) {
  std::string bad;
  // When the code page has no code for a character, EncodeText reports false and the message shows
  // the offending character from `bad`.
  if (!paz::db::EncodeText(cp, text, out, bad))
    throw EDatabaseError(
        Format("Znak '%s' hodnoty '%s' nelze zapsat do položky '%s' ve znakové sadě %s",
               bad.c_str(), ValueText(v).c_str(), f.name.c_str(), CpgTextOf(cp).c_str()));
}

// The text a value takes in a text or memo field.
std::string AsText(const TDbfField& f, const TValue& v) {
  // Null becomes empty text, a date becomes YYYYMMDD and a bool becomes "T" or "F". The remaining
  // alternative, a blob, raises.
  switch (v.index()) {
    case 0:
      return {};
    case 1:
      return std::to_string(std::get<int64_t>(v));
    case 2:
      return NumberText(std::get<double>(v));
    case 3:
      return std::get<std::string>(v);
    case 4:
      return DateText(std::get<TDateTime>(v));
    case 5:
      return std::get<bool>(v) ? "T" : "F";
    default:
      WrongType(f, v, "text");
  }
}

// Fixed-point text of a number with `decimals` places, or empty when the
// value is no number.
std::string FormatNumber(const TDbfField& f, const TValue& v) {
  // Fixed notation of a huge double prints every integer digit: 1e308 with 2 decimals needs 312
  // characters. Anything longer than the buffer makes to_chars fail, which is reported as NotFit.
  char buf[400];
  auto fixed = [&](double d) -> std::string {
    if (!std::isfinite(d)) WrongType(f, v, "konečné číslo");
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, f.decimals);
    if (r.ec != std::errc()) NotFit(f, v);
    return std::string(buf, r.ptr);
  };
  // Integers skip the double conversion, so int64_t values above 2^53 keep every digit. For
  // example, 42 with 2 decimals becomes "42.00".
  auto integer = [&](int64_t i) -> std::string {
    std::string s = std::to_string(i);
    if (f.decimals > 0) s += "." + std::string(size_t(f.decimals), '0');
    return s;
  };
  std::string s;
  switch (v.index()) {
    case 1:
      s = integer(std::get<int64_t>(v));
      break;
    case 2:
      s = fixed(std::get<double>(v));
      break;
    case 5:
      s = integer(std::get<bool>(v) ? 1 : 0);
      break;
    // Text is tried as a plain integer first. ParseStoredNumber then handles a leading '+' or a
    // decimal comma, so "3,5" in a field with 2 decimals becomes "3.50".
    case 3: {
      std::string_view t = Trim(std::get<std::string>(v));
      if (t.empty()) return {};
      int64_t i = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), i);
      if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        s = integer(i);
        break;
      }
      std::optional<double> d = ParseStoredNumber(t);
      if (!d) WrongType(f, v, "číslo");
      s = fixed(*d);
      break;
    }
    default:
      WrongType(f, v, "číslo");
  }
  // "-0.00" is zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace

std::optional<double> ParseStoredNumber(std::string_view raw) {
  std::string_view t = Trim(raw);
  // The 64-character limit guarantees the copy below fits in buf[65].
  if (t.empty() || t.size() > 64) return std::nullopt;
  // Fast path: from_chars accepts neither a leading '+' nor ',' as the decimal point. When neither
  // is present, the text is parsed in place.
  if (t[0] != '+' && t.find(',') == std::string_view::npos) {
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d))
      return std::nullopt;
    return d;
  }
  // For example, "+1,5" is copied as "+1.5", the '+' is skipped, and the result is 1.5. The
  // isfinite checks turn "inf" and "nan" text into none.
  char buf[65];
  size_t n = 0;
  for (char c : t) buf[n++] = c == ',' ? '.' : c;
  const char* begin = buf;
  if (*begin == '+') ++begin;
  double d = 0;
  auto r = std::from_chars(begin, buf + n, d);
  if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(d)) return std::nullopt;
  return d;
}

TValue DecodeFieldValue(const TDbfField& f, TDbfCodePage cp, std::string_view raw) {
  TValue v;
  DecodeFieldInto(f, cp, raw, v);
  return v;
}

void DecodeFieldInto(const TDbfField& f, TDbfCodePage cp, std::string_view raw, TValue& out) {
  switch (f.type) {
    case TDbfType::Char: {
      while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
      if (raw.empty())
        out.emplace<std::monostate>();
      else if (auto* text = std::get_if<std::string>(&out))
        DecodeText(cp, raw, *text);  // reuses the buffer of the previous row
      else
        DecodeText(cp, raw, out.emplace<std::string>());
      return;
    }
    case TDbfType::Numeric:
    case TDbfType::Float: {
      std::string_view t = Trim(raw);
      if (t.empty()) {
        out.emplace<std::monostate>();
        return;
      }
      // The fast integer path applies only to fields without decimals. Text beyond int64_t range
      // fails from_chars and falls through to the double parser.
      if (f.decimals == 0 && IsIntegerText(t)) {
        const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
        int64_t i = 0;
        auto r = std::from_chars(begin, t.data() + t.size(), i);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
          out.emplace<int64_t>(i);
          return;
        }
      }
      std::optional<double> d = ParseStoredNumber(t);
      if (!d)
        out.emplace<std::monostate>();
      else if (f.decimals == 0 && std::trunc(*d) == *d && std::fabs(*d) < kTwoTo63)
        out.emplace<int64_t>(int64_t(*d));
      else
        out.emplace<double>(*d);
      return;
    }
    // Exactly eight digits forming a real date are accepted; any other content decodes as null.
    case TDbfType::Date: {
      TDateTime d;
      // Blank, zero or NUL-filled dates fail the digit or range checks.
      if (raw.size() == 8 && Digits(raw.substr(0, 4), d.year) &&
          Digits(raw.substr(4, 2), d.month) && Digits(raw.substr(6, 2), d.day) &&
          ValidDate(d.year, d.month, d.day))
        out.emplace<TDateTime>(d);
      else
        out.emplace<std::monostate>();
      return;
    }
    case TDbfType::Logical:
      // Only the first byte counts. '?', a space or an empty field decode as null.
      if (!raw.empty()) {
        switch (raw[0]) {
          case 'T':
          case 't':
          case 'Y':
          case 'y':
            out.emplace<bool>(true);
            return;
          case 'F':
          case 'f':
          case 'N':
          case 'n':
            out.emplace<bool>(false);
            return;
          default:
            break;
        }
      }
      out.emplace<std::monostate>();
      return;
    // A memo field holds a block number read by ParseMemoBlock, not the text, so it decodes as
    // null here.
    case TDbfType::Memo:
      break;
  }
  out.emplace<std::monostate>();
}

void EncodeFieldValue(const TDbfField& f, TDbfCodePage cp, const TValue& v, char* dst) {
  // Every branch fills exactly `width` bytes, except Date, which always writes 8.
  const size_t width = size_t(f.length);
  switch (f.type) {
    // Width is checked on the encoded bytes, not on characters, and the text is padded on the
    // right with spaces.
    case TDbfType::Char: {
      std::string bytes;
      EncodeChecked(f, cp, v, AsText(f, v), bytes);
      if (bytes.size() > width) NotFit(f, v);
      std::memcpy(dst, bytes.data(), bytes.size());
      std::memset(dst + bytes.size(), ' ', width - bytes.size());
      return;
    }
    // Numbers are right-aligned with leading spaces, and null writes all blanks. For example, 3.5
    // in a field of length 6 with 2 decimals is stored as "  3.50".
    case TDbfType::Numeric:
    case TDbfType::Float: {
      std::string s = IsNull(v) ? std::string() : FormatNumber(f, v);
      if (s.size() > width) NotFit(f, v);
      std::memset(dst, ' ', width - s.size());
      std::memcpy(dst + width - s.size(), s.data(), s.size());
      return;
    }
    // Accepts a date, text in any of the three parsed forms, null or blank text. The last two
    // store eight spaces.
    case TDbfType::Date: {
      std::optional<TDateTime> d;
      if (const auto* dt = std::get_if<TDateTime>(&v)) {
        if (!ValidDate(dt->year, dt->month, dt->day)) WrongType(f, v, "platné datum");
        d = *dt;
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        std::string_view t = Trim(*s);
        if (!t.empty()) {
          d = ParseDateText(t);
          if (!d) WrongType(f, v, "datum");
        }
      } else if (!IsNull(v)) {
        WrongType(f, v, "datum");
      }
      if (d)
        std::memcpy(dst, DateText(*d).data(), 8);
      else
        std::memset(dst, ' ', 8);
      return;
    }
    case TDbfType::Logical: {
      // '?' is written for null, blank text and the text "?". Integers are accepted only as 0 or
      // 1.
      char c = '?';
      if (const auto* b = std::get_if<bool>(&v)) {
        c = *b ? 'T' : 'F';
      } else if (const auto* i = std::get_if<int64_t>(&v)) {
        if (*i != 0 && *i != 1) WrongType(f, v, "logická hodnota");
        c = *i ? 'T' : 'F';
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        std::string_view t = Trim(*s);
        // Trim has removed NULs, so t[0] is never the terminator that strchr would also match.
        if (t.size() == 1 && std::strchr("TtYy1", t[0]))
          c = 'T';
        else if (t.size() == 1 && std::strchr("FfNn0", t[0]))
          c = 'F';
        else if (!t.empty() && t != "?")
          WrongType(f, v, "logická hodnota");
      } else if (!IsNull(v)) {
        WrongType(f, v, "logická hodnota");
      }
      std::memset(dst, ' ', width);
      dst[0] = c;
      return;
    }
    // Memo values go through EncodeMemoText and WriteMemoBlock instead, so this path raises.
    case TDbfType::Memo:
      break;
  }
  throw EDatabaseError(Format("Položku '%s' nelze zapsat tímto způsobem", f.name.c_str()));
}

void EncodeMemoText(const TDbfField& f, TDbfCodePage cp, const TValue& v, std::string& bytes) {
  bytes.clear();
  // Blob bytes are stored as they are, with no code-page conversion.
  if (const auto* blob = std::get_if<TBlob>(&v)) {
    bytes.assign(blob->bytes.begin(), blob->bytes.end());
    return;
  }
  std::string text = AsText(f, v);
  if (!text.empty()) EncodeChecked(f, cp, v, text, bytes);
}

std::optional<uint32_t> ParseMemoBlock(std::string_view raw) {
  std::string_view t = Trim(raw);
  if (t.empty()) return std::nullopt;
  uint32_t block = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), block);
  // Negative or over-range text fails from_chars. Block 0 holds the .dbt header, so it is treated
  // as no text.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || block == 0) return std::nullopt;
  return block;
}

void WriteMemoBlock(uint32_t block, char* dst, int length) {
  // Right-aligned like a number. For example, block 37 in a 10-byte field is stored as eight
  // spaces followed by "37".
  std::string s = std::to_string(block);
  size_t width = size_t(length);
  if (s.size() > width) throw EDatabaseError("Soubor memo položek je příliš velký");
  std::memset(dst, ' ', width - s.size());
  std::memcpy(dst + width - s.size(), s.data(), s.size());
}

std::string ValueText(const TValue& v) {
  switch (v.index()) {
    case 0:
      return "NULL";
    case 1:
      return std::to_string(std::get<int64_t>(v));
    case 2:
      return NumberText(std::get<double>(v));
    case 3:
      return std::get<std::string>(v);
    case 4: {
      const TDateTime& d = std::get<TDateTime>(v);
      // Dates are shown day first, as "D.M.YYYY", with no padding on the day or month.
      return Format("%d.%d.%04d", d.day, d.month, d.year);
    }
    case 5:
      return std::get<bool>(v) ? "True" : "False";
    default:
      // Blobs are shown as their byte count, not their contents.
      return Format("(%u bajtů)", unsigned(std::get<TBlob>(v).bytes.size()));
  }
}

}  // namespace paz::db
