// Themes: the theme library with its registered names, the module's theme
// switcher that follows the host's choice (the SetTheme export calls
// SetThemeByName), and the keyboard-cue repaint watcher TVistaAltFix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace paz {

// The registered themes and the current one. Names compare without regard
// to ASCII letter case; an unknown name changes nothing and is no error.
class TThemeLibrary {
 public:
  TThemeLibrary();  // registers the library's themes; "Default" is current

  const std::vector<std::string>& Names() const { return names_; }
  const std::string& Current() const { return current_; }
  // True when a registered theme matched: it became current and every
  // listener was told.
  bool SelectTheme(const std::string& name);

  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);

 private:
  std::vector<std::string> names_;
  std::string current_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;
};

// The module's library, made on first use and kept until unload.
TThemeLibrary& ThemeLibrary();

// Listens to the library for its whole life; OnThemeChange runs after each
// change (the module leaves it unassigned).
class TTBXSwitcher {
 public:
  explicit TTBXSwitcher(TThemeLibrary& library);
  ~TTBXSwitcher();
  TTBXSwitcher(const TTBXSwitcher&) = delete;
  TTBXSwitcher& operator=(const TTBXSwitcher&) = delete;

  std::string Theme() const { return library_.Current(); }
  void SetTheme(const std::string& name) { library_.SelectTheme(name); }

  std::function<void(TTBXSwitcher&)> OnThemeChange;

 private:
  TThemeLibrary& library_;
  int listener_;
};

// The module's switcher (one object from load to unload).
TTBXSwitcher& ThemeSwitcher();
// What the SetTheme export does with the host's text.
void SetThemeByName(const std::string& name);

// Whether the platform has keyboard-cue repaint trouble: the watcher works
// only on an operating system of major version above 5 with visual styles
// on. This platform has neither, so CurrentStyleInfo gives {0, false}.
struct TStyleInfo {
  int OsMajorVersion = 0;
  bool VisualStyles = false;
};
TStyleInfo CurrentStyleInfo();

class TVistaAltFix;

// One watched form: its hook on the form's window procedure sets
// RepaintNeeded after a keyboard-cue change (WM_UPDATEUISTATE).
class TFormObj {
 public:
  TFormObj(TForm& form, bool repaintAll);
  ~TFormObj();  // unhooks the form when it still exists
  TFormObj(const TFormObj&) = delete;
  TFormObj& operator=(const TFormObj&) = delete;

  uint64_t FormSerial() const { return serial_; }
  bool Used = false;
  bool RepaintNeeded = false;
  bool RepaintAll;

 private:
  friend class TVistaAltFix;
  TForm* form_;  // only read after Screen().FindForm(serial_) found it
  uint64_t serial_;
  TWindowProc previous_;
};

// The keyboard-cue repaint watcher. All its work is Poll, which runs on the
// user-interface thread: from a 250 ms application timer when the platform
// needs the watcher, never from a thread of its own, so a form is never read
// while it is being destroyed.
class TVistaAltFix {
 public:
  explicit TVistaAltFix(TStyleInfo style = CurrentStyleInfo());
  ~TVistaAltFix();
  TVistaAltFix(const TVistaAltFix&) = delete;
  TVistaAltFix& operator=(const TVistaAltFix&) = delete;

  // True when the conditions held at creation and the timer runs.
  bool Active() const { return timer_ != 0; }
  bool RepaintAll = true;

  // One pass: watch every form on screen, repaint the ones whose keyboard
  // cues changed, drop the ones that are gone.
  void Poll();
  const std::vector<std::unique_ptr<TFormObj>>& Watched() const { return list_; }

 private:
  std::vector<std::unique_ptr<TFormObj>> list_;
  int timer_ = 0;
};

}  // namespace paz
