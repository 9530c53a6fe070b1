// The module's message box and the ways the module uses it. Showing goes
// through the UI backend (see ui/Backend.h), so tests play the user.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace paz {

enum class TMsgDlgType {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4
};

// Bits of a button set, in display order.
enum TMsgDlgBtn : int {
  mbYes = 0,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons Buttons(std::initializer_list<TMsgDlgBtn> list) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn b : list) set = static_cast<TMsgDlgButtons>(set | (1u << b));
  return set;
}

// Modal results.
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10
};

int MessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                  int helpContext);
void ShowInfo(const std::string& text);
void ShowError(const std::string& text);
// A Yes/No confirmation; true when the answer is Yes.
bool AskYesNo(const std::string& text);
bool ConfirmInterrupt(bool ask);
void SetBusyCursor(bool on);
// The system's stop-sign sound (the error beep of the module's checks).
void ErrorSound();

}  // namespace paz
