// A workspace for the table tools' tests: a dBase directory and a map
// database, tables filled row by row, the headless user and a placement
// store of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestDir.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/Engine.h"
#include "tables/TbStruct.h"
#include "ui/Backend.h"
#include "ui/Headless.h"
#include "ui/Tools.h"

namespace paz::test {

// Every row of a select, fields joined by "|" and rows by ";".
inline std::string Rows(const std::string& cs, const std::string& select) {
  // When a select returns no rows the result is empty, which cannot be told apart from a single
  // row with one empty field.
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText(select);
  ds.Open();
  std::string out;
  for (; !ds.Eof(); ds.Next()) {
    if (!out.empty()) out += ";";
    for (int i = 0; i < ds.FieldCount(); ++i) out += (i ? "|" : "") + ds.Fields(i).AsString();
  }
  return out;
}

// The column names in the order the catalogue lists them.
inline std::vector<std::string> ColumnNames(const std::string& cs, const std::string& table) {
  db::TCatalog c(cs);
  std::vector<std::string> out;
  for (const auto& col : c.Columns(table)) out.push_back(col.name);
  return out;
}

class TTablesTest : public ::testing::Test {
 protected:
  // Settings are kept in a registry directory under the test directory, chosen through
  // PAZ_REGISTRY_DIR. The fixture's memory store replaces the placement store, and the previous
  // one is kept for TearDown. A new Access database is created at mapa.mdb for each test.
  void SetUp() override {
    ::setenv("PAZ_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    std::filesystem::create_directories(dir_ / "registry");
    std::filesystem::create_directories(dir_ / "dbf");
    previousStore_ = SetPlacementStore(&store_);
    db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Mdb());
  }
  // Undoes SetUp: puts back the previous placement store, frees aliases and drops the registry
  // variable.
  void TearDown() override {
    SetPlacementStore(previousStore_);
    FreeAliases();
    ::unsetenv("PAZ_REGISTRY_DIR");
  }

  std::string Mdb() const { return dir_ / "mapa.mdb"; }
  std::string DbfDir() const { return dir_ / "dbf"; }
  std::string AccessSpec() const { return "Access;" + Mdb(); }
  std::string DBaseSpec() const { return "dBase;" + DbfDir(); }
  std::string Cs(const std::string& spec) const { return ConnectionStringOf(spec); }
  // Runs the statement and returns its text, so a test can keep the SQL it ran.
  std::string Sql(const std::string& spec, const std::string& sql) {
    db::ExecuteSql(Cs(spec), sql);
    return sql;
  }

  // The OBCE table of both engines: KOD, NAZEV, POCET with three rows.
  void MakeObce(const std::string& spec, const std::string& name = "OBCE") {
    // The third row's POCET is NULL, and the names hold Czech letters, so the tests also check
    // empty values and text that is not ASCII.
    Sql(spec, "create table [" + name + "] ([KOD] char(6), [NAZEV] char(40), [POCET] integer)");
    Sql(spec, "insert into [" + name + "] ([KOD],[NAZEV],[POCET]) values (\"1\",\"Březina\",120)");
    Sql(spec, "insert into [" + name + "] ([KOD],[NAZEV],[POCET]) values (\"2\",\"Olšany u Prostějova\",45)");
    Sql(spec, "insert into [" + name + "] ([KOD],[NAZEV],[POCET]) values (\"3\",\"Žďár\",NULL)");
  }

  // All messages when type is empty, otherwise only those of that type, in the order the backend
  // recorded them.
  std::vector<std::string> Messages(const std::string& type = "") const {
    std::vector<std::string> out;
    for (const TUiRecord& r : backend_.Messages())
      if (type.empty() || r.Type == type) out.push_back(r.Text);
    return out;
  }

  TTestDir dir_;
  THeadlessBackend backend_;
  // Built from backend_, which is declared before it, so the scope ends before the backend it
  // points to is destroyed; keep this order.
  TUiBackendScope scope_{backend_};
  TMemoryPlacementStore store_;
  TPlacementStore* previousStore_ = nullptr;
};

}  // namespace paz::test
