// The catalogue: new databases, tables with every column type of the
// structure editor, indexes with their flags, rename and delete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Strings.h"
#include "data/DbUtils.h"
#include "base/Errors.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "platform/FileSystem.h"
#include "sql_test_util.h"

namespace paz::db::test {
namespace {

// The name under which the rebuild reads the old table.
std::string SqlTableNameFor(const std::string& cs, const TSqlTempDir& dir, const std::string& table) {
  // Only dBase connection strings need the table's file title on disk; any other engine reads the
  // old table by its name.
  return cs.find("dBase") != std::string::npos ? SqlTableName("dBase;" + dir.path(), table) : table;
}

// Size, precision and scale default to 0 for types that do not use them.
TColumnDef Col(const char* name, TAdoType type, int size = 0, int precision = 0, int scale = 0) {
  TColumnDef c;
  c.name = name;
  c.type = type;
  c.definedSize = size;
  c.precision = precision;
  c.numericScale = scale;
  return c;
}

// The definitions are read back through a second catalogue opened on the returned connection
// string and must match field by field, indexes included.
TEST(CatalogTest, EveryStructureEditorTypeComesBackFromAMapDatabase) {
  TSqlTempDir dir;
  TCatalog cat;
  std::string cs = CreateMapDatabase(cat, dir.File("mapa.mdb"));
  TTableDef t;
  t.name = "Vše";
  TColumnDef autoinc = Col("Cislo", TAdoType::Integer);
  autoinc.autoIncrement = true;
  autoinc.nullable = false;
  TColumnDef yesNo = Col("Plati", TAdoType::Boolean);
  yesNo.nullable = false;
  t.columns = {
      Col("Delka", TAdoType::Double),          Col("Nazev obce", TAdoType::VarWChar, 50),
      Col("Popis", TAdoType::LongVarWChar),    Col("Foto", TAdoType::LongVarBinary),
      Col("Datum", TAdoType::Date),            yesNo,
      autoinc,                                 Col("OLE_Obr", TAdoType::LongVarBinary),
      Col("Maly", TAdoType::UnsignedTinyInt),  Col("Kratky", TAdoType::SmallInt),
      Col("Dlouhy", TAdoType::Integer),        Col("Desetinny", TAdoType::Numeric, 0, 12, 0),
      Col("Jednoduchy", TAdoType::Single),     Col("Guid", TAdoType::GUID),
  };
  TIndexDef primary{"PK", {{"Cislo", false}}, true, true, false};
  TIndexDef byName{"Jmeno", {{"Nazev obce", false}, {"Datum", true}}, false, true, true};
  TIndexDef plain{"ID", {{"Dlouhy", false}}, false, false, true};
  t.indexes = {primary, byName, plain};
  cat.CreateTable(t);

  TCatalog again(cs);
  // The lower-case "vše" still finds "Vše": table lookup ignores letter case for non-ASCII letters
  // too.
  EXPECT_EQ(again.Columns("vše"), t.columns);
  EXPECT_EQ(again.Indexes("Vše"), t.indexes);
  std::vector<std::string> list{"před"};
  // ListTables appends to the vector it is given, so "před" stays in front.
  ListTables(again, list);
  EXPECT_EQ(list, (std::vector<std::string>{"před", "Vše"}));
}

// Field setters check ranges when the value is assigned. Byte stops at 255, smallint at
// -32768..32767, and numeric(8,2) allows 6 integer digits, so 1234567 is refused.
TEST(CatalogTest, RowsOfEveryTypeRoundTripThroughADataset) {
  TSqlTempDir dir;
  TCatalog cat;
  std::string cs = CreateMapDatabase(cat, dir.File("mapa.mdb"));
  ExecuteSql(cs,
             "create table [T] (A counter, B text(10), C memo, D datetime, E bit, F byte, G smallint, "
             "H numeric(8,2), I single, J double, K longbinary, L guid)");
  {
    TDataSet ds;
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from [T]");
    ds.Open();
    ds.Append();
    ds.FieldByName("B").SetAsString("Žluťoučký");
    ds.FieldByName("C").SetAsString(std::string(5000, 'x'));
    ds.FieldByName("D").SetAsString("1.2.2024 13:05:09");
    ds.FieldByName("E").SetAsBoolean(true);
    ds.FieldByName("F").SetAsInteger(255);
    ds.FieldByName("G").SetAsInteger(-32768);
    // A decimal comma is accepted and the value is rounded to the scale: 123456,786 becomes
    // 123456.79.
    ds.FieldByName("H").SetAsString("123456,786");
    ds.FieldByName("I").SetAsFloat(0.5);
    ds.FieldByName("J").SetAsFloat(1e300);
    ds.FieldByName("K").SetValue(TBlob{{0, 1, 2, 255}});
    ds.FieldByName("L").SetAsString("{12345678-1234-1234-1234-123456789ABC}");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 1);  // numbered on post
    ds.Append();
    EXPECT_THROW(ds.FieldByName("F").SetAsInteger(256), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("G").SetAsInteger(40000), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("H").SetAsString("1234567"), EDatabaseError);
    // Cancel drops the appended row, so only the posted row remains.
    ds.Cancel();
  }
  // Rows joins columns with "|" and rows with ";"; a true bit reads back as "True".
  EXPECT_EQ(Rows(cs, "select A,B,D,E,F,G,H,I,J,L from [T]"),
            "1|Žluťoučký|1.2.2024 13:05:09|True|255|-32768|123456.79|0.5|1e+300|"
            "{12345678-1234-1234-1234-123456789ABC}");
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select [C], [K] from [T]");
  ds.Open();
  EXPECT_EQ(ds.Fields(0).AsString().size(), 5000u);
  EXPECT_EQ(ds.Fields(1).Value(), TValue(TBlob{{0, 1, 2, 255}}));
}

// Delete then rename is the rebuild's replace step, and the index must follow the renamed table.
// Deleting or renaming a missing table throws, and so does renaming onto a name that exists in
// another letter case.
TEST(CatalogTest, RenameAndDeleteKeepIndexesWithTheirTable) {
  TSqlTempDir dir;
  TCatalog cat;
  std::string cs = CreateMapDatabase(cat, dir.File("mapa.mdb"));
  ExecuteSql(cs, "create table [gtmptabl] (ID Integer, KOD text(4))");
  ExecuteSql(cs, "create index ID on [gtmptabl] (ID)");
  ExecuteSql(cs, "create table [Obce] (ID Integer)");
  cat.DeleteTable("Obce");
  cat.RenameTable("gtmptabl", "Obce");
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"Obce"});
  ASSERT_EQ(cat.Indexes("Obce").size(), 1u);
  EXPECT_EQ(cat.Indexes("Obce")[0].name, "ID");
  cat.RenameTable("Obce", "OBCE");  // only the letter case changes
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"OBCE"});
  EXPECT_THROW(cat.DeleteTable("gtmptabl"), EDatabaseError);
  EXPECT_THROW(cat.RenameTable("Nic", "X"), EDatabaseError);
  ExecuteSql(cs, "create table [Jina] (A Integer)");
  EXPECT_THROW(cat.RenameTable("Jina", "obce"), EDatabaseError);
}

