// OLE DB connection strings as the module writes them, turned into what this
// platform can open: a directory of dBase IV files or a database file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace paz::db {

enum class TEngineKind { DBase, Sqlite };

struct TConnectionTarget {
  TEngineKind kind = TEngineKind::Sqlite;
  std::string path;      // the dBase directory (no trailing '/') or the file
  std::string password;  // "Jet OLEDB:Database Password", accepted, not checked
};

// Raises EDatabaseError for an empty string, a missing data source, and any
// provider or extended property this platform does not have (Excel, Paradox,
// ODBC, ...), naming it.
TConnectionTarget ParseConnectionString(std::string_view cs);

// The engine that opens a Jet database type ("Extended Properties" of a
// connection string, or the type of an IN clause): none, the database file
// itself; "dBase IV", "dBase III" or "dBase 5.0", a directory of dBase files.
// Letter case and trailing ';' and spaces do not count. Empty for a type this
// platform does not have.
std::optional<TEngineKind> EngineOfType(std::string_view type);

}  // namespace paz::db
