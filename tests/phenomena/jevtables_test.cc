/*
 * Tests how the phenomenon dialog makes, opens and repairs a phenomenon's table from its template
 * in both storage kinds, how grid values and system columns are written into new rows, and how the
 * map database is handled when it is named like the catalogue or is damaged. MakeTableLacking
 * writes a reduced template, opens the table from it and then restores the full template, so a
 * later open finds the table short of columns the template has. Table existence and column lists
 * are read through catalog connections that do not depend on the dialog. The last test checks the
 * helpers for geometry letters, rounding and leading digits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/Aliases.h"
#include "phenomena/JevFixture.h"
#include "phenomena/JevMain.h"
#include "platform/FileNames.h"

namespace paz {
namespace {

namespace fs = std::filesystem;
using test::TJevSpec;
using test::TStorage;

// Takes the fields by value and returns them without the named ones, in their original order.
// Names that are not among the fields are ignored.
std::vector<db::TDbfField> Without(std::vector<db::TDbfField> fields,
                                   const std::vector<std::string>& names) {
  std::erase_if(fields, [&](const db::TDbfField& f) {
    return std::find(names.begin(), names.end(), f.name) != names.end();
  });
  return fields;
}

bool Has(const std::vector<std::string>& columns, const std::string& name) {
  return std::find(columns.begin(), columns.end(), name) != columns.end();
}

class JevTablesTest : public test::TJevStorageTest {
 protected:
  // A dialog on the map with the phenomenon chosen (its template loaded).
  std::unique_ptr<TJevyDlg> Chosen(const std::string& jev) {
    // The Insert role is enough to create and fill tables here; the returned dialog has the
    // phenomenon chosen.
    auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
    Choose(*dlg, jev);
    return dlg;
  }

  // The phenomenon's table made from a template without `names`; the full
  // template is put back afterwards.
  void MakeTableLacking(const std::string& jev, const std::vector<std::string>& names) {
    // The reduced template makes a table that lacks the given columns. The inner block destroys
    // the dialog before the full template is written back, so the next dialog compares the table
    // with the full template.
    TJevSpec reduced = Spec(jev);
    reduced.Fields = Without(reduced.Fields, names);
    WriteTemplate(reduced);
    {
      auto dlg = Chosen(jev);
      ASSERT_TRUE(dlg->OpenJevTable(true));
    }
    WriteTemplate(Spec(jev));
  }

  std::string TableFile(const std::string& jev) const { return dataDir_ + jev + ".dbf"; }
  // Whether the phenomenon's table exists in its storage.
  bool TableExists(const TJevSpec& j) const {
    if (storage_ == TStorage::DBase) return FileExists(TableFile(j.Jev));
    if (!FileExists(MapDatabase())) return false;
    db::TCatalog catalog(MapDbConnection());
    return catalog.HasTable(j.Kod + "_" + j.Jev);
  }
  // The structure editor's address, "name;driver;location": for example "SilniceL;dBase;" followed
  // by the data directory, or "A001_SilniceL;Access;" followed by the map database path.
  std::string EditorAddress(const TJevSpec& j) const {
    return storage_ == TStorage::DBase ? j.Jev + ";dBase;" + dataDir_
                                       : j.Kod + "_" + j.Jev + ";Access;" + MapDatabase();
  }

  std::vector<std::string> QuestionTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "confirmation") texts.push_back(r.Text);
    return texts;
  }
};

TEST_P(JevTablesTest, FirstOpenCreatesTheTableFromItsTemplate) {
  MakeWorkspace(GetParam());
  const TJevSpec& j = Spec("SilniceL");
  auto dlg = Chosen("SilniceL");
  // Without create, opening returns false and makes nothing, not even the map database file.
  EXPECT_FALSE(dlg->OpenJevTable(false));
  EXPECT_FALSE(TableExists(j));
  // Without Create not even the map database comes into being.
  EXPECT_FALSE(FileExists(MapDatabase()));

  ASSERT_TRUE(dlg->OpenJevTable(true));
  EXPECT_TRUE(dlg->TableJev.Active());
  EXPECT_TRUE(TableExists(j));
  std::vector<std::string> names;
  for (const db::TDbfField& f : j.Fields) names.push_back(f.name);
  // A created table has exactly the template's columns, in the template's order.
  EXPECT_EQ(TableColumns(j), names);
  EXPECT_TRUE(ErrorTexts().empty());

  // Opened again without Create, the table is found.
  dlg->TableJev.Close();
  EXPECT_TRUE(dlg->OpenJevTable(false));
}

TEST_P(JevTablesTest, TemplateWithoutIdGivesTableWithIdAndItsIndex) {
  auto jevy = test::StandardCatalogue();
  jevy[0].Fields = Without(jevy[0].Fields, {"ID"});
  MakeWorkspace(GetParam(), jevy);
  const TJevSpec& j = Spec("SilniceL");
  auto dlg = Chosen("SilniceL");
  ASSERT_TRUE(dlg->OpenJevTable(true));
  // Even when the template has no ID, the table gets an ID of integer or numeric type and a
  // one-column index named ID.
  ASSERT_NE(dlg->TableJev.FindField("ID"), nullptr);
  EXPECT_TRUE(db::IsIntegerType(dlg->TableJev.FindField("ID")->DataType()) ||
              db::IsNumericType(dlg->TableJev.FindField("ID")->DataType()));
  dlg->TableJev.Close();
  db::TCatalog catalog(TableConnection());
  const std::string table = GetParam() == TStorage::DBase ? j.Jev : j.Kod + "_" + j.Jev;
  bool indexed = false;
  for (const db::TIndexDef& i : catalog.Indexes(table))
    indexed = indexed || (i.name == "ID" && i.columns.size() == 1 && i.columns[0].name == "ID");
  EXPECT_TRUE(indexed);
}

// Which missing columns are added silently and which lead to the question.
TEST_P(JevTablesTest, MissingColumnsAreAddedOrAskedFor) {
  auto jevy = test::StandardCatalogue();
  // ObceB's template has PASPORT_ID before META_ID.
  auto& f = jevy[3].Fields;
  auto meta = std::find_if(f.begin(), f.end(), [](auto& x) { return x.name == "META_ID"; });
  // Swapping the columns shows that adding them silently does not depend on their order in the
  // template.
  std::iter_swap(meta, meta + 1);
  MakeWorkspace(GetParam(), jevy);
  struct TCase {
    std::string jev;
    std::vector<std::string> missing;
    std::string question;  // empty: none asked
  };
  // The cases show the rule. When META_ID and PASPORT_ID are the only missing columns, they are
  // added with no question. When PASPORT_ID is missing alone, or NAZEV is missing too, the user is
  // asked, and the columns are listed in template order.
  const std::vector<TCase> cases = {
      {"SilniceL", {"META_ID", "PASPORT_ID"}, ""},
      {"ObceB", {"META_ID", "PASPORT_ID"}, ""},
      {"CyklaL", {"PASPORT_ID"},
       "Tabulka CyklaL neobsahuje položky:\r\nPASPORT_ID\r\nChcete ji upravit?"},
      {"VodaP", {"NAZEV", "META_ID", "PASPORT_ID"},
       "Tabulka VodaP neobsahuje položky:\r\nNAZEV, META_ID, PASPORT_ID\r\nChcete ji upravit?"},
  };
  // Every repair question is answered No, so the lacking columns stay missing and can be checked.
  backend_.OnMessage("neobsahuje", "No", /*persistent=*/true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.jev);
    MakeTableLacking(c.jev, c.missing);
    backend_.ClearRecords();
    auto dlg = Chosen(c.jev);
    ASSERT_TRUE(dlg->OpenJevTable(false));
    EXPECT_TRUE(dlg->TableJev.Active());
    const std::vector<std::string> columns = TableColumns(Spec(c.jev));
    if (c.question.empty()) {
      EXPECT_TRUE(QuestionTexts().empty());
      EXPECT_TRUE(Has(columns, "META_ID") && Has(columns, "PASPORT_ID"));
      ASSERT_NE(dlg->TableJev.FindField("PASPORT_ID"), nullptr);
      // An added PASPORT_ID column has size 254.
      EXPECT_EQ(dlg->TableJev.FindField("PASPORT_ID")->Size(), 254);
    } else {
      EXPECT_EQ(QuestionTexts(), std::vector<std::string>{c.question});
      for (const std::string& name : c.missing) EXPECT_FALSE(Has(columns, name)) << name;
    }
  }
}

