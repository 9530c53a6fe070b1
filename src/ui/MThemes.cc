/*
 * Keeps the registered theme names and the current one, and calls every listener when SelectTheme
 * changes it; the module's switcher is such a listener and removes itself when destroyed.
 * TVistaAltFix polls visible forms on a timer, hooking each through a TFormObj and repainting
 * those whose hook saw a keyboard-cue change.
 */
#include "ui/MThemes.h"

#include <algorithm>

#include "base/CaseFold.h"

namespace paz {


TThemeLibrary::TThemeLibrary()
    : names_{"Default",  "OfficeXP", "Office11XP", "Office11Adaptive", "OfficeC",
             "OfficeK",  "NexosX",   "Nexos2",     "NewOffice",        "NewOfficeAdaptive",
             "SentimoX", "Xito",     "Athen",      "Tristan",          "Tristan2",
             "Monai",    "MonaiXP",  "Zezio"},
      current_("Default") {}

// The registered spelling is stored, so "officexp" makes Current() return "OfficeXP". Listeners
// run even if that theme was already current.
bool TThemeLibrary::SelectTheme(const std::string& name) {
  auto it = std::find_if(names_.begin(), names_.end(),
                         [&](const std::string& n) { return SameText(n, name); });
  if (it == names_.end()) return false;
  current_ = *it;
  // A listener may remove itself while being told.
  auto listeners = listeners_;
  for (auto& [id, listener] : listeners)
    if (listener) listener();
  return true;
}

int TThemeLibrary::AddListener(std::function<void()> listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  // Ids start at 1 and only grow, so a removed id is never reused.
  return nextListener_++;
}

void TThemeLibrary::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

TThemeLibrary& ThemeLibrary() {
  static TThemeLibrary library;
  return library;
}

TTBXSwitcher::TTBXSwitcher(TThemeLibrary& library)
    : library_(library), listener_(library.AddListener([this] {
        if (OnThemeChange) OnThemeChange(*this);
      })) {}

TTBXSwitcher::~TTBXSwitcher() { library_.RemoveListener(listener_); }

TTBXSwitcher& ThemeSwitcher() {
  // Made after the library, so it is destroyed before it.
  static TTBXSwitcher switcher(ThemeLibrary());
  return switcher;
}

void SetThemeByName(const std::string& name) { ThemeSwitcher().SetTheme(name); }

// All zero, so a default TVistaAltFix starts no timer.
TStyleInfo CurrentStyleInfo() { return TStyleInfo{}; }

// --- TFormObj ---

TFormObj::TFormObj(TForm& form, bool repaintAll)
    : RepaintAll(repaintAll), form_(&form), serial_(form.Serial()), previous_(form.WindowProc) {
  form.WindowProc = [this](TMessage& m) {
    if (previous_) previous_(m);
    if (m.Msg == WM_UPDATEUISTATE) RepaintNeeded = true;
  };
}

TFormObj::~TFormObj() {
  // Restores the old procedure only while the screen still lists this same form under its serial.
  if (Screen().FindForm(serial_) == form_) form_->WindowProc = previous_;
}

// --- TVistaAltFix ---

TVistaAltFix::TVistaAltFix(TStyleInfo style) {
  if (style.OsMajorVersion > 5 && style.VisualStyles)
    timer_ = Application().AddTimer(std::chrono::milliseconds(250), [this] { Poll(); });
}

TVistaAltFix::~TVistaAltFix() {
  // The timer goes first, so Poll cannot run while list_ is cleared; clearing unhooks each watched
  // form.
  if (timer_) Application().RemoveTimer(timer_);
  list_.clear();
}

void TVistaAltFix::Poll() {
  // Mark and sweep: entries start unused, visible forms mark theirs, and unmarked entries are
  // erased, which unhooks their forms.
  for (auto& obj : list_) obj->Used = false;
  for (TForm* form : Screen().Forms()) {
    if (!form->Visible()) continue;
    auto it = std::find_if(list_.begin(), list_.end(),
                           [&](const auto& obj) { return obj->serial_ == form->Serial(); });
    if (it != list_.end()) {
      (*it)->Used = true;
    } else {
      list_.push_back(std::make_unique<TFormObj>(*form, RepaintAll));
      list_.back()->Used = true;
    }
  }
  // Walking backward keeps erasures from shifting entries not yet visited.
  for (size_t i = list_.size(); i-- > 0;) {
    TFormObj& obj = *list_[i];
    if (!obj.Used) {
      list_.erase(list_.begin() + static_cast<long>(i));
    } else if (obj.RepaintNeeded) {
      obj.RepaintNeeded = false;
      obj.form_->RepaintControls(obj.RepaintAll);
    }
  }
}

}  // namespace paz
