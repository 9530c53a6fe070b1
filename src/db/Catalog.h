// The ADOX-style catalogue: create a database, list, create, delete and
// rename tables, and read a table's column schema and indexes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/Schema.h"

namespace paz::db {

class TEngine;

class TCatalog {
 public:
  TCatalog();
  explicit TCatalog(const std::string& connectionString);
  ~TCatalog();

  // Creates a new, empty database file. Takes the connection string
  // "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path; raises when the
  // file exists already. The catalogue is then attached to it.
  void Create(const std::string& connectionString);
  // Attaches to an existing database (or dBase directory); empty detaches.
  void SetActiveConnection(const std::string& connectionString);
  const std::string& ActiveConnection() const { return connection_; }

  std::vector<std::string> Tables();  // user tables in creation order
  bool HasTable(const std::string& name);  // without regard to case
  void CreateTable(const TTableDef& table);
  void DeleteTable(const std::string& name);
  void RenameTable(const std::string& from, const std::string& to);
  // Table `from` takes the place of table `to` in one step (TEngine::ReplaceTable).
  void ReplaceTable(const std::string& from, const std::string& to);

  // Column schema in ordinal order, and the indexes of one table.
  std::vector<TColumnDef> Columns(const std::string& table);
  std::vector<TIndexDef> Indexes(const std::string& table);

 private:
  TEngine& Engine();
  std::string connection_;
  std::shared_ptr<TEngine> engine_;
};

// Appends the names of every table of the catalogue to list.
void ListTables(TCatalog& catalog, std::vector<std::string>& list);

}  // namespace paz::db
