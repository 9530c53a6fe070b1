/*
 * Tests the headless UI backend, which plays the part of a user: actions registered with OnForm,
 * OnMessage, OnFolder and DuringRun are played against forms and dialogs as they are shown, and
 * each showing is recorded and can be logged. The fixture installs a THeadlessBackend through
 * TUiBackendScope, so ShowModal, the message helpers and Application().ProcessMessages all reach
 * it for the length of a test. The tests check that actions a real user could not perform, forms
 * left unscripted or unclosed, and answers given out of turn under StrictOrder end in EUiError.
 */
#include "ui/Headless.h"

#include <gtest/gtest.h>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace paz {
namespace {

// A small code-entry dialog: OK is enabled only for a 4-character code.
class TCodeDlg : public TForm {
 public:
  // OK starts disabled, so every script must type a code before pressing it. Btn is the Default
  // button that "enter" presses, and Button1 is the Cancel button that "esc" presses.
  explicit TCodeDlg(TComponent* owner = nullptr) : TForm(owner, "CodeDlg") {
    SetCaption("Jev");
    Btn.SetCaption("OK");
    Btn.ModalResult = mrOk;
    Btn.Default = true;
    Btn.SetEnabled(false);
    Button1.SetCaption("Storno");
    Button1.ModalResult = mrCancel;
    Button1.Cancel = true;
    // Runs on every text change, so typing "A001" (4 characters) enables OK and "A00" disables it
    // again.
    Edit1.OnChange = [this](TComponent&) { Btn.SetEnabled(Edit1.Text().size() == 4); };
  }
  TEdit Edit1{this, "Edit1"};
  TButton Btn{this, "Btn"};
  TButton Button1{this, "Button1"};
};

class HeadlessTest : public ::testing::Test {
 protected:
  THeadlessBackend backend;
  // Declared after backend, so it is built after it and destroyed before it, and the backend
  // outlives its installation.
  TUiBackendScope scope{backend};
};

TEST_F(HeadlessTest, ScriptedFormIsPlayedAndRecorded) {
  std::vector<std::string> log;
  backend.SetLogSink([&](const std::string& line) { log.push_back(line); });
  // Keyed by the form name: "set" types into Edit1, whose OnChange enables Btn, and "press" then
  // closes the form with Btn's mrOk.
  backend.OnForm("CodeDlg", {{"set", "Edit1", {"A001"}}, {"press", "Btn"}});
  TCodeDlg dlg;
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.Edit1.Text(), "A001");
  EXPECT_FALSE(dlg.Visible());
  ASSERT_EQ(backend.Forms().size(), 1u);
  EXPECT_EQ(backend.Forms()[0].Result, mrOk);
  // One line is logged when the form is shown and one when it closes; the closing line carries the
  // result, which for mrOk is written as 1.
  EXPECT_EQ(log, (std::vector<std::string>{"form name=\"CodeDlg\" caption=\"Jev\" shown",
                                           "form name=\"CodeDlg\" caption=\"Jev\" result=1"}));
  // The single showing used up the registered handler.
  EXPECT_TRUE(backend.PendingHandlers().empty());
}

TEST_F(HeadlessTest, MatchesByCaptionAndAnswersEscAndEnter) {
  TCodeDlg dlg;
  // The caption "Jev" matches as well as the name. Each ShowModal uses up one handler, so a new
  // one is registered before every showing.
  backend.OnForm("Jev", {{"esc", "", {}}});
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  backend.OnForm("Jev", {{"set", "Edit1", {"B002"}}, {"enter", "", {}}});
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  backend.OnForm("Jev", {{"close", "", {}}});
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST_F(HeadlessTest, ActionsTheUserCouldNotDoAreErrors) {
  TCodeDlg dlg;
  const std::vector<std::vector<TUiAction>> impossible = {
      {{"press", "Btn", {}}},           // disabled until a code is typed
      {{"press", "NoSuchButton", {}}},  // not on the form
      {{"set", "Btn", {"x"}}},          // not an edit
      {{"set", "Edit1", {"A001"}}, {"press", "Btn"}, {"press", "Button1"}},  // already closed
      {{"enter", "", {}}},  // the default button is disabled
  };
  for (const auto& actions : impossible) {
    // Each case starts from an empty code.
    dlg.Edit1.SetText("");
    backend.OnForm("CodeDlg", actions);
    // The stream text names the last action of the failing case.
    EXPECT_THROW(dlg.ShowModal(), EUiError) << actions.back().Verb << " " << actions.back().Target;
    // Even after the error the form is left hidden and not modal, so the next ShowModal in the
    // loop can start.
    EXPECT_FALSE(dlg.Visible());
    EXPECT_FALSE(dlg.Modal());
  }
  // A read-only edit cannot be typed into, so "set" on it is refused as well.
  dlg.Edit1.ReadOnly = true;
  backend.OnForm("CodeDlg", {{"set", "Edit1", {"A001"}}});
  EXPECT_THROW(dlg.ShowModal(), EUiError);
}

TEST_F(HeadlessTest, UnscriptedOrUnclosedFormIsAnErrorNotAHang) {
  TCodeDlg dlg;
  try {
    dlg.ShowModal();
    FAIL();
  } catch (const EUiError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("\"Jev\""), std::string::npos) << m;
    EXPECT_NE(m.find("CodeDlg"), std::string::npos) << m;
  }
  // The failed showing is still recorded, marked as unscripted.
  EXPECT_TRUE(backend.Forms().back().Unscripted);
  backend.OnForm("CodeDlg", {{"set", "Edit1", {"A001"}}});
  // The script types a code but never closes the form, which also ends in an error.
  EXPECT_THROW(dlg.ShowModal(), EUiError);
}

