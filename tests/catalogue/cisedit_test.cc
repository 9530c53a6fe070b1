/*
 * Drives the catalogue editor form TForm1 through the headless backend. Each test plays user
 * actions ("set", "cell", "press", "mark", "ellipsis") and then checks the grid, the controls and
 * the catalogue rows read back with Rows. CisEditTest runs the form without an application, so map
 * features answer with messages only. CisLegendTest builds a workspace with a map database and a
 * legend definer that goes through TJevyDlg. Dialog answers are queued on the backend with OnForm,
 * OnFolder and OnMessage before the action that opens the dialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CisEdit.h"
#include "catalogue/JevHodno.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevFixture.h"
#include "phenomena/JevMain.h"

namespace paz {
namespace {

using test::Rows;
using test::TJevRow;

// A catalogue of numeric codes (not a letter-code one): code 1001 has rows
// in two theme directories.
const std::vector<TJevRow> kRows = {
    {"1001", "Doprava", "Silnice", "Silnice", "SilniceL", "02_Doprava", 201},
    {"1001", "Doprava", "Silnice", "Obecní cesty", "CestyL", "05_Jine", 202},
    {"1002", "Doprava", "Železnice", "Tratě", "TratL", "02_Doprava", 203},
};

using Strings = std::vector<std::string>;

// All catalogue rows as code, jev, description, layer and directory, sorted so comparisons do not
// depend on insertion order.
const char* kCodeRows =
    "select [Kod],[Jev],[Popis],[Vrstva],[Adresar] from [_CiselnikJevu] order by [Kod],[Jev]";

// Before each test, creates the alias directory with both theme directories and a catalogue in it,
// then shows the form modeless.
class CisEditTest : public test::TCatalogueTest {
 protected:
  void SetUp() override {
    TCatalogueTest::SetUp();
    alias_ = (dir_ / "PAZ") + "/";
    std::filesystem::create_directories(alias_ + "02_Doprava");
    std::filesystem::create_directories(alias_ + "05_Jine");
    cs_ = test::CreateCatalogue(alias_ + "PAZCis.mdb", kRows);
    // No application is passed, so the form has no map: the layer ellipsis only reports that, and
    // the legend button stays hidden.
    form_.Setup("Vrstva", cs_, nullptr, alias_);
    // Records each request for the structure editor with its table address and whether the table
    // is new, instead of opening an editor.
    form_.EditStructure = [this](const std::string& address, bool asNew) {
      structure_.emplace_back(address, asNew);
    };
    // Missing templates and directories are told, and saving goes on.
    backend_.OnMessageType(TMsgDlgType::mtInformation, "OK", /*persistent=*/true);
    form_.ShowModeless();
  }
  Strings InfoTexts() const {
    Strings texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "information") texts.push_back(r.Text);
    return texts;
  }
  void Act(std::vector<TUiAction> actions) { PlayActions(form_, actions); }
  // Grid row 0 is the header, and columns 1 to 3 hold jev, description and layer, so each row
  // becomes "jev|description|layer".
  std::vector<std::string> GridRows() const {
    std::vector<std::string> rows;
    for (int r = 1; r < form_.Grid.RowCount(); ++r)
      rows.push_back(form_.Grid.Cells(1, r) + "|" + form_.Grid.Cells(2, r) + "|" +
                     form_.Grid.Cells(3, r));
    return rows;
  }
  std::string Catalogue() const { return Rows(cs_, kCodeRows); }

  std::string alias_, cs_;
  TForm1 form_;
  std::vector<std::pair<std::string, bool>> structure_;
};