TEST_P(JevTablesTest, YesOpensTheStructureEditorAndTheTableComesBack) {
  MakeWorkspace(GetParam());
  MakeTableLacking("SilniceL", {"NAZEV"});
  const TJevSpec& j = Spec("SilniceL");

  std::vector<std::string> addresses;
  bool closedMeanwhile = false;
  std::unique_ptr<TJevyDlg> dlg = Chosen("SilniceL");
  TTableStructureEditor old = SetTableStructureEditor([&](const std::string& a, bool asNew) {
    addresses.push_back(a + (asNew ? " new" : ""));
    closedMeanwhile = !dlg->TableJev.Active() && dlg->TableJev.ConnectionString().empty();
  });
  backend_.OnMessage("neobsahuje", "Yes");
  EXPECT_TRUE(dlg->OpenJevTable(false));
  // Yes calls the editor once, for the existing table, and the table is open again afterwards.
  EXPECT_EQ(addresses, std::vector<std::string>{EditorAddress(j)});
  EXPECT_TRUE(closedMeanwhile);
  EXPECT_TRUE(dlg->TableJev.Active());

  // Without an editor installed the repair says so; the table is open again.
  SetTableStructureEditor(nullptr);
  // With no editor installed, Yes raises EPazError with that message, yet the table is reopened.
  // The old editor is put back at the end so that later tests still have it.
  backend_.OnMessage("neobsahuje", "Yes");
  try {
    dlg->OpenJevTable(false);
    ADD_FAILURE() << "no error";
  } catch (const EPazError& e) {
    EXPECT_STREQ(e.what(), "Editor struktury tabulky není k dispozici");
  }
  EXPECT_TRUE(dlg->TableJev.Active());
  SetTableStructureEditor(old);
}