// The PK definition refuses duplicate and null keys. A unique index over repeated values is not
// created, the flags survive a rename, and dropping the index lifts the null rule.
TEST(CatalogTest, IndexFlagsAreEnforced) {
  TSqlTempDir dir;
  TCatalog cat;
  std::string cs = CreateMapDatabase(cat, dir.File("mapa.mdb"));
  TTableDef t{"T", {Col("A", TAdoType::Integer), Col("B", TAdoType::Integer)}, {}};
  t.indexes.push_back({"PK", {{"A", false}}, true, true, false});
  cat.CreateTable(t);
  ExecuteSql(cs, "insert into [T] (A, B) values (1, 1)");
  EXPECT_THROW(ExecuteSql(cs, "insert into [T] (A, B) values (1, 2)"), EDatabaseError);  // unique
  EXPECT_THROW(ExecuteSql(cs, "insert into [T] (B) values (3)"), EDatabaseError);        // no null key
  ExecuteSql(cs, "insert into [T] (A, B) values (2, 1)");
  EXPECT_THROW(ExecuteSql(cs, "create unique index U on [T] (B)"), EDatabaseError);  // repeats
  EXPECT_EQ(cat.Indexes("T").size(), 1u);
  EXPECT_EQ(Rows(cs, "select A from [T]"), "1;2");
  // the flags move with a renamed table and go with a dropped index
  cat.RenameTable("T", "U");
  EXPECT_EQ(cat.Indexes("U"), t.indexes);
  EXPECT_THROW(ExecuteSql(cs, "insert into [U] (B) values (3)"), EDatabaseError);
  ExecuteSql(cs, "drop index PK on [U]");
  ExecuteSql(cs, "insert into [U] (B) values (3)");
  EXPECT_EQ(Rows(cs, "select B from [U] where A is null"), "3");
}