// The theme directory is chosen below the catalogue's directory and kept
// relative to it; a folder elsewhere is refused and a cancelled choice
// changes nothing.
TEST_F(CisEditTest, ThemeDirectoryIsChosenBelowTheCatalogueDirectory) {
  // Typing code 1001 fills the directory from its first row, 02_Doprava.
  Act({{"set", "EditKod", {"1001"}}});
  ASSERT_EQ(form_.EditAdresar.Text(), "02_Doprava");
  // A folder inside the alias directory is kept relative to it.
  backend_.OnFolder("Výběr adresáře", alias_ + "05_Jine");
  Act({{"ellipsis", "EditAdresar", {}}});
  EXPECT_EQ(form_.EditAdresar.Text(), "05_Jine");

  // A cancelled folder dialog (nullopt) leaves the text as it was.
  backend_.OnFolder("Výběr adresáře", std::nullopt);
  Act({{"ellipsis", "EditAdresar", {}}});
  EXPECT_EQ(form_.EditAdresar.Text(), "05_Jine");

  // A folder outside the alias directory is refused with exactly one error.
  backend_.OnMessageType(TMsgDlgType::mtError, "OK");
  backend_.OnFolder("Výběr adresáře", dir_ / "Jinde/mnohem/delsi/cesta");
  Act({{"ellipsis", "EditAdresar", {}}});
  EXPECT_EQ(form_.EditAdresar.Text(), "05_Jine");
  Strings errors;
  for (const TUiRecord& r : backend_.Messages())
    if (r.Type == "error") errors.push_back(r.Text);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("musí ležet v adresáři"), std::string::npos) << errors[0];
}

// The rows of a typed code load in catalogue order, and the theme and directory are taken from
// them. Nothing is edited yet, so Save stays disabled.
TEST_F(CisEditTest, TypedCodeLoadsItsRowsAndPickerChoiceFiltersByDirectory) {
  Act({{"set", "EditKod", {"1001"}}});
  EXPECT_EQ(GridRows(), (Strings{"SilniceL|Silnice|201", "CestyL|Obecní cesty|202"}));
  EXPECT_EQ(form_.EditTema.Text(), "Doprava");
  EXPECT_EQ(form_.EditAdresar.Text(), "02_Doprava");
  EXPECT_FALSE(form_.SaveBtn.Enabled());

  // Typing character by character loads each partial code; "10" has no rows.
  Act({{"set", "EditKod", {""}}, {"keys", "EditKod", {"10"}}});
  // A code without rows still shows one empty grid row.
  EXPECT_EQ(GridRows(), Strings{"||"});
  EXPECT_EQ(form_.EditTema.Text(), "");

  // Picking a row in the picker sets the code and also a directory filter from that row. "Obecní
  // cesty" lies in 05_Jine, so only CestyL loads for 1001.
  backend_.OnForm("JevDialog", {{"dblclick", "TL", {"Doprava", "Silnice", "1001 Obecní cesty (CestyL)"}}});
  Act({{"ellipsis", "EditKod"}});
  EXPECT_EQ(form_.DirectoryFilter(), "05_Jine");
  EXPECT_EQ(form_.EditKod.Text(), "1001");
  EXPECT_EQ(GridRows(), Strings{"CestyL|Obecní cesty|202"});

  // The filter stays for codes typed afterwards.
  Act({{"set", "EditKod", {"1002"}}});
  // 1002 has no row in 05_Jine, so nothing loads until a new pick moves the filter to 02_Doprava.
  EXPECT_EQ(GridRows(), Strings{"||"});
  backend_.OnForm("JevDialog", {{"dblclick", "TL", {"Doprava", "Železnice", "1002 Tratě (TratL)"}}});
  Act({{"ellipsis", "EditKod"}});
  EXPECT_EQ(form_.DirectoryFilter(), "02_Doprava");
  EXPECT_EQ(GridRows(), Strings{"TratL|Tratě|203"});
}

