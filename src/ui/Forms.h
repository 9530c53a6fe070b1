// Forms, the screen and the application object.
//
// A form holds its bounds as the platform's window placement does: the
// normal (restored) rectangle and the window state. Left, Top, Width and
// Height are always the normal rectangle; WindowRect is what the window
// covers now (the screen's work area while maximised). Showing a form goes
// through the UI backend (ui/Backend.h), which plays or asks the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace paz {

enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TComponent& sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TComponent& sender, bool& canClose)>;
using TWindowProc = std::function<void(TMessage& message)>;

class TForm : public TControl {
 public:
  TForm(TComponent* owner, std::string name);
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  // A unique number per form, never reused, for watchers that must not take
  // a new form at an old address for the old one.
  uint64_t Serial() const { return serial_; }

  // The frame around the client area: 8 pixels across and 30 down (caption
  // and borders) for every border style but bsNone.
  int FrameWidth() const;
  int FrameHeight() const;
  int ClientWidth() const { return Width() - FrameWidth(); }
  int ClientHeight() const { return Height() - FrameHeight(); }
  void SetClientWidth(int w) { SetWidth(w + FrameWidth()); }
  void SetClientHeight(int h) { SetHeight(h + FrameHeight()); }

  // The normal rectangle. SetBounds always sets it; for a maximised form the
  // window itself stays maximised.
  TRect NormalBounds() const { return normal_; }
  void SetBounds(int left, int top, int width, int height) override;
  // What the window covers now (the work area when maximised).
  TRect WindowRect() const;

  TWindowState WindowState() const { return state_; }
  void SetWindowState(TWindowState state) { state_ = state; }
  TPosition Position = TPosition::poDesigned;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  bool KeyPreview = false;

  // Shows the form modally through the UI backend; returns the modal result.
  // The form must not be visible already. Position is applied first.
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // For backends: when a modal result is set, asks OnCloseQuery and OnClose;
  // a refusal sets the result back to 0. True when the form may close now.
  bool CheckModalClose();
  // Shows the form without waiting (recorded by the backend).
  void ShowModeless();
  // A modal form closes with mrCancel; a modeless one hides.
  void Close();

  TControl* ActiveControl() const { return active_; }
  // Moves the focus: OnExit of the old control, OnEnter of the new one.
  void SetActiveControl(TControl* control);

  // The window procedure: Perform sends a message through it. Watchers
  // replace it, keeping the previous one to pass messages on.
  TWindowProc WindowProc;
  intptr_t Perform(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

  // Repaints the form and every windowed control inside it; with
  // allControls false only buttons and static texts.
  void RepaintControls(bool allControls);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;

 protected:
  // Derived forms whose destroy handler uses their own members call this at
  // the start of their destructor; ~TForm calls it too, and it runs once.
  void DoDestroy();

 private:
  void ApplyPosition();
  void DefaultWindowProc(TMessage& message);

  uint64_t serial_;
  TRect normal_;
  TWindowState state_ = wsNormal;
  bool modal_ = false;
  int modalResult_ = 0;
  bool destroyed_ = false;
  TControl* active_ = nullptr;
};

enum TCursor : int { crDefault = 0, crArrow = -2, crCross = -3, crHourGlass = -11 };

// The screen: its size, its work area (without the task bar), its pixels per
// inch, the cursor shown, and the forms that exist. One object; tests change
// the sizes and put them back with Reset.
class TScreen {
 public:
  int Width = 1024;
  int Height = 768;
  TRect WorkArea{0, 0, 1024, 768};
  int PixelsPerInch = 96;
  TFont MessageFont;  // the system message font

  TCursor Cursor() const { return cursor_; }
  // Changing the cursor tells the UI backend.
  void SetCursor(TCursor cursor);

  const std::vector<TForm*>& Forms() const { return forms_; }
  TForm* FindForm(uint64_t serial) const;

  void Reset();  // the defaults above

 private:
  friend class TForm;
  TCursor cursor_ = crDefault;
  std::vector<TForm*> forms_;
};

TScreen& Screen();

// A timer serviced on the user-interface thread by ProcessMessages.
struct TUiTimer {
  int Id = 0;
  std::chrono::milliseconds Interval{0};
  std::chrono::steady_clock::time_point Due;
  std::function<void()> Fire;
};

// The application object: title, help file, exception handler, message
// processing, owner window of the dialogs.
class TApplication {
 public:
  std::string Title = "Zandor";
  std::string HelpFile;
  // The host's main window, the owner of the module's dialogs (opaque).
  intptr_t OwnerWindow = 0;
  bool RightToLeft = false;

  // Shows an exception that no operation handled: OnException when set,
  // else ShowError with its message; an EAbort is silent.
  std::function<void(const std::exception&)> OnException;
  void HandleException(const std::exception& e);

  // Lets pending messages through (long runs call it every ~200 ms): the
  // backend's scripted mid-run actions, then due timers.
  void ProcessMessages();
  int AddTimer(std::chrono::milliseconds interval, std::function<void()> fire);
  void RemoveTimer(int id);
  // Fires every due timer now; ProcessMessages calls it.
  void RunDueTimers();

  // Shows the help topic of a context in the help file.
  void HelpContext(int context);

 private:
  std::vector<TUiTimer> timers_;
  int nextTimer_ = 1;
};

TApplication& Application();

}  // namespace paz
