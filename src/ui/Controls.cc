/*
 * Implements the toolkit's base classes: rounding arithmetic for font sizes, fixed-model text
 * metrics, named components and controls that form a tree and raise events. A component registers
 * in its owner's components_ list when built and leaves it when destroyed; only those made through
 * Create also sit in owned_ and are destroyed by the owner. Controls link the same way into a
 * parent's children_, and visibility, enabled state and focus are read by walking up that parent
 * chain to the form. User actions fire the event handler first and then the control's own
 * handling, unless the handler set the key to 0.
 */
#include "ui/Controls.h"

#include <algorithm>
#include <cstdlib>

#include "base/CaseFold.h"
#include "base/Codepage.h"
#include "base/Utf8.h"
#include "ui/Forms.h"

namespace paz {

// Example: MulDiv(8, 96, 72) gives p = 768 and (768 + 36) / 72 = 11.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;  // the platform's answer to a zero divisor
  long long p = static_cast<long long>(a) * b;
  long long q = c;
  bool negative = (p < 0) != (q < 0);
  p = std::llabs(p);
  q = std::llabs(q);
  // Rounds the magnitudes and reapplies the sign afterwards, so halves go away from zero: 5 * 1 /
  // -2 gives -3.
  long long r = (p + q / 2) / q;
  return static_cast<int>(negative ? -r : r);
}

// At 96 pixels per inch, Height -11 gives -MulDiv(-11, 72, 96) = -(-(792 + 48) / 96) = 8 points.
int TFont::Size() const { return -MulDiv(Height, 72, PixelsPerInch); }

void TFont::SetSize(int points) { Height = -MulDiv(points, PixelsPerInch, 72); }

int TCanvas::TextHeight(std::string_view) const {
  // A positive height is the cell height itself, as in the platform's fonts.
  if (Font.Height > 0) return Font.Height;
  int h = -Font.Height;
  // Adds a fifth for internal leading: h = 11 gives (66 + 2) / 5 = 13.
  return (h * 6 + 2) / 5;
}

int TCanvas::TextWidth(std::string_view text) const {
  int h = std::abs(Font.Height);
  // Four characters at Height -11 give (44 + 1) / 2 = 22 pixels.
  return static_cast<int>((CharCount(text) * h + 1) / 2);
}

// --- TComponent ---

TComponent::TComponent(TComponent* owner, std::string name)
    : owner_(owner), name_(std::move(name)) {
  if (owner_) owner_->components_.push_back(this);
}

// Popping owned_ destroys each owned component, whose destructor erases it from components_ before
// the loop below runs.
TComponent::~TComponent() {
  // Owned components go first (they leave components_ as they go); members
  // of a derived class have left already.
  while (!owned_.empty()) owned_.pop_back();
  // Components still registered here were not made through Create; they are cut loose so their own
  // destructors do not reach back into this object's list.
  for (TComponent* c : components_) c->owner_ = nullptr;
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // An empty name never matches, not even an unnamed component.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  // Another window's components are not this one's, even when it owns it.
  for (TComponent* c : components_)
    if (!dynamic_cast<TForm*>(c))
      if (TComponent* found = c->FindComponent(name)) return found;
  return nullptr;
}

void TComponent::Free(TComponent& component) {
  auto it = std::find_if(owned_.begin(), owned_.end(), [&](const std::unique_ptr<TComponent>& p) {
    return p.get() == &component;
  });
  // A component that this owner did not make through Create is left alone.
  if (it != owned_.end()) owned_.erase(it);
}

std::string ControlLabel(const TComponent& c) {
  std::string label = c.Name().empty() ? std::string("(bez jména)") : c.Name();
  return label + " (" + c.ClassName() + ")";
}

// --- TControl ---

TControl::TControl(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {
  // The font takes the screen's resolution before SetSize, so 8 points gives Height -11 at 96
  // pixels per inch.
  Font.PixelsPerInch = Screen().PixelsPerInch;
  Font.SetSize(8);
  if (auto* parent = dynamic_cast<TControl*>(owner)) SetParent(parent);
}

TControl::~TControl() {
  // The form must not keep a pointer to a control that is being destroyed.
  if (TForm* form = ParentForm(); form && form != this && form->ActiveControl() == this)
    form->SetActiveControl(nullptr);
  for (TControl* child : children_) child->parent_ = nullptr;
  SetParent(nullptr);
}

void TControl::SetText(const std::string& text) {
  // Setting an equal text returns here, so TextChanged and OnChange do not fire.
  if (GetText() == text) return;
  StoreText(text);
  TextChanged();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

bool TControl::EnabledAll() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = Bounds(left, top, width, height);
}

void TControl::SetParent(TControl* parent) {
  // Setting the same parent again returns here, so children_ never holds this control twice.
  if (parent_ == parent) return;
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
}

TForm* TControl::ParentForm() const {
  // The walk starts at this control, so a form is its own parent form.
  for (const TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  for (TComponent* o = Owner(); o; o = o->Owner())
    if (auto* f = dynamic_cast<TForm*>(o)) return f;
  return nullptr;
}

bool TControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

void TControl::SetFocus() {
  if (TForm* form = ParentForm()) form->SetActiveControl(this);
}

void TControl::Click() {
  if (OnClick) OnClick(*this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

void TControl::KeyPress(char32_t key) {
  if (OnKeyPress) OnKeyPress(*this, key);
  // A handler that set key to 0 has consumed it, and the control's own handling is skipped.
  if (key != 0) DoKeyPress(key);
}

void TControl::KeyDown(uint16_t key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
  if (key != 0) DoKeyDown(key, shift);
}

}  // namespace paz