// Two inserts give five grid rows: the header, two loaded rows and two new ones.
TEST_F(CisEditTest, MarkerClicksSwitchTheDeleteButton) {
  Act({{"set", "EditKod", {"1001"}}, {"press", "InsertBtn"}, {"press", "InsertBtn"}});
  ASSERT_EQ(form_.Grid.RowCount(), 5);
  // Cases: a plain click marks only that row and a second plain click unmarks it; ctrl toggles one
  // row; shift marks the range from the previous click; a click on header row 0 marks every row,
  // or clears them when all are marked.
  struct TCase {
    std::vector<TUiAction> clicks;
    std::vector<int> marked;
  } cases[] = {
      {{{"mark", "Grid", {"2"}}}, {2}},
      {{{"mark", "Grid", {"2"}}, {"mark", "Grid", {"2"}}}, {}},
      {{{"mark", "Grid", {"1"}}, {"mark", "Grid", {"3", "ctrl"}}}, {1, 3}},
      {{{"mark", "Grid", {"1"}}, {"mark", "Grid", {"3", "ctrl"}}, {"mark", "Grid", {"1", "ctrl"}}},
       {3}},
      {{{"mark", "Grid", {"2"}}, {"mark", "Grid", {"4", "shift"}}}, {2, 3, 4}},
      {{{"mark", "Grid", {"0"}}}, {1, 2, 3, 4}},
      {{{"mark", "Grid", {"0"}}, {"mark", "Grid", {"0"}}}, {}},
  };
  for (const TCase& c : cases) {
    // Marks are cleared between cases so each one starts from none.
    form_.Grid.ClearMarks();
    Act(c.clicks);
    std::vector<int> marked;
    for (int r = 1; r < form_.Grid.RowCount(); ++r)
      if (form_.Grid.IsMarked(r)) marked.push_back(r);
    EXPECT_EQ(marked, c.marked) << c.clicks.back().Args[0];
    // The delete button's caption follows the marks and offers save-as when none is set.
    EXPECT_EQ(form_.DeleteBtn.Caption(), c.marked.empty() ? "Uložit jako..." : "Smazat označené");
  }
}

// Cell actions take column, row and text. Saving writes every row of the code with the form's
// directory, so CestyL moves from 05_Jine to 02_Doprava, and SilniceL's layer becomes 211.
TEST_F(CisEditTest, SaveWritesEveryRowAndDeleteRemovesTheMarkedOnes) {
  Act({{"set", "EditKod", {"1001"}},
       {"cell", "Grid", {"3", "1", "211"}},
       {"press", "InsertBtn"},
       {"cell", "Grid", {"1", "3", "NovaB"}},
       {"cell", "Grid", {"2", "3", "Nová \"značka\""}},
       {"cell", "Grid", {"3", "3", "212"}}});
  EXPECT_TRUE(form_.SaveBtn.Enabled());
  Act({{"press", "SaveBtn"}});
  EXPECT_FALSE(form_.SaveBtn.Enabled());
  EXPECT_EQ(Catalogue(),
            "1001|CestyL|Obecní cesty|202|02_Doprava;1001|NovaB|Nová \"značka\"|212|02_Doprava;"
            "1001|SilniceL|Silnice|211|02_Doprava;1002|TratL|Tratě|203|02_Doprava");

  ASSERT_EQ(GridRows(), (Strings{"SilniceL|Silnice|211", "CestyL|Obecní cesty|202",
                                 "NovaB|Nová \"značka\"|212"}));
  Act({{"mark", "Grid", {"1"}}, {"mark", "Grid", {"2", "ctrl"}}, {"press", "DeleteBtn"}});
  // Deleting removes the two marked rows from both the catalogue and the grid.
  EXPECT_EQ(Catalogue(), "1001|NovaB|Nová \"značka\"|212|02_Doprava;1002|TratL|Tratě|203|02_Doprava");
  EXPECT_EQ(GridRows(), Strings{"NovaB|Nová \"značka\"|212"});
}

// With no row marked, the delete button saves under a new code. The picker dialog answers 2001,
// the rows are copied there with their layers and the form switches to it, while 1001 keeps its
// rows.
TEST_F(CisEditTest, SaveAsCopiesTheRowsUnderANewCodeAndAsksBeforeTouchingAnExistingOne) {
  Act({{"set", "EditKod", {"1001"}}});
  ASSERT_EQ(form_.DeleteBtn.Caption(), "Smazat označené");  // no mark yet: saves as
  backend_.OnForm("JevDialog", {{"set", "Edit1", {"2001"}}, {"press", "Btn"}});
  Act({{"press", "DeleteBtn"}});
  EXPECT_EQ(form_.EditKod.Text(), "2001");
  EXPECT_EQ(Rows(cs_, "select [Jev],[Vrstva] from [_CiselnikJevu] where [Kod]='2001' order by [Jev]"),
            "CestyL|202;SilniceL|201");
  EXPECT_EQ(Rows(cs_, "select [Jev] from [_CiselnikJevu] where [Kod]='1001' order by [Jev]"),
            "CestyL;SilniceL");

  // 1002 exists: "No" writes nothing, "Yes" writes.
  const std::string before = Catalogue();
  // A target code that already exists asks first; "No" leaves both the catalogue and the edited
  // code untouched.
  backend_.OnForm("JevDialog", {{"set", "Edit1", {"1002"}}, {"press", "Btn"}});
  backend_.OnMessage("Kód 1002 už v číselníku je", "No");
  Act({{"press", "DeleteBtn"}});
  EXPECT_EQ(Catalogue(), before);
  EXPECT_EQ(form_.EditKod.Text(), "2001");
  backend_.OnForm("JevDialog", {{"set", "Edit1", {"1002"}}, {"press", "Btn"}});
  // "Yes" adds the copied rows beside 1002's own TratL rather than replacing it.
  backend_.OnMessage("Kód 1002 už v číselníku je", "Yes");
  Act({{"press", "DeleteBtn"}});
  EXPECT_EQ(Rows(cs_, "select [Jev] from [_CiselnikJevu] where [Kod]='1002' order by [Jev]"),
            "CestyL;SilniceL;TratL");
}

