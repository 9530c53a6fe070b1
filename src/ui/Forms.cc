/*
 * Runs the lifetime, placement, showing and closing of top-level forms, and keeps the one shared
 * screen and application object. Each form adds itself to the screen's form list when built and
 * removes itself when destroyed, taking a serial number from a counter that only grows. ShowModal
 * and ShowModeless apply Position, make the form visible, fire OnShow and hand the form to the UI
 * backend. CheckModalClose and Close run OnCloseQuery and then OnClose before a form may close.
 * The application object passes on unhandled exceptions, pumps the backend's messages and fires
 * due timers after each pump.
 */
#include "ui/Forms.h"

#include <algorithm>

#include "ui/Backend.h"
#include "ui/Dlg.h"
#include "ui/StdCtrls.h"

namespace paz {

namespace {

// Numbers start at 1 and only increase, so 0 never names a form.
uint64_t NextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

}  // namespace

TForm::TForm(TComponent* owner, std::string name)
    : TControl(owner, std::move(name)), serial_(NextSerial()) {
  SetParent(nullptr);  // a form is a top-level window even when owned by one
  SetVisible(false);
  // The default is a 320×240 client area plus the 8 by 30 frame, 328×270 in all; normal_ is read
  // afterwards so NormalBounds matches it.
  TControl::SetBounds(0, 0, 320 + 8, 240 + 30);
  normal_ = BoundsRect();
  WindowProc = [this](TMessage& m) { DefaultWindowProc(m); };
  Screen().forms_.push_back(this);
}

// The destroyed_ flag keeps OnDestroy from firing twice when a derived destructor already called
// DoDestroy; removing the form from the list afterwards stops FindForm returning it.
TForm::~TForm() {
  DoDestroy();
  auto& forms = Screen().forms_;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(*this);
}

int TForm::FrameWidth() const { return BorderStyle == TBorderStyle::bsNone ? 0 : 8; }

int TForm::FrameHeight() const { return BorderStyle == TBorderStyle::bsNone ? 0 : 30; }

// Recording the normal rectangle first keeps a maximised form's restored bounds in step with every
// move, including the centring in ApplyPosition.
void TForm::SetBounds(int left, int top, int width, int height) {
  normal_ = Bounds(left, top, width, height);
  TControl::SetBounds(left, top, width, height);
}

TRect TForm::WindowRect() const { return state_ == wsMaximized ? Screen().WorkArea : normal_; }

// Example: a 328×270 form on the default 1024×768 screen lands at (348, 249). Both screen modes
// use the full screen size, not the work area; owner-centred modes fall back to the screen when
// the owner is not a form.
void TForm::ApplyPosition() {
  const TScreen& screen = Screen();
  TForm* owner = dynamic_cast<TForm*>(Owner());
  switch (Position) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      SetBounds((screen.Width - Width()) / 2, (screen.Height - Height()) / 2, Width(), Height());
      break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter:
      if (owner) {
        SetBounds(owner->Left() + (owner->Width() - Width()) / 2,
                  owner->Top() + (owner->Height() - Height()) / 2, Width(), Height());
      } else {
        SetBounds((screen.Width - Width()) / 2, (screen.Height - Height()) / 2, Width(), Height());
      }
      break;
    default:
      break;
  }
}

int TForm::ShowModal() {
  if (Visible() || modal_) throw EUiError("Okno " + ControlLabel(*this) + " je již zobrazené");
  ApplyPosition();
  // Resetting the result keeps a value left from an earlier run from ending this one at once.
  modalResult_ = 0;
  modal_ = true;
  SetVisible(true);
  // The destructor hides the form, clears modal_ and fires OnHide however the backend returns,
  // exceptions included; the returned result is read before it runs.
  struct TEnd {
    TForm& form;
    ~TEnd() {
      form.modal_ = false;
      form.SetVisible(false);
      if (form.OnHide) form.OnHide(form);
    }
  } end{*this};
  if (OnShow) OnShow(*this);
  UiBackend().ShowModal(*this);
  return modalResult_;
}

