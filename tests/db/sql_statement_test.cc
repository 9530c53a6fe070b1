// Every statement form the module issues, run on both engines, and the
// failures that must leave the data as it was.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "sql_test_util.h"

namespace paz::db::test {
namespace {

// Each test runs once per engine on a fresh database that holds the five-row Obce table; dir_
// keeps its files for the length of the test.
class TStatementTest : public testing::TestWithParam<TEngineUnderTest> {
 protected:
  void SetUp() override {
    cs_ = NewDatabase(GetParam(), dir_);
    CreateObce(cs_);
  }
  TSqlTempDir dir_;
  std::string cs_;
};

struct TSelectCase {
  const char* sql;
  const char* rows;
};

TEST_P(TStatementTest, SelectsReturnTheRowsOfTheirConditions) {
  // Rows are written as Rows builds them: fields joined by | and records by ;. Row 4 has no NAZEV
  // and row 2 no POCET, so each null test picks one of them. Text comparison ignores case: KOD
  // "A001" also matches a001 in row 3, and a lowercase [nazev]="říčany" finds Říčany. The missing
  // name sorts first, which gives the leading empty entry, and <>"" leaves it out. Comparing ID
  // with the text "2" still matches.
  const TSelectCase cases[] = {
      {"select [ID] from [Obce]", "1;2;3;4;5"},
      {"select * from [Obce] where [ID]=1", "1|Praha|A001|1.5"},
      {"select [NAZEV], [ID] from [Obce] where [KOD]=\"A001\" order by [ID] desc", "Ostrava|3;Praha|1"},
      {"select [ID] from [Obce] where [NAZEV] is null", "4"},
      {"select [ID] from [Obce] where [POCET] is NULL", "2"},
      {"select [ID] from [Obce] where [NAZEV] is not NULL and [POCET] is not null", "1;3;5"},
      {"select [ID] from [Obce] where [KOD]<>\"A001\"", "2;4;5"},
      {"select [ID] from [Obce] where [NAZEV]<>\"\"", "1;2;3;5"},
      {"select ID from [Obce] where ID>=3", "3;4;5"},
      {"select [ID] from [Obce] where [POCET]>=1.5 and [POCET]<4", "1;3"},
      {"select [ID] from [Obce] where [POCET]=-2.25", "5"},
      {"select [ID] from [Obce] where [ID]=\"2\"", "2"},
      {"select [ID] from [Obce] where [nazev]=\"říčany\"", "5"},
      {"select [ID] from [Obce] where [KOD]=\"A001\" or [KOD]=\"B002\" order by [ID]", "1;3;5"},
      {"select [ID] from [Obce] where not ([ID]<4)", "4;5"},
      {"select [NAZEV] from [Obce] order by [NAZEV]", ";Brno;Ostrava;Praha;Říčany"},
      {"select [NAZEV] from [Obce] where [ID]<>4 order by [NAZEV] desc", "Říčany;Praha;Ostrava;Brno"},
      {"select [KOD], [ID] from [Obce] order by [KOD], [ID] desc", "a001|3;A001|1;A002|2;B001|4;B002|5"},
      {"select [Obce].[ID] from obce where [ID]=2;", "2"},
      {"SELECT [ID] FROM [Obce] WHERE [ID] = 2", "2"},
      {"select [ID] from [Obce] where [ID]=99", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(cs_, c.sql), c.rows) << c.sql;
}

TEST_P(TStatementTest, AppendedConditionNarrowsTheReadBackStatement) {
  TDataSet ds;
  ds.SetConnectionString(cs_);
  ds.SetCommandText("select [ID] from [Obce] where [KOD]=\"A001\"");
  // The condition can be appended because the text read back still ends in its where clause; A001
  // matches records 1 and 3, so only 3 remains.
  ds.SetCommandText(ds.CommandText() + " and [ID]=3");
  ds.Open();
  ASSERT_FALSE(ds.Eof());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 3);
  // One Next after the only matching row reaches Eof.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
}

struct TWriteCase {
  const char* sql;
  int64_t affected;
  const char* check;  // a select run afterwards
  const char* rows;
};

// affected is the count ExecuteSql returns: rows deleted, inserted or copied, and 0 for alter and
// create index. Deleting by "a001" removes rows 1 and 3 because matching ignores case. In the
// POZN_1 case the new Integer is empty, so its one row shows as an empty string, just like no
// rows.
TEST_P(TStatementTest, WritingStatementsChangeWhatTheySay) {
  const TWriteCase cases[] = {
      {"delete from [Obce] where ID>=3", 3, "select [ID] from [Obce]", "1;2"},
      {"delete from [Obce] where [KOD]=\"a001\"", 2, "select [ID] from [Obce]", "2;4;5"},
      {"delete from [Obce]", 5, "select [ID] from [Obce]", ""},
      {"delete * from [Obce] where [NAZEV] is null", 1, "select [ID] from [Obce]", "1;2;3;5"},
      {"insert into [Obce] ([ID],[NAZEV]) select [ID],[KOD] from [Obce] where [ID]=1", 1,
       "select [ID],[NAZEV] from [Obce] where [NAZEV]=\"A001\"", "1|A001"},
      {"insert into [Obce] select * from [Obce] where [ID]<3", 2, "select [ID] from [Obce] order by [ID]",
       "1;1;2;2;3;4;5"},
      {"alter table [Obce] add META_ID char(254), PASPORT_ID char(254)", 0,
       "select [ID],[META_ID],[PASPORT_ID] from [Obce] where [ID]=1", "1||"},
      {"alter table [Obce] add [POZN_1] Integer", 0, "select [POZN_1] from [Obce] where [ID]=2", ""},
      {"select * into [Kopie] from [Obce]", 5, "select [ID],[NAZEV] from [Kopie] where [ID]>3", "4|;5|Říčany"},
      {"select * into [Kopie] from [Obce] where [KOD]=\"A001\"", 2, "select [ID] from [Kopie]", "1;3"},
      {"create index ID on [Obce] (ID)", 0, "select [ID] from [Obce] where [ID]=4", "4"},
  };
  // Each case gets its own directory and a fresh Obce, because every statement here changes data
  // or structure and would skew the next case.
  for (const auto& c : cases) {
    TSqlTempDir dir;
    std::string cs = NewDatabase(GetParam(), dir);
    CreateObce(cs);
    EXPECT_EQ(ExecuteSql(cs, c.sql), c.affected) << c.sql;
    EXPECT_EQ(Rows(cs, c.check), c.rows) << c.sql;
  }
}

TEST_P(TStatementTest, DropTableRemovesOnlyThatTable) {
  ExecuteSql(cs_, "select * into [Kopie] from [Obce]");
  TADOCommand cmd;
  cmd.SetConnectionString(cs_);
  // TADOCommand runs the drop directly; the second drop must throw because the table is already
  // gone.
  cmd.Execute("drop table [Obce]");
  TCatalog cat(cs_);
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"Kopie"});
  EXPECT_THROW(cmd.Execute("drop table [Obce]"), EDatabaseError);
}