// Each case breaks row 2 in one column and saves. The layer must be a whole number from 0 to 9999,
// and a blank description stops the save without a message. Nothing is written, and Save stays
// enabled.
TEST_F(CisEditTest, InvalidRowsStopTheSave) {
  struct TCase {
    int col;
    std::string text;
    std::string error;  // empty: refused without a message
  } cases[] = {
      {3, "10000", "Chybné číslo vrstvy. Číslo musí být v rozsahu [0..9999]."},
      {3, "abc", "Chybné číslo vrstvy. Číslo musí být v rozsahu [0..9999]."},
      {3, "", "Chybné číslo vrstvy. Číslo musí být v rozsahu [0..9999]."},
      {3, "-1", "Chybné číslo vrstvy. Číslo musí být v rozsahu [0..9999]."},
      {2, "   ", ""},
  };
  const std::string before = Catalogue();
  for (const TCase& c : cases) {
    backend_.ClearRecords();
    Act({{"set", "EditKod", {"1001"}}, {"cell", "Grid", {std::to_string(c.col), "2", c.text}},
         {"press", "SaveBtn"}});
    EXPECT_EQ(Catalogue(), before) << c.text;
    EXPECT_EQ(ErrorTexts(), c.error.empty() ? Strings{} : Strings{c.error}) << c.text;
    EXPECT_TRUE(form_.SaveBtn.Enabled()) << c.text;
    form_.SaveBtn.SetEnabled(false);  // drop the edit without the question
    form_.EditKod.SetText("");
  }

  backend_.ClearRecords();
  // A blank subtheme is refused with "Prázdná položka.", and focus moves to that field.
  Act({{"set", "EditKod", {"1001"}}, {"set", "EditPodtema", {"  "}}, {"press", "SaveBtn"}});
  EXPECT_EQ(ErrorTexts(), Strings{"Prázdná položka."});
  EXPECT_EQ(form_.ActiveControl(), &form_.EditPodtema);
  EXPECT_EQ(Catalogue(), before);
}

// Leaving a code with unsaved edits asks first. "Yes" saves under the code being left, so both
// 1001 rows get the new subtheme before 1002 loads.
TEST_F(CisEditTest, UnsavedChangesAreNeverDroppedWithoutAQuestion) {
  Act({{"set", "EditKod", {"1001"}}, {"set", "EditPodtema", {"Silnice a cesty"}}});
  // Yes saves under the code being left.
  backend_.OnMessage("Změny nebyly uloženy", "Yes");
  Act({{"set", "EditKod", {"1002"}}});
  EXPECT_EQ(Rows(cs_, "select [Podtema] from [_CiselnikJevu] where [Kod]='1001'"),
            "Silnice a cesty;Silnice a cesty");
  EXPECT_EQ(GridRows(), Strings{"TratL|Tratě|203"});

  // Yes with an empty theme: the old code comes back and nothing loads.
  Act({{"set", "EditTema", {""}}});
  backend_.OnMessage("Změny nebyly uloženy", "Yes");
  // The save fails on the empty theme and reports it, so the switch is undone and both the edit
  // and the current code stay 1002.
  Act({{"set", "EditKod", {"1001"}}});
  EXPECT_EQ(form_.EditKod.Text(), "1002");
  EXPECT_EQ(form_.CurrentCode(), "1002");
  EXPECT_EQ(ErrorTexts(), Strings{"Prázdná položka."});

  // Closing asks as well; No drops the changes and closes.
  form_.EditTema.SetText("Doprava");
  backend_.OnMessage("Změny nebyly uloženy", "No");
  Act({{"press", "CloseBtn"}});
  // "No" closes with mrCancel and drops the edits, so 1002 keeps its theme in the catalogue.
  EXPECT_EQ(form_.ModalResult(), mrCancel);
  EXPECT_EQ(Rows(cs_, "select [Tema] from [_CiselnikJevu] where [Kod]='1002'"),
            "Doprava");
}