// Example: an OnClose that sets caNone turns a result of mrOk back to 0, so the backend keeps the
// form open.
bool TForm::CheckModalClose() {
  if (modalResult_ == 0) return false;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
  if (canClose) {
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(*this, action);
    canClose = action != TCloseAction::caNone;
  }
  if (!canClose) modalResult_ = 0;
  return canClose;
}

void TForm::ShowModeless() {
  if (Visible()) return;
  ApplyPosition();
  SetVisible(true);
  if (OnShow) OnShow(*this);
  UiBackend().FormShown(*this);
}

void TForm::Close() {
  // A modal form only gets a result here; the close events run later in CheckModalClose.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!Visible()) return;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(*this, canClose);
  if (!canClose) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(*this, action);
  if (action == TCloseAction::caNone) return;
  SetVisible(false);
  if (OnHide) OnHide(*this);
  UiBackend().FormHidden(*this);
}

void TForm::SetActiveControl(TControl* control) {
  if (control == active_) return;
  TControl* old = active_;
  // active_ changes before OnExit runs, so both handlers see the new control as ActiveControl.
  active_ = control;
  if (old && old->OnExit) old->OnExit(*old);
  if (control && control->OnEnter) control->OnEnter(*control);
}

intptr_t TForm::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  // Result starts at 0 and stays so when no window procedure is set.
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc) WindowProc(m);
  return m.Result;
}

void TForm::DefaultWindowProc(TMessage& message) {
  if (message.Msg == WM_PAINT) Repaint();
}

void TForm::RepaintControls(bool allControls) {
  Repaint();
  // Every control inside, depth first, as the platform walks child windows.
  std::vector<TControl*> stack(Controls().rbegin(), Controls().rend());
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    if (c->Windowed()) {
      bool wanted = allControls || dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c) ||
                    dynamic_cast<TStaticText*>(c);
      if (wanted) c->Repaint();
    }
    for (auto it = c->Controls().rbegin(); it != c->Controls().rend(); ++it) stack.push_back(*it);
  }
}

// --- TScreen ---

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  UiBackend().CursorChanged(cursor);
}

TForm* TScreen::FindForm(uint64_t serial) const {
  for (TForm* f : forms_)
    if (f->Serial() == serial) return f;
  return nullptr;
}

void TScreen::Reset() {
  Width = 1024;
  Height = 768;
  WorkArea = TRect{0, 0, 1024, 768};
  PixelsPerInch = 96;
  // The form list is left as it is.
  MessageFont = TFont{};
  cursor_ = crDefault;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

// --- TApplication ---

void TApplication::HandleException(const std::exception& e) {
  // An EAbort stays silent even when OnException is set.
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (OnException) {
    OnException(e);
    return;
  }
  ShowError(e.what());
}

void TApplication::ProcessMessages() {
  UiBackend().ProcessMessages();
  RunDueTimers();
}

int TApplication::AddTimer(std::chrono::milliseconds interval, std::function<void()> fire) {
  TUiTimer timer;
  timer.Id = nextTimer_++;
  timer.Interval = interval;
  timer.Due = std::chrono::steady_clock::now() + interval;
  timer.Fire = std::move(fire);
  timers_.push_back(std::move(timer));
  return timers_.back().Id;
}

void TApplication::RemoveTimer(int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [id](const TUiTimer& t) { return t.Id == id; }),
                timers_.end());
}

// The next Due is now plus Interval, not the old Due plus Interval, so a late pump fires each
// timer once instead of catching up. Timers added by a handler are not in the due list and wait
// for the next call.
void TApplication::RunDueTimers() {
  auto now = std::chrono::steady_clock::now();
  std::vector<int> due;
  for (const TUiTimer& t : timers_)
    if (t.Due <= now) due.push_back(t.Id);
  // A timer's handler may remove timers: look each one up again.
  for (int id : due) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [id](const TUiTimer& t) { return t.Id == id; });
    if (it == timers_.end()) continue;
    it->Due = now + it->Interval;
    // Copying the handler keeps it alive when it removes its own timer.
    auto fire = it->Fire;
    if (fire) fire();
  }
}

void TApplication::HelpContext(int context) { UiBackend().ShowHelp(HelpFile, context); }

TApplication& Application() {
  static TApplication application;
  return application;
}

}  // namespace paz
