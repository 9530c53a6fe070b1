/*
 * Tests LoadSessionScript, which parses a line-based text script into handlers on a
 * THeadlessBackend. A form ... end block acts on components by their component names, message and
 * folder lines answer dialogs, a during block acts while a run calls ProcessMessages, keystate
 * sets what the backend reports for a key, and "order strict" sets StrictOrder. A bad script is
 * rejected as a whole, with its source name and line in the error. The last test has
 * CreateSessionBackend read a script from PAZ_UI_SCRIPT and append its log to PAZ_UI_LOG.
 */
#include "ui/SessionScript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"
#include "ui/TreeView.h"

namespace paz {
namespace {

// A dialog with one component of each kind a script can drive.
class TKindsDlg : public TForm {
 public:
  // Several members carry component names unlike their own (Cancel is "Button1", List is "LB", G
  // is "G", Marks is "Grid"); scripts use the component names.
  TKindsDlg() : TForm(nullptr, "KindsDlg") {
    SetCaption("Export jevů (SHP)");
    Btn.SetCaption("OK");
    Btn.ModalResult = mrOk;
    Cancel.ModalResult = mrCancel;
    Cancel.Cancel = true;
    Dir.ButtonVisible = true;
    // The script's "ellipsis Dir" clicks this button; the folder dialog is then answered by the
    // script's folder line, and the chosen path ends up in Dir.
    Dir.OnButtonClick = [this](TComponent&) {
      if (FolderD.Execute()) Dir.SetText(FolderD.Directory);
    };
    FolderD.Title = "Výběr adresáře";
    Radio.Items = {"Ne", "Ano"};
    Radio.SetItemIndex(0);
    List.Items = {"ID", "NAZEV", "POZN"};
    G.SetColCount(3);
    G.SetRowCount(3);
    G.FixedCols = 2;
    G.FixedRows = 0;
    G.Options |= goEditing;
    // Column 2 offers a pick list, which the script's "pick" lines choose from either by text or
    // by index.
    G.Column(2).PickList = {"0;nerozlišeno", "1;stav"};
    G.Column(1).ButtonStyle = TColumnButtonStyle::cbsNone;
    TTreeNode& theme = TL.AddChild(nullptr, "Doprava");
    TL.AddChild(&TL.AddChild(&theme, "A001 Silnice"), "Silnice I. třídy (SilniceL)");
    Pages.AddPage("Page1", "Položky");
    Pages.AddPage("Page2", "Indexy");
    Marks.SetRowCount(4);
    // Collects each key pressed on the tree, so "keys TL a0" leaves typed as "a0".
    TL.OnKeyPress = [this](TComponent&, char32_t& key) { typed += static_cast<char>(key); };
  }
  TButton Btn{this, "Btn"};
  TButton Cancel{this, "Button1"};
  TEdit Dir{this, "Dir"};
  TFolderDialog FolderD{this, "FolderD"};
  TCheckBox AllItemShow{this, "AllItemShow"};
  TRadioGroup Radio{this, "RadioGroup1"};
  TListBox List{this, "LB"};
  TStringGrid G{this, "G"};
  TStringGrid Marks{this, "Grid"};
  TTreeView TL{this, "TL"};
  TDateEdit Datum{this, "Datum"};
  TMemo Memo1{this, "Memo1"};
  TPageControl Pages{this, "PageControl"};
  std::string typed;
};

class SessionScriptTest : public ::testing::Test {
 protected:
  THeadlessBackend backend;
  TUiBackendScope scope{backend};
};

TEST_F(SessionScriptTest, FormBlockDrivesEveryKindOfComponent) {
  // Grid coordinates are given column first: "cell G 2 0" writes Cells(2, 0), and "pick G 2 2 0"
  // chooses item 0, "0;nerozlišeno". The expect lines are checked while the form is open; only the
  // final press closes it.
  LoadSessionScript(backend, R"S(# a whole dialog
form "Export jevů (SHP)"
  ellipsis Dir
  check AllItemShow on
  radio RadioGroup1 Ano
  select LB NAZEV
  cell G 2 0 "  7  "
  pick G 2 1 "1;stav"
  pick G 2 2 0
  click TL Doprava "A001 Silnice" "Silnice I. třídy (SilniceL)"
  keys TL a0
  set Datum 3.4.2025
  set Memo1 "první\r\ndruhý"
  select PageControl Indexy
  mark Grid 2
  mark Grid 3 ctrl
  expect Btn enabled on
  expect AllItemShow checked on
  expect G cell 2 1 "1;stav"
  expect TL selected "Silnice I. třídy (SilniceL)"
  press Btn
end
folder adresáře choose "/data/export dir"
)S");
  TKindsDlg dlg;
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.Dir.Text(), "/data/export dir");
  EXPECT_TRUE(dlg.AllItemShow.Checked());
  EXPECT_EQ(dlg.Radio.ItemIndex(), 1);
  EXPECT_EQ(dlg.List.ItemIndex(), 1);
  EXPECT_EQ(dlg.G.Cells(2, 0), "  7  ");
  EXPECT_EQ(dlg.G.Cells(2, 1), "1;stav");
  EXPECT_EQ(dlg.G.Cells(2, 2), "0;nerozlišeno");
  EXPECT_EQ(dlg.TL.Selected()->Text, "Silnice I. třídy (SilniceL)");
  EXPECT_EQ(dlg.typed, "a0");
  EXPECT_EQ(dlg.Datum.Text(), "3.4.2025");
  // The escaped "\r\n" in the script splits the memo text into two lines.
  EXPECT_EQ(dlg.Memo1.Lines(), (TStrings{"první", "druhý"}));
  EXPECT_EQ(dlg.Pages.ActivePageIndex(), 1);
  // "mark Grid 2" marks row 2, and with ctrl, "mark Grid 3" adds row 3 instead of replacing it,
  // giving 2 marked rows.
  EXPECT_EQ(dlg.Marks.MarkedCount(), 2);
  EXPECT_TRUE(backend.PendingHandlers().empty());
}

TEST_F(SessionScriptTest, ShowWritesControlsToTheLog) {
  std::vector<std::string> log;
  backend.SetLogSink([&](const std::string& line) { log.push_back(line); });
  // A form block can also match by name; "close" ends the showing with mrCancel.
  LoadSessionScript(backend, R"S(form KindsDlg
  set Dir /data
  show Dir
  show G
  show G 2 1
  close
end
)S");
  TKindsDlg dlg;
  int dropDowns = 0;
  // Replaces the pick list for the row being shown, so the shown list proves the handler ran for
  // row 1.
  dlg.G.OnPickListDropdown = [&](TComponent&, int, int row) {
    ++dropDowns;
    dlg.G.Column(2).PickList = {"row " + std::to_string(row)};
  };
  // The grid only shows its lists: the user could not drop one down.
  dlg.G.Options &= ~goEditing;
  dlg.G.SetCells(0, 1, "STAV_ID");
  dlg.G.SetCells(2, 0, "7");
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(dropDowns, 1);
  // Drops the first and last log lines, which report the form itself. Grid rows are written as
  // their cells joined by " | ", so row 0 is two empty cells and "7".
  const std::vector<std::string> shown(log.begin() + 1, log.end() - 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"show Dir: /data", "show G[0]:  |  | 7",
                                             "show G[1]: STAV_ID |  | ", "show G[2]:  |  | ",
                                             "show G[2,1] pick: row 1"}))
      << log.front();
}

