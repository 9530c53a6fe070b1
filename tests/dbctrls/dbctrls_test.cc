/*
 * Drives the data-aware controls headlessly over a three-row Access table: one form binds a grid,
 * a memo and a navigator to a single data source, and each test attaches the fixture's dataset and
 * opens it. The tests check that the grid and the dataset cursor follow each other, that typing
 * edits or inserts while moving posts, that delete asks for confirmation unless it is turned off,
 * and which navigator buttons each state enables. Stored reads the table through a separate
 * dataset, so it shows only what was written. The last test follows how a data source takes over
 * the dataset's change handler and gives it back.
 */
#include "dbctrls/DBCtrls.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "TestDir.h"
#include "ui/Forms.h"
#include "ui/Headless.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

using db::TDataSetState;

class TDataForm : public TForm {
 public:
  // The body runs after all four members are built, so the controls can take Source's address even
  // though it is declared last; no dataset is attached yet.
  TDataForm() : TForm(nullptr, "DataForm") {
    Grid.SetDataSource(&Source);
    Memo.SetDataSource(&Source);
    Memo.DataField = "Nazev";
    Navigator.SetDataSource(&Source);
  }
  TDBGrid Grid{this, "Grid"};
  TDBMemo Memo{this, "Memo"};
  TDBNavigator Navigator{this, "Navigator"};
  TDataSource Source{this, "Source"};
};

class DBControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty database file is created in the test directory and then reached through the Access
    // alias form of the connection string.
    const std::string mdb = dir_ / "data.mdb";
    db::TCatalog().Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    cs_ = ConnectionStringOf("Access;" + mdb);
    db::ExecuteSql(cs_, "create table [Hodnoty] ([Kod] char(4), [Nazev] char(20))");
    // Each literal holds Kod and Nazev split at the bar; SqlText quotes both for the insert.
    for (const char* row : {"R|Řeka", "P|Potok", "K|Kanál"}) {
      std::string s = row;
      size_t bar = s.find('|');
      db::ExecuteSql(cs_, "insert into [Hodnoty] ([Kod], [Nazev]) values (" +
                              SqlText(s.substr(0, bar)) + ", " + SqlText(s.substr(bar + 1)) + ")");
    }
    // The dataset is set up but left closed, so tests can check the controls' closed state before
    // Open.
    ds_.SetConnectionString(cs_);
    ds_.SetCommandText("select * from [Hodnoty]");
    form_.ShowModeless();
  }

  // Closing first lets the command text change; a where text must start with a space because it is
  // appended as is.
  void Open(const std::string& where = "") {
    ds_.Close();
    ds_.SetCommandText("select * from [Hodnoty]" + where);
    ds_.Open();
  }

  // The grid's data rows as "Kod|Nazev" joined by ";".
  std::string GridRows() const {
    std::string out;
    // Row 0 holds the titles and column 0 the row indicator, so both loops start at 1.
    for (int r = 1; r < form_.Grid.RowCount(); ++r) {
      if (r > 1) out += ";";
      for (int c = 1; c < form_.Grid.ColCount(); ++c)
        out += (c > 1 ? "|" : "") + form_.Grid.Cells(c, r);
    }
    return out;
  }

  std::string Stored() const {
    db::TDataSet ds;
    ds.SetConnectionString(cs_);
    ds.SetCommandText("select [Kod], [Nazev] from [Hodnoty]");
    ds.Open();
    std::string out;
    for (; !ds.Eof(); ds.Next())
      out += (out.empty() ? "" : ";") + ds.Fields(0).AsString() + "|" + ds.Fields(1).AsString();
    return out;
  }

  test::TTestDir dir_;
  // backend_ and scope_ come before form_, so the form is built under the headless backend and
  // destroyed while that backend is still in place; ds_ also outlives the form that shows it.
  THeadlessBackend backend_;
  TUiBackendScope scope_{backend_};
  std::string cs_;
  db::TDataSet ds_;
  TDataForm form_;
};

