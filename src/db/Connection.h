// OLE DB connection strings as the module writes them, turned into what this
// platform can open: a directory of dBase IV files or a database file.
#pragma once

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

}  // namespace paz::db
