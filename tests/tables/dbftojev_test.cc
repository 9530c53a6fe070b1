// The field assignment dialog: its checks, its result list, assignment
// files and its size limits.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "TestDir.h"
#include "tables/DbfToJev.h"
#include "ui/Tools.h"
#include "ui/UserActions.h"

namespace paz::test {
namespace {

using db::TDbfField;

// The source table Zdroj has the fields KOD_OBCE, NAZEV, POPIS and POCET, in that order, and
// source_ stays open on it for every test.
class DbfToJev : public THostTest {
 protected:
  void SetUp() override {
    THostTest::SetUp();
    OpenTable(source_, "Zdroj",
              {TDbfField::Char("KOD_OBCE", 6), TDbfField::Char("NAZEV", 40),
               TDbfField::Char("POPIS", 40), TDbfField::Numeric("POCET", 5)});
  }
  // Targets ID, KOD, NAZEV, TYP, POZN (rows 1..5), column 2 as given.
  void Fill(TDbfToJevDlg& dlg, const std::vector<std::string>& sources) {
    const char* targets[] = {"ID", "KOD", "NAZEV", "TYP", "POZN"};
    dlg.SetTargetCount(5);
    // Rows past the end of sources get an empty column 2, so a short list still fills all five
    // target rows.
    for (int r = 1; r <= 5; ++r)
      dlg.SetRow(r, targets[r - 1], r <= static_cast<int>(sources.size()) ? sources[r - 1] : "");
  }
  std::vector<std::string> Column2(const TDbfToJevDlg& dlg) const {
    std::vector<std::string> out;
    // Starts at grid row 1, so the list lines up with the five target rows that Fill set.
    for (int r = 1; r < dlg.Grid.RowCount(); ++r) out.push_back(dlg.Grid.Cells(2, r));
    return out;
  }
  db::TDataSet source_;
};

struct TCheckCase {
  std::vector<std::string> sources;
  std::string fault;
  std::vector<std::string> list;  // the result when there is no fault
};

// Source names are recognised without regard to letter case and with spaces trimmed, but repeats
// are found only by exact name, so "nazev" and " NAZEV " pass. A name of spaces only counts as
// empty. Rows with an empty source are left out of the list, which holds target=source pairs. The
// fault text names the two rows and has no final full stop.
TEST_F(DbfToJev, ChecksNamesAgainstTheSourceAndRepeats) {
  const TCheckCase cases[] = {
      {{"", "KOD_OBCE", "NAZEV"}, "", {"KOD=KOD_OBCE", "NAZEV=NAZEV"}},
      {{"", "KOD_OBEC"}, "Chybná položka tabulky na řádku 2", {}},
      {{"", "NAZEV", "", "", "NAZEV"}, "Stejná položka tabulky na řádku 2 a 5", {}},
      // Letter case: known to the source, and no repeat for the exact check.
      {{"", "nazev", " NAZEV ", "Popis"}, "", {"KOD=nazev", "NAZEV=NAZEV", "TYP=Popis"}},
      {{"", "", "", "", "  "}, "", {}},
  };
  for (const TCheckCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sources));
    TDbfToJevDlg dlg;
    Fill(dlg, c.sources);
    std::vector<std::string> list;
    // Returns true here even for the cases with a fault; the fault is then read from
    // CheckAssignment.
    ASSERT_TRUE(dlg.RunAssignment(true, source_, list));
    EXPECT_EQ(dlg.CheckAssignment(), c.fault);
    if (c.fault.empty()) {
      EXPECT_EQ(list, c.list);
    }
  }
}

// The scripted form presses OK with rows 2 and 3 both NAZEV. The error is shown and the form stays
// open, so the script can pick POPIS for row 3 and press OK again. Cancel makes RunAssignment
// return false and leaves the list empty.
TEST_F(DbfToJev, OkWithAFaultStaysOpenCancelGivesNothing) {
  TDbfToJevDlg dlg;
  Fill(dlg, {"", "NAZEV", "NAZEV"});
  backend_.OnForm("DbfToJevDlg", {{"press", "OKBtn"},
                                  {"expect", "Grid", {"cell", "2", "3", "NAZEV"}},
                                  {"pick", "Grid", {"2", "3", "POPIS"}},
                                  {"press", "OKBtn"}});
  std::vector<std::string> list;
  EXPECT_TRUE(dlg.RunAssignment(false, source_, list));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Stejná položka tabulky na řádku 2 a 3."});
  EXPECT_EQ(list, (std::vector<std::string>{"KOD=NAZEV", "NAZEV=POPIS"}));
  // The pick list holds the source table's fields in table order.
  EXPECT_EQ(dlg.Grid.Column(2).PickList,
            (std::vector<std::string>{"KOD_OBCE", "NAZEV", "POPIS", "POCET"}));

  TDbfToJevDlg cancelled;
  Fill(cancelled, {"", "NAZEV"});
  backend_.OnForm("DbfToJevDlg", {{"press", "CancelBtn"}});
  std::vector<std::string> none;
  EXPECT_FALSE(cancelled.RunAssignment(false, source_, none));
  EXPECT_TRUE(none.empty());
}

