/*
 * Checks the message-box layer against the headless backend. MakeMessageBox turns a type and a
 * button mask into a caption, an icon, Czech button captions and default and cancel buttons.
 * MessageDialog, AskYesNo, ShowError, ShowInfo and ConfirmInterrupt show such boxes and return
 * what the backend's script answers. Scripts are set before the call with OnMessage, OnMessageType
 * or AddHandler, and an answer may name a button, give its caption, or be esc or enter. The
 * backend's records then show what was displayed, beeped or left unscripted.
 */
#include "ui/Dlg.h"

#include <gtest/gtest.h>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Headless.h"

namespace paz {
namespace {

// The scope installs the backend for the test's lifetime. It is declared after the backend, so it
// is built after it and destroyed before it.
class DlgTest : public ::testing::Test {
 protected:
  THeadlessBackend backend;
  TUiBackendScope scope{backend};
};

struct TBoxCase {
  TMsgDlgType type;
  TMsgDlgButtons buttons;
  const char* caption;
  TMsgIcon icon;
  // The captions are listed in the order the box shows its buttons.
  std::vector<std::string> captions;
  const char* defaultButton;  // name, "" for none
  const char* cancelButton;
};

TEST_F(DlgTest, BoxCaptionsButtonsDefaultAndCancel) {
  // Custom boxes take their caption from the application title.
  Application().Title = "Zandor";
  const TBoxCase cases[] = {
      {TMsgDlgType::mtInformation,
       Buttons({mbOK}),
       "Informace",
       TMsgIcon::Information,
       {"OK"},
       "OK",
       "OK"},
      {TMsgDlgType::mtError, Buttons({mbOK}), "Chyba", TMsgIcon::Stop, {"OK"}, "OK", "OK"},
      {TMsgDlgType::mtConfirmation,
       Buttons({mbYes, mbNo}),
       "Potvrzení",
       TMsgIcon::Question,
       {"&Ano", "&Ne"},
       "Yes",
       "No"},
      // The overwrite question of the export.
      {TMsgDlgType::mtConfirmation,
       Buttons({mbYes, mbNo, mbAbort, mbNoToAll, mbYesToAll}),
       "Potvrzení",
       TMsgIcon::Question,
       {"&Ano", "&Ne", "&Přerušit", "Ne &všem", "Ano &všem"},
       "Yes",
       "No"},
      {TMsgDlgType::mtWarning,
       Buttons({mbOK, mbCancel}),
       "Upozornění",
       TMsgIcon::Exclamation,
       {"OK", "Storno"},
       "OK",
       "Cancel"},
      // Retry is the default only when it is there; OK is the last cancel choice.
      {TMsgDlgType::mtWarning,
       Buttons({mbAbort, mbRetry, mbIgnore}),
       "Upozornění",
       TMsgIcon::Exclamation,
       {"&Přerušit", "&Znovu", "&Ignorovat"},
       "Retry",
       ""},
      {TMsgDlgType::mtCustom,
       Buttons({mbAll, mbHelp}),
       "Zandor",
       TMsgIcon::None,
       {"&Všechno", "Nápo&věda"},
       "",
       ""},
      {TMsgDlgType::mtCustom, 0, "Zandor", TMsgIcon::None, {}, "", ""},
  };
  for (const TBoxCase& c : cases) {
    TMessageBoxInfo box = MakeMessageBox("x", c.type, c.buttons, 0);
    SCOPED_TRACE(c.caption + std::string(" buttons ") + std::to_string(c.buttons));
    EXPECT_EQ(box.Caption, c.caption);
    EXPECT_EQ(box.Icon, c.icon);
    std::vector<std::string> captions;
    for (const auto& b : box.Buttons) captions.push_back(b.Caption);
    EXPECT_EQ(captions, c.captions);
    // The default and cancel buttons are looked up with Find to get their names, giving an empty
    // name when the box has none.
    EXPECT_EQ(box.DefaultButton ? box.Find(*box.DefaultButton)->Name : "", c.defaultButton);
    EXPECT_EQ(box.CancelButton ? box.Find(*box.CancelButton)->Name : "", c.cancelButton);
  }
}

TEST_F(DlgTest, EveryButtonGivesItsModalResult) {
  const struct {
    TMsgDlgBtn button;
    const char* name;
    int result;
  } buttons[] = {{mbYes, "Yes", 6},           {mbNo, "No", 7},       {mbOK, "OK", 1},
                 {mbCancel, "Cancel", 2},     {mbAbort, "Abort", 3}, {mbRetry, "Retry", 4},
                 {mbIgnore, "Ignore", 5},     {mbAll, "All", 8},     {mbNoToAll, "NoToAll", 9},
                 {mbYesToAll, "YesToAll", 10}};
  // The button mask holds one bit per button value, built here by hand so that a single box offers
  // all ten buttons.
  TMsgDlgButtons all = 0;
  for (const auto& b : buttons) all = static_cast<TMsgDlgButtons>(all | (1u << b.button));
  for (const auto& b : buttons) {
    // Each answer names a button, and the dialog returns that button's modal result.
    backend.OnMessage("", b.name);
    EXPECT_EQ(MessageDialog("Otázka", TMsgDlgType::mtConfirmation, all, 0), b.result) << b.name;
  }
}

TEST_F(DlgTest, AnswersByCaptionEscAndEnter) {
  const TMsgDlgButtons overwrite = Buttons({mbYes, mbNo, mbAbort, mbNoToAll, mbYesToAll});
  // A caption matches as an answer without its & accelerator.
  backend.OnMessage("přepsat", "Ne všem");
  EXPECT_EQ(MessageDialog("Soubor existuje, přepsat?", TMsgDlgType::mtConfirmation, overwrite, 0),
            mrNoToAll);
  // Esc picks the cancel button, No, and enter picks the default, Yes.
  backend.OnMessage("přepsat", "esc");
  EXPECT_EQ(MessageDialog("Soubor existuje, přepsat?", TMsgDlgType::mtConfirmation, overwrite, 0),
            mrNo);
  backend.OnMessage("přepsat", "enter");
  EXPECT_EQ(MessageDialog("Soubor existuje, přepsat?", TMsgDlgType::mtConfirmation, overwrite, 0),
            mrYes);
  // No cancel button: Esc does nothing, so a script cannot use it.
  backend.OnMessage("", "esc");
  EXPECT_THROW(MessageDialog("?", TMsgDlgType::mtWarning, Buttons({mbAbort, mbRetry, mbIgnore}), 0),
               EUiError);
  // The help button shows the box's help topic and leaves the box open.
  Application().HelpFile = "/opt/zandor/Zandor.hlp";
  // One handler carries several actions for the same box. Pressing the help button shows help and
  // keeps the box open, then OK closes it.
  TUiHandler help;
  help.Kind = TUiEventKind::Message;
  help.Actions = {TUiAction("press", "Nápověda"), TUiAction("press", "OK")};
  backend.AddHandler(help);
  EXPECT_EQ(MessageDialog("?", TMsgDlgType::mtWarning, Buttons({mbOK, mbHelp}), 94), mrOk);
  ASSERT_GE(backend.Records().size(), 2u);
  // The help record sits just before the message's own record and carries the help file and the
  // box's help context, 94.
  const TUiRecord& shownHelp = backend.Records()[backend.Records().size() - 2];
  EXPECT_EQ(shownHelp.Kind, TUiRecord::TKind::Help);
  EXPECT_EQ(shownHelp.Text, "/opt/zandor/Zandor.hlp");
  EXPECT_EQ(shownHelp.Result, 94);
  // Answering only Help leaves the box open with nothing left to do, so the call throws.
  backend.OnMessage("", "Help");
  EXPECT_THROW(MessageDialog("?", TMsgDlgType::mtWarning, Buttons({mbOK, mbHelp}), 0), EUiError);
}

TEST_F(DlgTest, RecordsWhatWasShown) {
  // The script matches part of the text and answers by button name.
  backend.OnMessage("přerušit", "Yes");
  EXPECT_TRUE(AskYesNo("Chcete přerušit operaci?"));
  ASSERT_EQ(backend.Messages().size(), 1u);
  TUiRecord r = backend.Messages()[0];
  EXPECT_EQ(r.Type, "confirmation");
  EXPECT_EQ(r.Caption, "Potvrzení");
  EXPECT_EQ(r.Text, "Chcete přerušit operaci?");
  EXPECT_EQ(r.Buttons, (std::vector<std::string>{"&Ano", "&Ne"}));
  EXPECT_EQ(r.DefaultButton, "Yes");
  EXPECT_EQ(r.CancelButton, "No");
  EXPECT_EQ(r.Result, mrYes);
  // FormatRecord writes one line: quoted caption and text, captions joined by commas, and the
  // numeric result.
  EXPECT_EQ(FormatRecord(r),
            "message type=confirmation caption=\"Potvrzení\" text=\"Chcete přerušit operaci?\" "
            "buttons=&Ano,&Ne default=Yes cancel=No result=6");
  backend.OnMessage("", "No");
  EXPECT_FALSE(AskYesNo("Smazat?"));
}

TEST_F(DlgTest, ShowErrorAddsFullStopAndBeeps) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {{"Soubor nebyl nalezen", "Soubor nebyl nalezen."},
               {"Hotovo.", "Hotovo."},
               {"", ""},
               {"Tabulka \"x\" neexistuje\r\nChyba", "Tabulka \"x\" neexistuje\r\nChyba."}};
  // A full stop is added unless the text already ends with one or is empty. A beep of type stop is
  // recorded before the box.
  for (const auto& c : cases) {
    backend.ClearRecords();
    backend.OnMessageType(TMsgDlgType::mtError, "OK");
    ShowError(c.text);
    const auto& records = backend.Records();
    ASSERT_EQ(records.size(), 2u) << c.text;
    EXPECT_EQ(records[0].Kind, TUiRecord::TKind::Beep);
    EXPECT_EQ(records[0].Type, "stop");
    EXPECT_EQ(records[1].Kind, TUiRecord::TKind::Message);
    EXPECT_EQ(records[1].Caption, "Chyba");
    EXPECT_EQ(records[1].Text, c.shown);
    EXPECT_EQ(records[1].Buttons, (std::vector<std::string>{"OK"}));
  }
}

TEST_F(DlgTest, ShowInfoBeepsOnlyForNoPointFound) {
  const struct {
    const char* text;
    const char* shown;
    int beeps;
  } cases[] = {{"Žádný bod nebyl nalezen", "Žádný bod nebyl nalezen.", 1},
               {"Žádný bod nebyl nalezen.", "Žádný bod nebyl nalezen.", 0},
               {"Počet exportovaných jevů: 3", "Počet exportovaných jevů: 3.", 0},
               {"", "", 0}};
  // Only the first text beeps. The same sentence already ending in a full stop does not, and
  // neither do the other texts.
  for (const auto& c : cases) {
    backend.ClearRecords();
    backend.OnMessageType(TMsgDlgType::mtInformation, "OK");
    ShowInfo(c.text);
    EXPECT_EQ(backend.BeepCount(), c.beeps) << c.text;
    ASSERT_EQ(backend.Messages().size(), 1u);
    EXPECT_EQ(backend.Messages()[0].Text, c.shown);
    EXPECT_EQ(backend.Messages()[0].Caption, "Informace");
  }
}

TEST_F(DlgTest, UnscriptedBoxIsAnErrorNamingIt) {
  // With no script, the box raises EUiError whose message includes the text as shown, full stop
  // added, and the record is flagged Unscripted.
  try {
    ShowError("Soubor nebyl nalezen");
    FAIL() << "no error";
  } catch (const EUiError& e) {
    EXPECT_NE(std::string(e.what()).find("Soubor nebyl nalezen."), std::string::npos) << e.what();
  }
  ASSERT_EQ(backend.Messages().size(), 1u);
  EXPECT_TRUE(backend.Messages()[0].Unscripted);
}

TEST_F(DlgTest, ConfirmInterrupt) {
  // Esc up: no question whatever Ask says.
  EXPECT_FALSE(ConfirmInterrupt(true));
  EXPECT_FALSE(ConfirmInterrupt(false));
  // Esc down without asking: true at once, no question.
  backend.SetKeyDown(vkEscape, true);
  EXPECT_TRUE(ConfirmInterrupt(false));
  EXPECT_TRUE(backend.Messages().empty());
  // Esc down with asking: released and flushed before the question.
  backend.OnMessage("Chcete přerušit operaci?", "Yes");
  // Before asking, Esc is released and the keyboard flushed once, so the held key does not answer
  // the question.
  EXPECT_TRUE(ConfirmInterrupt(true));
  EXPECT_FALSE(backend.KeyDown(vkEscape));
  EXPECT_EQ(backend.KeyboardFlushes(), 1);
  ASSERT_EQ(backend.Messages().size(), 1u);
  backend.SetKeyDown(vkEscape, true);
  backend.OnMessage("Chcete přerušit operaci?", "No");
  EXPECT_FALSE(ConfirmInterrupt(true));
}

TEST_F(DlgTest, EscPressedDuringALoop) {
  // Esc goes down at the third key query, so two calls return false and the third asks and gets
  // the answer Ano.
  backend.PressKeyAtQuery(vkEscape, 3);
  backend.OnMessage("přerušit", "Ano");
  int steps = 0;
  while (!ConfirmInterrupt(true)) ++steps;
  EXPECT_EQ(steps, 2);
}

TEST_F(DlgTest, BusyCursor) {
  // Setting the busy cursor records it without a refresh, and clearing it refreshes once.
  SetBusyCursor(true);
  EXPECT_EQ(Screen().Cursor(), crHourGlass);
  EXPECT_EQ(backend.LastCursor(), crHourGlass);
  EXPECT_EQ(backend.CursorRefreshes(), 0);
  SetBusyCursor(false);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_EQ(backend.CursorRefreshes(), 1);
}

TEST_F(DlgTest, ExceptionHandlerShowsErrorsButNotAborts) {
  backend.OnMessageType(TMsgDlgType::mtError, "OK");
  // EFileError is shown as an error box with a full stop added, while EAbort shows nothing, so
  // only one message is recorded.
  Application().HandleException(EFileError("Nelze smazat soubor 'a.dbf'"));
  Application().HandleException(EAbort());
  ASSERT_EQ(backend.Messages().size(), 1u);
  EXPECT_EQ(backend.Messages()[0].Text, "Nelze smazat soubor 'a.dbf'.");
}

}  // namespace
}  // namespace paz