TEST_F(SessionScriptTest, FailedExpectationNamesTheLine) {
  LoadSessionScript(backend, "form KindsDlg\n  expect Btn caption Storno\nend\n", "t.script");
  TKindsDlg dlg;
  try {
    dlg.ShowModal();
    FAIL();
  } catch (const EUiError& e) {
    EXPECT_NE(std::string(e.what()).find("řádek 2"), std::string::npos) << e.what();
  }
}

TEST_F(SessionScriptTest, MessageAndFolderAnswers) {
  LoadSessionScript(backend, R"(
message "přepsat" press "Ne všem"
message type=confirmation esc
message * enter
message Nápověda press Help press Storno
message type=error always press OK
folder * cancel
)");
  const TMsgDlgButtons overwrite = Buttons({mbYes, mbNo, mbAbort, mbNoToAll, mbYesToAll});
  EXPECT_EQ(MessageDialog("Chcete přepsat?", TMsgDlgType::mtConfirmation, overwrite, 0), mrNoToAll);
  EXPECT_EQ(MessageDialog("Chcete přepsat?", TMsgDlgType::mtConfirmation, overwrite, 0), mrNo);
  EXPECT_EQ(MessageDialog("Pokračovat?", TMsgDlgType::mtWarning, Buttons({mbOK, mbCancel}), 0),
            mrOk);
  EXPECT_EQ(MessageDialog("Nápověda?", TMsgDlgType::mtInformation, Buttons({mbCancel, mbHelp}), 3),
            mrCancel);
  ShowError("jedna");
  ShowError("dvě");
  TFolderDialog folder(nullptr, "FolderD");
  EXPECT_FALSE(folder.Execute());
  // Persistent handlers do not count as pending.
  EXPECT_TRUE(backend.PendingHandlers().empty());
  // Every one-time handler has been used, and none matches an information message.
  EXPECT_THROW(ShowInfo("nikdo"), EUiError);
}

