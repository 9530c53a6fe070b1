/*
 * Runs table-structure rebuilds through TTableStructDialog against both the dBase and the map
 * database engines, then checks what is left on disk. Each test builds a table and opens the
 * dialog in modify mode with Modify. It changes grid cells, FieldMap or IndexList, and Save
 * presses SaveBtn with the success and error messages already answered. Results are read back
 * through ColumnNames, Rows and TCatalog, and HasTemp checks that kTempTable is gone after both
 * success and failure. DBaseRebuildTest adds cases only dBase has: the files beside a table, raw
 * record bytes, code pages, and index settings the format cannot keep.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TablesFixture.h"
#include "base/Errors.h"
#include "db/dbase/DbfFile.h"
#include "tables/TbStruct.h"
#include "ui/Dlg.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

// Chooses the engine; Spec maps it to the connection spec that follows the table name and
// semicolon in Prepare's argument.
enum class TKind { DBase, Map };

class RebuildTest : public test::TTablesTest, public ::testing::WithParamInterface<TKind> {
 protected:
  std::string Spec() const { return GetParam() == TKind::DBase ? DBaseSpec() : AccessSpec(); }
  std::string CsOf() const { return Cs(Spec()); }

  // Replacing dlg_ destroys any earlier dialog; false opens modify mode, which loads the table's
  // fields and indexes, and Show readies the grid for edits.
  TTableStructDialog& Modify(const std::string& table = "OBCE") {
    dlg_ = std::make_unique<TTableStructDialog>();
    dlg_->Prepare(table + ";" + Spec(), false);
    dlg_->Show();
    return *dlg_;
  }
  // Grid columns are 0 name, 1 type and 2 size; the empty FieldMap entry gives the new row no
  // source column, so the rebuild fills it with nothing from the old rows.
  void AppendField(const std::string& name, const std::string& type, const std::string& size = "") {
    auto& g = dlg_->Grid;
    g.SetRowCount(g.RowCount() + 1);
    int r = g.RowCount() - 1;
    g.SetCells(0, r, name);
    g.SetCells(1, r, type);
    g.SetCells(2, r, size);
    dlg_->FieldMap.push_back("");
  }
  // Saves; true when the dialog closed with the table built.
  bool Save() {
    // The handlers go in before the press because the dialog shows its messages during the save;
    // an error is answered OK, so a failed save returns here with ModalResult other than mrOk.
    backend_.OnMessage("Tabulka byla vytvořena", "OK");
    backend_.OnMessageType(TMsgDlgType::mtError, "OK");
    PressButton(*dlg_, "SaveBtn");
    return dlg_->ModalResult() == mrOk;
  }
  bool HasTemp() {
    db::TCatalog c(CsOf());
    return c.HasTable(kTempTable);
  }

  // Owns the dialog, so the references Modify returns stay valid until the next Modify.
  std::unique_ptr<TTableStructDialog> dlg_;
};

// EditCell then SelectCell leaves the cell, which turns FieldMap's NAZEV entry into
// NAZEV_OBCE=NAZEV; the values follow the rename, while POZN ends each row empty.
TEST_P(RebuildTest, RenamedFieldCopiedNewFieldEmptyNoTempLeft) {
  MakeObce(Spec());
  auto& d = Modify();
  ASSERT_TRUE(d.Grid.EditCell(0, 2, "NAZEV_OBCE"));
  ASSERT_TRUE(d.Grid.SelectCell(0, 3));
  AppendField("POZN", "Text", "20");
  ASSERT_TRUE(Save());
  EXPECT_EQ(test::ColumnNames(CsOf(), "OBCE"), (std::vector<std::string>{"KOD", "NAZEV_OBCE", "POCET", "POZN"}));
  EXPECT_EQ(test::Rows(CsOf(), "select * from [OBCE] order by [KOD]"),
            "1|Březina|120|;2|Olšany u Prostějova|45|;3|Žďár||");
  EXPECT_FALSE(HasTemp());
  EXPECT_EQ(d.InfoText.Text(), "Hotovo.");
}

// The loaded KOD index gets ipNullsAllowed, the only setting dBase keeps, so no question is asked;
// the copy stays unique, which the refused duplicate insert of 1 proves.
TEST_P(RebuildTest, UnchangedStructureCopiesEveryRowAndIndex) {
  MakeObce(Spec());
  Sql(Spec(), "create unique index [KOD] on [OBCE] ([KOD])");
  Modify();
  dlg_->IndexList[0]->Flags |= ipNullsAllowed;
  ASSERT_TRUE(Save());
  EXPECT_EQ(test::Rows(CsOf(), "select * from [OBCE] order by [KOD]"),
            "1|Březina|120;2|Olšany u Prostějova|45;3|Žďár|");
  ASSERT_EQ(db::TCatalog(CsOf()).Indexes("OBCE").size(), 1u);
  EXPECT_THROW(Sql(Spec(), "insert into [OBCE] ([KOD]) values (\"1\")"), EDatabaseError);
}

// Ctrl+Delete on row 2 drops NAZEV from the grid and from FieldMap, so the new table has only KOD
// and POCET.
TEST_P(RebuildTest, DeletedFieldIsGone) {
  MakeObce(Spec());
  auto& d = Modify();
  d.Grid.SetCurrent(0, 2);
  d.Grid.KeyDown(vkDelete, ssCtrl);
  ASSERT_TRUE(Save());
  EXPECT_EQ(test::ColumnNames(CsOf(), "OBCE"), (std::vector<std::string>{"KOD", "POCET"}));
  EXPECT_EQ(test::Rows(CsOf(), "select * from [OBCE] order by [KOD]"), "1|120;2|45;3|");
}

// Size 10 is shorter than Olšany u Prostějova (19 characters), so the copy fails: one error and no
// Hotovo. text; the old rows and size 40 are kept and the temporary table is dropped. Size 30 fits
// every name, and the same save then succeeds.
TEST_P(RebuildTest, NarrowedColumnFailsAndLeavesTheOldTable) {
  MakeObce(Spec());
  const std::string before = test::Rows(CsOf(), "select * from [OBCE] order by [KOD]");
  auto& d = Modify();
  d.Grid.SetCells(2, 2, "10");
  EXPECT_FALSE(Save());
  EXPECT_EQ(Messages("error").size(), 1u);
  EXPECT_EQ(d.InfoText.Text(), "");
  EXPECT_EQ(test::Rows(CsOf(), "select * from [OBCE] order by [KOD]"), before);
  db::TCatalog c(CsOf());
  EXPECT_EQ(c.Columns("OBCE")[1].definedSize, 40);
  EXPECT_FALSE(HasTemp());
  // the dialog kept what the user typed and can save again
  EXPECT_EQ(d.Grid.Cells(2, 2), "10");
  d.Grid.SetCells(2, 2, "30");
  EXPECT_TRUE(Save());
  EXPECT_EQ(c.Columns("OBCE")[1].definedSize, 30);
}

// The extra row repeats KOD 1, so building the new unique index fails; the old table keeps its
// rows and has no index, and no temporary table is left.
TEST_P(RebuildTest, NewUniqueIndexOverRepeatedValuesFailsAndLeavesTheOldTable) {
  MakeObce(Spec());
  Sql(Spec(), "insert into [OBCE] ([KOD],[NAZEV],[POCET]) values (\"1\",\"Druhá Březina\",7)");
  const std::string before = test::Rows(CsOf(), "select * from [OBCE] order by [NAZEV]");
  auto& d = Modify();
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"KOD", "KOD", ipUnique | ipNullsAllowed}));
  EXPECT_FALSE(Save());
  EXPECT_EQ(Messages("error").size(), 1u);
  EXPECT_EQ(test::Rows(CsOf(), "select * from [OBCE] order by [NAZEV]"), before);
  EXPECT_TRUE(db::TCatalog(CsOf()).Indexes("OBCE").empty());
  EXPECT_FALSE(HasTemp());
}

// Of the two primary indexes only the first, PK1, is created. Both remaining indexes are unique,
// IX spans two columns, and only the map database marks PK1 as primary key; dBase first asks about
// lost settings, which is answered Ano.
TEST_P(RebuildTest, OnlyTheFirstOfTwoPrimaryIndexesIsCreated) {
  MakeObce(Spec());
  auto& d = Modify();
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"PK1", "KOD", ipPrimary | ipNullsAllowed}));
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"PK2", "NAZEV", ipPrimary | ipNullsAllowed}));
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"IX", "POCET;NAZEV", ipUnique | ipNullsAllowed}));
  if (GetParam() == TKind::DBase) backend_.OnMessage("neuchová", "Ano");
  ASSERT_TRUE(Save());
  db::TCatalog c(CsOf());
  auto idx = c.Indexes("OBCE");
  std::vector<std::string> names;
  for (const auto& i : idx) names.push_back(i.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"IX", "PK1"}));
  for (const auto& i : idx) {
    EXPECT_TRUE(i.unique) << i.name;
    if (i.name == "IX") {
      EXPECT_EQ(i.columns.size(), 2u);
    }
    if (GetParam() == TKind::Map && i.name == "PK1") {
      EXPECT_TRUE(i.primaryKey);
    }
  }
  EXPECT_EQ(test::Rows(CsOf(), "select [KOD] from [OBCE] order by [KOD]"), "1;2;3");
}

// true selects new-table mode, and types are given by their displayed names; once the table
// exists, a second save under the same name is refused with an error naming the table.
TEST_P(RebuildTest, NewTableModeCreatesAndRefusesAnExistingTable) {
  dlg_ = std::make_unique<TTableStructDialog>();
  dlg_->Prepare("NOVA;" + Spec(), true);
  dlg_->Show();
  dlg_->Grid.SetCells(0, 1, "ID");
  dlg_->Grid.SetCells(1, 1, "Dlouhé celé číslo (Integer)");
  AppendField("NAZEV", "Text", "20");
  AppendField("PLATNY", "Ano/ne");
  dlg_->IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"ID", "ID", ipUnique | ipNullsAllowed}));
  ASSERT_TRUE(Save());
  EXPECT_EQ(test::ColumnNames(CsOf(), "NOVA"), (std::vector<std::string>{"ID", "NAZEV", "PLATNY"}));
  dlg_->SetModalResult(0);
  EXPECT_FALSE(Save());
  EXPECT_EQ(Messages("error").back(), "Tabulka NOVA již existuje.");
}

// Old rows get no value in the new Ano/ne column: the map database reads them back as False, and
// dBase as an empty string.
TEST_P(RebuildTest, NewBooleanFieldOfOldRowsReadsNo) {
  MakeObce(Spec());
  Modify();
  AppendField("PLATNY", "Ano/ne");
  ASSERT_TRUE(Save());
  std::string rows = test::Rows(CsOf(), "select [KOD], [PLATNY] from [OBCE] order by [KOD]");
  if (GetParam() == TKind::Map)
    EXPECT_EQ(rows, "1|False;2|False;3|False");
  else
    EXPECT_EQ(rows, "1|;2|;3|");
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RebuildTest, ::testing::Values(TKind::DBase, TKind::Map),
                         [](const auto& info) { return info.param == TKind::DBase ? "DBase" : "MapDatabase"; });

// The dBase engine's own cases.
class DBaseRebuildTest : public RebuildTest {};

TEST_P(DBaseRebuildTest, TwelveCharacterNameIsRebuiltInPlaceWithItsIndex) {
  MakeObce(Spec(), "Vodni_toky_L");
  Sql(Spec(), "create unique index [KOD] on [Vodni_toky_L] ([KOD])");
  auto& d = Modify("Vodni_toky_L.dbf");
  EXPECT_EQ(d.IndexesLB.Items, (std::vector<std::string>{"KOD"}));
  d.IndexList[0]->Flags |= ipNullsAllowed;  // all the dBase engine keeps: no question
  AppendField("DELKA", "Číslo (Double)");
  ASSERT_TRUE(Save());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Tabulka byla vytvořena."}));
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(DbfDir())) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Vodni_toky_L.cpg", "Vodni_toky_L.dbf", "Vodni_toky_L.pzx"}));
  EXPECT_EQ(test::Rows(CsOf(), "select [KOD], [NAZEV], [DELKA] from [Vodni_toky_L] order by [KOD]"),
            "1|Březina|;2|Olšany u Prostějova|;3|Žďár|");
  db::TCatalog c(CsOf());
  ASSERT_EQ(c.Indexes("Vodni_toky_L").size(), 1u);
  EXPECT_TRUE(c.Indexes("Vodni_toky_L")[0].unique);
}

TEST_P(DBaseRebuildTest, MemoFileTravelsWithItsTable) {
  // The memo file POZN.dbt follows the rebuilt table and no gtmptabl.dbt stays; deleting the only
  // memo field removes POZN.dbt and leaves ID with an empty KDY.
  Sql(Spec(), "create table [POZN] ([ID] integer, [TEXT] memo)");
  Sql(Spec(), "insert into [POZN] ([ID],[TEXT]) values (1,\"první dlouhá poznámka\")");
  Sql(Spec(), "insert into [POZN] ([ID],[TEXT]) values (2,\"druhá\")");
  auto& d = Modify("POZN");
  AppendField("KDY", "Datum");
  ASSERT_TRUE(Save());
  EXPECT_EQ(test::Rows(CsOf(), "select [ID], [TEXT] from [POZN] order by [ID]"), "1|první dlouhá poznámka;2|druhá");
  EXPECT_TRUE(std::filesystem::exists(DbfDir() + "/POZN.dbt"));
  EXPECT_FALSE(std::filesystem::exists(DbfDir() + "/gtmptabl.dbt"));
  // dropping the memo field takes the memo file away with the field
  auto& d2 = Modify("POZN");
  d2.Grid.SetCurrent(0, 2);
  d2.Grid.KeyDown(vkDelete, ssCtrl);
  ASSERT_TRUE(Save());
  EXPECT_FALSE(std::filesystem::exists(DbfDir() + "/POZN.dbt"));
  EXPECT_EQ(test::Rows(CsOf(), "select * from [POZN] order by [ID]"), "1|;2|");
  (void)d;
}

// Fields a rebuild leaves alone are copied as stored: bytes no value reads
// from are kept, while text of a table in another code page is still read
// and written again in the new table's.
TEST_P(DBaseRebuildTest, UnchangedFieldsKeepTheirBytesOtherCodePagesAreConverted) {
  MakeObce(Spec());
  const std::string path = DbfDir() + "/OBCE.dbf";
  // A dBase record starts with one deletion-flag byte, so POCET begins after that byte plus the
  // lengths of the fields before it.
  size_t at = 1;  // the bytes of POCET in a record
  {
    auto f = db::TDbfFile::Open(path, db::TDbfAccess::ReadWrite);
    for (const auto& field : f->Fields()) {
      if (field.name == "POCET") break;
      at += static_cast<size_t>(field.length);
    }
    std::string record = f->RawRecord(0);
    // Writes bytes that no numeric value reads into POCET of the first record; the rebuild leaves
    // POCET unchanged, so the same bytes must be read back afterward.
    record.replace(at, 4, "12?4");
    f->RestoreRawRecord(0, record);
    f->Close();
  }
  {
    // CIZI is written in code page 852; its text must be converted into the new table's code page
    // and read back as the same string.
    db::TDbfCreateOptions cp852;
    cp852.codePage = db::TDbfCodePage::Cp852;
    auto f = db::TDbfFile::Create(DbfDir() + "/CIZI.dbf", {db::TDbfField::Char("NAZEV", 20)}, cp852);
    f->Append({std::string("Žďár nad Sázavou")});
    f->Close();
  }
  for (const char* table : {"OBCE", "CIZI"}) {
    SCOPED_TRACE(table);
    Modify(table);
    AppendField("POZN", "Text", "20");
    ASSERT_TRUE(Save());
  }
  auto f = db::TDbfFile::Open(path, db::TDbfAccess::ReadOnly);
  EXPECT_EQ(f->RawRecord(0).substr(at, 4), "12?4");
  EXPECT_EQ(test::Rows(CsOf(), "select [KOD], [NAZEV] from [OBCE] order by [KOD]"),
            "1|Březina;2|Olšany u Prostějova;3|Žďár");
  EXPECT_EQ(test::Rows(CsOf(), "select [NAZEV] from [CIZI]"), "Žďár nad Sázavou");
}

// PK loses primary, descending and the ban on nulls, while IX allows nulls and loses nothing, so
// it is not listed. Answering Ne keeps the dialog open with no index built; answering Ano builds
// both.
TEST_P(DBaseRebuildTest, IndexSettingsTheTableCannotKeepAreNamedFirst) {
  MakeObce(Spec());
  auto& d = Modify();
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"PK", "KOD", ipPrimary | ipDescending}));
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"IX", "NAZEV", ipNullsAllowed}));
  EXPECT_EQ(d.SettingsDBaseLoses(),
            (std::vector<std::string>{"PK: primární (zůstane jen jedinečný), sestupné řazení, zákaz nulových hodnot"}));
  backend_.OnMessage("neuchová", "Ne");
  PressButton(d, "SaveBtn");
  EXPECT_EQ(d.ModalResult(), 0);
  EXPECT_TRUE(db::TCatalog(CsOf()).Indexes("OBCE").empty());
  EXPECT_NE(Messages()[0].find("PK: primární"), std::string::npos);
  backend_.OnMessage("neuchová", "Ano");
  ASSERT_TRUE(Save());
  EXPECT_EQ(db::TCatalog(CsOf()).Indexes("OBCE").size(), 2u);
}

TEST_P(DBaseRebuildTest, ParadoxPrimaryIndexIsNamedAfterTheTable) {
  MakeObce(Spec());
  auto& d = Modify();
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"PK", "KOD", ipPrimary}));
  // The Paradox definition names the primary index after the table, while Access keeps PK;
  // RebuildTable itself refuses Paradox and Excel specs with TTableError.
  EXPECT_EQ(d.TableDef("Obce", TDatabaseKind::dkParadox).indexes.at(0).name, "Obce");
  EXPECT_EQ(d.TableDef("Obce", TDatabaseKind::dkAccess).indexes.at(0).name, "PK");
  EXPECT_THROW(d.RebuildTable("OBCE;Paradox 7.X;" + DbfDir()), TTableError);
  EXPECT_THROW(d.RebuildTable("List1;Excel 8.0;" + DbfDir() + "/a.xls"), TTableError);
}

// Instantiated with the dBase engine only.
INSTANTIATE_TEST_SUITE_P(DBase, DBaseRebuildTest, ::testing::Values(TKind::DBase));

}  // namespace
}  // namespace paz
