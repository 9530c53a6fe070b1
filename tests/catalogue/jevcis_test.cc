/*
 * Checks the catalogue statements from JevCis.h against a real Access catalogue, together with
 * IsLetterCode, ValueListKey and OpenCatalogue, which turns the alias "PAZ" into a catalogue
 * connection. The statement tests compare every row a statement returns, in order, as the text
 * built by Rows. The OpenCatalogue tests write aliases into the fixture's registry, then read the
 * returned TCatalogueInfo and the recorded error texts.
 */
#include "catalogue/JevCis.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/CatalogueFixture.h"
#include "data/Errors.h"
#include "data/Strings.h"

namespace paz {
namespace {

using test::TCatalogueTest;
using test::TJevRow;

// Every statement run on one catalogue whose rows differ in just the column
// each condition tests, so a dropped, widened or misnamed condition, column
// or ordering shows in the rows found.
TEST_F(TCatalogueTest, EveryStatementFindsItsRows) {
  // A001 has two rows in different directories, B001 repeats SilniceL under another code, and the
  // three VodaP rows differ in code, layer and directory. A009 has no theme, and the last row puts
  // quotes into its code and jev.
  const std::string cs = test::CreateCatalogue(
      dir_ / "c.mdb",
      {{"A001", "Doprava", "Silnice", "Silnice I. třídy", "SilniceL", "A_Doprava", 120},
       {"A001", "Doprava", "Železnice", "Tratě", "ZeleznL", "B_Doprava", 121},
       {"B001", "Doprava", "Silnice", "Silnice jiné", "SilniceL", "A_Doprava", 122},
       {"A003", "Voda", "Plochy", "Nádrže", "VodaP", "A_Voda", 132},
       {"A002", "Voda", "Plochy", "Vodní plochy", "VodaP", "A_Voda", 130},
       {"A004", "Voda", "Plochy", "Jinde", "VodaP", "B_Voda", 133},
       {"A009", std::nullopt, "Bez", "Bez tématu", "BezL", "A_X", 140},
       {"Ab\"1", "Doprava", "Uvozovky", "Uvozovky", "x\" or \"1\"=\"1", "A_Doprava", 150}},
      {{"12_Vo", "VodaP", "TYP", "R", "Rybník", "Typ plochy"},
       {"12_Vo", "VodaP", "TYP", "", "", "Bez zkratky"},
       {"12_Vo", "VodaP", "HLOUBKA", "M", "mělká", std::nullopt},
       {"A002", "VodaP", "TYP", "J", "Jezero", "Typ plochy A002"},
       {"A003", "VodaP", "TYP", "N", "Nádrž", std::nullopt},
       {"A002", "SilniceL", "TYP", "D", "Dálnice", std::nullopt}});
  struct Case {
    std::string select;
    const char* rows;
  };
  // The picker rows leave out A009, whose theme is NULL, and come ordered by theme and then code.
  // SqlPickedJev with an empty code returns every row of that theme and jev. SqlImportedJev finds
  // A002 and A003 but not A004, which lies in B_Voda. The pick list takes every code's non-empty
  // abbreviations, or only the given code's when the flag is true. The caption without the flag
  // lists every description, the NULL one as an empty last field.
  const Case cases[] = {
      {SqlPickerRows(),
       "A001|Doprava|Silnice|Silnice I. třídy|SilniceL;"
       "A001|Doprava|Železnice|Tratě|ZeleznL;"
       "Ab\"1|Doprava|Uvozovky|Uvozovky|x\" or \"1\"=\"1;"
       "B001|Doprava|Silnice|Silnice jiné|SilniceL;"
       "A002|Voda|Plochy|Vodní plochy|VodaP;"
       "A003|Voda|Plochy|Nádrže|VodaP;"
       "A004|Voda|Plochy|Jinde|VodaP"},
      {SqlCodeRows("Vrstva", "A001"),
       "Doprava|A_Doprava|Silnice|SilniceL|Silnice I. třídy|120;"
       "Doprava|B_Doprava|Železnice|ZeleznL|Tratě|121"},
      {SqlCodeRows("Vrstva", "A001") + SqlAndAdresar("B_Doprava"),
       "Doprava|B_Doprava|Železnice|ZeleznL|Tratě|121"},
      {SqlCodeJevRow("Vrstva", "A001", "SilniceL"),
       "Doprava|A_Doprava|Silnice|SilniceL|Silnice I. třídy|120|A001"},
      {SqlAdresarOf("A001", "ZeleznL"), "B_Doprava"},
      {SqlJevOfLayer("Vrstva", 132), "A003|VodaP|A_Voda"},
      {SqlJevDetails("B001", "SilniceL"), "B001|Doprava|Silnice|Silnice jiné|SilniceL|A_Doprava|122"},
      {SqlPickedJev("Doprava", "SilniceL", "B001"),
       "B001|Doprava|Silnice|Silnice jiné|SilniceL|A_Doprava|122"},
      {SqlPickedJev("Doprava", "SilniceL", ""),
       "A001|Doprava|Silnice|Silnice I. třídy|SilniceL|A_Doprava|120;"
       "B001|Doprava|Silnice|Silnice jiné|SilniceL|A_Doprava|122"},
      {SqlPickedJev("Voda", "SilniceL", ""), ""},
      {SqlImportedJev("Vrstva", "VodaP", "A_Voda"), "A002|130;A003|132"},
      {SqlValueList("12_Vo", "VodaP", "TYP"),
       "12_Vo|VodaP|TYP|R|Rybník|Typ plochy;12_Vo|VodaP|TYP|||Bez zkratky"},
      {SqlPickList("VodaP", "TYP", false, "A002"), "R|Rybník;J|Jezero;N|Nádrž"},
      {SqlPickList("VodaP", "TYP", true, "A002"), "J|Jezero"},
      {SqlAttributeCaption("VodaP", "TYP", true, "A002"), "Typ plochy A002"},
      {SqlAttributeCaption("VodaP", "TYP", false, "A002"), "Typ plochy;Bez zkratky;Typ plochy A002;"},
      // A quote inside a value stays inside its literal: the row is found by
      // its own text, and a code that would end the literal finds nothing.
      {SqlJevDetails("Ab\"1", "x\" or \"1\"=\"1"),
       "Ab\"1|Doprava|Uvozovky|Uvozovky|x\" or \"1\"=\"1|A_Doprava|150"},
      {SqlJevDetails("A001\" or \"1\"=\"1", "SilniceL"), ""},
  };
  // A mismatch prints the statement that produced it.
  for (const Case& c : cases) EXPECT_EQ(test::Rows(cs, c.select), c.rows) << c.select;

  // The statements without conditions reach every row.
  EXPECT_EQ(test::Rows(cs, SqlAllJevy() + " where [Kod]=\"A009\""),
            "A009||Bez|Bez tématu|BezL|A_X|140");
  // SqlAllJevy has seven columns and SqlLegendRows six, and both reach all eight rows, A009
  // included; neither has a where clause, so one can be appended as above.
  int all = 0;
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText(SqlAllJevy());
  ds.Open();
  EXPECT_EQ(ds.FieldCount(), 7);
  EXPECT_EQ(ds.RecordCount(), 8);
  ds.Close();
  ds.SetCommandText(SqlLegendRows("Vrstva"));
  ds.Open();
  for (; !ds.Eof(); ds.Next()) ++all;
  EXPECT_EQ(ds.FieldCount(), 6);
  EXPECT_EQ(all, 8);
  // Legend rows come as code, jev, directory, theme, description, layer.
  EXPECT_EQ(test::Rows(cs, SqlLegendRows("Vrstva") + " where [Kod]=\"A009\""),
            "A009|BezL|A_X||Bez tématu|140");
}

// A layer column name containing "]" is refused with EDatabaseError instead of being built into
// the statement.
TEST(CatalogueStatements, LayerColumnWithBracketIsRefused) {
  EXPECT_THROW(SqlJevOfLayer("Vrstva] or [1", 1), EDatabaseError);
}

// A letter code starts with an uppercase A or B; C, lowercase letters, digits and "" do not
// qualify.
TEST(CatalogueKeys, LetterCodeAndValueListKey) {
  EXPECT_TRUE(IsLetterCode("A001"));
  EXPECT_TRUE(IsLetterCode("B"));
  EXPECT_FALSE(IsLetterCode("C001"));
  EXPECT_FALSE(IsLetterCode("a001"));
  EXPECT_FALSE(IsLetterCode("0101"));
  EXPECT_FALSE(IsLetterCode(""));

  struct Case {
    const char* kod;
    const char* adresar;
    const char* key;
  };
  // A directory led by two digits gives up to its first five characters, counted as characters
  // rather than bytes ("99Říč"), except that "01_Doprava" gives the code. A directory with one
  // leading digit or none, or an empty one, also gives the code.
  const Case cases[] = {
      {"A001", "12_Vodstvo", "12_Vo"}, {"A001", "01_Doprava", "A001"},
      {"A001", "A_Doprava", "A001"},   {"0101", "02_X", "02_X"},
      {"0101", "1", "0101"},           {"0101", "", "0101"},
      {"A001", "2_Voda", "A001"},      {"A001", "99Říční toky", "99Říč"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kod) + " " + c.adresar);
    EXPECT_EQ(ValueListKey(c.kod, c.adresar), c.key);
  }
}

// Root is the temporary workspace; the alias directory is Data/PAZ below it.
class OpenCatalogueTest : public TCatalogueTest {
 protected:
  std::string Root() const { return dir_.path(); }
  std::string PazDir() const { return dir_ / "Data/PAZ"; }
  void MakeCatalogue(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::CreateCatalogue(path, {{"A001", "Doprava", "Silnice", "Silnice I. třídy", "SilniceL",
                                  "A_Doprava", 10}});
  }
};

// In the dBase layout the catalogue is PAZCis.mdb in the alias directory, whatever the data
// directory is. A data directory whose parent is the alias directory or lies above it is reported
// as unusable, yet the connection is still made. "PAZx" only shares the prefix and is accepted.
TEST_F(OpenCatalogueTest, DBaseLayoutFindsPazCisBesideTheAlias) {
  MakeCatalogue(PazDir() + "/PAZCis.mdb");
  const std::string other = dir_ / "Jinde/Mapy";
  struct Case {
    std::string spec;
    bool tooClose;
  };
  const Case cases[] = {
      {"dBase;" + PazDir() + "/Jevy", true},           // parent is the alias directory
      {"dBase;" + Root() + "/Data/Jevy/", true},       // parent lies above it
      {"dBase;" + other, false},                       // elsewhere
      {"dBASE IV;" + PazDir() + "x/Jevy", false},      // a sibling of similar name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    backend_.ClearRecords();
    PutAlias("PAZ", PazDir() + "/;" + c.spec);
    db::TDataSet ds;
    TCatalogueInfo info = OpenCatalogue(ds);
    ASSERT_TRUE(info.connected);
    EXPECT_EQ(info.kind, TDatabaseKind::dkDBase);
    EXPECT_EQ(info.aliasDirectory, PazDir() + "/");
    EXPECT_EQ(info.dataDirectory, DelBackslash(DataSourceOf(c.spec)));
    EXPECT_EQ(ds.ConnectionString(), ConnectionStringOf("Access;" + PazDir() + "/PAZCis.mdb"));
    std::vector<std::string> expected;
    if (c.tooClose) expected.push_back("Databáze aliasu \"PAZ\".\r\nCílový adresář nelze použít.");
    EXPECT_EQ(ErrorTexts(), expected);
    ds.SetCommandText(SqlPickerRows());
    ds.Open();
    EXPECT_EQ(ds.Fields(4).AsString(), "SilniceL");
  }
}

// An Access alias names its own database file. The alias name "paz" is matched without regard to
// case, and LayerColumnName leaves the dataset closed.
TEST_F(OpenCatalogueTest, AccessAliasUsesItsOwnDatabase) {
  MakeCatalogue(PazDir() + "/Katalog.mdb");
  const std::string value = PazDir() + "/;Access;" + PazDir() + "/Katalog.mdb";
  PutAlias("paz", value);  // the name is found without regard to case
  db::TDataSet ds;
  TCatalogueInfo info = OpenCatalogue(ds);
  EXPECT_TRUE(info.connected);
  EXPECT_EQ(info.catalogueFile, PazDir() + "/Katalog.mdb");
  EXPECT_EQ(ds.ConnectionString(), TAlias("PAZ=" + value).ConnectionString());
  EXPECT_TRUE(ErrorTexts().empty());
  EXPECT_EQ(LayerColumnName(ds), "Vrstva");
  EXPECT_FALSE(ds.Active());
}

// Each failure clears the earlier connection string, reports exactly one error and beeps once.
TEST_F(OpenCatalogueTest, FailuresLeaveNoConnection) {
  struct Case {
    const char* name;
    std::string aliasValue;  // empty: no alias "PAZ"
    std::string error;
  };
  const Case cases[] = {
      {"no alias", "", "Nenalezen alias \"PAZ\"."},
      {"dBase, no PAZCis.mdb", PazDir() + "/;dBase;" + dir_ / "Jinde/Mapy",
       PazDir() + "/PAZCis.mdb\r\nSoubor nebyl nalezen."},
      {"Access, no file", PazDir() + "/;Access;" + PazDir() + "/Katalog.mdb",
       PazDir() + "/Katalog.mdb\r\nSoubor nebyl nalezen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend_.ClearRecords();
    {
      // Removes "PAZ" left by earlier cases and keeps another alias, so only the alias the case
      // writes can be found.
      TRegistry reg(THive::CurrentUser);
      ASSERT_TRUE(reg.OpenKey(std::string(kHostSettingsKey) + "\\Aliases", true));
      reg.DeleteValue("PAZ");
      reg.WriteString("Jiny", "/x/;dBase;/x");
    }
    if (!c.aliasValue.empty()) PutAlias("PAZ", c.aliasValue);
    db::TDataSet ds;
    ds.SetConnectionString(test::AccessConnection("/stale.mdb"));
    TCatalogueInfo info = OpenCatalogue(ds);
    EXPECT_FALSE(info.connected);
    EXPECT_EQ(ds.ConnectionString(), "");
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{c.error});
    EXPECT_EQ(backend_.BeepCount(), 1);
  }
}

// The catalogue file is found whatever the letter case of its name.
TEST_F(OpenCatalogueTest, CatalogueFileInAnotherLetterCase) {
  MakeCatalogue(PazDir() + "/pazcis.MDB");
  PutAlias("PAZ", PazDir() + "/;dBase;" + dir_ / "Jinde/Mapy");
  db::TDataSet ds;
  ASSERT_TRUE(OpenCatalogue(ds).connected);
  ds.SetCommandText(SqlAllJevy());
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 1);
  // The delivered file was opened, not a new empty one created beside it.
  EXPECT_FALSE(std::filesystem::exists(PazDir() + "/PAZCis.mdb"));
}

