// Short (8.3) names on Windows: SQL addresses a dBase table by the short name
// of its file, and the engine must find the same table, memo file and all,
// under that name and under its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/CaseFold.h"
#include "base/Strings.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/Engine.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/win/WideText.h"
#include "WinDirTest.h"

namespace paz {
namespace {

class ShortNamesWin : public test::TWinDirTest {
 protected:
  ShortNamesWin() : TWinDirTest(L"Vodn\u00ed hospod\u00e1\u0159stv\u00ed") {}
};

TEST_F(ShortNamesWin, ShortPathIsAnotherNameOfTheSameFile) {
  const std::string path = dir_ + "/Vodní toky L.dbf";
  WriteWholeFile(fs_, path, "abc");
  const std::string shortPath = fs_.ShortPath(path);
  const std::string title = FileTitle(shortPath);
  EXPECT_NE(title, "Vodní toky L");
  EXPECT_LE(title.size(), 8u) << shortPath;
  EXPECT_NE(title.find('~'), std::string::npos) << shortPath;
  EXPECT_TRUE(SameText(shortPath.substr(shortPath.size() - 4), ".dbf")) << shortPath;
  EXPECT_EQ(ReadWholeFile(fs_, shortPath), "abc");
  // Spelled out again with every component's own name, the folder's too.
  EXPECT_EQ(ResolveFileCase(shortPath), ResolveFileCase(path));
  EXPECT_EQ(FileTitle(ResolveFileCase(shortPath)), "Vodní toky L");
  // A name that is 8.3 already is its own short name; a missing file has none.
  WriteWholeFile(fs_, dir_ + "/OBCE.DBF", "x");
  EXPECT_EQ(FileTitle(fs_.ShortPath(dir_ + "/OBCE.DBF")), "OBCE");
  EXPECT_EQ(fs_.ShortPath(dir_ + "/Chybí.dbf"), dir_ + "/Chybí.dbf");
}

TEST_F(ShortNamesWin, DBaseTableWorkedOnThroughItsShortName) {
  const std::string spec = "dBase;" + dir_;
  const std::string cs = ConnectionStringOf(spec);
  db::ExecuteSql(cs, "create table [Vodní toky L] (ID Integer, NAZEV char(30), POZN memo)");
  db::ExecuteSql(cs, "insert into [Vodní toky L] (ID, NAZEV, POZN) values (1, \"Svratka\", \"levý přítok Svitavy\")");

  const std::string sqlName = SqlTableName(spec, "vodní TOKY l");
  ASSERT_NE(sqlName, "Vodní toky L");
  EXPECT_NE(sqlName.find('~'), std::string::npos) << sqlName;

  {
    db::TDataSet ds;
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from " + SqlName(sqlName));
    ds.Open();
    ASSERT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "Svratka");
    EXPECT_EQ(ds.FieldByName("POZN").AsString(), "levý přítok Svitavy");
    ds.Edit();
    ds.FieldByName("POZN").SetAsString("pravý přítok Dyje");
    ds.Post();
  }
  db::ExecuteSql(cs, "insert into " + SqlName(sqlName) + " (ID, NAZEV) values (2, \"Jihlava\")");

  // The same table under its own name: both rows, the memo as written.
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select * from [Vodní toky L] order by ID");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("POZN").AsString(), "pravý přítok Dyje");
  ds.Close();
  {
    db::TCatalog catalog(cs);
    EXPECT_EQ(catalog.Tables(), (std::vector<std::string>{"Vodní toky L"}));
    EXPECT_TRUE(catalog.HasTable(sqlName));
  }
  // No file was made under the short name.
  for (const std::string& name : fs_.Entries(dir_)) EXPECT_EQ(name.rfind("Vodní toky L.", 0), 0u) << name;
}

}  // namespace
}  // namespace paz