TEST_F(DBControlsTest, GridFollowsTheDatasetBothWays) {
  form_.Source.SetDataSet(&ds_);
  EXPECT_EQ(form_.Grid.RowCount(), 2);  // closed: titles and one blank row
  EXPECT_EQ(GridRows(), "");
  Open();
  EXPECT_EQ(form_.Grid.Cells(1, 0), "Kod");
  EXPECT_EQ(form_.Grid.Cells(2, 0), "Nazev");
  EXPECT_EQ(GridRows(), "R|Řeka;P|Potok;K|Kanál");
  EXPECT_EQ(form_.Grid.Cells(0, 1), ">");
  EXPECT_EQ(form_.Memo.Text(), "Řeka");

  // Selecting a cell moves the dataset: grid row 3 is record 3, the memo follows, and the >
  // indicator leaves row 1.
  ASSERT_TRUE(form_.Grid.SelectCell(2, 3));
  EXPECT_EQ(ds_.RecNo(), 3);
  EXPECT_EQ(form_.Memo.Text(), "Kanál");
  EXPECT_EQ(form_.Grid.Cells(0, 3), ">");
  EXPECT_EQ(form_.Grid.Cells(0, 1), "");

  form_.Navigator.ClickButton(TNavigateBtn::nbPrior);
  EXPECT_EQ(form_.Grid.Row(), 2);
  // nbPrior moved the cursor to record 2, so Up reaches record 1.
  PlayAction(form_, {"key", "Grid", {"Up"}});
  EXPECT_EQ(ds_.RecNo(), 1);

  Open(" where [Kod]=\"Z\"");
  EXPECT_EQ(form_.Grid.RowCount(), 2);
  // An empty result keeps one blank data row, read as two empty cells joined by |, with no
  // indicator.
  EXPECT_EQ(GridRows(), "|");
  EXPECT_EQ(form_.Grid.Cells(0, 1), "");
}

TEST_F(DBControlsTest, ReadingTheRowsLeavesTheDatasetWhereItWas) {
  int changes = 0;
  form_.Source.OnDataChange = [&](TComponent&, db::TField*) { ++changes; };
  form_.Source.SetDataSet(&ds_);
  // Binding can itself report a change, so the count is reset before Open.
  changes = 0;
  Open();
  EXPECT_EQ(changes, 1);  // the grid's own walk is not heard
  EXPECT_TRUE(ds_.Bof());
  // A reader loop on a dataset that a grid shows still sees every row once.
  std::string read;
  for (; !ds_.Eof(); ds_.Next()) read += ds_.FieldByName("Kod").AsString();
  EXPECT_EQ(read, "RPK");
  EXPECT_TRUE(ds_.Eof());
  // Last on a dataset already past its end keeps Eof set while RecNo reports the last record, 3;
  // SetRecNo(2) then clears both Bof and Eof.
  ds_.Last();
  EXPECT_TRUE(ds_.Eof());
  EXPECT_EQ(ds_.RecNo(), 3);
  ds_.SetRecNo(2);
  EXPECT_FALSE(ds_.Bof());
  EXPECT_FALSE(ds_.Eof());
  EXPECT_EQ(ds_.RecNo(), 2);
}

TEST_F(DBControlsTest, TypingEditsInsertsAndMovingPosts) {
  form_.Source.SetDataSet(&ds_);
  Open();
  PlayAction(form_, {"cell", "Grid", {"2", "2", "Potůček"}});
  EXPECT_EQ(ds_.State(), TDataSetState::Edit);
  EXPECT_EQ(form_.Grid.Cells(0, 2), "I");
  EXPECT_EQ(form_.Memo.Text(), "Potůček");
  EXPECT_EQ(Stored(), "R|Řeka;P|Potok;K|Kanál");
  ASSERT_TRUE(form_.Grid.SelectCell(1, 1));  // moving posts
  EXPECT_EQ(Stored(), "R|Řeka;P|Potůček;K|Kanál");

  PlayAction(form_, {"set", "Memo", {"Veletok"}});
  PlayAction(form_, {"key", "Grid", {"Esc"}});  // cancels
  EXPECT_EQ(form_.Grid.Cells(2, 1), "Řeka");

  // Down past the last row starts a new one, shown after the last.
  ASSERT_TRUE(form_.Grid.SelectCell(1, 3));
  PlayAction(form_, {"key", "Grid", {"Down"}});
  EXPECT_EQ(ds_.State(), TDataSetState::Insert);
  // Five grid rows: the title row, three records and the new one.
  EXPECT_EQ(form_.Grid.RowCount(), 5);
  EXPECT_EQ(form_.Grid.Cells(0, 4), "*");
  PlayAction(form_, {"cell", "Grid", {"1", "4", "J"}});
  PlayAction(form_, {"set", "Memo", {"Jezero"}});
  EXPECT_EQ(form_.Grid.Cells(2, 4), "Jezero");
  // Moving up posts the new row, which is stored after the other three.
  PlayAction(form_, {"key", "Grid", {"Up"}});
  EXPECT_EQ(Stored(), "R|Řeka;P|Potůček;K|Kanál;J|Jezero");
  EXPECT_EQ(GridRows(), "R|Řeka;P|Potůček;K|Kanál;J|Jezero");

  // An untouched new row is dropped when the user moves away.
  PlayAction(form_, {"key", "Grid", {"Insert"}});
  ASSERT_TRUE(form_.Grid.SelectCell(1, 1));
  // Still four records: the inserted row was never touched, so moving away drops it instead of
  // posting it.
  EXPECT_EQ(ds_.RecordCount(), 4);
}

