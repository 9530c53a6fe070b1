/*
 * Drives TTableStructDialog as a user would: grid editing with per-cell checks, modify-mode
 * loading with its FieldMap of new to old field names, and the index page with TIndexDialog. Fresh
 * opens new-table mode on the dBase spec under a chosen rule kind. Row writes cells without edit
 * events, so tests then call ValidateCell or ShowHint, or move the cursor, to run the checks. A
 * failed check writes its message to InfoText and refuses the move. Modal forms are answered by
 * handlers registered on backend_ before the button that opens them is pressed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TablesFixture.h"
#include "base/Errors.h"
#include "tables/IndexDlg.h"
#include "tables/TbStruct.h"
#include "ui/Dlg.h"
#include "ui/SessionScript.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

class StructDialogTest : public test::TTablesTest {
 protected:
  // A dialog in new-table mode, visible so the user can act on it.
  TTableStructDialog& Fresh(TRuleKind kind = TRuleKind::None) {
    dlg_ = std::make_unique<TTableStructDialog>();
    dlg_->Prepare("NOVA;" + DBaseSpec(), true);
    // The rule kind is set before TrimPickList, which shortens the type pick list according to
    // that kind: 14 types for None, 11 for Excel and 12 for DBase.
    dlg_->SetRuleKind(kind);
    dlg_->TrimPickList();
    dlg_->Show();
    return *dlg_;
  }
  // Grows the grid only when the row is missing; SetCells raises no edit events, so nothing is
  // validated and FieldMap is left as it was.
  void Row(int row, const std::string& name, const std::string& type, const std::string& size = "") {
    if (dlg_->Grid.RowCount() <= row) dlg_->Grid.SetRowCount(row + 1);
    dlg_->Grid.SetCells(0, row, name);
    dlg_->Grid.SetCells(1, row, type);
    dlg_->Grid.SetCells(2, row, size);
  }
  std::string Info() const { return dlg_->InfoText.Text(); }

  std::unique_ptr<TTableStructDialog> dlg_;
};

// Row 0 holds the headers, so DataRows 1 means one empty field row; new-table mode has help
// context 94, and modify mode has 164.
TEST_F(StructDialogTest, OpensWithOneEmptyRowTheHeadersAndTheTypeHint) {
  auto& d = Fresh();
  EXPECT_EQ(d.Caption(), "Vytvoření nové tabulky");
  EXPECT_EQ(d.HelpContext, 94);
  EXPECT_EQ(d.DataRows(), 1);
  EXPECT_EQ(d.Grid.Cells(0, 0) + "|" + d.Grid.Cells(1, 0) + "|" + d.Grid.Cells(2, 0), "Název položky|Typ|Velikost");
  EXPECT_EQ(Info(), "Zadejte typ položky.");
  EXPECT_EQ(d.Grid.Column(1).DropDownRows, 5);
  EXPECT_EQ(d.PageControl.ActivePage(), &d.Indexes);
  EXPECT_EQ(d.Grid.Column(1).PickList.size(), 14u);
}

// Excel loses Memo, Foto and OLE objekt (14 to 11); dBase loses only Foto and OLE objekt (14 to
// 12).
TEST_F(StructDialogTest, PickListPerRuleKind) {
  struct {
    TRuleKind kind;
    size_t count;
    bool memo;
    bool foto;
  } cases[] = {{TRuleKind::None, 14, true, true}, {TRuleKind::Excel, 11, false, false}, {TRuleKind::DBase, 12, true, false}};
  for (const auto& c : cases) {
    auto& d = Fresh(c.kind);
    const auto& list = d.Grid.Column(1).PickList;
    EXPECT_EQ(list.size(), c.count);
    EXPECT_EQ(std::count(list.begin(), list.end(), "Memo") == 1, c.memo);
    EXPECT_EQ(std::count(list.begin(), list.end(), "Foto") == 1, c.foto);
    EXPECT_EQ(std::count(list.begin(), list.end(), "OLE objekt") == 1, c.foto);
  }
}

TEST_F(StructDialogTest, EveryCheckOfTheCells) {
  // col is the cell checked and failCol the column the cursor must stand on after a failure; an
  // empty message means the check passes.
  struct TCase {
    TRuleKind kind;
    std::string name, type, size;
    int col;
    std::string message;  // empty: passes
    int failCol;
  };
  // dBase allows names of up to 10 characters, so Číslo_parc passes and Číslo_parcely fails, and
  // it refuses the hyphen and the space. Types match ignoring case. An OLE objekt name must start
  // with OLE_ in exactly that case, and that failure sends the cursor to column 0. A dBase text
  // size above 254 fails, as do non-numbers, zero, negatives and an empty size.
  const TCase cases[] = {
      {TRuleKind::None, "", "Text", "10", 0, "Nebyl zadán název položky.", 0},
      {TRuleKind::None, "   ", "Text", "10", 0, "Nebyl zadán název položky.", 0},
      {TRuleKind::None, "Číslo parcely", "Text", "10", 0, "", 0},
      {TRuleKind::DBase, "Číslo_parc", "Text", "10", 0, "", 0},
      {TRuleKind::DBase, "Číslo_parcely", "Text", "10", 0,
       "Položka \"Číslo_parcely\" je delší než 10 znaků (pro tabulku typu DBF).", 0},
      {TRuleKind::DBase, "Kód-1", "Text", "10", 0,
       "Položka \"Kód-1\" obsahuje nepovolený znak \"-\" (pro tabulku typu DBF).", 0},
      {TRuleKind::DBase, "Číslo parc", "Text", "10", 0,
       "Položka \"Číslo parc\" obsahuje nepovolený znak \" \" (pro tabulku typu DBF).", 0},
      {TRuleKind::Excel, "Číslo parcely", "Text", "10", 0, "", 0},
      {TRuleKind::None, "A", "", "", 1, "Nebyl zadán typ položky.", 1},
      {TRuleKind::None, "A", "Číslo", "", 1, "Chybný typ položky.", 1},
      {TRuleKind::None, "A", "text", "", 1, "", 1},
      {TRuleKind::DBase, "A", "Foto", "", 1, "Chybný typ položky.", 1},
      {TRuleKind::Excel, "A", "Memo", "", 1, "Chybný typ položky.", 1},
      {TRuleKind::None, "Obrazek", "OLE objekt", "", 1, "Název položky musí začínat \"OLE_\".", 0},
      {TRuleKind::None, "ole_Obr", "OLE objekt", "", 1, "Název položky musí začínat \"OLE_\".", 0},
      {TRuleKind::None, "OLE_Obr", "OLE objekt", "", 1, "", 1},
      {TRuleKind::None, "A", "Text", "300", 2, "", 2},
      {TRuleKind::Excel, "A", "Text", "300", 2, "", 2},
      {TRuleKind::DBase, "A", "Text", "300", 2, "Chybná velikost položky.", 2},
      {TRuleKind::DBase, "A", "Text", "254", 2, "", 2},
      {TRuleKind::None, "A", "Text", "abc", 2, "Chybná velikost položky.", 2},
      {TRuleKind::None, "A", "Text", "0", 2, "Chybná velikost položky.", 2},
      {TRuleKind::None, "A", "Desetinné číslo (Numeric)", "-3", 2, "Chybná velikost položky.", 2},
      {TRuleKind::None, "A", "Desetinné číslo (Numeric)", "12", 2, "", 2},
      {TRuleKind::None, "A", "Text", "", 2, "Chybná velikost položky.", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.type + " / " + c.size);
    auto& d = Fresh(c.kind);
    Row(1, c.name, c.type, c.size);
    // The cursor starts away from the checked column, so failCol shows where a failed check moves
    // it.
    d.Grid.SetCurrent(c.col == 0 ? 1 : 0, 1);
    // Cleared so the info line holds only this check's message.
    d.SetInfoText("");
    bool ok = d.ValidateCell(c.col, 1);
    EXPECT_EQ(ok, c.message.empty());
    if (!ok) {
      EXPECT_EQ(Info(), c.message);
      EXPECT_EQ(d.Grid.Col(), c.failCol);
      EXPECT_EQ(d.Grid.Row(), 1);
    }
  }
}

// Datum takes no size, so the 12 is emptied and the cell passes; the size hint follows the row's
// type, and an unknown type gives no hint.
TEST_F(StructDialogTest, SizeOfATypeWithoutOneIsEmptiedAndHintsFollowTheType) {
  auto& d = Fresh();
  Row(1, "DATUM", "Datum", "12");
  EXPECT_TRUE(d.ValidateCell(2, 1));
  EXPECT_EQ(d.Grid.Cells(2, 1), "");
  d.ShowHint(2, 1);
  EXPECT_EQ(Info(), "Nelze zadat velikost pro tento typ položky.");
  Row(1, "NAZEV", "Text", "");
  d.ShowHint(2, 1);
  EXPECT_EQ(Info(), "Zadejte velikost položky.");
  Row(1, "NAZEV", "nic", "");
  d.ShowHint(2, 1);
  EXPECT_EQ(Info(), "");
  d.ShowHint(0, 1);
  EXPECT_EQ(Info(), "Zadejte název položky.");
}

TEST_F(StructDialogTest, MovingBetweenCellsChecksWhatIsLeft) {
  auto& d = Fresh();
  // type into the name, then the type; leaving for the size shows its hint
  ASSERT_TRUE(d.Grid.EditCell(0, 1, "NAZEV"));
  ASSERT_TRUE(d.Grid.EditCell(1, 1, "Text"));
  ASSERT_TRUE(d.Grid.SelectCell(2, 1));
  EXPECT_EQ(Info(), "Zadejte velikost položky.");
  // the size is missing: the next row cannot be reached, with a beep
  d.Grid.SetRowCount(3);
  int beeps = backend_.BeepCount();
  // The missing size fails, so the move is refused with one beep and the cursor stays on row 1.
  EXPECT_FALSE(d.Grid.SelectCell(0, 2));
  EXPECT_EQ(backend_.BeepCount(), beeps + 1);
  EXPECT_EQ(Info(), "Chybná velikost položky.");
  EXPECT_EQ(d.Grid.Row(), 1);
  ASSERT_TRUE(d.Grid.EditCell(2, 1, "40"));
  // moving up from an empty last row drops it
  ASSERT_TRUE(d.Grid.SelectCell(0, 2));
  // Reaching row 2 left it as an empty row counted by DataRows; leaving it upward drops it again.
  EXPECT_EQ(d.DataRows(), 2);
  ASSERT_TRUE(d.Grid.SelectCell(1, 1));
  EXPECT_EQ(d.DataRows(), 1);
  // a failing type cell refuses a move to the size column and puts the cursor on the type
  d.Grid.SetCells(1, 1, "xyz");
  // The bad type fails on leaving the type cell, so the cursor stays in column 1.
  EXPECT_FALSE(d.Grid.SelectCell(2, 1));
  EXPECT_EQ(d.Grid.Col(), 1);
  EXPECT_EQ(Info(), "Chybný typ položky.");
}

// Keys and buttons change rows only when the current row passes its checks.
TEST_F(StructDialogTest, KeysAndButtonsOfTheGrid) {
  auto& d = Fresh();
  // Down on an unfinished last row does nothing but show why
  d.Grid.KeyDown(vkDown);
  EXPECT_EQ(d.DataRows(), 1);
  EXPECT_EQ(Info(), "Nebyl zadán název položky.");
  Row(1, "A", "Datum");
  // Row 1 now has a name and Datum, which needs no size, so Down appends row 2 and moves to its
  // name column.
  d.Grid.KeyDown(vkDown);
  EXPECT_EQ(d.DataRows(), 2);
  EXPECT_EQ(d.Grid.Row(), 2);
  EXPECT_EQ(d.Grid.Col(), 0);
  // Enter walks the columns and appends a row after the last one
  d.Grid.SetCells(0, 2, "B");
  d.Grid.KeyDown(vkReturn);
  EXPECT_EQ(d.Grid.Col(), 1);
  d.Grid.SetCells(1, 2, "Ano/ne");
  d.Grid.KeyDown(vkReturn);
  d.Grid.KeyDown(vkReturn);
  EXPECT_EQ(d.DataRows(), 3);
  EXPECT_EQ(d.Grid.Row(), 3);
  // Insert on row 1 (valid) puts an empty row there
  d.Grid.SetCurrent(0, 1);
  // Insert puts an empty row at the current position, and the rows below shift down.
  d.Grid.KeyDown(vkInsert);
  EXPECT_EQ(d.DataRows(), 4);
  EXPECT_EQ(d.Grid.Cells(0, 1), "");
  EXPECT_EQ(d.Grid.Cells(0, 2), "A");
  // Ctrl+Delete removes the current row; Delete alone does not
  d.Grid.KeyDown(vkDelete);
  EXPECT_EQ(d.DataRows(), 4);
  d.Grid.KeyDown(vkDelete, ssCtrl);
  EXPECT_EQ(d.DataRows(), 3);
  EXPECT_EQ(d.Grid.Cells(0, 1), "A");
  // the buttons act as the keys; going to a button leaves the grid, which
  // drops the empty last row first
  d.Grid.SetCurrent(0, 2);
  // Leaving the grid for the button drops the empty row 3, then DeleteBtn removes row 2 with B,
  // leaving only A.
  PressButton(d, "DeleteBtn");
  EXPECT_EQ(d.DataRows(), 1);
  EXPECT_EQ(d.Grid.Cells(0, 1), "A");
  PressButton(d, "DeleteBtn");  // the only row is emptied, not removed
  EXPECT_EQ(d.DataRows(), 1);
  EXPECT_EQ(d.Grid.Cells(0, 1), "");
  Row(1, "A", "Memo");
  // A with Memo passes, so AddBtn appends an empty row.
  PressButton(d, "AddBtn");
  EXPECT_EQ(d.DataRows(), 2);
  PressButton(d, "InsertBtn");  // the empty current row fails: nothing inserted
  EXPECT_EQ(d.DataRows(), 2);
  // leaving the grid drops the empty last row and empties the info line
  d.SaveBtn.SetFocus();
  EXPECT_EQ(d.DataRows(), 1);
  EXPECT_EQ(Info(), "");
}

class ModifyDialogTest : public StructDialogTest {
 protected:
  TTableStructDialog& Modify(const std::string& spec, const std::string& table = "OBCE") {
    dlg_ = std::make_unique<TTableStructDialog>();
    dlg_->Prepare(table + ";" + spec, false);
    dlg_->Show();
    return *dlg_;
  }
};

// FieldMap holds one new=old entry per grid row, with an empty entry for a row that has no source
// field; inserting, deleting and dragging rows move the entries with them.
TEST_F(ModifyDialogTest, FieldMapFollowsRenamesInsertsDeletesAndDrags) {
  MakeObce(DBaseSpec());
  auto& d = Modify(DBaseSpec());
  EXPECT_EQ(d.Caption(), "Modifikace struktury tabulky OBCE");
  EXPECT_EQ(d.HelpContext, 164);
  EXPECT_EQ(d.RuleKind(), TRuleKind::DBase);
  EXPECT_EQ(d.FieldMap, (std::vector<std::string>{"KOD=KOD", "NAZEV=NAZEV", "POCET=POCET"}));
  EXPECT_EQ(d.Grid.Cells(1, 2) + "|" + d.Grid.Cells(2, 2), "Text|40");
  EXPECT_EQ(d.Grid.Cells(1, 3), "Dlouhé celé číslo (Integer)");
  // After the edited cell is left, FieldMap pairs the new name with NAZEV.
  ASSERT_TRUE(d.Grid.EditCell(0, 2, "NAZEV_OBCE"));
  ASSERT_TRUE(d.Grid.SelectCell(0, 3));
  EXPECT_EQ(d.FieldMap[1], "NAZEV_OBCE=NAZEV");
  d.Grid.KeyDown(vkInsert);  // above POCET
  EXPECT_EQ(d.FieldMap, (std::vector<std::string>{"KOD=KOD", "NAZEV_OBCE=NAZEV", "", "POCET=POCET"}));
  d.Grid.SetCells(0, 3, "POZN");
  d.Grid.SetCells(1, 3, "Memo");
  d.Grid.SetCurrent(0, 1);
  d.Grid.KeyDown(vkDelete, ssCtrl);
  EXPECT_EQ(d.FieldMap, (std::vector<std::string>{"NAZEV_OBCE=NAZEV", "", "POCET=POCET"}));
  // Dragging row 3 onto row 1 moves POCET and its entry up, and the cursor goes with it.
  ASSERT_TRUE(d.Grid.DragRow(3, 1));
  EXPECT_EQ(d.Grid.Cells(0, 1), "POCET");
  EXPECT_EQ(d.Grid.Row(), 1);
  EXPECT_EQ(d.FieldMap, (std::vector<std::string>{"POCET=POCET", "NAZEV_OBCE=NAZEV", ""}));
  EXPECT_FALSE(d.Grid.DragRow(1, 1));  // onto itself: refused
  // Three Downs go from row 1 to 2, then to 3, then append one empty row with an empty entry, so
  // FieldMap grows to four.
  d.Grid.KeyDown(vkDown);
  d.Grid.KeyDown(vkDown);
  d.Grid.KeyDown(vkDown);
  EXPECT_EQ(d.FieldMap.size(), 4u);
  EXPECT_EQ(d.FieldMap.back(), "");
}

// counter shows as Autoinc and the two longbinary columns as OLE objekt and Foto after their
// names; numeric keeps its precision 9 as the size, and currency gets no type at all.
TEST_F(ModifyDialogTest, LoadsTypesSizesAndIndexesOfAMapDatabaseTable) {
  Sql(AccessSpec(),
      "create table [T] ([ID] counter, [OLE_Obr] longbinary, [Foto] longbinary, [Cena] currency, "
      "[Nazev] char(30), [Cislo] numeric(9,0), [Kdy] date, [Ok] bit, [Pozn] memo, [Maly] byte)");
  Sql(AccessSpec(), "create unique index [IX_N] on [T] ([Nazev] desc, [Cislo] desc)");
  Sql(AccessSpec(), "create index [IX_K] on [T] ([Kdy])");
  auto& d = Modify(AccessSpec(), "T");
  EXPECT_EQ(d.RuleKind(), TRuleKind::None);
  std::vector<std::string> types;
  for (int r = 1; r < d.Grid.RowCount(); ++r) types.push_back(d.Grid.Cells(1, r) + "/" + d.Grid.Cells(2, r));
  EXPECT_EQ(types, (std::vector<std::string>{"Autoinc/", "OLE objekt/", "Foto/", "/", "Text/30",
                                             "Desetinné číslo (Numeric)/9", "Datum/", "Ano/ne/", "Memo/",
                                             "Malé číslo (Byte)/"}));
  ASSERT_EQ(d.IndexesLB.Items, (std::vector<std::string>{"IX_N", "IX_K"}));
  EXPECT_EQ(d.IndexesLB.ItemIndex(), 0);
  EXPECT_EQ(d.IndexList[0]->Fields, "Nazev;Cislo");
  // A desc column gives ipDescending, and both loaded indexes are marked ipNullsAllowed.
  EXPECT_EQ(d.IndexList[0]->Flags, ipUnique | ipDescending | ipNullsAllowed);
  EXPECT_EQ(d.IndexList[1]->Flags, ipNullsAllowed);
  // the currency row has no type: it cannot be left until one is chosen
  EXPECT_FALSE(d.ValidateRow(4));
  EXPECT_EQ(Info(), "Nebyl zadán typ položky.");
  EXPECT_FALSE(d.ValidateAll());
}

// Loading another table's structure replaces the grid, and FieldMap pairs its fields with the old
// ones by position: K=KOD and N=NAZEV, while POCET gets no row.
TEST_F(ModifyDialogTest, LoadingAnotherTableKeepsTheSourcesByPosition) {
  MakeObce(AccessSpec());
  Sql(AccessSpec(), "create table [VZOR] ([K] char(6), [N] char(50))");
  auto& d = Modify(AccessSpec());
  d.ChooseTable = [&] { return std::optional<std::string>("VZOR;" + AccessSpec()); };
  PressButton(d, "LoadStructBtn");
  EXPECT_EQ(d.DataRows(), 2);
  EXPECT_EQ(d.Grid.Cells(0, 2) + "|" + d.Grid.Cells(2, 2), "N|50");
  EXPECT_EQ(d.FieldMap, (std::vector<std::string>{"K=KOD", "N=NAZEV"}));
  // a table that does not exist: the error is shown, the grid stays
  d.ChooseTable = [&] { return std::optional<std::string>("NENI;" + AccessSpec()); };
  backend_.OnMessageType(TMsgDlgType::mtError, "OK");
  PressButton(d, "LoadStructBtn");
  EXPECT_EQ(Messages("error").size(), 1u);
  EXPECT_EQ(d.DataRows(), 2);
}

// The dBase template switches the name rules, so the 17-character name that passed before now
// fails, but the pick list keeps its 14 types.
TEST_F(ModifyDialogTest, ATemplateLoadedInNewTableModeSwitchesTheRulesButNotThePickList) {
  MakeObce(DBaseSpec(), "VZOR");
  auto& d = Fresh();
  Row(1, "Dlouhy_nazev_pole", "Text", "10");
  EXPECT_TRUE(d.ValidateCell(0, 1));
  d.ChooseTable = [&] { return std::optional<std::string>("VZOR;" + DBaseSpec()); };
  PressButton(d, "LoadStructBtn");
  EXPECT_EQ(d.RuleKind(), TRuleKind::DBase);
  EXPECT_EQ(d.Grid.Column(1).PickList.size(), 14u);
  Row(1, "Dlouhy_nazev_pole", "Text", "10");
  EXPECT_FALSE(d.ValidateCell(0, 1));
}

// Excel and Paradox specs are refused in Prepare with a TTableError whose text names the kind; a
// missing dBase table raises EPazError.
TEST_F(ModifyDialogTest, ExcelAndParadoxTablesAreRefusedNamingTheKind) {
  for (const auto& [spec, word] : {std::pair<std::string, std::string>{"Excel 8.0;" + (dir_ / "a.xls"), "Excel"},
                                   {"Paradox 7.X;" + dir_.path(), "Paradox"}}) {
    TTableStructDialog d;
    try {
      d.Prepare("List1;" + spec, false);
      ADD_FAILURE() << "no error for " << spec;
    } catch (const TTableError& e) {
      EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  }
  TTableStructDialog d;
  EXPECT_THROW(d.Prepare("NENI;" + DBaseSpec(), false), EPazError);
}

// The index page and the index editor, played through the headless user.
class IndexPageTest : public StructDialogTest {
 protected:
  TTableStructDialog& WithFields() {
    auto& d = Fresh();
    Row(1, "KOD", "Text", "6");
    Row(2, "NAZEV", "Text", "40");
    Row(3, "POCET", "Dlouhé celé číslo (Integer)");
    return d;
  }
  // The handler downcasts the form and runs the script when the dialog opens it.
  void OnIndexDialog(std::function<void(TIndexDialog&)> play) {
    backend_.OnForm("IndexDialog", [play](TForm& f) { play(static_cast<TIndexDialog&>(f)); });
  }
};

// The name is trimmed, and the fields come in list order although POCET was clicked first; the
// flags hold primary and descending but not unique.
TEST_F(IndexPageTest, NewEditAndDeleteIndexes) {
  auto& d = WithFields();
  d.FormShow(d);
  EXPECT_FALSE(d.EditIndexBtn.Enabled());
  OnIndexDialog([](TIndexDialog& x) {
    EXPECT_EQ(x.Caption(), "Vložení nového indexu");
    EXPECT_EQ(x.SrcList.Items, (std::vector<std::string>{"KOD", "NAZEV", "POCET"}));
    EnterText(x, "IndexNameEdit", "  IX1 ");
    x.SrcList.ClickItem(2);
    x.SrcList.ClickItem(0, ssCtrl);
    PressButton(x, "IncludeBtn");
    EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"KOD", "POCET"}));
    x.DescendingCB.Click();
    x.PrimaryCB.Click();
    PressButton(x, "OKBtn");
  });
  PressButton(d, "NewIndexBtn");
  ASSERT_EQ(d.IndexList.size(), 1u);
  EXPECT_EQ(d.IndexList[0]->Name, "IX1");
  EXPECT_EQ(d.IndexList[0]->Fields, "KOD;POCET");
  EXPECT_EQ(d.IndexList[0]->Flags, ipPrimary | ipDescending);
  EXPECT_EQ(d.IndexesLB.Items, (std::vector<std::string>{"IX1"}));
  EXPECT_TRUE(d.EditIndexBtn.Enabled());

  // editing shows the record back and keeps its name in another case
  OnIndexDialog([](TIndexDialog& x) {
    EXPECT_EQ(x.Caption(), "Upravení indexu");
    EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"KOD", "POCET"}));
    EXPECT_TRUE(x.DescendingCB.Checked());
    EXPECT_FALSE(x.UniqueCB.Checked());
    // A rename to another case of the same name is accepted and shown in the list.
    EnterText(x, "IndexNameEdit", "ix1");
    PressButton(x, "OKBtn");
  });
  PressButton(d, "EditIndexBtn");
  EXPECT_EQ(d.IndexesLB.Items, (std::vector<std::string>{"ix1"}));

  // a cancelled new index leaves nothing behind
  OnIndexDialog([](TIndexDialog& x) { PressEsc(x); });
  PressButton(d, "NewIndexBtn");
  EXPECT_EQ(d.IndexList.size(), 1u);

  OnIndexDialog([](TIndexDialog& x) {
    EnterText(x, "IndexNameEdit", "IX2");
    PressButton(x, "IncAllBtn");
    PressButton(x, "OKBtn");
  });
  PressButton(d, "NewIndexBtn");
  // A new index is added at the end and selected; deleting it leaves ix1 as the selected item.
  EXPECT_EQ(d.IndexesLB.ItemIndex(), 1);
  PressButton(d, "DelIndexBtn");
  EXPECT_EQ(d.IndexesLB.Items, (std::vector<std::string>{"ix1"}));
  EXPECT_EQ(d.IndexesLB.ItemIndex(), 0);
  EXPECT_EQ(d.IndexList.size(), 1u);

  // the index buttons wait for a grid whose rows all pass
  Row(2, "", "Text", "40");
  PressButton(d, "NewIndexBtn");  // no form shows: an unscripted one would raise
  EXPECT_EQ(Info(), "Nebyl zadán název položky.");
}

// CheckOk refuses a blank name, a name another index already holds in any case, and an empty field
// list; an index may keep its own name in any case.
TEST_F(IndexPageTest, ChecksOfOk) {
  auto& d = WithFields();
  d.IndexesLB.AddItem("IX1");
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"IX1", "KOD", 0}));
  d.IndexesLB.AddItem("IX2");
  d.IndexList.push_back(std::make_unique<TIndexParam>(TIndexParam{"IX2", "NAZEV", 0}));
  struct {
    std::string opened, name;
    bool fields;
    std::string error;
  } cases[] = {
      {"", "   ", true, "Nebyl zadán název indexu"},
      {"", "ix2", true, "Index 'ix2' již existuje"},
      {"IX1", "IX2", true, "Index 'IX2' již existuje"},
      {"IX1", "ix1", true, ""},
      {"IX1", "IX1", true, ""},
      {"", "IX3", false, "Nebyla zadána žádná indexovaná položka"},
      {"", "IX3", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened + " -> " + c.name);
    TIndexDialog x(d);
    // An empty opened name loads a new index; otherwise KOD is its field.
    x.Load(TIndexParam{c.opened, c.opened.empty() ? "" : "KOD", 0});
    x.IndexNameEdit.SetText(c.name);
    if (!c.fields) x.DstList.ClearItems();
    // Fills an empty field list so that only the name is tested.
    if (c.fields && x.DstList.Count() == 0) x.DstList.AddItem("POCET");
    if (c.error.empty()) {
      EXPECT_NO_THROW(x.CheckOk());
    } else {
      try {
        x.CheckOk();
        ADD_FAILURE() << "passed";
      } catch (const TTableError& e) {
        EXPECT_EQ(e.what(), c.error);
      }
    }
  }
  // through the dialog: the message is shown and the dialog stays open
  backend_.OnMessageType(TMsgDlgType::mtError, "OK", true);
  OnIndexDialog([](TIndexDialog& x) {
    PressButton(x, "OKBtn");
    EXPECT_EQ(x.ModalResult(), 0);
    EnterText(x, "IndexNameEdit", "IX3");
    PressButton(x, "OKBtn");
    EXPECT_EQ(x.ModalResult(), 0);
    PressButton(x, "IncAllBtn");
    PressButton(x, "OKBtn");
  });
  d.IndexesLB.SetItemIndex(-1);
  PressButton(d, "NewIndexBtn");
  // The shown messages end with a period that the exception texts lack; IncAllBtn takes every
  // field in grid order.
  EXPECT_EQ(Messages("error"), (std::vector<std::string>{"Nebyl zadán název indexu.",
                                                          "Nebyla zadána žádná indexovaná položka."}));
  EXPECT_EQ(d.IndexList.back()->Fields, "KOD;NAZEV;POCET");
}

// A source field is available while it is not in DstList; selecting an indexed field next to an
// available one turns IncludeBtn off.
TEST_F(IndexPageTest, ListButtonsAndAvailability) {
  auto& d = WithFields();
  TIndexDialog x(d);
  x.Load(TIndexParam{"IX", "KOD;NAZEV", ipDescending});
  x.Show();
  EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"KOD", "NAZEV"}));
  EXPECT_TRUE(x.DescendingCB.Checked());
  EXPECT_FALSE(x.IsAvailable(0));
  EXPECT_TRUE(x.IsAvailable(2));
  EXPECT_FALSE(x.IncludeBtn.Enabled());  // nothing selected
  // one available and one indexed field selected: ">" is off
  x.SrcList.ClickItem(2);
  EXPECT_TRUE(x.IncludeBtn.Enabled());
  x.SrcList.ClickItem(0, ssCtrl);
  EXPECT_FALSE(x.IncludeBtn.Enabled());
  x.SrcList.ClickItem(0, ssCtrl);
  EXPECT_TRUE(x.IncAllBtn.Enabled());
  x.IncAllBtn.Click();
  EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"KOD", "NAZEV", "POCET"}));
  EXPECT_FALSE(x.IncAllBtn.Enabled());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(x.IsAvailable(i));
  x.ExAllBtn.Click();
  EXPECT_TRUE(x.IncAllBtn.Enabled());
  EXPECT_FALSE(x.ExAllBtn.Enabled());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(x.IsAvailable(i));
  // fields 3 and 1 chosen in that order come over in list order
  x.SrcList.ClickItem(2);
  x.SrcList.ClickItem(0, ssCtrl);
  x.IncludeBtn.Click();
  EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"KOD", "POCET"}));
  // "<" removes the selected ones
  x.DstList.ClickItem(0);
  EXPECT_TRUE(x.ExcludeBtn.Enabled());
  x.ExcludeBtn.Click();
  EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"POCET"}));
}

// Dragging the selected item onto another position moves it there and keeps it selected.
// DropMarker shows the target index, or -1 when the drag comes from the left list. A drag with two
// items selected is refused.
TEST_F(IndexPageTest, ReorderingTheIndexedFieldsByDragging) {
  auto& d = WithFields();
  TIndexDialog x(d);
  x.Load(TIndexParam{"IX", "KOD;NAZEV;POCET", 0});
  x.Show();
  x.DstList.ClickItem(2);
  EXPECT_FALSE(x.DstDragOver(2));  // onto itself
  EXPECT_TRUE(x.DstDragOver(0));
  EXPECT_EQ(DropMarker, 0);
  EXPECT_FALSE(x.DstDragOver(1, /*leftList=*/true));
  EXPECT_EQ(DropMarker, -1);
  x.DstDragDrop(0);
  EXPECT_EQ(x.DstList.Items, (std::vector<std::string>{"POCET", "KOD", "NAZEV"}));
  EXPECT_EQ(x.DstList.ItemIndex(), 0);
  EXPECT_TRUE(x.DstList.Selected(0));
  // two items selected: refused
  x.DstList.ClickItem(1, ssCtrl);
  EXPECT_FALSE(x.DstDragOver(2));
}

TEST_F(StructDialogTest, ASessionScriptCreatesATable) {
  // The script answers the form and the success message by name, and EditTableStructure runs them;
  // KOD and then POZN are created with a memo file, and no handler is left unused.
  LoadSessionScript(backend_, R"(
form TableStructDialog
  cell Grid 0 1 KOD
  pick Grid 1 1 Text
  cell Grid 2 1 6
  key Grid Enter
  cell Grid 0 2 POZN
  pick Grid 1 2 Memo
  press SaveBtn
end
message "Tabulka byla vytvořena" press OK
)");
  EditTableStructure("NOVA;" + DBaseSpec(), true);
  EXPECT_EQ(test::ColumnNames(Cs(DBaseSpec()), "NOVA"), (std::vector<std::string>{"KOD", "POZN"}));
  EXPECT_TRUE(std::filesystem::exists(DbfDir() + "/NOVA.dbt"));
  EXPECT_TRUE(backend_.PendingHandlers().empty());
}

}  // namespace
}  // namespace paz
