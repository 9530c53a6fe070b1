// The toolkit's base classes: components with a name and an owner, controls
// with the state every window shares (text, enabled, visible, bounds, font)
// and the events a window raises. A dialog is a form class whose members are
// these components; the user's actions are methods that fire the events as a
// real control would (Click, KeyPress, SetText firing OnChange).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace paz {

// A user action that the user could not have done (clicking a disabled or
// hidden control, typing into a read-only edit, acting on a closed form), or
// a form or message that no script answers. Never a hang: always this error.
class EUiError : public EPazError {
 public:
  using EPazError::EPazError;
};

class TComponent;
class TControl;
class TForm;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Bounds(int left, int top, int width, int height) {
  return TRect{left, top, left + width, top + height};
}

// Virtual key codes of the keys the module and its scripts use.
enum TVirtualKey : uint16_t {
  vkBack = 0x08,
  vkTab = 0x09,
  vkReturn = 0x0D,
  vkShift = 0x10,
  vkControl = 0x11,
  vkMenu = 0x12,  // Alt
  vkEscape = 0x1B,
  vkSpace = 0x20,
  vkPrior = 0x21,
  vkNext = 0x22,
  vkEnd = 0x23,
  vkHome = 0x24,
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkF1 = 0x70,
};

// Modifier keys and mouse buttons held during an event.
using TShiftState = uint8_t;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssDouble = 32 };

// Window messages the toolkit passes through a form's window procedure.
enum : uint32_t { WM_PAINT = 0x000F, WM_SETCURSOR = 0x0020, WM_UPDATEUISTATE = 0x0128 };

struct TMessage {
  uint32_t Msg = 0;
  intptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

using TNotifyEvent = std::function<void(TComponent& sender)>;
// Key is the typed character; setting it to 0 consumes the key.
using TKeyPressEvent = std::function<void(TComponent& sender, char32_t& key)>;
// Key is the virtual key; setting it to 0 consumes the key.
using TKeyEvent = std::function<void(TComponent& sender, uint16_t& key, TShiftState shift)>;

// A font as the module sets it: face, pixel height (negative: character
// height without internal leading, as in the platform's logical fonts), bold.
// Size is in points at the font's pixels per inch.
struct TFont {
  std::string Name = "Tahoma";
  int Height = -11;
  bool Bold = false;
  int PixelsPerInch = 96;

  int Size() const;
  void SetSize(int points);
};

// Text metrics of a font. Without a native backend the toolkit measures with
// a fixed model: a line is -Height * 6 / 5 pixels high (rounded) for a
// character height, Height itself for a positive (cell) height; the average
// character is |Height| / 2 pixels wide. Tahoma 8 pt at 96 pixels per inch
// so measures 13 pixels, as on the platform.
class TCanvas {
 public:
  TFont Font;
  int TextHeight(std::string_view text) const;
  int TextWidth(std::string_view text) const;
};

// a*b/c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// A named object owned by another: the owner finds it by name and, when it
// was created through Create<T>, destroys it. Members of a form register with
// the form in their constructor and leave it in their destructor.
class TComponent {
 public:
  TComponent(TComponent* owner, std::string name);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }
  virtual const char* ClassName() const { return "TComponent"; }

  // Components registered with this one, in order of creation.
  const std::vector<TComponent*>& Components() const { return components_; }
  // By name, without regard to ASCII letter case; this owner's components
  // first, then recursively theirs, but not those of an owned form (another
  // window). Null when none has the name.
  TComponent* FindComponent(std::string_view name) const;

  // Creates a component owned (and later destroyed) by this one.
  template <class T, class... Args>
  T& Create(Args&&... args) {
    auto object = std::make_unique<T>(this, std::forward<Args>(args)...);
    T& ref = *object;
    owned_.push_back(std::move(object));
    return ref;
  }
  // Destroys a component made with Create before its owner goes.
  void Free(TComponent& component);

  intptr_t Tag = 0;

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<std::unique_ptr<TComponent>> owned_;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A visual element. Caption and Text are one value, as on the platform; a
// change of it reaches TextChanged, where editable controls fire OnChange.
// Controls start with their owner as parent when the owner is a control.
class TControl : public TComponent {
 public:
  TControl(TComponent* owner, std::string name);
  ~TControl() override;
  const char* ClassName() const override { return "TControl"; }

  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& text) { SetText(text); }
  std::string Text() const { return GetText(); }
  // Stores the text when it differs from the present one and then runs
  // TextChanged (OnChange of edits fires, also for a change by code).
  void SetText(const std::string& text);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool on) { visible_ = on; }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent, the form included.
  bool Showing() const;
  // Enabled with every parent: only then can the user act on it.
  bool EnabledAll() const;

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect BoundsRect() const { return bounds_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return children_; }
  // The form this control belongs to (its parent chain, else its owner
  // chain); null for a loose control.
  TForm* ParentForm() const;

  // A windowed control has a window of its own (edits, buttons, grids,
  // panels); labels and other graphic controls are drawn by their parent.
  virtual bool Windowed() const { return true; }
  void Repaint() { ++paintCount_; }
  int PaintCount() const { return paintCount_; }

  bool Focused() const;
  void SetFocus();
  bool CanFocus() const { return Windowed() && Showing() && EnabledAll(); }

  // User actions. Click fires OnClick; KeyPress offers the key to OnKeyPress
  // and, unless consumed, to the control's own handling; KeyDown likewise.
  virtual void Click();
  virtual void DblClick();
  void KeyPress(char32_t key);
  void KeyDown(uint16_t key, TShiftState shift = 0);

  std::string Hint;
  bool ShowHint = false;
  int HelpContext = 0;
  TFont Font;
  TAlign Align = TAlign::alNone;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown;

 protected:
  // Data-aware descendants override these two to read and write a field.
  virtual std::string GetText() const { return text_; }
  virtual void StoreText(const std::string& text) { text_ = text; }
  virtual void TextChanged() {}
  virtual void DoKeyPress(char32_t /*key*/) {}
  virtual void DoKeyDown(uint16_t /*key*/, TShiftState /*shift*/) {}

 private:
  std::string text_;
  bool enabled_ = true;
  bool visible_ = true;
  TRect bounds_;
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  int paintCount_ = 0;
};

// "Btn (TButton)": how messages about a component name it.
std::string ControlLabel(const TComponent& c);

}  // namespace paz