TEST_F(DBControlsTest, MemoOnEmptyResultStartsARow) {
  form_.Source.SetDataSet(&ds_);
  // Setting the memo while the dataset is closed is refused with EUiError.
  EXPECT_THROW(PlayAction(form_, {"set", "Memo", {"x"}}), EUiError);  // closed
  int inserts = 0;
  // AfterInsert fills Kod, so a row started from the memo carries N beside the typed Nazev.
  ds_.AfterInsert = [&](db::TDataSet& ds) {
    ++inserts;
    ds.FieldByName("Kod").SetAsString("N");
  };
  Open(" where [Kod]=\"Z\"");
  EXPECT_EQ(form_.Memo.Text(), "");
  PlayAction(form_, {"set", "Memo", {"Nový"}});
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(form_.Grid.Cells(1, 1) + "|" + form_.Grid.Cells(2, 1), "N|Nový");
  form_.Navigator.ClickButton(TNavigateBtn::nbPost);
  EXPECT_EQ(Stored(), "R|Řeka;P|Potok;K|Kanál;N|Nový");

  // Bound to a field the table lacks, the memo shows nothing and refuses input.
  form_.Memo.DataField = "Chybi";
  EXPECT_EQ(form_.Memo.Text(), "");
  EXPECT_THROW(PlayAction(form_, {"set", "Memo", {"x"}}), EUiError);
}

TEST_F(DBControlsTest, DeleteAsksUnlessConfirmationIsOff) {
  form_.Source.SetDataSet(&ds_);
  Open();
  // The backend answers the prompt with Cancel, so Ctrl+Delete deletes nothing.
  backend_.OnMessage("Smazat záznam?", "Cancel");
  PlayAction(form_, {"key", "Grid", {"Delete", "ctrl"}});
  PlayAction(form_, {"key", "Grid", {"Delete"}});  // without Ctrl: nothing
  EXPECT_EQ(ds_.RecordCount(), 3);
  backend_.OnMessage("Smazat záznam?", "OK");
  // With OK as the answer, the navigator deletes the current record R; both prompts are logged,
  // and the first has the confirmation type.
  form_.Navigator.ClickButton(TNavigateBtn::nbDelete);
  EXPECT_EQ(GridRows(), "P|Potok;K|Kanál");
  ASSERT_EQ(backend_.Messages().size(), 2u);
  EXPECT_EQ(backend_.Messages()[0].Type, "confirmation");

  // With confirmation off on both controls no message is added; the grid deletes P and the
  // navigator deletes K, which empties the table and disables the delete button.
  form_.Grid.ConfirmDelete = false;
  form_.Navigator.ConfirmDelete = false;
  PlayAction(form_, {"key", "Grid", {"Delete", "ctrl"}});
  form_.Navigator.ClickButton(TNavigateBtn::nbDelete);
  EXPECT_EQ(backend_.Messages().size(), 2u);
  EXPECT_EQ(Stored(), "");
  EXPECT_FALSE(form_.Navigator.ButtonEnabled(TNavigateBtn::nbDelete));
}

