/*
 * Tests of the phenomenon dialog TJevyDlg against workspaces built by the TJevTest fixture.
 * Choosing a template fills the grid and the dialog's current-phenomenon fields, pick lists and
 * the date editor act on grid cells, and the layer lookup and file picker are checked with and
 * without a catalogue. Tests that act as the user wrap their steps in Showing, which runs them
 * from the backend's callback for the shown form and then closes it. Answers to picker forms,
 * message boxes and file dialogs are queued on backend_ or app_ before the call that raises them,
 * and errors are read back through ErrorTexts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "phenomena/JevFixture.h"
#include "phenomena/JevMain.h"

namespace paz {
namespace {

using test::TStorage;

// The grid as "name|caption|value" lines.
std::vector<std::string> GridRows(const TStringGrid& g) {
  // Columns 0 to 2 are joined with '|', so an empty value leaves a trailing '|', as in
  // "NAZEV|Název silnice|".
  std::vector<std::string> rows;
  for (int r = 0; r < g.RowCount(); ++r)
    rows.push_back(g.Cells(0, r) + "|" + g.Cells(1, r) + "|" + g.Cells(2, r));
  return rows;
}

// Returns -1 when no row of column 0 holds the field name.
int RowOf(const TStringGrid& g, const std::string& field) {
  for (int r = 0; r < g.RowCount(); ++r)
    if (g.Cells(0, r) == field) return r;
  return -1;
}

class JevChoiceTest : public test::TJevTest {
 protected:
  // Opens the dialog in the Insert role under the caption the tests expect.
  std::unique_ptr<TJevyDlg> Insert() {
    return RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  }
};

// Runs `user` while the dialog is shown (the user's actions need it on the
// screen), then closes it.
void Showing(THeadlessBackend& backend, TJevyDlg& dlg, std::function<void()> user) {
  // Set only by the callback, so a dialog that never reached the screen fails the test instead of
  // silently skipping the user's checks.
  bool ran = false;
  backend.OnForm("JevyDlg", [&](TForm& f) {
    ran = true;
    user();
    // Closing ends ShowModal below, so the test goes on after the user's steps.
    f.Close();
  });
  dlg.ShowModal();
  EXPECT_TRUE(ran);
}

TEST_F(JevChoiceTest, TemplateFillsTheGridAndTheCurrentPhenomenon) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = Insert();
  Choose(*dlg, "SilniceL");
  // Only the template's fields are listed, with their captions and empty values; ID is not among
  // them.
  EXPECT_EQ(GridRows(dlg->G),
            (std::vector<std::string>{"NAZEV|Název silnice|", "TYP|Typ silnice|", "DATUM|DATUM|",
                                      "STAV_ID|STAV_ID|"}));
  EXPECT_TRUE(dlg->G.Visible());
  EXPECT_EQ(dlg->Kod, "A001");
  EXPECT_EQ(dlg->Adresar, "02Doprava");
  EXPECT_EQ(dlg->Tema, "Doprava");
  EXPECT_EQ(dlg->Popis, "Silnice");
  EXPECT_EQ(dlg->Typ, 'L');
  EXPECT_EQ(dlg->CisJevId, 512);
  EXPECT_EQ(dlg->CisVyhlId, "123");
  EXPECT_EQ(dlg->EditJev.Text(), "Doprava (A001) - Silnice");
  EXPECT_EQ(dlg->LabelTyp.Caption(), "Linie\r\nSilnice");
  EXPECT_TRUE(dlg->Btn.Enabled());

  // All columns: the system columns come in and column 0 shows the names.
  dlg->AllItemShow.SetChecked(true);
  EXPECT_EQ(dlg->G.RowCount(), 12);
  EXPECT_EQ(dlg->G.Cells(0, 0), "ID");
  EXPECT_EQ(dlg->G.ColWidth(0), 70);
  EXPECT_EQ(dlg->G.ColWidth(2), 70);
  dlg->AllItemShow.SetChecked(false);
  EXPECT_EQ(dlg->G.RowCount(), 4);
  EXPECT_EQ(dlg->G.ColWidth(0), 0);
  EXPECT_EQ(dlg->G.ColWidth(2), 140);

  // An area phenomenon whose catalogue row has another ID_VYHL.
  Choose(*dlg, "VodaP");
  EXPECT_EQ(dlg->Typ, 'A');
  EXPECT_EQ(dlg->LabelTyp.Caption(), "Plocha\r\nVodní plochy");
  EXPECT_EQ(dlg->CisVyhlId, "77");
}

TEST_F(JevChoiceTest, PickListsStoreTheAbbreviation) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = Insert();
  Choose(*dlg, "SilniceL");
  Showing(backend_, *dlg, [&] {
  const int typ = RowOf(dlg->G, "TYP");
  // Items read "abbreviation;text"; choosing one stores only the part before ';'.
  EXPECT_EQ(dlg->G.DropDown(2, typ),
            (TStrings{"D;dálnice", "I;silnice I. třídy"}));
  ASSERT_TRUE(dlg->G.ChoosePick(2, typ, "I;silnice I. třídy"));
  EXPECT_EQ(dlg->G.Cells(2, typ), "I");

  const int stav = RowOf(dlg->G, "STAV_ID");
  EXPECT_EQ(dlg->G.DropDown(2, stav),
            (TStrings{"0;nerozlišeno", "1;stav", "2;návrh", "3;výhled"}));
  ASSERT_TRUE(dlg->G.ChoosePick(2, stav, "2;návrh"));
  EXPECT_EQ(dlg->G.Cells(2, stav), "2");
  // Typed text is trimmed: "  3 " is stored as "3".
  ASSERT_TRUE(dlg->G.EditCell(2, stav, "  3 "));
  EXPECT_EQ(dlg->G.Cells(2, stav), "3");

  // A field without a value list keeps an empty list.
  EXPECT_TRUE(dlg->G.DropDown(2, RowOf(dlg->G, "NAZEV")).empty());
  // The date editor stays hidden for fields that are not dates.
  EXPECT_FALSE(dlg->Datum.Visible());
  });
}

TEST_F(JevChoiceTest, DateColumnsAreEditedWithTheDateEditor) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = Insert();
  Choose(*dlg, "SilniceL");
  Showing(backend_, *dlg, [&] {
  const int datum = RowOf(dlg->G, "DATUM");
  // Row 2 of the grid is field 3 of the template (ID is hidden before it).
  ASSERT_EQ(datum, 2);
  // Selecting a date cell shows the date editor and gives no drop-down list.
  ASSERT_TRUE(dlg->G.SelectCell(2, datum));
  EXPECT_TRUE(dlg->G.DropDown(2, datum).empty());
  EXPECT_TRUE(dlg->Datum.Visible());
  using namespace std::chrono;
  // The date is written day.month.year without leading zeros: 1 February 2024 gives "1.2.2024".
  dlg->Datum.UserSetDate(sys_days{year{2024} / 2 / 1});
  EXPECT_EQ(dlg->G.Cells(2, datum), "1.2.2024");
  dlg->Datum.OnExit(dlg->Datum);
  EXPECT_FALSE(dlg->Datum.Visible());

  // Dropped down again on a filled cell, the editor starts at its date.
  dlg->G.SetCells(2, datum, "15.3.2023");
  dlg->G.DropDown(2, datum);
  EXPECT_EQ(dlg->Datum.Date(), sys_days{year{2023} / 3 / 15});
  dlg->G.Click();
  EXPECT_FALSE(dlg->Datum.Visible());
  });
}

TEST_F(JevChoiceTest, PickerChoosesThePhenomenon) {
  auto jevy = test::StandardCatalogue();
  jevy[1].Vrstva = 0;  // CyklaL: its number comes from the templates
  MakeWorkspace(TStorage::MapDatabase, jevy);
  auto dlg = Insert();
  Showing(backend_, *dlg, [&] {
  // Scripts the picker form: the tree node is clicked by its path from theme to phenomenon, then
  // Btn confirms.
  backend_.OnForm("JevDialog", {{"click", "TL", {"Doprava", "A001 Silnice", "Silnice (SilniceL)"}},
                                {"press", "Btn"}});
  // The chosen phenomenon's table is the .dbf named after it in its directory under aliasDir_, and
  // it is opened.
  dlg->NameDbf.ButtonClick();
  EXPECT_EQ(dlg->NameDbf.Text(), aliasDir_ + "02Doprava/SilniceL.dbf");
  EXPECT_EQ(dlg->Kod, "A001");
  EXPECT_EQ(dlg->Vrstva, 201);
  EXPECT_TRUE(dlg->TableDbf.Active());

  backend_.OnForm("JevDialog",
                  {{"click", "TL", {"Doprava", "A088 Cyklostezky", "Cyklostezky (CyklaL)"}},
                   {"press", "Btn"}});
  dlg->NameDbf.ButtonClick();
  EXPECT_EQ(dlg->Jev, "CyklaL");
  // 02Doprava: CyklaL.dbf is its first file, layer 200.
  EXPECT_EQ(dlg->Vrstva, 200);

  // Cancelled: nothing changes.
  backend_.OnForm("JevDialog", {{"close", ""}});
  dlg->NameDbf.ButtonClick();
  EXPECT_EQ(dlg->Jev, "CyklaL");
  });
}

TEST_F(JevChoiceTest, FindJevByLayer) {
  MakeWorkspace(TStorage::MapDatabase);
  auto dlg = Insert();
  // A known layer sets the dialog's current phenomenon; an unknown one returns false.
  EXPECT_TRUE(dlg->FindJevByLayer(801));
  EXPECT_EQ(dlg->Kod, "B002");
  EXPECT_EQ(dlg->Jev, "VodaP");
  EXPECT_EQ(dlg->Adresar, "08Vodni_toky");
  EXPECT_FALSE(dlg->FindJevByLayer(555));
}

TEST_F(JevChoiceTest, CatalogueRowWithoutJevIsNamed) {
  auto jevy = test::StandardCatalogue();
  jevy[1].Jev = "";
  jevy[1].Fields = {};
  // The workspace is built without the row, so no template exists for it; the catalogue is then
  // rewritten from jevy_ with the row whose Jev is empty.
  auto withoutTemplate = jevy;
  withoutTemplate.erase(withoutTemplate.begin() + 1);
  MakeWorkspace(TStorage::MapDatabase, withoutTemplate);
  jevy_ = jevy;
  std::filesystem::remove(catalogue_);
  WriteCatalogue(true);  // the catalogue again, with the row lacking Jev
  auto dlg = Insert();
  // Looking the row up by layer fails and names its code and layer in the error.
  EXPECT_FALSE(dlg->FindJevByLayer(202));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Jev A088 vrstvy 202 nemá v číselníku vyplněný název tabulky (Jev)."});
}

TEST_F(JevChoiceTest, CatalogueRowWithImpossibleLayerIsNotChosen) {
  MakeWorkspace(TStorage::MapDatabase);
  // The catalogue row gets an impossible layer number after the workspace is built.
  jevy_[1].Vrstva = 12000;
  std::filesystem::remove(catalogue_);
  WriteCatalogue(true);
  auto dlg = Insert();
  Showing(backend_, *dlg, [&] {
    backend_.OnForm("JevDialog",
                    {{"click", "TL", {"Doprava", "A088 Cyklostezky", "Cyklostezky (CyklaL)"}},
                     {"press", "Btn"}});
    dlg->NameDbf.ButtonClick();
  });
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Jev A088 (CyklaL) má v číselníku neplatné číslo vrstvy 12000."});
  // The failed choice leaves no path and no open table.
  EXPECT_EQ(dlg->NameDbf.Text(), "");
  EXPECT_FALSE(dlg->TableDbf.Active());
}

class JevNoCatalogueTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    MakeWorkspace(TStorage::DBase);
    // The catalogue is deleted and earlier records cleared, so ErrorTexts shows only what the
    // dialog reports.
    std::filesystem::remove(catalogue_);
    backend_.ClearRecords();
  }
};

TEST_F(JevNoCatalogueTest, TemplatesAreNumberedByTheirDirectories) {
  auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  EXPECT_TRUE(dlg->NoCatalogue);
  // Without a catalogue the dialog notes it and reports the missing file.
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{catalogue_ + "\r\nSoubor nebyl nalezen."});
  // 02Doprava: CyklaL 200, SilniceL 201; 03Urbanizace: ObceB 300.
  struct TCase {
    int layer;
    std::string jev, adresar, kod;
  };
  for (const TCase& c : std::vector<TCase>{{200, "CyklaL", "02Doprava", "02Dop"},
                                           {201, "SilniceL", "02Doprava", "02Dop"},
                                           {300, "ObceB", "03Urbanizace", "03Urb"},
                                           {800, "VodaP", "08Vodni_toky", "08Vod"}}) {
    EXPECT_TRUE(dlg->FindJevByLayer(c.layer)) << c.layer;
    EXPECT_EQ(dlg->Jev, c.jev);
    EXPECT_EQ(dlg->Adresar, c.adresar);
    EXPECT_EQ(dlg->Kod, c.kod);
    EXPECT_EQ(dlg->TableName(), c.jev);
  }
  // 202 lies past the two templates of 02Doprava; layer 0 is not found either.
  EXPECT_FALSE(dlg->FindJevByLayer(202));
  EXPECT_FALSE(dlg->FindJevByLayer(0));
}

TEST_F(JevNoCatalogueTest, TheFileDialogChoosesTheTemplate) {
  auto dlg = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  Showing(backend_, *dlg, [&] {
  const std::string path = aliasDir_ + "02Doprava/SilniceL.dbf";
  // Queues the path as the answer to the next open-file dialog; dialog_runs records each dialog's
  // title, filter and starting directory.
  app_->answers().open_file.push_back({path, ""});
  dlg->NameDbf.ButtonClick();
  ASSERT_EQ(app_->dialog_runs().size(), 1u);
  EXPECT_EQ(app_->dialog_runs()[0].title, "Výběr databáze");
  EXPECT_EQ(app_->dialog_runs()[0].filter, "Tabulky (*.dbf)|*.dbf");
  EXPECT_EQ(app_->dialog_runs()[0].initial_dir, aliasDir_);
  EXPECT_EQ(dlg->NameDbf.Text(), path);
  EXPECT_EQ(dlg->Vrstva, 201);
  EXPECT_EQ(dlg->Tema, "02Doprava");
  EXPECT_EQ(dlg->Kod, "02Dop");
  EXPECT_EQ(dlg->EditJev.Text(), "02Doprava - SilniceL");
  // Without a catalogue the grid shows the field names and STAV_ID has no list.
  EXPECT_EQ(dlg->G.Cells(1, 0), "NAZEV");
  EXPECT_TRUE(dlg->G.DropDown(2, RowOf(dlg->G, "STAV_ID")).empty());
  });
}

// Each test runs once for each storage listed in the instantiation below.
class JevEditRowTest : public test::TJevTest,
                       public ::testing::WithParamInterface<TStorage> {};

TEST_P(JevEditRowTest, EditedObjectsRowIsCreatedThenShown) {
  MakeWorkspace(GetParam());
  auto dlg = RoleDialog(TJevyRole::Edit, "Úprava jevu", false);
  ASSERT_EQ(view_->SetActualObject(ObjectOf("SilniceL")), kOk);
  dlg->ObjectId = 1;
  // Answers are keyed by a fragment of the message text; the full text of the first prompt is
  // checked below.
  backend_.OnMessage("neexistuje.\r\nChcete ji vytvořit?", "Yes");
  backend_.OnMessage("Pro tento objekt neexistuje jev A001_SilniceL", "Yes");
  Choose(*dlg, "SilniceL");
  // The object had no row, so both prompts are answered Yes and a row with ID 1 is created.
  EXPECT_TRUE(dlg->TableDbf.Active());
  EXPECT_TRUE(dlg->Btn.Enabled());
  const auto messages = backend_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Text, "Tabulka A001_SilniceL neexistuje.\r\nChcete ji vytvořit?");
  EXPECT_EQ(test::Rows(TableConnection(), "select ID, ENTITA_ID from " +
                                              TableSqlName(Spec("SilniceL"))),
            "1|51202");

  // The row is found the next time and its values fill the grid.
  dlg->TableJev.Edit();
  dlg->TableJev.FieldByName("NAZEV").SetAsString("Hlavní");
  dlg->TableJev.Post();
  dlg->NameDbf.SetText("");
  Choose(*dlg, "SilniceL");
  EXPECT_EQ(dlg->G.Cells(2, RowOf(dlg->G, "NAZEV")), "Hlavní");
  // The message count staying at 2 shows the row was found without a new prompt.
  EXPECT_EQ(backend_.Messages().size(), 2u);
}

TEST_P(JevEditRowTest, ObjectOfAnotherTypeOrAnswerNoDisablesTheDialog) {
  MakeWorkspace(GetParam());
  auto dlg = RoleDialog(TJevyRole::Edit, "Úprava jevu", false);
  ASSERT_EQ(view_->SetActualObject(ObjectOf("VodaP")), kOk);
  dlg->ObjectId = 3;
  Choose(*dlg, "SilniceL");
  // An area object with a line phenomenon reports the mismatch and disables the dialog.
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Nesoulad typu jevu a objektu."});
  EXPECT_FALSE(dlg->Btn.Enabled());
  EXPECT_FALSE(dlg->TableDbf.Active());

  // Declining to create the table leaves the dialog disabled even for the matching phenomenon.
  backend_.OnMessage("neexistuje.\r\nChcete ji vytvořit?", "No");
  dlg->NameDbf.SetText("");
  Choose(*dlg, "VodaP");
  EXPECT_FALSE(dlg->Btn.Enabled());
  EXPECT_FALSE(dlg->TableDbf.Active());
}

// Each test's name gets the storage name as its suffix.
INSTANTIATE_TEST_SUITE_P(Storage, JevEditRowTest,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return test::StorageName(info.param); });

}  // namespace
}  // namespace paz