TEST_P(TStatementTest, IndexNamesBelongToTheirTable) {
  ExecuteSql(cs_, "select * into [Kopie] from [Obce]");
  // Index names count per table: ID may exist on both Obce and Kopie, but a second ID on Obce must
  // throw.
  ExecuteSql(cs_, "create index ID on [Obce] (ID)");
  ExecuteSql(cs_, "create index ID on [Kopie] (ID)");
  TCatalog cat(cs_);
  ASSERT_EQ(cat.Indexes("Kopie").size(), 1u);
  EXPECT_EQ(cat.Indexes("Kopie")[0].name, "ID");
  // {"ID", false} is the ID column in ascending order.
  EXPECT_EQ(cat.Indexes("Obce")[0].columns, (std::vector<TIndexColumn>{{"ID", false}}));
  EXPECT_THROW(ExecuteSql(cs_, "create index ID on [Obce] (KOD)"), EDatabaseError);
}

TEST_P(TStatementTest, SelectIntoFromADBaseDirectoryCopiesStructureAndRows) {
  TSqlTempDir templates;
  std::string dbf = DBaseConnection(templates.path());
  ExecuteSql(dbf, "create table [VodaP] (ID Integer, NAZEV char(30), DATUM date, PLOCHA double)");
  ExecuteSql(dbf, "insert into [VodaP] values (7, \"Rybník Šváb\", \"2024-03-01\", 12.5)");
  // The in clause names the dBase directory and type. The copy keeps the source column types and
  // sizes, so char(30) becomes VarWChar of size 30 and date becomes Date.
  ExecuteSql(cs_, "select * into [A001_VodaP] from [VodaP] in \"" + templates.path() + "\" \"DBase IV;\"");
  // The date comes back as day.month.year without leading zeros.
  EXPECT_EQ(Rows(cs_, "select * from [A001_VodaP]"), "7|Rybník Šváb|1.3.2024|12.5");
  TCatalog cat(cs_);
  auto cols = cat.Columns("A001_VodaP");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1].type, TAdoType::VarWChar);
  EXPECT_EQ(cols[1].definedSize, 30);
  EXPECT_EQ(cols[2].type, TAdoType::Date);
}