// A folder dialog gives full paths: a script's relative answer is taken from
// the current directory, an absolute one stays as written.
TEST_F(SessionScriptTest, RelativeFolderAnswersAreTakenFromTheCurrentDirectory) {
  // A relative answer, then an absolute one.
  LoadSessionScript(backend, "folder * choose Export/Doprava\nfolder * choose /data/export\n");
  TFolderDialog folder(nullptr, "FolderD");
  ASSERT_TRUE(folder.Execute());
  EXPECT_EQ(folder.Directory, (std::filesystem::current_path() / "Export/Doprava").string());
  ASSERT_TRUE(folder.Execute());
  EXPECT_EQ(folder.Directory, "/data/export");
}

TEST_F(SessionScriptTest, DuringRunAndKeyState) {
  LoadSessionScript(backend, R"(
during KindsDlg at 2
  press Button1
end
keystate Esc at 2
keystate F1 down
)");
  TKindsDlg dlg;
  // Shown modeless, so the test itself calls ProcessMessages while the dialog is open.
  dlg.ShowModeless();
  Application().ProcessMessages();
  EXPECT_EQ(backend.PendingRunActions(), 1);
  Application().ProcessMessages();
  EXPECT_EQ(backend.PendingRunActions(), 0);
  EXPECT_TRUE(backend.KeyDown(vkF1));
  EXPECT_FALSE(backend.KeyDown(vkEscape));
  EXPECT_TRUE(backend.KeyDown(vkEscape));
}

TEST_F(SessionScriptTest, OrderStrict) {
  LoadSessionScript(backend, "order strict\nmessage první press OK\nmessage druhá press OK\n");
  EXPECT_TRUE(backend.StrictOrder);
  EXPECT_THROW(ShowInfo("druhá"), EUiError);
}

TEST_F(SessionScriptTest, BadScriptsAreRejectedWholeWithTheirLine) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"frm X\n", 1},
      {"message x press\n", 1},
      {"message x press OK Cancel\n", 1},
      {"message x press OK press\n", 1},
      {"message x\n", 1},
      {"message type=fatal press OK\n", 1},
      {"folder x choose\n", 1},
      {"\n\nform X\n  press Btn\n", 3},  // no end
      {"form X\n  press\nend\n", 2},     // press without a button
      {"form X\nend extra\n", 2},
      {"message \"unterminated press OK\n", 1},
      {"message \"a\"b press OK\n", 1},
      {"message \"a\\q\" press OK\n", 1},
      {"during X at 0\nend\n", 1},
      {"keystate Esc sideways\n", 1},
      {"keystate NoSuchKey down\n", 1},
      {"order random\n", 1},
  };
  for (const auto& c : cases) {
    THeadlessBackend fresh;
    try {
      // A valid first line shifts every bad line down by one, hence c.line + 1. Because the
      // rejection is whole, even that valid handler must not be left on the fresh backend.
      LoadSessionScript(fresh, "message ok press OK\n" + std::string(c.text), "s");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EUiError& e) {
      std::string expected = "s, řádek " + std::to_string(c.line + 1) + ":";
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos)
          << c.text << " -> " << e.what();
    }
    EXPECT_TRUE(fresh.PendingHandlers().empty()) << c.text;
  }
}

TEST(SessionBackendTest, ReadsScriptAndLogsFromTheEnvironment) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("paz-ui-session-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path script = dir / "session.txt", log = dir / "ui.log";
  std::ofstream(script) << "message Hotovo press OK\n";
  // The existing line must survive, since the log is appended.
  std::ofstream(log) << "earlier line\n";
  ::setenv("PAZ_UI_SCRIPT", script.c_str(), 1);
  ::setenv("PAZ_UI_LOG", log.c_str(), 1);
  {
    std::unique_ptr<TUiBackend> backend = CreateSessionBackend();
    TUiBackendScope scope(*backend);
    ShowInfo("Hotovo");
    // An unscripted message throws, yet it is still written to the log, marked UNSCRIPTED.
    EXPECT_THROW(ShowError("Nečekaná chyba"), EUiError);
  }
  ::unsetenv("PAZ_UI_SCRIPT");
  ::unsetenv("PAZ_UI_LOG");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "earlier line\n"
            "message type=information caption=\"Informace\" text=\"Hotovo.\" buttons=OK default=OK "
            "cancel=OK result=1\n"
            "beep stop\n"
            "message type=error caption=\"Chyba\" text=\"Nečekaná chyba.\" buttons=OK default=OK "
            "cancel=OK UNSCRIPTED\n");
  ::setenv("PAZ_UI_SCRIPT", (dir / "missing.txt").c_str(), 1);
  // A script path that does not exist fails at creation.
  EXPECT_THROW(CreateSessionBackend(), EUiError);
  ::unsetenv("PAZ_UI_SCRIPT");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace paz