TEST_F(HeadlessTest, CloseQueryCanRefuse) {
  TCodeDlg dlg;
  int asked = 0;
  // The first query, caused by "esc", refuses, so the form stays open and the rest of the script
  // runs. The second, caused by pressing Btn, allows the close, leaving asked at 2.
  dlg.OnCloseQuery = [&](TComponent&, bool& canClose) { canClose = ++asked > 1; };
  backend.OnForm("CodeDlg", {{"esc", "", {}}, {"set", "Edit1", {"A001"}}, {"press", "Btn"}});
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
}

TEST_F(HeadlessTest, NestedMessagesAndFormsInOrder) {
  TCodeDlg outer;
  outer.Btn.OnClick = [&](TComponent&) {
    // Handlers answer matching messages in the order they were registered: the first press gets
    // "No" and clears the modal result so the form stays open; the second press gets "Yes" and the
    // form closes with mrOk.
    if (!AskYesNo("Uložit změny?")) outer.SetModalResult(mrNone);
  };
  backend.OnForm("CodeDlg", {{"set", "Edit1", {"A001"}}, {"press", "Btn"}, {"press", "Btn"}});
  backend.OnMessage("Uložit", "No");
  backend.OnMessage("Uložit", "Yes");
  EXPECT_EQ(outer.ShowModal(), mrOk);
  const auto& r = backend.Records();
  // One form record and two message records. The form is recorded first, although it closes last.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Kind, TUiRecord::TKind::Form);
  EXPECT_EQ(r[1].Result, mrNo);
  EXPECT_EQ(r[2].Result, mrYes);
  EXPECT_TRUE(r[0].Closed);
}

TEST_F(HeadlessTest, StrictOrderRefusesAnswersOutOfTurn) {
  // Non-persistent handlers must now be used in the order they were registered.
  backend.StrictOrder = true;
  backend.OnMessage("první", "OK");
  backend.OnMessage("druhá", "OK");
  backend.OnMessageType(TMsgDlgType::mtError, "OK", /*persistent=*/true);
  // "druhá" arrives before "první" has been answered, so it is refused.
  EXPECT_THROW(ShowInfo("druhá"), EUiError);
  ShowError("kdykoli");  // persistent handlers answer out of turn
  ShowInfo("první");
  ShowInfo("druhá");
  EXPECT_TRUE(backend.PendingHandlers().empty());

  // The inner scope installs a second backend over the fixture's one while it lives. Without
  // StrictOrder, any matching handler answers, and the earlier one stays pending.
  THeadlessBackend loose;
  TUiBackendScope inner(loose);
  loose.OnMessage("první", "OK");
  loose.OnMessage("druhá", "OK");
  ShowInfo("druhá");
  ASSERT_EQ(loose.PendingHandlers().size(), 1u);
  EXPECT_EQ(loose.PendingHandlers()[0]->Pattern, "první");
}

TEST_F(HeadlessTest, UserStopsALongRunThroughProcessMessages) {
  TCodeDlg dlg;
  int done = 0;
  bool running = false;
  // Btn acts as "Storno" while the run goes, as in the export dialog.
  dlg.Btn.ModalResult = mrNone;
  dlg.Btn.OnClick = [&](TComponent&) {
    if (running) {
      running = false;
      return;
    }
    running = true;
    for (int i = 0; i < 100 && running; ++i) {
      ++done;
      // Each call lets scheduled DuringRun actions fire. With the count of 5 below, the fifth call
      // presses Btn, which clears running, so the loop stops with done at 5 and the form closes
      // with mrOk.
      Application().ProcessMessages();
    }
    dlg.SetModalResult(mrOk);
  };
  backend.OnForm("CodeDlg", {{"set", "Edit1", {"A001"}}, {"press", "Btn"}});
  backend.DuringRun("CodeDlg", {{"press", "Btn"}}, 5);
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(backend.PendingRunActions(), 0);

  // Scheduled for a form that is not shown, the action cannot be played, and ProcessMessages
  // throws.
  backend.DuringRun("NotShown", {{"press", "Btn"}}, 1);
  EXPECT_THROW(Application().ProcessMessages(), EUiError);
}

TEST_F(HeadlessTest, FolderBrowser) {
  TCodeDlg owner;
  TFolderDialog folder(&owner, "FolderD");
  folder.Title = "Výběr adresáře";
  folder.Directory = "/old";
  // Matched by a part of the title; the answer becomes the new Directory and Execute returns true.
  backend.OnFolder("adresáře", "/data/export");
  EXPECT_TRUE(folder.Execute());
  EXPECT_EQ(folder.Directory, "/data/export");
  // Matches any title; an empty answer cancels, and Directory keeps its last value.
  backend.OnFolder("", std::nullopt);
  EXPECT_FALSE(folder.Execute());
  EXPECT_EQ(folder.Directory, "/data/export");
  // No folder handler is left, so the next dialog has no answer.
  EXPECT_THROW(folder.Execute(), EUiError);
}

}  // namespace
}  // namespace paz
