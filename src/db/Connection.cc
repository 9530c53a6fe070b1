/*
 * Turns an OLE DB connection string into a TConnectionTarget. SplitProperties cuts the string into
 * name and value pairs, honouring quoted values. ParseConnectionString keeps only four names,
 * compared after case folding; it ignores every other name, and a later duplicate overwrites an
 * earlier one. It accepts only the Jet 4.0 provider and lets EngineOfType choose the engine from
 * the extended properties, so an empty extended property means a database file. Each rejection
 * raises EDatabaseError.
 */
#include "db/Connection.h"

#include <vector>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"

namespace paz::db {
namespace {

std::string Trim(std::string_view s) {
  // Every byte up to 32 counts as blank: the space and the control characters, such as tab and
  // newline.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

// Splits "Name=Value;Name=Value" where a value may be enclosed in double
// quotes (and then contain ';', a quote doubled inside).
std::vector<std::pair<std::string, std::string>> SplitProperties(std::string_view cs) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < cs.size()) {
    size_t eq = cs.find('=', i);
    size_t semi = cs.find(';', i);
    // A ';' before the next '=' means the element has no name and value of its own.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // an element without "=": skipped, as the providers do with empty ones
      std::string bare = Trim(cs.substr(i, (semi == std::string_view::npos ? cs.size() : semi) - i));
      // Only blank elements are tolerated: "a=1;;b=2" passes, "a=1;junk;b=2" raises.
      if (!bare.empty())
        throw EDatabaseError(Format("Chybný připojovací řetězec: \"%s\"", std::string(cs).c_str()));
      i = semi == std::string_view::npos ? cs.size() : semi + 1;
      continue;
    }
    std::string name = Trim(cs.substr(i, eq - i));
    // Only the first '=' splits, so an unquoted value may contain '=': "Data Source=a=b" gives
    // "a=b".
    size_t j = eq + 1;
    while (j < cs.size() && cs[j] == ' ') ++j;
    std::string value;
    // Either quote character opens a quoted value, and a doubled quote stands for one: "a""b"
    // gives a"b.
    if (j < cs.size() && (cs[j] == '"' || cs[j] == '\'')) {
      char q = cs[j++];
      for (;;) {
        // A quote that is never closed makes the whole string invalid.
        if (j >= cs.size())
          throw EDatabaseError(Format("Chybný připojovací řetězec: \"%s\"", std::string(cs).c_str()));
        if (cs[j] == q) {
          if (j + 1 < cs.size() && cs[j + 1] == q) {
            value += q;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += cs[j++];
      }
      // Anything after the closing quote up to the next ';' is dropped.
      size_t next = cs.find(';', j);
      i = next == std::string_view::npos ? cs.size() : next + 1;
    } else {
      size_t end = cs.find(';', j);
      if (end == std::string_view::npos) end = cs.size();
      value = Trim(cs.substr(j, end - j));
      // At the last element i passes the end, which ends the loop.
      i = end + 1;
    }
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::string NotAvailable(const std::string& provider) {
  return Format("Poskytovatel \"%s\" není na této platformě k dispozici", provider.c_str());
}

}  // namespace

TConnectionTarget ParseConnectionString(std::string_view cs) {
  if (Trim(cs).empty()) throw EDatabaseError("Není zadán připojovací řetězec");
  std::string provider, source, extended, password;
  for (auto& [name, value] : SplitProperties(cs)) {
    // Names are folded but inner spacing must match exactly: "DATA SOURCE" works, "Data  Source"
    // is ignored.
    std::string key = FoldCase(name);
    if (key == "provider")
      provider = value;
    else if (key == "data source")
      source = value;
    else if (key == "extended properties")
      extended = value;
    else if (key == "jet oledb:database password")
      password = value;
  }
  // A string with no provider is reported as an unavailable provider, not as a syntax error.
  if (provider.empty()) throw EDatabaseError(NotAvailable("(neuveden)"));
  std::string p = FoldCase(provider);
  if (p != "microsoft.jet.oledb.4.0") throw EDatabaseError(NotAvailable(provider));

  TConnectionTarget target;
  target.password = password;
  // The extended property is trimmed, and EngineOfType also drops trailing ';', so "dBASE IV;"
  // selects DBase.
  std::optional<TEngineKind> kind = EngineOfType(Trim(extended));
  if (!kind) throw EDatabaseError(NotAvailable(provider + " (" + extended + ")"));
  target.kind = *kind;
  if (source.empty()) throw EDatabaseError("V připojovacím řetězci chybí zdroj dat (Data Source)");
  // Trailing slashes are stripped only for a dBase directory, and a lone "/" is kept.
  if (target.kind == TEngineKind::DBase) {
    while (source.size() > 1 && source.back() == '/') source.pop_back();
  }
  target.path = source;
  return target;
}

std::optional<TEngineKind> EngineOfType(std::string_view type) {
  std::string t = FoldCase(type);
  while (!t.empty() && (t.back() == ';' || t.back() == ' ')) t.pop_back();
  // No type at all means the database file itself, the SQLite engine.
  if (t.empty()) return TEngineKind::Sqlite;
  if (t == "dbase iv" || t == "dbase iii" || t == "dbase 5.0") return TEngineKind::DBase;
  return std::nullopt;
}

}  // namespace paz::db