// Quotes, brackets, semicolons and dashes in every field are stored and read back verbatim. The
// save also reports the missing template file of the new jev as an information message with its
// full path.
TEST_F(CisEditTest, QuotesInValuesStayLiterals) {
  Act({{"set", "EditKod", {"1\"0'"}},
       {"set", "EditTema", {"Téma \"A\" ' ]"}},
       {"set", "EditAdresar", {"02_Doprava"}},
       {"set", "EditPodtema", {"Pod\"téma"}},
       {"cell", "Grid", {"1", "1", "Jev\"X"}},
       {"cell", "Grid", {"2", "1", "Popis \" ' ; --"}},
       {"cell", "Grid", {"3", "1", "7"}},
       {"press", "SaveBtn"}});
  EXPECT_EQ(Rows(cs_, "select [Kod],[Tema],[Podtema],[Jev],[Popis] from [_CiselnikJevu] "
                      "where [Vrstva]=7"),
            "1\"0'|Téma \"A\" ' ]|Pod\"téma|Jev\"X|Popis \" ' ; --");
  EXPECT_EQ(GridRows(), Strings{"Jev\"X|Popis \" ' ; --|7"});
  EXPECT_EQ(Rows(cs_, "select [Jev] from [_CiselnikJevu] order by [Jev]"),
            "CestyL;Jev\"X;SilniceL;TratL");
  EXPECT_EQ(InfoTexts(), Strings{alias_ + "02_Doprava/Jev\"X.dbf\r\nSoubor nebyl nalezen."});
}

// Column 1's ellipsis asks for the structure editor with "jev;dBase;directory", both times in the
// form's directory 02_Doprava. asNew is false for SilniceL, whose .dbf exists, and true for
// CestyL.
TEST_F(CisEditTest, TemplateOpensInNewTableOrModifyModeAndLayerNeedsAMap) {
  db::TDbfFile::Create(alias_ + "02_Doprava/SilniceL.dbf", {db::TDbfField::Char("NAZEV", 20)})
      ->Close();
  Act({{"set", "EditKod", {"1001"}}, {"ellipsis", "Grid", {"1", "1"}},
       {"ellipsis", "Grid", {"1", "2"}}});
  ASSERT_EQ(structure_.size(), 2u);
  EXPECT_EQ(structure_[0], std::make_pair("SilniceL;dBase;" + alias_ + "02_Doprava", false));
  EXPECT_EQ(structure_[1], std::make_pair("CestyL;dBase;" + alias_ + "02_Doprava", true));

  // With value lists ticked an existing template opens the value-list
  // editor under its numbered theme directory's key; a missing one still
  // opens the structure editor.
  std::string key, jev;
  // The value-list editor is answered by a callback that records its key and jev and closes it
  // with Button1.
  backend_.OnForm("Form2", [&](TForm& f) {
    auto& editor = static_cast<TForm2&>(f);
    key = editor.Key();
    jev = editor.Jev();
    PlayAction(f, {"press", "Button1"});
  });
  Act({{"check", "CheckBoxHodnoty", {"on"}}, {"ellipsis", "Grid", {"1", "1"}},
       {"ellipsis", "Grid", {"1", "2"}}});
  // The key is "02_Do", the first five characters of the theme directory.
  EXPECT_EQ(key + " " + jev, "02_Do SilniceL");
  ASSERT_EQ(structure_.size(), 3u);
  EXPECT_EQ(structure_[2], std::make_pair("CestyL;dBase;" + alias_ + "02_Doprava", true));

  backend_.ClearRecords();
  // Without a map the layer ellipsis only reports this and keeps the value.
  Act({{"ellipsis", "Grid", {"3", "1"}}});
  EXPECT_EQ(InfoTexts(), Strings{"Není aktivní mapa."});
  EXPECT_EQ(form_.Grid.Cells(3, 1), "201");
  EXPECT_FALSE(form_.CreateCisBtn.Visible());
}