// LayerColumnName picks Vrstva, otherwise Layer. With neither column it still answers "Layer", and
// the database error comes only when a statement uses that name. n gives each case its own file.
TEST_F(TCatalogueTest, LayerColumnDecision) {
  struct Case {
    const char* column;
    const char* decided;
  };
  const Case cases[] = {{"Vrstva", "Vrstva"}, {"Layer", "Layer"}, {"", "Layer"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const std::string cs = test::CreateCatalogue(
        dir_ / ("c" + std::to_string(n++) + ".mdb"),
        {{"A001", "Doprava", "Silnice", "Silnice", "SilniceL", "A_Doprava", 42}}, {}, c.column);
    db::TDataSet ds;
    ds.SetConnectionString(cs);
    const std::string layer = LayerColumnName(ds);
    EXPECT_EQ(layer, c.decided);
    EXPECT_FALSE(ds.Active());
    ds.SetCommandText(SqlJevOfLayer(layer, 42));
    if (*c.column) {
      ds.Open();
      EXPECT_EQ(ds.Fields(1).AsString(), "SilniceL");
    } else {
      // Neither column: the lookup's database error reaches the caller.
      EXPECT_THROW(ds.Open(), EDatabaseError);
    }
  }
}

TEST_F(TCatalogueTest, QuoteInsideAValueStaysAValue) {
  const std::string cs = test::CreateCatalogue(
      dir_ / "c.mdb", {{"A001", "Doprava", "Silnice", "Silnice", "SilniceL", "A_Doprava", 1},
                       {"Ab\"1", "Doprava", "Silnice", "Uvozovky", "Q\"L", "A_Doprava", 2}});
  // A code that would end the literal early finds nothing and raises nothing.
  EXPECT_EQ(test::Rows(cs, SqlJevDetails("A001\" or \"1\"=\"1", "SilniceL")), "");
  // A code and jev that contain quotes are matched by their own text.
  EXPECT_EQ(test::Rows(cs, SqlAdresarOf("Ab\"1", "Q\"L")), "A_Doprava");
  EXPECT_EQ(test::Rows(cs, SqlPickedJev("Doprava", "Q\"L", "Ab\"1")),
            "Ab\"1|Doprava|Silnice|Uvozovky|Q\"L|A_Doprava|2");
}

// With the flag false the pick list includes other codes' values (X from A002) and skips the empty
// abbreviation, while the caption comes from that empty-abbreviation row.
TEST_F(TCatalogueTest, PickListSkipsEmptyAbbreviationsCaptionDoesNot) {
  const std::string cs = test::CreateCatalogue(
      dir_ / "c.mdb", {{"A001", "Voda", "Toky", "Vodní toky", "VodniTokyL", "A_Voda", 1}},
      {{"A001", "VodniTokyL", "TYP", "", "", "Typ toku"},
       {"A001", "VodniTokyL", "TYP", "R", "Řeka", std::nullopt},
       {"A002", "VodniTokyL", "TYP", "X", "Jiný kód", std::nullopt},
       {"A001", "VodniTokyL", "SIRKA", "U", "úzký", "Šířka"}});
  EXPECT_EQ(test::Rows(cs, SqlPickList("VodniTokyL", "TYP", false, "A001")), "R|Řeka;X|Jiný kód");
  EXPECT_EQ(test::Rows(cs, SqlPickList("VodniTokyL", "TYP", true, "A001")), "R|Řeka");
  db::TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText(SqlAttributeCaption("VodniTokyL", "TYP", true, "A001"));
  ds.Open();
  EXPECT_EQ(ds.Fields(0).AsString(), "Typ toku");
}

}  // namespace
}  // namespace paz