TEST_P(JevTablesTest, TemplateWithMemoGivesAWorkingTable) {
  auto jevy = test::StandardCatalogue();
  jevy[0].Fields.push_back(db::TDbfField::Memo("POZNAMKA"));
  MakeWorkspace(GetParam(), jevy);
  auto dlg = Chosen("SilniceL");
  ASSERT_TRUE(dlg->OpenJevTable(true));
  // Finds the grid row whose column 0 names POZNAMKA; the value goes in column 2. A result of -1
  // means the row was not found, and the assert stops the test.
  const int row = [&] {
    for (int r = 0; r < dlg->G.RowCount(); ++r)
      if (dlg->G.Cells(0, r) == "POZNAMKA") return r;
    return -1;
  }();
  ASSERT_GE(row, 0);
  dlg->G.SetCells(2, row, "Dlouhá poznámka k silnici");
  // The row is saved with ID 7, then closed and reopened, so the memo text is read back from
  // storage rather than from the open data set.
  ASSERT_TRUE(dlg->SaveGridRow(true, 7));
  dlg->TableJev.Close();
  ASSERT_TRUE(dlg->OpenJevTable(false));
  ASSERT_TRUE(dlg->TableJev.Locate("ID", db::TValue(int64_t{7})));
  EXPECT_EQ(dlg->TableJev.FieldByName("POZNAMKA").AsString(), "Dlouhá poznámka k silnici");
}

TEST_P(JevTablesTest, SaveGridRowWritesTheGridAndTheId) {
  MakeWorkspace(GetParam());
  auto dlg = Chosen("SilniceL");
  ASSERT_TRUE(dlg->OpenJevTable(true));
  ASSERT_EQ(dlg->G.Cells(0, 0), "NAZEV");
  dlg->G.SetCells(2, 0, "Hlavní");
  dlg->G.SetCells(2, 1, "D");
  dlg->G.SetCells(2, 2, "1.2.2024");
  dlg->G.SetCells(2, 3, "2");
  // The expected row shows that grid rows 1, 2 and 3 land in TYP, DATUM and STAV_ID, with the
  // given 41 as ID.
  EXPECT_TRUE(dlg->SaveGridRow(true, 41));
  EXPECT_EQ(test::Rows(TableConnection(), "select ID, NAZEV, TYP, STAV_ID from " +
                                              TableSqlName(Spec("SilniceL"))),
            "41|Hlavní|D|2");
  ASSERT_TRUE(dlg->TableJev.Locate("ID", db::TValue(int64_t{41})));
  EXPECT_EQ(dlg->TableJev.FieldByName("DATUM").AsString(), "1.2.2024");

  // A value the column cannot take: the message, false, the row not written.
  dlg->G.SetCells(2, 2, "nesmysl");
  // A date column given "nesmysl" fails the save with one error message. The pending insert is
  // cancelled so that no row 42 is written.
  EXPECT_FALSE(dlg->SaveGridRow(true, 42));
  ASSERT_EQ(ErrorTexts().size(), 1u);
  dlg->TableJev.Cancel();
  EXPECT_FALSE(dlg->TableJev.Locate("ID", db::TValue(int64_t{42})));
}