// In a dBase directory each table is a file. LongVarBinary and a 300-character text column are
// refused without leaving a table behind, and a rename renames the file.
TEST(CatalogTest, DBaseDirectoryListsTablesAndMapsTypes) {
  TSqlTempDir dir;
  TCatalog cat(DBaseConnection(dir.path()));
  TTableDef t{"Obce",
              {Col("ID", TAdoType::Integer), Col("NAZEV", TAdoType::VarWChar, 40), Col("POZN", TAdoType::LongVarWChar),
               Col("DATUM", TAdoType::Date), Col("PLATI", TAdoType::Boolean), Col("PLOCHA", TAdoType::Double),
               Col("POCET", TAdoType::Numeric, 0, 8, 0)},
              {{"ID", {{"ID", false}}, false, false, true}}};
  cat.CreateTable(t);
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"Obce"});
  auto cols = cat.Columns("obce");
  ASSERT_EQ(cols.size(), 7u);
  EXPECT_EQ(cols[0].type, TAdoType::Integer);
  EXPECT_EQ(cols[1].definedSize, 40);
  EXPECT_EQ(cols[2].type, TAdoType::LongVarWChar);
  EXPECT_EQ(cols[3].type, TAdoType::Date);
  EXPECT_EQ(cols[4].type, TAdoType::Boolean);
  EXPECT_EQ(cols[5].type, TAdoType::Double);
  EXPECT_EQ(cols[6].type, TAdoType::Numeric);
  EXPECT_EQ(cols[6].precision, 8);
  EXPECT_EQ(cat.Indexes("Obce")[0].columns[0].name, "ID");
  TTableDef bad{"Spatna", {Col("FOTO", TAdoType::LongVarBinary)}, {}};
  EXPECT_THROW(cat.CreateTable(bad), EDatabaseError);
  TTableDef wide{"Siroka", {Col("TEXT", TAdoType::VarWChar, 300)}, {}};
  EXPECT_THROW(cat.CreateTable(wide), EDatabaseError);
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"Obce"});
  cat.RenameTable("Obce", "Mesta");
  EXPECT_TRUE(std::filesystem::exists(dir.File("Mesta.dbf")));
  cat.DeleteTable("Mesta");
  EXPECT_TRUE(cat.Tables().empty());
}