// A line may split target and source with ";", a tab or ",", and spaces around both parts are
// dropped. Targets must match exactly, so "nazev" sets nothing. Rows that no line names keep their
// value, as TYP keeps POPIS. A missing file throws EFileError.
TEST_F(DbfToJev, FileLinesAssignByExactTargetName) {
  TDbfToJevDlg dlg;
  Fill(dlg, {"", "", "", "POPIS", ""});
  const std::string file = dir_ / "polozky.txt";
  WriteFile(file, "KOD;KOD_OBCE\r\nNAZEV\t NAZEV \r\nnazev\tPOPIS\r\nNEZNAMA,X\r\n"
                  "POZN , POPIS\r\n");
  dlg.LoadFromFile(file);
  // TYP keeps what it had; "nazev" and NEZNAMA name no row.
  EXPECT_EQ(Column2(dlg), (std::vector<std::string>{"", "KOD_OBCE", "NAZEV", "POPIS", "POPIS"}));
  EXPECT_THROW(dlg.LoadFromFile(dir_ / "chybi.txt"), EFileError);
}

TEST_F(DbfToJev, SavedFileLoadsBackAndIsCodePage1250) {
  TDbfToJevDlg dlg;
  Fill(dlg, {"", " KOD_OBCE ", "NAZEV", "", "Poznámka"});
  const std::string file = dir_ / "ulozene.txt";
  dlg.SaveToFile(file);
  // Each row is written as target, tab, source and CRLF, empty rows included and spaces kept.
  // Non-ASCII text is written as single bytes of code page 1250.
  EXPECT_EQ(ReadFile(file), "ID\t\r\nKOD\t KOD_OBCE \r\nNAZEV\tNAZEV\r\nTYP\t\r\nPOZN\tPozn\xE1mka\r\n");
  TDbfToJevDlg again;
  Fill(again, {});
  again.LoadFromFile(file);
  // On loading, the spaces around " KOD_OBCE " are dropped and the code page 1250 text is read
  // back as it was.
  EXPECT_EQ(Column2(again), (std::vector<std::string>{"", "KOD_OBCE", "NAZEV", "", "Poznámka"}));
}

TEST_F(DbfToJev, ButtonsUseTheHostFileDialogs) {
  TDbfToJevDlg dlg;
  Fill(dlg, {"", "KOD_OBCE"});
  const std::string file = dir_ / "tlacitka.txt";
  // The host hands out queued answers in order: the save gets the file, the first open gets it as
  // well, and the second open gets no file, as if cancelled.
  app_->answers().save_file.push_back({file, ""});
  app_->answers().open_file.push_back({file, ""});
  app_->answers().open_file.push_back({std::nullopt, ""});
  dlg.SaveBtnClick(dlg.SaveBtn);
  // Column 2 of row 2 is emptied so that only the load can put KOD_OBCE back.
  dlg.SetRow(2, "KOD", "");
  dlg.LoadBtnClick(dlg.LoadBtn);
  EXPECT_EQ(dlg.Grid.Cells(2, 2), "KOD_OBCE");
  dlg.SetRow(2, "KOD", "");
  dlg.LoadBtnClick(dlg.LoadBtn);  // cancelled: nothing read
  EXPECT_EQ(dlg.Grid.Cells(2, 2), "");
  // Each host dialog run is recorded with its kind, title, options and filter.
  const auto& runs = app_->dialog_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].dialog, "save");
  EXPECT_EQ(runs[0].title, "Uložení položek");
  EXPECT_EQ(runs[0].options, 6);
  EXPECT_EQ(runs[0].filter, "Text (*.txt)|*.txt|Všechny soubory (*.*)|*.*");
  EXPECT_EQ(runs[1].dialog, "open");
  EXPECT_EQ(runs[1].title, "Načtení položek");
  EXPECT_EQ(runs[1].options, 0x204);
}

// Width stays at its design value whatever is asked, and height may grow but never shrinks below
// the design height. A local memory store keeps the placement, so the next dialog opens where the
// first one was left.
TEST_F(DbfToJev, KeepsItsDesignWidthAndGrowsOnlyTaller) {
  TMemoryPlacementStore store;
  SetPlacementStore(&store);
  int width = 0, height = 0;
  {
    TDbfToJevDlg dlg;
    width = dlg.Width();
    height = dlg.Height();
    dlg.SetBounds(10, 20, width + 200, height - 50);
    EXPECT_EQ(dlg.Width(), width);
    EXPECT_EQ(dlg.Height(), height);
    dlg.SetBounds(10, 20, width - 100, height + 120);
    EXPECT_EQ(dlg.Width(), width);
    EXPECT_EQ(dlg.Height(), height + 120);
  }
  // The placement is kept from one run to the next.
  TDbfToJevDlg next;
  EXPECT_EQ(next.Left(), 10);
  EXPECT_EQ(next.Height(), height + 120);
  EXPECT_EQ(next.Width(), width);
  // The test leaves the placement store set to null.
  SetPlacementStore(nullptr);
}

}  // namespace
}  // namespace paz::test
