/*
 * Exercises the headless UI controls from the user's side. Each test builds controls on a visible
 * test form under a headless backend scope. It drives them through the calls a script would use
 * (UserSetText, KeyPress, ClickItem, MarkerClick, EditCell, DragRow) and checks both the resulting
 * state and the order and count of events. GridTest adds an editable 4-by-6 string grid, so grid
 * tests start from one header row and five data rows.
 */
#include <gtest/gtest.h>

#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Headless.h"
#include "ui/StdCtrls.h"
#include "ui/TreeView.h"

namespace paz {
namespace {

using namespace std::chrono;

// The backend is declared before the scope and the scope before the form. The form is therefore
// built while the headless backend is installed, and destroyed before the scope ends.
class ControlsTest : public ::testing::Test {
 protected:
  THeadlessBackend backend;
  TUiBackendScope scope{backend};
  TForm form{nullptr, "TestForm"};
  // The form must be visible, because user-level calls on controls of a hidden form throw
  // EUiError, as the edit test shows.
  void SetUp() override { form.SetVisible(true); }
};

TEST_F(ControlsTest, ComponentsAreFoundByNameAndLeaveWithTheirOwner) {
  TPanel panel(&form, "Panel1");
  TEdit edit(&panel, "EditKod");
  EXPECT_EQ(form.FindComponent("editkod"), &edit);  // nested, any letter case
  EXPECT_EQ(edit.ParentForm(), &form);
  EXPECT_EQ(form.FindComponent("Missing"), nullptr);
  {
    // A component owned by the form leaves the lookup as soon as it is destroyed, so the name is
    // free again after the block.
    TButton temporary(&form, "Temp");
    EXPECT_EQ(form.FindComponent("Temp"), &temporary);
  }
  EXPECT_EQ(form.FindComponent("Temp"), nullptr);
  // Create builds a component owned by the form and returns a reference to it. Free destroys it
  // through the owner and removes it from lookup.
  TLabel& created = form.Create<TLabel>("Created");
  EXPECT_EQ(form.FindComponent("Created"), &created);
  form.Free(created);
  EXPECT_EQ(form.FindComponent("Created"), nullptr);
  // A form owned by this one (a picker) keeps its components to itself.
  TForm& picker = form.Create<TForm>("Picker");
  TButton pickerOk(&picker, "PickerOk");
  EXPECT_EQ(form.FindComponent("Picker"), &picker);
  EXPECT_EQ(form.FindComponent("PickerOk"), nullptr);
  EXPECT_EQ(picker.FindComponent("PickerOk"), &pickerOk);
  EXPECT_EQ(pickerOk.ParentForm(), &picker);
}

TEST_F(ControlsTest, EditChangeFiresOnRealChangesAndUserTypingRespectsLimits) {
  TEdit edit(&form, "EditKod");
  std::vector<std::string> changes;
  edit.OnChange = [&](TComponent&) { changes.push_back(edit.Text()); };
  edit.SetText("A1");
  edit.SetText("A1");  // unchanged: no event
  edit.MaxLength = 4;
  // MaxLength also limits user input: "A0015" is cut to its first four characters, "A001", which
  // fires one change.
  edit.UserSetText("A0015");
  edit.SetText("");
  // Length counts characters, not bytes, so ž is one of the four. ž, 1, 2 and 3 each change the
  // text, and 4 and 5 are refused without an event. Backspace then removes the last character,
  // giving ž12.
  for (char32_t c : std::u32string(U"ž12345")) edit.KeyPress(c);
  edit.KeyPress(U'\b');
  EXPECT_EQ(changes, (std::vector<std::string>{"A1", "A001", "", "ž", "ž1", "ž12", "ž123", "ž12"}));
  // A handler swallows a key by setting it to 0, so the space is never inserted and the text stays
  // ž12.
  edit.OnKeyPress = [](TComponent&, char32_t& key) {
    if (key == U' ') key = 0;
  };
  edit.KeyPress(U' ');
  EXPECT_EQ(edit.Text(), "ž12");
  edit.SetEnabled(false);
  EXPECT_THROW(edit.UserSetText("x"), EUiError);
  edit.SetEnabled(true);
  form.SetVisible(false);  // hidden with its form
  EXPECT_THROW(edit.UserSetText("x"), EUiError);
  form.SetVisible(true);
  EXPECT_THROW(edit.ButtonClick(), EUiError);  // no ellipsis button
  int clicks = 0;
  // The ellipsis button has to be made visible before ButtonClick reaches OnButtonClick.
  edit.ButtonVisible = true;
  edit.OnButtonClick = [&](TComponent&) { ++clicks; };
  edit.ButtonClick();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, CheckBoxRadioGroupAndListBox) {
  TCheckBox check(&form, "AllItemShow");
  int clicks = 0;
  check.OnClick = [&](TComponent&) { ++clicks; };
  // Only a real change fires OnClick. The first SetChecked fires and the repeat does not. Click
  // then toggles back to unchecked and fires again, giving two clicks.
  check.SetChecked(true);
  check.SetChecked(true);
  check.Click();
  EXPECT_FALSE(check.Checked());
  EXPECT_EQ(clicks, 2);

  TRadioGroup radio(&form, "RadioGroup1");
  radio.Items = {"Ne", "Ano"};
  radio.SetItemIndex(0);
  // Items are clicked by caption. An unknown caption is a UI error, while an index out of range is
  // a list error.
  radio.ClickItem("Ano");
  EXPECT_EQ(radio.ItemIndex(), 1);
  EXPECT_THROW(radio.ClickItem("Možná"), EUiError);
  EXPECT_THROW(radio.SetItemIndex(2), EListError);

  TListBox list(&form, "SrcList");
  list.Items = {"ID", "NAZEV", "POZN"};
  list.MultiSelect = true;
  // With MultiSelect, Ctrl adds to the selection, while a plain click replaces the selection with
  // the clicked item alone.
  list.ClickItem(0);
  list.ClickItem(2, ssCtrl);
  EXPECT_EQ(list.SelCount(), 2);
  list.ClickItem(1);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_TRUE(list.Selected(1));
  // Deleting an item above the selection shifts both ItemIndex and the selected flag down, so item
  // 1 becomes item 0.
  list.DeleteItem(0);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_TRUE(list.Selected(0));
}

TEST_F(ControlsTest, DateEditReadsAndWritesCzechDates) {
  // The shown form is normalised: spaces and leading zeros are dropped, so " 01. 02. 2003 " shows
  // as 1.2.2003. Days are checked against the month and leap years (29.2.2024 passes, 29.2.2023
  // and 31.4.2020 fail). Month 13, other separators, empty text and trailing junk throw EPazError.
  const struct {
    const char* text;
    const char* shown;  // nullptr: not a date
  } cases[] = {
      {"12.12.2026", "12.12.2026"}, {"1.2.2003", "1.2.2003"}, {" 01. 02. 2003 ", "1.2.2003"},
      {"29.2.2024", "29.2.2024"},   {"29.2.2023", nullptr},   {"31.4.2020", nullptr},
      {"12.13.2020", nullptr},      {"12/12/2020", nullptr},  {"", nullptr},
      {"1.2.3x", nullptr}};
  TDateEdit date(&form, "Datum");
  for (const auto& c : cases) {
    if (c.shown) {
      date.SetText(c.text);
      EXPECT_EQ(date.Text(), c.shown) << c.text;
    } else {
      EXPECT_THROW(date.SetText(c.text), EPazError) << c.text;
    }
  }
  int changes = 0;
  date.OnChange = [&](TComponent&) { ++changes; };
  // UserSetText parses the text into Date as a calendar day and fires OnChange once.
  date.UserSetText("3.4.2025");
  EXPECT_EQ(date.Date(), sys_days(year(2025) / 4 / 3));
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, MemoLinesAndText) {
  TMemo memo(&form, "Memo1");
  // Lines are joined with CRLF, so an empty middle line yields two CRLF pairs in a row.
  memo.SetLines({"a", "", "č"});
  EXPECT_EQ(memo.Text(), "a\r\n\r\nč");
  // SetText splits on both LF and CRLF, and a trailing line break does not add an empty last line.
  memo.SetText("x\ny\r\n");
  EXPECT_EQ(memo.Lines(), (TStrings{"x", "y"}));
  memo.Clear();
  EXPECT_TRUE(memo.Lines().empty());
}

TEST_F(ControlsTest, FocusMovesWithEnterAndExitEvents) {
  TEdit a(&form, "A"), b(&form, "B");
  std::vector<std::string> events;
  a.OnEnter = [&](TComponent&) { events.push_back("enter A"); };
  a.OnExit = [&](TComponent&) { events.push_back("exit A"); };
  b.OnEnter = [&](TComponent&) { events.push_back("enter B"); };
  // Typing into a control moves focus there first. Typing into B therefore exits A before entering
  // B.
  a.UserSetText("1");
  b.UserSetText("2");
  EXPECT_EQ(events, (std::vector<std::string>{"enter A", "exit A", "enter B"}));
  EXPECT_TRUE(b.Focused());
}

class GridTest : public ControlsTest {
 protected:
  // Base members are built first, so the grid is created with the fixture's form as its owner.
  TStringGrid grid{&form, "Grid"};
  void SetUp() override {
    ControlsTest::SetUp();
    grid.SetColCount(4);
    grid.SetRowCount(6);  // header and five data rows
    // EditCell needs editing switched on; the editing test switches it off at its end to check the
    // refusal.
    grid.Options |= goEditing;
  }
  // Row 0 is scanned too, so a marked header would appear in the result.
  std::vector<int> Marked() const {
    std::vector<int> rows;
    for (int r = 0; r < grid.RowCount(); ++r)
      if (grid.IsMarked(r)) rows.push_back(r);
    return rows;
  }
};

TEST_F(GridTest, MarkerColumnClicks) {
  struct TClick {
    int row;
    TShiftState shift;
  };
  const struct {
    const char* what;
    std::vector<TClick> clicks;
    std::vector<int> marked;
    int changes;
  } cases[] = {
      {"plain click marks", {{2, 0}}, {2}, 1},
      {"plain click on a marked row clears", {{2, 0}, {2, 0}}, {}, 2},
      {"plain click clears the others", {{2, 0}, {4, ssCtrl}, {3, 0}}, {3}, 3},
      {"ctrl toggles", {{2, 0}, {4, ssCtrl}, {2, ssCtrl}}, {4}, 3},
      {"shift marks a range", {{2, 0}, {5, ssShift}}, {2, 3, 4, 5}, 2},
      {"shift upwards", {{4, 0}, {1, ssShift}}, {1, 2, 3, 4}, 2},
      {"header marks all", {{3, 0}, {0, 0}}, {1, 2, 3, 4, 5}, 2},
      {"header again clears all", {{0, 0}, {0, 0}}, {}, 2},
      {"ctrl click marks an unmarked row", {{2, ssCtrl}}, {2}, 1},
  };
  // Each case starts with no marks, and every click in these cases fires OnSelectChange once. For
  // example, 2, then Ctrl+4, then a plain click on 3 leaves only row 3 marked after three events.
  // Shift marks the range from the previous click in either direction. Clicking header row 0 marks
  // rows 1 to 5, and clicking it again clears them.
  for (const auto& c : cases) {
    grid.ClearMarks();
    int changes = 0;
    grid.OnSelectChange = [&](TComponent&) { ++changes; };
    for (const TClick& click : c.clicks) grid.MarkerClick(click.row, click.shift);
    EXPECT_EQ(Marked(), c.marked) << c.what;
    EXPECT_EQ(changes, c.changes) << c.what;
    // The handler refers to this iteration's counter, so it is dropped before that counter goes
    // out of scope.
    grid.OnSelectChange = nullptr;
  }
}

TEST_F(GridTest, EditingFiresSelectAndSetEditTextInOrder) {
  std::vector<std::string> events;
  grid.OnSelectCell = [&](TComponent&, int c, int r, bool& can) {
    events.push_back("select " + std::to_string(c) + "," + std::to_string(r));
    // Refusing the cursor on row 5 makes EditCell return false there without calling
    // OnSetEditText, and the cursor stays on row 3.
    can = r != 5;  // the last row refuses the cursor
  };
  // The attribute grid's rule: a value is cut before its first ";" and trimmed.
  grid.OnSetEditText = [&](TComponent&, int c, int r, const std::string& value) {
    events.push_back("set " + value);
    // find returns npos when there is no ';', and substr then keeps the whole value.
    std::string cut = value.substr(0, value.find(';'));
    cut.erase(0, cut.find_first_not_of(' '));
    // For an all-space value, find_last_not_of gives npos, and npos + 1 wraps to 0, so erasing
    // from 0 leaves the already empty string empty.
    cut.erase(cut.find_last_not_of(' ') + 1);
    // The cell is written back only when the value changed: " 3 " becomes "3" and "1;stav" becomes
    // "1".
    if (cut != value) grid.SetCells(c, r, cut);
  };
  grid.OnEditChange = [&](TComponent&, int, int) { events.push_back("change"); };
  EXPECT_TRUE(grid.EditCell(2, 3, " 3 "));
  // The second edit of the same cell does not call OnSelectCell again, because the cursor is
  // already on that cell.
  EXPECT_TRUE(grid.EditCell(2, 3, "1;stav"));
  EXPECT_FALSE(grid.EditCell(2, 5, "x"));
  EXPECT_EQ(grid.Cells(2, 3), "1");
  EXPECT_EQ(grid.Cells(2, 5), "");
  EXPECT_EQ(events, (std::vector<std::string>{"select 2,3", "set  3 ", "change", "set 1;stav",
                                              "change", "select 2,5"}));
  EXPECT_EQ(grid.Row(), 3);
  // With two fixed columns, column 1 is no longer editable.
  grid.FixedCols = 2;
  EXPECT_THROW(grid.EditCell(1, 2, "x"), EUiError);  // fixed column
  grid.Column(3).ReadOnly = true;
  EXPECT_THROW(grid.EditCell(3, 2, "x"), EUiError);
  grid.Options &= ~goEditing;
  EXPECT_THROW(grid.EditCell(2, 2, "x"), EUiError);
  // Column 4 lies outside the four columns 0 to 3.
  EXPECT_THROW(grid.Cells(4, 0), EListError);
}

TEST_F(GridTest, PickListIsFilledWhenItDropsDown) {
  grid.Column(2).DropDownRows = 5;
  int drops = 0;
  // The list is dropped down on each ChoosePick, so the handler runs three times, including for
  // the call that fails. Each time it refills the column's list from the field name in column 0 of
  // that row.
  grid.OnPickListDropdown = [&](TComponent&, int col, int row) {
    ++drops;
    TStrings& list = grid.Column(col).PickList;
    list.clear();
    if (grid.Cells(0, row) == "STAV_ID") list = {"0;nerozlišeno", "1;stav", "2;návrh", "3;výhled"};
  };
  grid.SetCells(0, 1, "STAV_ID");
  EXPECT_TRUE(grid.ChoosePick(2, 1, "2;návrh"));
  EXPECT_EQ(grid.Cells(2, 1), "2;návrh");
  // An integer picks by position in the refilled list, so 3 is the fourth entry.
  EXPECT_TRUE(grid.ChoosePick(2, 1, 3));
  EXPECT_EQ(grid.Cells(2, 1), "3;výhled");
  EXPECT_THROW(grid.ChoosePick(2, 2, "1;stav"), EUiError);  // another field: empty list
  EXPECT_EQ(drops, 3);
  // A column without a button style has no list to drop down.
  grid.Column(2).ButtonStyle = TColumnButtonStyle::cbsNone;
  EXPECT_THROW(grid.DropDown(2, 1), EUiError);
}

TEST_F(GridTest, EllipsisOnlyWhereTheColumnHasOne) {
  grid.Column(1).ButtonStyle = TColumnButtonStyle::cbsEllipsis;
  std::vector<std::pair<int, int>> clicked;
  grid.OnElippsisclicked = [&](TComponent&, int c, int r) { clicked.emplace_back(c, r); };
  // Column 1 has an ellipsis and reports its click with column and row. Column 2 has none, so its
  // click throws and is not recorded.
  grid.EditButtonClick(1, 4);
  EXPECT_THROW(grid.EditButtonClick(2, 4), EUiError);
  EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{1, 4}}));
}