// A dBase column declared numeric(p, s) takes every value of p digits, with
// either sign, as the map database's does, and reads back with its precision.
// A field of a table made elsewhere takes every value its width holds (a year
// in four places), and so does a map-database table made from it.
TEST(CatalogTest, DBaseNumericHoldsItsDeclaredDigitsAndWhatItsWidthHolds) {
  // Each numeric(p,0) column holds p nines with either sign, so the sign takes no digit place; D
  // needs ten digits, more than a 32-bit integer can hold.
  TSqlTempDir dir;
  const std::string cs = DBaseConnection(dir.path());
  ExecuteSql(cs, "create table [T] (A numeric(12,3), B numeric(5,0), C numeric(2,0), D numeric(10,0), E numeric(3,0))");
  ExecuteSql(cs, "insert into [T] (A, B, C, D, E) values (999999999.999, 99999, 99, 9999999999, 999)");
  ExecuteSql(cs, "insert into [T] (A, B, C, D, E) values (-999999999.999, -99999, -99, -9999999999, -999)");
  EXPECT_EQ(Rows(cs, "select A, B, C, D, E from [T]"),
            "999999999.999|99999|99|9999999999|999;-999999999.999|-99999|-99|-9999999999|-999");
  const auto cols = TCatalog(cs).Columns("T");
  ASSERT_EQ(cols.size(), 5u);
  for (size_t i : {1, 2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cols[i].type, TAdoType::Numeric);  // D is not the 32-bit Integer, which cannot hold it
  }
  EXPECT_EQ(cols[1].precision, 5);
  EXPECT_EQ(cols[2].precision, 2);
  EXPECT_EQ(cols[3].precision, 10);

  // ROK has a width of 4 characters, so 1957 and -999 fit, while 10000 and -1957 need 5 and must
  // be refused with an error naming the field.
  TDbfFile::Create(dir.File("Cizi.dbf"), {TDbfField::Numeric("ROK", 4), TDbfField::Numeric("PLOCHA", 10, 2)})
      ->Close();
  ExecuteSql(cs, "insert into [Cizi] (ROK, PLOCHA) values (1957, 9999999.99)");
  ExecuteSql(cs, "insert into [Cizi] (ROK, PLOCHA) values (-999, -999999.99)");
  EXPECT_EQ(Rows(cs, "select ROK, PLOCHA from [Cizi]"), "1957|9999999.99;-999|-999999.99");
  for (const char* tooWide : {"insert into [Cizi] (ROK) values (10000)", "insert into [Cizi] (ROK) values (-1957)"}) {
    SCOPED_TRACE(tooWide);
    try {
      ExecuteSql(cs, tooWide);
      ADD_FAILURE() << "a number wider than its field was stored";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("ROK"), std::string::npos) << e.what();
    }
  }

  TCatalog cat;
  const std::string mdb = CreateMapDatabase(cat, dir.File("mapa.mdb"));
  // Copying the foreign table into the map database must keep enough room for its widths: 2024 and
  // 1234567.5 still fit.
  ExecuteSql(mdb, "select * into [Kopie] from [Cizi] in \"" + dir.path() + "\" \"DBase IV;\"");
  ExecuteSql(mdb, "insert into [Kopie] (ROK, PLOCHA) values (2024, 1234567.5)");
  EXPECT_EQ(Rows(mdb, "select ROK, PLOCHA from [Kopie]"), "1957|9999999.99;-999|-999999.99;2024|1234567.5");
}

// Create refuses an existing file and a dBase directory; a catalogue whose Create failed stays
// unattached, so Tables throws.
TEST(CatalogTest, CreateRefusesAnExistingFileAndNonFileTargets) {
  TSqlTempDir dir;
  std::string path = dir.File("mapa.mdb");
  TCatalog cat;
  cat.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
  TCatalog other;
  EXPECT_THROW(other.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path), EDatabaseError);
  EXPECT_THROW(other.Create(DBaseConnection(dir.path())), EDatabaseError);
  EXPECT_THROW(other.Tables(), EDatabaseError);  // not attached
}

TEST(CatalogTest, SqlTableNameAddressesDBaseTablesByFileTitle) {
  TSqlTempDir dir;
  ExecuteSql(DBaseConnection(dir.path()), "create table [Vodni_toky_L] (ID Integer)");
#ifdef _WIN32
  // Windows: the file's short (8.3) name, which the engine finds too.
  const std::string title = FileTitle(DiskFileSystem().ShortPath(dir.File("Vodni_toky_L.dbf")));
  EXPECT_NE(title, "Vodni_toky_L");
  EXPECT_EQ(TCatalog(DBaseConnection(dir.path())).HasTable(title), true);
#else
  const std::string title = "Vodni_toky_L";
#endif
  // The lookup ignores letter case and a trailing "/"; a non-dBase spec returns the name
  // unchanged.
  EXPECT_EQ(SqlTableName("dBase;" + dir.path(), "vodni_toky_l"), title);
  EXPECT_EQ(SqlTableName("DBASE IV;" + dir.path() + "/", "Vodni_toky_L"), title);
  EXPECT_EQ(SqlTableName("Access;" + dir.File("x.mdb"), "Obce_L"), "Obce_L");
  EXPECT_THROW(SqlTableName("dBase;" + dir.path(), "Chybi"), EDatabaseError);
}