TEST_F(DBControlsTest, NavigatorButtonsFollowTheState) {
  using B = TNavigateBtn;
  // enabled() writes one digit per button, in this order.
  const B all[] = {B::nbFirst, B::nbPrior,  B::nbNext, B::nbLast,   B::nbInsert,
                   B::nbDelete, B::nbEdit,  B::nbPost, B::nbCancel, B::nbRefresh};
  auto enabled = [&] {
    std::string s;
    for (B b : all) s += form_.Navigator.ButtonEnabled(b) ? '1' : '0';
    return s;
  };
  form_.Source.SetDataSet(&ds_);
  EXPECT_EQ(enabled(), "0000000000");  // closed
  Open();
  // On the first row First and Prior are off; Post and Cancel stay off until an edit or insert
  // starts.
  EXPECT_EQ(enabled(), "0011111001");  // first row
  form_.Navigator.ClickButton(B::nbNext);
  EXPECT_EQ(enabled(), "1111111001");
  form_.Navigator.ClickButton(B::nbLast);
  EXPECT_EQ(enabled(), "1100111001");
  form_.Navigator.ClickButton(B::nbEdit);
  // In Edit, the Edit button is off and Post and Cancel are on; Insert below gives the same set.
  EXPECT_EQ(enabled(), "1100110111");
  form_.Navigator.ClickButton(B::nbCancel);
  form_.Navigator.ClickButton(B::nbInsert);
  EXPECT_EQ(enabled(), "1100110111");
  form_.Navigator.ClickButton(B::nbCancel);
  Open(" where [Kod]=\"Z\"");
  EXPECT_EQ(enabled(), "0000100001");  // empty

  // Clicking a disabled button, or a hidden one as below, throws EUiError rather than doing
  // nothing.
  EXPECT_THROW(form_.Navigator.ClickButton(B::nbPost), EUiError);
  form_.Navigator.VisibleButtons[static_cast<int>(B::nbInsert)] = false;
  EXPECT_THROW(form_.Navigator.ClickButton(B::nbInsert), EUiError);

  // Refresh shows rows another dataset wrote.
  db::ExecuteSql(cs_, "insert into [Hodnoty] ([Kod], [Nazev]) values (\"Z\", \"Zátoka\")");
  form_.Navigator.ClickButton(B::nbRefresh);
  EXPECT_EQ(GridRows(), "Z|Zátoka");
}

// While bound, a data source puts its own OnDataChange on the dataset and restores the owner's
// handler when unbound or destroyed; the owner's handler is called throughout.
TEST(DataSource, BorrowsAndReturnsTheDatasetHandler) {
  db::TDataSet ds;
  int owner = 0, heard = 0;
  ds.OnDataChange = [&](db::TDataSet&, db::TField*) { ++owner; };
  auto grid = std::make_unique<TDBGrid>(nullptr, "G");
  {
    TDataSource source(nullptr, "S");
    source.OnDataChange = [&](TComponent&, db::TField*) { ++heard; };
    source.SetDataSet(&ds);
    ds.OnDataChange(ds, nullptr);
    EXPECT_EQ(owner, 1);  // still told while borrowed
    EXPECT_EQ(heard, 2);  // the binding, then the change
    {
      auto memo = std::make_unique<TDBMemo>(nullptr, "M");
      memo->SetDataSource(&source);
    }  // a control may go before its source
    grid->SetDataSource(&source);
    // Unbinding reports once more (heard 3), and the dataset's next change no longer reaches the
    // source.
    source.SetDataSet(nullptr);
    ds.OnDataChange(ds, nullptr);
    EXPECT_EQ(owner, 2);
    EXPECT_EQ(heard, 3);  // the unbinding only
    // Rebinding reports again, which takes heard to 4 before the source is destroyed.
    source.SetDataSet(&ds);
  }  // and a source before its controls
  // Destroying the source detaches the grid and restores the owner's handler, so the next change
  // counts only for the owner.
  EXPECT_EQ(grid->DataSource(), nullptr);
  ds.OnDataChange(ds, nullptr);
  EXPECT_EQ(owner, 3);
  EXPECT_EQ(heard, 4);
}

}  // namespace
}  // namespace paz