TEST_F(GridTest, RowOperationsKeepTheOtherRows) {
  // Column 1 holds each row's original number, and the helper prints empty cells as _. MoveRow
  // removes a row and reinserts it at the target, so moving row 5 to 1 turns 0_2345 into 05_234.
  for (int r = 0; r < 6; ++r) grid.SetCells(1, r, std::to_string(r));
  auto column = [&] {
    std::string s;
    for (int r = 0; r < grid.RowCount(); ++r)
      s += grid.Cells(1, r).empty() ? "_" : grid.Cells(1, r);
    return s;
  };
  grid.InsertRow(2);
  EXPECT_EQ(column(), "01_2345");
  grid.DeleteRow(1);
  EXPECT_EQ(column(), "0_2345");
  grid.MoveRow(5, 1);
  EXPECT_EQ(column(), "05_234");
  grid.MoveRow(1, 4);
  EXPECT_EQ(column(), "0_2354");
  // Shrinking drops trailing rows and growing adds empty ones, so the new row 3 shows as _.
  grid.SetRowCount(3);
  EXPECT_EQ(column(), "0_2");
  grid.SetRowCount(4);
  EXPECT_EQ(column(), "0_2_");
  grid.SetRowCount(1);
  grid.DeleteRow(0);  // the last row is emptied, not removed
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(column(), "_");
}