// Once the catalogue, dataset and bulk run are destroyed, the database file must be the only entry
// left in the directory.
TEST(CatalogTest, NoSidecarRemainsOnceClosed) {
  TSqlTempDir dir;
  {
    TCatalog cat;
    std::string cs = CreateMapDatabase(cat, dir.File("mapa.mdb"));
    ExecuteSql(cs, "create table [T] (A Integer)");
    TDataSet ds;
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from [T]");
    ds.Open();
    TBulkRun bulk(cs);
    for (int i = 0; i < 100; ++i) {
      ds.Append();
      ds.Fields(0).SetAsInteger(i);
      ds.Post();
    }
    bulk.Commit();
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"mapa.mdb"});
}

}  // namespace
}  // namespace paz::db::test

namespace paz::db::test {
namespace {

// Runs the rebuild test once per engine, SQLite and dBase.
class TRebuildTest : public testing::TestWithParam<TEngineUnderTest> {};

// The table rebuild: build gtmptabl, copy the mapped columns, replace the table.
TEST_P(TRebuildTest, RebuildKeepsRowsUnderTheNewStructureOrLeavesTheOldTable) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(GetParam(), dir);
  CreateObce(cs);
  TCatalog cat(cs);
  // Recreates gtmptabl with KOD of the given size and copies three mapped columns from Obce, NAZEV
  // into NAZEV_OBCE; POZN stays null. It returns the count ExecuteSql reports.
  auto build = [&](int kodSize) {
    TTableDef t{"gtmptabl",
                {Col("ID", TAdoType::Integer), Col("NAZEV_OBCE", TAdoType::VarWChar, 20),
                 Col("KOD", TAdoType::VarWChar, kodSize), Col("POZN", TAdoType::VarWChar, 50)},
                {{"ID", {{"ID", false}}, false, false, true}}};
    if (cat.HasTable("gtmptabl")) cat.DeleteTable("gtmptabl");
    cat.CreateTable(t);
    return ExecuteSql(cs, "insert into [gtmptabl] ([ID],[NAZEV_OBCE],[KOD]) select [ID],[NAZEV],[KOD] from [" +
                              SqlTableNameFor(cs, dir, "Obce") + "]");
  };
  // a narrowed column that cannot take a value: nothing copied, old table kept
  EXPECT_THROW(build(3), EDatabaseError);
  cat.DeleteTable("gtmptabl");
  EXPECT_EQ(cat.Columns("Obce").size(), 4u);
  EXPECT_EQ(Rows(cs, "select [KOD] from [Obce] where [ID]=1"), "A001");

  // All 5 rows are copied; only then is the old table deleted and the new one renamed into its
  // place.
  EXPECT_EQ(build(4), 5);
  cat.DeleteTable("Obce");
  cat.RenameTable("gtmptabl", "Obce");
  std::vector<std::string> tables;
  ListTables(cat, tables);
  EXPECT_EQ(tables, std::vector<std::string>{"Obce"});
  EXPECT_EQ(Rows(cs, "select [ID],[NAZEV_OBCE],[KOD],[POZN] from [Obce] where [ID]<=2"), "1|Praha|A001|;2|Brno|A002|");
  EXPECT_EQ(cat.Indexes("Obce").at(0).name, "ID");
}

INSTANTIATE_TEST_SUITE_P(Engines, TRebuildTest,
                         testing::Values(TEngineUnderTest::Sqlite, TEngineUnderTest::DBase), EngineName);

// A text file posing as a database, a missing database file and a missing dBase directory each
// give their own Czech message, and the dataset stays inactive after the failed Open.
TEST(CatalogTest, FilesThatAreNoDatabaseGiveACzechError) {
  TSqlTempDir dir;
  {
    std::ofstream(dir.File("mapa.mdb")) << "Standard Jet DB - this is no SQLite file at all, just text padding.";
  }
  struct TCase {
    std::string cs;
    const char* message;
  } cases[] = {
      {AccessConnection(dir.File("mapa.mdb")), "není platná databáze"},
      {AccessConnection(dir.File("chybi.mdb")), "nebyla nalezena"},
      {DBaseConnection(dir.File("chybi")), "nebyl nalezen"},
  };
  for (const auto& c : cases) {
    TDataSet ds;
    ds.SetConnectionString(c.cs);
    ds.SetCommandText("select * from [T]");
    try {
      ds.Open();
      ADD_FAILURE() << c.cs;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ds.Active());
  }
}

}  // namespace
}  // namespace paz::db::test
