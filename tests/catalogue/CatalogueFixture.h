// A small catalogue for the catalogue tests: a temporary workspace with its
// own registry store, the alias "PAZ" and catalogue databases built row by
// row, and the headless backend playing the user.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "platform/Registry.h"
#include "TestDir.h"
#include "ui/Backend.h"
#include "ui/Headless.h"

namespace paz::test {

// One row of [_CiselnikJevu]: an absent field is written as SQL NULL, and Vrstva is inserted only
// when the catalogue has a layer column.
struct TJevRow {
  std::optional<std::string> Kod, Tema, Podtema, Popis, Jev, Adresar;
  int Vrstva = 0;
};

// One row of [_CiselnikHodnot]; only Popis may be NULL.
struct THodnotaRow {
  std::string Kod, Jev, Atribut, Zkratka, Hodnota;
  std::optional<std::string> Popis;
};

// Renders a value as an SQL literal through SqlText, or as the bare keyword NULL when absent.
inline std::string Literal(const std::optional<std::string>& v) {
  return v ? SqlText(*v) : std::string("NULL");
}

// Connection string for an Access database file, built from an "Access;file" specification.
inline std::string AccessConnection(const std::string& mdb) {
  return ConnectionStringOf("Access;" + mdb);
}

// Creates a catalogue database with both tables; the layer column is named
// layerColumn (empty: no layer column at all).
inline std::string CreateCatalogue(const std::string& mdb, const std::vector<TJevRow>& jevy,
                                   const std::vector<THodnotaRow>& hodnoty = {},
                                   const std::string& layerColumn = "Vrstva") {
  // The file is created through the Jet provider string; the tables and rows then go through the
  // connection string the function returns.
  db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
  const std::string cs = AccessConnection(mdb);
  // With an empty layerColumn the table gets no layer column at all, which the layer-column tests
  // use for the case with neither name.
  std::string layer = layerColumn.empty() ? "" : ", [" + layerColumn + "] Integer";
  db::ExecuteSql(cs, "create table [_CiselnikJevu] ([Kod] char(5), [Tema] char(50), "
                     "[Podtema] char(80), [Popis] char(120), [Jev] char(20), "
                     "[Adresar] char(50)" + layer + ")");
  db::ExecuteSql(cs, "create table [_CiselnikHodnot] ([Kod] char(5), [Jev] char(20), "
                     "[Atribut] char(20), [Zkratka] char(20), [Hodnota] char(80), "
                     "[Popis] memo)");
  for (const TJevRow& r : jevy) {
    std::string cols = "[Kod], [Tema], [Podtema], [Popis], [Jev], [Adresar]";
    std::string vals = Literal(r.Kod) + ", " + Literal(r.Tema) + ", " + Literal(r.Podtema) +
                       ", " + Literal(r.Popis) + ", " + Literal(r.Jev) + ", " +
                       Literal(r.Adresar);
    if (!layerColumn.empty()) {
      cols += ", [" + layerColumn + "]";
      vals += ", " + std::to_string(r.Vrstva);
    }
    // Each row is inserted by its own statement, in the order given.
    db::ExecuteSql(cs, "insert into [_CiselnikJevu] (" + cols + ") values (" + vals + ")");
  }
  for (const THodnotaRow& h : hodnoty)
    db::ExecuteSql(cs, "insert into [_CiselnikHodnot] ([Kod], [Jev], [Atribut], [Zkratka], "
                       "[Hodnota], [Popis]) values (" +
                           SqlText(h.Kod) + ", " + SqlText(h.Jev) + ", " + SqlText(h.Atribut) +
                           ", " + SqlText(h.Zkratka) + ", " + SqlText(h.Hodnota) + ", " +
                           Literal(h.Popis) + ")");
  return cs;
}

// Every row of a select, fields joined by "|" and rows by ";".
inline std::string Rows(const std::string& cs, const std::string& select) {
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText(select);
  ds.Open();
  std::string out;
  for (; !ds.Eof(); ds.Next()) {
    if (!out.empty()) out += ";";
    // A NULL field reads as an empty string here, so a NULL theme shows as nothing between two
    // "|".
    for (int i = 0; i < ds.FieldCount(); ++i) out += (i ? "|" : "") + ds.Fields(i).AsString();
  }
  return out;
}

// A workspace with its own registry store and the headless user.
class TCatalogueTest : public ::testing::Test {
 protected:
  // Points the registry store at the workspace so alias writes stay inside it, and answers every
  // error dialog with OK so the tests can read the texts afterwards.
  void SetUp() override {
    ::setenv("PAZ_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    std::filesystem::create_directories(dir_ / "registry");
    backend_.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  }
  // Frees the aliases loaded during the test so none carry over into the next one.
  void TearDown() override {
    FreeAliases();
    ::unsetenv("PAZ_REGISTRY_DIR");
  }

  // Writes one alias under the host's alias key and creates the key if needed; a failed
  // ASSERT_TRUE returns from this helper only, not from the test.
  void PutAlias(const std::string& name, const std::string& value) {
    TRegistry reg(THive::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(std::string(kHostSettingsKey) + std::string(kAliasesSubkey), true));
    reg.WriteString(name, value);
  }

  // Texts of the error messages the headless backend recorded, in order.
  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "error") texts.push_back(r.Text);
    return texts;
  }

  // Declared before backend_ and scope_, so the workspace exists before them and is removed only
  // after they are destroyed.
  TTestDir dir_;
  THeadlessBackend backend_;
  // Installs backend_ for the fixture's lifetime; it must follow backend_, because members are
  // constructed in declaration order.
  TUiBackendScope scope_{backend_};
};

}  // namespace paz::test