TEST_F(GridTest, MarksStayOnTheirRowsWhenRowsMove) {
  // Marks belong to rows, not positions. Inserting at 3 pushes mark 4 to 5, and deleting row 2
  // drops its mark and brings 5 back to 4.
  for (int r : {2, 4}) grid.SetMarked(r, true);
  grid.InsertRow(3);
  EXPECT_EQ(Marked(), (std::vector<int>{2, 5}));
  grid.DeleteRow(2);
  EXPECT_EQ(Marked(), (std::vector<int>{4}));
  grid.MoveRow(4, 1);
  EXPECT_EQ(Marked(), (std::vector<int>{1}));
  grid.MoveRow(2, 1);  // the marked row is pushed down by one
  EXPECT_EQ(Marked(), (std::vector<int>{2}));
}

TEST_F(GridTest, ArrowKeysMoveThroughSelectCellUnlessConsumed) {
  std::vector<std::string> visits;
  grid.OnSelectCell = [&](TComponent&, int c, int r, bool&) {
    visits.push_back(std::to_string(c) + "," + std::to_string(r));
  };
  // SetCurrent moves the cursor without calling OnSelectCell, so only the up and right moves are
  // visited.
  grid.SetCurrent(1, 5);
  grid.KeyDown(vkDown);  // the last row: nowhere to go
  grid.KeyDown(vkUp);
  grid.KeyDown(vkRight);
  grid.SetCurrent(1, 1);
  grid.KeyDown(vkLeft);  // into the fixed column: no
  grid.KeyDown(vkUp);    // into the header: no
  // Setting the key to 0 consumes it, so the grid does not move down.
  grid.OnKeyDown = [](TComponent&, uint16_t& key, TShiftState) {
    if (key == vkDown) key = 0;
  };
  grid.KeyDown(vkDown);
  EXPECT_EQ(visits, (std::vector<std::string>{"1,4", "2,4"}));
}