// ---- with a host and a map ----

class TestDefiner : public TLegendDefiner {
 public:
  // Gives the definer a TJevyDlg bound to the test's map view; DefineLayer asks it for the
  // descriptor's layer and discards the layer itself.
  TestDefiner(IApp* app, IQMapView* view) : dlg_(nullptr, app) { dlg_.View = ComPtr<IQMapView>(view); }
  void DefineLayer(std::string_view descriptor) override {
    ComPtr<ILayer> layer;
    dlg_.GetJevLayer(descriptor, layer);
  }

 private:
  TJevyDlg dlg_;
};

// Uses the phenomenon fixture's workspace with a map database and an application, so the form
// shows its legend button; each created definer gets the fixture's application.
class CisLegendTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    MakeWorkspace(test::TStorage::MapDatabase);
    form_ = std::make_unique<TForm1>();
    form_->Setup("Vrstva", test::AccessConnection(catalogue_), app_.get(), aliasDir_);
    form_->MakeLegendDefiner = [this](IQMapView* view) -> std::unique_ptr<TLegendDefiner> {
      return std::make_unique<TestDefiner>(app_.get(), view);
    };
    form_->ShowModeless();
  }
  void TearDown() override {
    // The form is destroyed before the fixture tears down the application and the map it was
    // given.
    form_.reset();
    TJevTest::TearDown();
  }
  // Legend definitions as "number name" joined by ";", in the order of the legend's defs.
  std::string Legend() const {
    std::string out;
    for (const auto& [number, def] : map_->legend().defs)
      out += (out.empty() ? "" : ";") + std::to_string(number) + " " + def->name;
    return out;
  }
  std::unique_ptr<TForm1> form_;
};

// Generating defines a legend entry for each catalogue layer named "description (code)", but keeps
// the user's own name for 202; group 2 gets the theme "Doprava".
TEST_F(CisLegendTest, GeneratesTheLegendKeepingExistingDefinitions) {
  EXPECT_TRUE(form_->CreateCisBtn.Visible());
  map_->legend().AddDef(202).name = "Vlastní cyklostezky";
  PlayActions(*form_, {{"press", "CreateCisBtn"}});
  EXPECT_EQ(Legend(), "201 Silnice (A001);202 Vlastní cyklostezky;301 Obce (A010);"
                      "801 Vodní plochy (B002)");
  EXPECT_EQ(map_->legend().groups.at(2), "Doprava");

  // A second run finds every number defined and changes nothing.
  PlayActions(*form_, {{"press", "CreateCisBtn"}});
  EXPECT_EQ(Legend(), "201 Silnice (A001);202 Vlastní cyklostezky;301 Obce (A010);"
                      "801 Vodní plochy (B002)");
}

// The legend dialog's answers are queued: 801 for the first run, and nullopt, a cancel, for the
// second. The dialog opens on the cell's current layer, and a choice is written back and enables
// Save.
TEST_F(CisLegendTest, LayerNumberComesFromTheLegendDialog) {
  PlayActions(*form_, {{"press", "CreateCisBtn"}, {"set", "EditKod", {"A001"}}});
  ASSERT_EQ(form_->Grid.Cells(3, 1), "201");
  app_->answers().legend.push_back(801);
  app_->answers().legend.push_back(std::nullopt);
  PlayActions(*form_, {{"ellipsis", "Grid", {"3", "1"}}});
  EXPECT_EQ(form_->Grid.Cells(3, 1), "801");
  EXPECT_TRUE(form_->SaveBtn.Enabled());
  ASSERT_FALSE(app_->dialog_runs().empty());
  EXPECT_EQ(app_->dialog_runs().back().legend_layer, 201);

  PlayActions(*form_, {{"cell", "Grid", {"3", "1", "202"}}, {"ellipsis", "Grid", {"3", "1"}}});
  EXPECT_EQ(form_->Grid.Cells(3, 1), "202");  // cancelled
  // The cancelled dialog still opened on the typed 202.
  EXPECT_EQ(app_->dialog_runs().back().legend_layer, 202);
}

}  // namespace
}  // namespace paz
