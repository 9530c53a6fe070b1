// The UI backend: everything that would reach the real screen, keyboard or
// speaker goes through one installed object. Logic never waits on a window:
// a backend answers synchronously (a native one runs the modal loop; the
// headless one plays a script).
//
// Tests install their own backend for a scope:
//   THeadlessBackend backend;
//   TUiBackendScope scope(backend);
// When nothing is installed, the module creates its default backend on first
// use: a headless backend that plays the session script named by PAZ_UI_SCRIPT
// and logs every form and message to the file named by PAZ_UI_LOG (standard
// output when unset); see ui/SessionScript.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/Dlg.h"

namespace paz {

class TForm;
class TFolderDialog;
enum TCursor : int;

enum class TMsgIcon { None, Exclamation, Stop, Information, Question };

// One button of a message box.
struct TMsgButtonInfo {
  TMsgDlgBtn Button;
  std::string Caption;  // "&Ano"
  std::string Name;     // "Yes"
  int ModalResult = 0;
};

// A message box as data: what the user sees and which buttons Enter and Esc
// press.
struct TMessageBoxInfo {
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  std::string Caption;
  TMsgIcon Icon = TMsgIcon::None;
  std::string Text;
  std::vector<TMsgButtonInfo> Buttons;  // in bit order
  std::optional<TMsgDlgBtn> DefaultButton;
  std::optional<TMsgDlgBtn> CancelButton;
  int HelpContext = 0;
  bool RightToLeft = false;  // the application's reading order

  const TMsgButtonInfo* Find(TMsgDlgBtn b) const;
  // By name ("Yes") or caption without "&" ("Ano"), without regard to case.
  const TMsgButtonInfo* Find(const std::string& nameOrCaption) const;
};

// The box MessageDialog shows: caption and icon by type, the buttons of the
// set in bit order, the default and cancel buttons by the module's rules.
TMessageBoxInfo MakeMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                               int helpContext);

// "warning", "error", "information", "confirmation", "custom" (scripts and
// logs); ParseMsgDlgType accepts these and the numbers 0 to 4.
const char* MsgDlgTypeName(TMsgDlgType type);
std::optional<TMsgDlgType> ParseMsgDlgType(const std::string& text);

// The system sounds the module plays.
enum class TBeepKind { Default, Stop, Exclamation, Information, Question };

class TUiBackend {
 public:
  virtual ~TUiBackend() = default;

  // Runs the form modally; returns when the form's modal result is set (a
  // backend that cannot get one raises EUiError).
  virtual void ShowModal(TForm& form) = 0;
  // A form shown or hidden without waiting.
  virtual void FormShown(TForm& /*form*/) {}
  virtual void FormHidden(TForm& /*form*/) {}
  // Shows the box modally and returns the modal result of the button used.
  virtual int MessageBox(const TMessageBoxInfo& box) = 0;
  // The folder browser: true with dialog.Directory set when one was chosen.
  virtual bool BrowseFolder(TFolderDialog& dialog) = 0;
  virtual void Beep(TBeepKind kind) = 0;
  virtual void CursorChanged(TCursor /*cursor*/) {}
  // Asks the window under the mouse pointer to show its own cursor again.
  virtual void RefreshCursor() {}
  // The asynchronous key state: true while the key is down.
  virtual bool KeyDown(uint16_t virtualKey) = 0;
  // Waits until the key is up.
  virtual void WaitKeyReleased(uint16_t virtualKey) = 0;
  // Drops pending keyboard messages of the thread.
  virtual void FlushKeyboardMessages() {}
  // Pending messages are let through (mid-run user actions).
  virtual void ProcessMessages() = 0;
  virtual void ShowHelp(const std::string& /*helpFile*/, int /*context*/) {}
  // What a script asked to be shown of a form (its "show" action) goes to
  // the session log; a backend with a real screen has nothing to add.
  virtual void Note(const std::string& /*text*/) {}
};

// The installed backend, creating the module's default one when none is.
TUiBackend& UiBackend();
// Installs a backend (null: back to the default); returns the previous one
// (null when the default was in use).
TUiBackend* SetUiBackend(TUiBackend* backend);

class TUiBackendScope {
 public:
  explicit TUiBackendScope(TUiBackend& backend) : previous_(SetUiBackend(&backend)) {}
  ~TUiBackendScope() { SetUiBackend(previous_); }
  TUiBackendScope(const TUiBackendScope&) = delete;
  TUiBackendScope& operator=(const TUiBackendScope&) = delete;

 private:
  TUiBackend* previous_;
};

}  // namespace paz