TEST_F(GridTest, DraggingARow) {
  // The drop handler moves grid.Row(), so the checks hold only because DragRow makes the dragged
  // row current before its events. Dragging row 2 to 4 therefore carries "dva" into row 4, and the
  // cursor follows it.
  grid.SetCurrent(1, 1);
  std::vector<std::string> events;
  grid.OnDragOver = [&](TComponent&, int, int row, bool& accept) {
    // A drop is accepted only on a data row other than the current one.
    accept = row >= 1 && row != grid.Row();
    events.push_back("over " + std::to_string(row));
  };
  grid.OnDragDrop = [&](TComponent&, int, int row) {
    grid.MoveRow(grid.Row(), row);
    grid.SetCurrent(grid.Col(), row);
    events.push_back("drop " + std::to_string(row));
  };
  grid.SetCells(1, 2, "dva");
  EXPECT_TRUE(grid.DragRow(2, 4));
  EXPECT_EQ(grid.Cells(1, 4), "dva");
  EXPECT_EQ(grid.Row(), 4);
  EXPECT_FALSE(grid.DragRow(3, 3));  // over its own row
  EXPECT_EQ(events, (std::vector<std::string>{"over 4", "drop 4", "over 3"}));
}

TEST_F(ControlsTest, TreeNodesOrderSelectionAndClicks) {
  TTreeView tree(&form, "TL");
  TTreeNode& doprava = tree.AddChild(nullptr, "Doprava");
  TTreeNode& silnice = tree.AddChild(&doprava, "A001 Silnice");
  TTreeNode& leaf = tree.AddChild(&silnice, "Silnice I. třídy (SilniceL)");
  tree.AddChild(&doprava, "A002 Železnice");
  TTreeNode& voda = tree.AddChild(nullptr, "Voda");
  std::vector<std::string> order;
  // GetNext walks depth first: a node, then its children, then its next sibling.
  for (TTreeNode* n = tree.GetFirstNode(); n; n = n->GetNext()) order.push_back(n->Text);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Doprava", "A001 Silnice", "Silnice I. třídy (SilniceL)",
                                      "A002 Železnice", "Voda"}));
  // Top-level nodes are at level 0, so the leaf under two parents is at level 2.
  EXPECT_EQ(leaf.Level(), 2);
  // FindPath matches one node text per level. The second path fails because Voda has no such
  // child.
  EXPECT_EQ(tree.FindPath({"Doprava", "A001 Silnice", "Silnice I. třídy (SilniceL)"}), &leaf);
  EXPECT_EQ(tree.FindPath({"Voda", "A001 Silnice"}), nullptr);

  EXPECT_THROW(tree.ClickNode(leaf), EUiError);  // its branch is collapsed
  int changes = 0, clicks = 0, dbl = 0;
  tree.OnChange = [&](TComponent&) { ++changes; };
  tree.OnClick = [&](TComponent&) { ++clicks; };
  tree.OnDblClick = [&](TComponent&) { ++dbl; };
  // SetSelected expands every ancestor of the node it selects.
  tree.SetSelected(&leaf);
  EXPECT_TRUE(doprava.Expanded());
  EXPECT_TRUE(silnice.Expanded());
  tree.ClickNode(voda);
  tree.DblClickNode(leaf);
  // SetSelected, ClickNode and DblClickNode each change the selection, giving three changes. A
  // double click also counts as a click, so there are two clicks.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(dbl, 1);
  tree.Delete(doprava);  // takes the selected leaf with it
  EXPECT_EQ(tree.Selected(), nullptr);
  // Deleting a node removes its whole subtree, here four nodes, leaving only Voda.
  EXPECT_EQ(tree.NodeCount(), 1);
  tree.Clear();
  EXPECT_EQ(tree.GetFirstNode(), nullptr);
}

TEST_F(ControlsTest, PageControlTabs) {
  TPageControl pages(&form, "PageControl");
  // AddPage takes a name and a caption, and ClickTab finds the tab by its caption.
  TTabSheet& fields = pages.AddPage("Fields", "Položky");
  TTabSheet& indexes = pages.AddPage("Indexes", "Indexy");
  TButton button(&indexes, "NewIndexBtn");
  pages.SetActivePage(&fields);
  // Controls on an inactive page are not showing even though their form is visible.
  EXPECT_FALSE(button.Showing());
  int changes = 0;
  pages.OnChange = [&](TComponent&) { ++changes; };
  pages.ClickTab("Indexy");
  EXPECT_TRUE(button.Showing());
  EXPECT_EQ(pages.ActivePage(), &indexes);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(pages.ClickTab("Jiné"), EUiError);
}

}  // namespace
}  // namespace paz