struct TFailCase {
  const char* sql;
  const char* message;  // part of the Czech message
};

TEST_P(TStatementTest, BadStatementsRaiseAndChangeNothing) {
  // Each fragment may appear anywhere in the Czech message. The alter that lists a valid X before
  // the clashing ID must add neither column. The insert of NAZEV text into the four-character KOD
  // must store no row. The conversion case expects the message to name the value Praha.
  const TFailCase cases[] = {
      {"select * from [Chybi]", "Tabulka [Chybi] neexistuje"},
      {"select [Nic] from [Obce]", "Sloupec [Nic] neexistuje"},
      {"select * from [Obce] where [Nic]=1", "Sloupec [Nic] neexistuje"},
      {"select * from [Obce] order by [Nic]", "Sloupec [Nic] neexistuje"},
      {"select * from [Obce] where [KOD]=\"Ab\"1\"", "Chyba syntaxe"},
      {"selec * from [Obce]", "Chyba syntaxe"},
      {"select * from [Obce] where", "Chyba syntaxe"},
      {"select * from [Obce] where [KOD]=\"A001", "Chyba syntaxe"},
      {"select * from [Obce] garbage", "Chyba syntaxe"},
      {"delete from [Chybi] where ID>=1", "Tabulka [Chybi] neexistuje"},
      {"delete from [Obce] where [Nic]>=1", "Sloupec [Nic] neexistuje"},
      {"insert into [Obce] ([ID]) select [ID],[KOD] from [Obce]", "Chyba syntaxe"},
      {"insert into [Obce] ([KOD]) select [NAZEV] from [Obce] order by [NAZEV]", "příliš dlouhá"},
      {"insert into [Obce] ([ID]) select [NAZEV] from [Obce]", "Praha"},
      {"alter table [Obce] add X Integer, ID Integer", "Sloupec [ID] již"},
      {"alter table [Obce] add X Integer, X char(10)", "dvakrát"},
      {"alter table [Chybi] add X Integer", "Tabulka [Chybi] neexistuje"},
      {"alter table [Obce] add X Blbost", "neznámý typ"},
      {"create index X on [Obce] (Nic)", "Sloupec [Nic] neexistuje"},
      {"drop table [Chybi]", "Tabulka [Chybi] neexistuje"},
      {"select * into [Obce] from [Obce]", "již existuje"},
      {"select * into [T] from [X] in \"/x\" \"Excel 8.0;\"", "není na této platformě"},
  };
  // Rows, columns and the table list are captured once before the loop, so a change left by any
  // case also fails every later comparison.
  TCatalog cat(cs_);
  const std::string before = Rows(cs_, "select * from [Obce]");
  const auto columnsBefore = cat.Columns("Obce");
  const auto tablesBefore = cat.Tables();
  for (const auto& c : cases) {
    try {
      ExecuteSql(cs_, c.sql);
      ADD_FAILURE() << "no error: " << c.sql;
    } catch (const EDatabaseError& e) {
      // When the fragment is missing, the actual message is printed beside the statement.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.sql << " -> " << e.what();
    }
    EXPECT_EQ(Rows(cs_, "select * from [Obce]"), before) << c.sql;
    EXPECT_EQ(cat.Columns("Obce"), columnsBefore) << c.sql;
    EXPECT_EQ(cat.Tables(), tablesBefore) << c.sql;
  }
}

// EngineName turns each parameter into the Sqlite or DBase suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, TStatementTest,
                         testing::Values(TEngineUnderTest::Sqlite, TEngineUnderTest::DBase), EngineName);

}  // namespace
}  // namespace paz::db::test
