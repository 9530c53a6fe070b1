/*
 * Turns a message type and a button set into a message box description, then has the installed
 * backend show it and return the modal result of the pressed button. kTypes is indexed by the
 * type's numeric value, and kButtons by the button's bit in the set. The info, error and yes/no
 * helpers build on MessageDialog, and the error helpers add the Stop beep. ConfirmInterrupt polls
 * the Escape key, and SetBusyCursor switches the screen cursor.
 */
#include "ui/Dlg.h"

#include <array>

#include "base/CaseFold.h"
#include "base/Codepage.h"
#include "ui/Backend.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

namespace paz {

namespace {

struct TTypeInfo {
  const char* Caption;  // null: the application's title
  TMsgIcon Icon;
  const char* Name;
};

// Name is the word that scripts and logs use; ParseMsgDlgType also accepts the index as a decimal
// number.
constexpr std::array<TTypeInfo, 5> kTypes{{
    {"Upozornění", TMsgIcon::Exclamation, "warning"},
    {"Chyba", TMsgIcon::Stop, "error"},
    {"Informace", TMsgIcon::Information, "information"},
    {"Potvrzení", TMsgIcon::Question, "confirmation"},
    {nullptr, TMsgIcon::None, "custom"},
}};

struct TButtonInfo {
  const char* Caption;
  const char* Name;
  int ModalResult;
};

// Indexed by the button's bit.
constexpr std::array<TButtonInfo, 11> kButtons{{
    {"&Ano", "Yes", mrYes},
    {"&Ne", "No", mrNo},
    {"OK", "OK", mrOk},
    {"Storno", "Cancel", mrCancel},
    {"&Přerušit", "Abort", mrAbort},
    {"&Znovu", "Retry", mrRetry},
    {"&Ignorovat", "Ignore", mrIgnore},
    {"&Všechno", "All", mrAll},
    {"Ne &všem", "NoToAll", mrNoToAll},
    {"Ano &všem", "YesToAll", mrYesToAll},
    {"Nápo&věda", "Help", mrNone},
}};

constexpr const char* kNoPointFound = "Žádný bod nebyl nalezen";

// Tests bit b: a set of value 3 holds Yes (bit 0) and No (bit 1).
bool Has(TMsgDlgButtons set, TMsgDlgBtn b) { return (set >> b) & 1u; }

std::string WithFullStop(const std::string& text) {
  // Empty text stays empty; "Chyba" becomes "Chyba.".
  if (text.empty() || text.back() == '.') return text;
  return text + ".";
}

}  // namespace

const TMsgButtonInfo* TMessageBoxInfo::Find(TMsgDlgBtn b) const {
  for (const TMsgButtonInfo& info : Buttons)
    if (info.Button == b) return &info;
  return nullptr;
}

const TMsgButtonInfo* TMessageBoxInfo::Find(const std::string& nameOrCaption) const {
  const std::string wanted = FoldCase(nameOrCaption);
  for (const TMsgButtonInfo& info : Buttons) {
    std::string caption = info.Caption;
    std::erase(caption, '&');
    // Matches the name, the caption as stored or the caption without '&', so "yes", "&Ano" and
    // "ano" all find the Yes button.
    if (FoldCase(info.Name) == wanted || FoldCase(info.Caption) == wanted || FoldCase(caption) == wanted)
      return &info;
  }
  return nullptr;
}

const char* MsgDlgTypeName(TMsgDlgType type) {
  auto i = static_cast<size_t>(type);
  return i < kTypes.size() ? kTypes[i].Name : "?";
}

std::optional<TMsgDlgType> ParseMsgDlgType(const std::string& text) {
  for (size_t i = 0; i < kTypes.size(); ++i)
    if (text == kTypes[i].Name || text == std::to_string(i)) return static_cast<TMsgDlgType>(i);
  return std::nullopt;
}

TMessageBoxInfo MakeMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                               int helpContext) {
  TMessageBoxInfo box;
  box.Type = type;
  auto t = static_cast<size_t>(type);
  // An out-of-range type is shown as custom, whose null caption takes the application's title.
  if (t >= kTypes.size()) t = static_cast<size_t>(TMsgDlgType::mtCustom);
  box.Caption = kTypes[t].Caption ? kTypes[t].Caption : Application().Title;
  box.Icon = kTypes[t].Icon;
  box.Text = text;
  box.HelpContext = helpContext;
  box.RightToLeft = Application().RightToLeft;
  // Buttons follow bit order, whatever order the caller listed them in.
  for (size_t b = 0; b < kButtons.size(); ++b) {
    if (!Has(buttons, static_cast<TMsgDlgBtn>(b))) continue;
    box.Buttons.push_back(TMsgButtonInfo{static_cast<TMsgDlgBtn>(b), kButtons[b].Caption,
                                         kButtons[b].Name, kButtons[b].ModalResult});
  }
  // The default rule falls back to Retry and the cancel rule to OK even when
  // that button is absent; such a box then has no default or no cancel button.
  TMsgDlgBtn def = Has(buttons, mbOK) ? mbOK : Has(buttons, mbYes) ? mbYes : mbRetry;
  TMsgDlgBtn cancel = Has(buttons, mbCancel) ? mbCancel : Has(buttons, mbNo) ? mbNo : mbOK;
  // {Yes, No} gets Yes as default and No as cancel; {Abort, Ignore} gets neither, because Retry
  // and OK are absent.
  if (Has(buttons, def)) box.DefaultButton = def;
  if (Has(buttons, cancel)) box.CancelButton = cancel;
  return box;
}

int MessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                  int helpContext) {
  return UiBackend().MessageBox(MakeMessageBox(text, type, buttons, helpContext));
}

void ShowInfo(const std::string& text) {
  // The beep depends on the exact text as given, compared before the full stop is added.
  if (text == kNoPointFound) UiBackend().Beep(TBeepKind::Stop);
  MessageDialog(WithFullStop(text), TMsgDlgType::mtInformation, Buttons({mbOK}), 0);
}

void ShowError(const std::string& text) {
  std::string shown = WithFullStop(text);
  UiBackend().Beep(TBeepKind::Stop);
  MessageDialog(shown, TMsgDlgType::mtError, Buttons({mbOK}), 0);
}

bool AskYesNo(const std::string& text) {
  return MessageDialog(text, TMsgDlgType::mtConfirmation, Buttons({mbYes, mbNo}), 0) == mrYes;
}

bool ConfirmInterrupt(bool ask) {
  TUiBackend& backend = UiBackend();
  bool escDown = backend.KeyDown(vkEscape);
  // Without ask, this only reports whether Escape is down; with ask, the question is put only
  // while Escape is down.
  if (!ask || !escDown) return escDown;
  // The question must not see the Esc that asked for it.
  backend.WaitKeyReleased(vkEscape);
  backend.FlushKeyboardMessages();
  return AskYesNo("Chcete přerušit operaci?");
}

void SetBusyCursor(bool on) {
  Screen().SetCursor(on ? crHourGlass : crDefault);
  // Only when the busy cursor is cleared is the window under the pointer asked to show its own
  // cursor again.
  if (!on) UiBackend().RefreshCursor();
}

void ErrorSound() { UiBackend().Beep(TBeepKind::Stop); }

}  // namespace paz
