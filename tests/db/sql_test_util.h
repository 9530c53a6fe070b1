// Helpers for the database layer tests: a temporary directory, connection
// strings for both engines, and a small fixture table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/Catalog.h"
#include "db/DataSet.h"
#include "TestDir.h"

namespace paz::db::test {

// A temporary directory with the views the statement tests need.
class TSqlTempDir : public ::paz::test::TTestDir {
 public:
  std::string File(const std::string& name) const { return path() + "/" + name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

enum class TEngineUnderTest { Sqlite, DBase };

inline std::string EngineName(const testing::TestParamInfo<TEngineUnderTest>& info) {
  return info.param == TEngineUnderTest::Sqlite ? "Sqlite" : "DBase";
}

inline std::string AccessConnection(const std::string& mdb) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb +
         ";Extended Properties=;Jet OLEDB:Database Password=vostrakelmin";
}

inline std::string DBaseConnection(const std::string& dir) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + ";Extended Properties=dBase IV";
}

// Creates a new, empty map database file at path with cat attached to it;
// returns the connection string the module opens it with.
inline std::string CreateMapDatabase(TCatalog& cat, const std::string& path) {
  cat.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  return AccessConnection(path);
}

// A fresh database of the engine in dir: a new map database file, or the
// directory itself for dBase.
inline std::string NewDatabase(TEngineUnderTest e, const TSqlTempDir& dir) {
  if (e == TEngineUnderTest::DBase) return DBaseConnection(dir.path());
  TCatalog cat;
  return CreateMapDatabase(cat, dir.File("mapa.mdb"));
}

// Obce: ID, NAZEV (text 20), KOD (text 4), POCET (double), five rows.
inline void CreateObce(const std::string& cs) {
  ExecuteSql(cs, "create table [Obce] (ID Integer, NAZEV char(20), KOD char(4), POCET double)");
  ExecuteSql(cs, "insert into [Obce] (ID, NAZEV, KOD, POCET) values (1, \"Praha\", \"A001\", 1.5)");
  ExecuteSql(cs, "insert into [Obce] (ID, NAZEV, KOD) values (2, \"Brno\", \"A002\")");
  ExecuteSql(cs, "insert into [Obce] (ID, NAZEV, KOD, POCET) values (3, \"Ostrava\", \"a001\", 3)");
  ExecuteSql(cs, "insert into [Obce] (ID, KOD, POCET) values (4, \"B001\", 4)");
  ExecuteSql(cs, "insert into [Obce] (ID, NAZEV, KOD, POCET) values (5, \"Říčany\", \"B002\", -2.25)");
}

// Every row of a select, fields joined by "|" and rows by ";".
inline std::string Rows(const std::string& cs, const std::string& select) {
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText(select);
  ds.Open();
  std::string out;
  for (bool first = true; !ds.Eof(); first = false) {
    if (!first) out += ";";
    for (int i = 0; i < ds.FieldCount(); ++i) out += (i ? "|" : "") + ds.Fields(i).AsString();
    ds.Next();
  }
  return out;
}

}  // namespace paz::db::test
