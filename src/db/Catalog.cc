/*
 * Keeps one connection string and the engine acquired for it, and passes each table operation to
 * that engine through Engine(), which raises while nothing is attached. Table names given by
 * callers are first resolved with RequireTable to the engine's stored name. Every schema change
 * runs inside a TTransaction, and Commit is reached only when the engine call returns.
 */
#include "db/Catalog.h"

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Engine.h"

namespace paz::db {

TCatalog::TCatalog() = default;
TCatalog::TCatalog(const std::string& connectionString) { SetActiveConnection(connectionString); }
TCatalog::~TCatalog() = default;

void TCatalog::Create(const std::string& connectionString) {
  TConnectionTarget t = ParseConnectionString(connectionString);
  if (t.kind != TEngineKind::Sqlite)
    throw EDatabaseError(Format("Novou databázi lze vytvořit jen jako soubor, ne \"%s\"", connectionString.c_str()));
  CreateSqliteDatabase(t.path);
  // The catalogue attaches only after the database file has been created.
  SetActiveConnection(connectionString);
}

void TCatalog::SetActiveConnection(const std::string& connectionString) {
  // The old engine is dropped before the new one is acquired, so a failing AcquireEngine leaves
  // the catalogue detached rather than on the previous database.
  engine_.reset();
  connection_.clear();
  if (connectionString.empty()) return;
  engine_ = AcquireEngine(connectionString);
  connection_ = connectionString;
}

TEngine& TCatalog::Engine() {
  if (!engine_) throw EDatabaseError("Katalog není připojen k databázi");
  return *engine_;
}

std::vector<std::string> TCatalog::Tables() { return Engine().Tables(); }

bool TCatalog::HasTable(const std::string& name) { return Engine().FindTable(name).has_value(); }

void TCatalog::CreateTable(const TTableDef& table) {
  TEngine& e = Engine();
  // The existence check runs outside the transaction.
  if (e.FindTable(table.name)) throw EDatabaseError(Format("Tabulka [%s] již existuje", table.name.c_str()));
  TTransaction tx(e);
  e.CreateTable(table);
  tx.Commit();
}

void TCatalog::DeleteTable(const std::string& name) {
  TEngine& e = Engine();
  // RequireTable gives the name as the engine stores it, and the drop uses that name.
  std::string t = e.RequireTable(name);
  TTransaction tx(e);
  e.DropTable(t);
  tx.Commit();
}

void TCatalog::RenameTable(const std::string& from, const std::string& to) {
  TEngine& e = Engine();
  std::string t = e.RequireTable(from);
  TTransaction tx(e);
  e.RenameTable(t, to);
  tx.Commit();
}

std::vector<TColumnDef> TCatalog::Columns(const std::string& table) {
  TEngine& e = Engine();
  return e.Columns(e.RequireTable(table));
}

std::vector<TIndexDef> TCatalog::Indexes(const std::string& table) {
  TEngine& e = Engine();
  return e.Indexes(e.RequireTable(table));
}

void ListTables(TCatalog& catalog, std::vector<std::string>& list) {
  // The list is appended to, not cleared, so earlier entries stay.
  for (auto& t : catalog.Tables()) list.push_back(std::move(t));
}

}  // namespace paz::db