// The system columns of a created row, in both storage kinds.
TEST_P(JevTablesTest, SystemFieldsOfNewRows) {
  // META_ID is filled from HostCompany, so the expected rows carry this name. It is cleared again
  // at the end of the test.
  HostCompany = "Obec Březina";
  MakeWorkspace(GetParam());
  struct TCase {
    std::string jev;
    std::string stav;
    std::string expected;  // ID|JEV_ID|VYHL_ID|ENTITA_ID|META_ID|PASPORT_ID|SHAPE_LENG|SHAPE_AREA
  };
  // The expected strings follow the column list noted above. With an empty STAV_ID (CyklaL),
  // VYHL_ID stays empty.
  const std::vector<TCase> cases = {
      {"VodaP", "2", "3|512|77|51223|Obec Březina|3|0.044|0"},
      {"SilniceL", "1", "1|512|123|51212|Obec Březina|1|12.3457|0"},
      {"CyklaL", "", "2|88||8802|Obec Březina|2|12.3457|0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.jev);
    auto dlg = Chosen(c.jev);
    ASSERT_TRUE(dlg->OpenJevTable(true));
    for (int r = 0; r < dlg->G.RowCount(); ++r)
      if (dlg->G.Cells(0, r) == "STAV_ID") dlg->G.SetCells(2, r, c.stav);
    Obj* obj = ObjectOf(c.jev);
    int32_t id = 0;
    obj->GetID(&id);
    ASSERT_TRUE(dlg->SaveGridRow(true, id));
    // SetSystemFields is called after SaveGridRow, with the map object whose ID the row was saved
    // under.
    EXPECT_TRUE(dlg->SetSystemFields(obj, false, false));
    EXPECT_EQ(test::Rows(TableConnection(),
                         "select ID, JEV_ID, VYHL_ID, ENTITA_ID, META_ID, PASPORT_ID, SHAPE_LENG, "
                         "SHAPE_AREA from " + TableSqlName(Spec(c.jev))),
              c.expected);
  }
  HostCompany.clear();
}

TEST_P(JevTablesTest, KeepIdsLeavesTheRowsOwnIdsAndBuildsEntitaFromThem) {
  MakeWorkspace(GetParam());
  auto dlg = Chosen("SilniceL");
  ASSERT_TRUE(dlg->OpenJevTable(true));
  dlg->TableJev.Append();
  dlg->TableJev.FieldByName("ID").SetAsInteger(1);
  dlg->TableJev.FieldByName("JEV_ID").SetAsInteger(7);
  dlg->TableJev.FieldByName("VYHL_ID").SetAsString("99");
  dlg->TableJev.FieldByName("STAV_ID").SetAsInteger(3);
  dlg->TableJev.Post();
  // With the keep flag set, the row's own JEV_ID 7 and VYHL_ID 99 stay, and ENTITA_ID is expected
  // as 732.
  EXPECT_TRUE(dlg->SetSystemFields(ObjectOf("SilniceL"), true, false));
  EXPECT_EQ(test::Rows(TableConnection(),
                       "select JEV_ID, VYHL_ID, ENTITA_ID from " + TableSqlName(Spec("SilniceL"))),
            "7|99|732");
}

TEST_P(JevTablesTest, PointWithoutStavAndCatalogueWithoutJevIdGives001) {
  auto jevy = test::StandardCatalogue();
  jevy[3].Fields = Without(jevy[3].Fields, {"STAV_ID"});
  // The catalogue has no JEV_ID columns, so the dialog's CisJevId is 0 and CisVyhlId is empty.
  MakeWorkspace(GetParam(), jevy, /*withJevIdColumns=*/false);
  auto dlg = Chosen("ObceB");
  EXPECT_EQ(dlg->CisJevId, 0);
  EXPECT_EQ(dlg->CisVyhlId, "");
  ASSERT_TRUE(dlg->OpenJevTable(true));
  ASSERT_TRUE(dlg->SaveGridRow(true, 4));
  // A point table without STAV_ID and without catalogue IDs gets ENTITA_ID "001", and PASPORT_ID
  // takes the saved ID 4.
  EXPECT_TRUE(dlg->SetSystemFields(ObjectOf("ObceB"), false, false));
  EXPECT_EQ(test::Rows(TableConnection(),
                       "select ENTITA_ID, PASPORT_ID from " + TableSqlName(Spec("ObceB"))),
            "001|4");
}

TEST_P(JevTablesTest, MissingOrMalformedTemplateLeavesNothingBehind) {
  MakeWorkspace(GetParam());
  const TJevSpec& j = Spec("SilniceL");
  struct TCase {
    const char* what;
    std::function<void()> spoil;
  };
  const std::vector<TCase> cases = {
      {"missing", [&] { fs::remove(TemplateFile(j)); }},
      {"malformed", [&] { test::WriteFile(TemplateFile(j), "to není tabulka"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
    // The phenomenon is chosen while the template is still good, so the failure only comes when
    // OpenJevTable reads the spoiled template.
    ASSERT_TRUE(dlg->FindJevByLayer(j.Vrstva));
    c.spoil();
    try {
      dlg->OpenJevTable(true);
      ADD_FAILURE() << "no error";
    } catch (const EPazError& e) {
      // The error must name the template's path, and no table and no map database may be left
      // behind. The template is written back for the next case.
      EXPECT_NE(std::string(e.what()).find(TemplateFile(j)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(dlg->TableJev.Active());
    EXPECT_FALSE(TableExists(j));
    EXPECT_FALSE(FileExists(MapDatabase()));
    WriteTemplate(j);
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, JevTablesTest,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return test::StorageName(info.param); });

class JevMapDatabaseTest : public test::TJevTest {};

// A map database named like the catalogue is refused. Opening returns false, the error names the
// catalogue, and no phenomenon table lands in the catalogue.
TEST_F(JevMapDatabaseTest, MapNamedLikeTheCatalogueIsRefused) {
  MakeWorkspace(TStorage::MapDatabase, test::StandardCatalogue(), true, "PAZCis");
  auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  Choose(*dlg, "SilniceL");
  EXPECT_FALSE(dlg->OpenJevTable(true));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Databáze pro jevy nemůže být totožná s číselníkem jevů.\r\n" +
                              catalogue_ + "."});
  db::TCatalog catalog(test::AccessConnection(catalogue_));
  EXPECT_FALSE(catalog.HasTable("A001_SilniceL"));
}

TEST_F(JevMapDatabaseTest, DamagedMapDatabaseIsNamedAndKept) {
  MakeWorkspace(TStorage::MapDatabase);
  test::WriteFile(MapDatabase(), std::string(4096, 'x'));
  auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  Choose(*dlg, "SilniceL");
  // A damaged file does not count as a table when opening without create. Opening with create
  // throws an error naming the database path.
  EXPECT_FALSE(dlg->OpenJevTable(false));
  try {
    dlg->OpenJevTable(true);
    ADD_FAILURE() << "no error";
  } catch (const EPazError& e) {
    EXPECT_NE(std::string(e.what()).find(MapDatabase()), std::string::npos) << e.what();
  }
  // The user's file stays as it was.
  EXPECT_EQ(test::ReadFile(MapDatabase()), std::string(4096, 'x'));
}

// GeometryLetter reads the last character of the name, regardless of case: P gives A, L gives L, B
// gives B, and the digit in Obce1 gives B.
TEST(JevTablesRules, GeometryRoundingAndDigits) {
  EXPECT_EQ(GeometryLetter("LesyP"), 'A');
  EXPECT_EQ(GeometryLetter("Lesyp"), 'A');
  EXPECT_EQ(GeometryLetter("Silnicel"), 'L');
  EXPECT_EQ(GeometryLetter("ObceB"), 'B');
  EXPECT_EQ(GeometryLetter("Obce1"), 'B');
  EXPECT_DOUBLE_EQ(RoundTo4(12.34567), 12.3457);
  EXPECT_DOUBLE_EQ(RoundTo4(0.00004), 0);
  // Halves to even: 0.5 and 2.5 ten-thousandths go down to the even neighbour.
  EXPECT_DOUBLE_EQ(RoundTo4(0.5 / 10000), 0);
  EXPECT_DOUBLE_EQ(RoundTo4(2.5 / 10000), 0.0002);
  // LeadingDigits returns the digits before the first non-digit, and an empty string when the name
  // does not start with a digit.
  EXPECT_EQ(LeadingDigits("123a45"), "123");
  EXPECT_EQ(LeadingDigits("a12"), "");
}

}  // namespace
}  // namespace paz
