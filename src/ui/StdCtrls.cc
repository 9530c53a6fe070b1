/*
 * Implements the behaviour behind the standard controls' user actions and their state. Each
 * "User…" or "Click…" method first checks with RequireUsable that the control is showing and
 * enabled, then changes state through the same setter that code uses, and then fires the event.
 * The list box keeps the item index and a lazily grown selection vector that must stay aligned
 * with Items. The page control keeps its pages in creation order, and the visibility of each page
 * follows the active index.
 */
#include "ui/StdCtrls.h"

#include <algorithm>
#include <cstdio>

#include "base/Codepage.h"
#include "base/Format.h"
#include "base/Utf8.h"
#include "ui/Backend.h"
#include "ui/Forms.h"

namespace paz {

namespace {

// Visibility is checked before enablement, so a control that is both hidden and disabled is
// reported as hidden.
void RequireUsable(const TControl& c) {
  if (!c.Showing()) throw EUiError("Ovládací prvek " + ControlLabel(c) + " není vidět");
  if (!c.EnabledAll()) throw EUiError("Ovládací prvek " + ControlLabel(c) + " není přístupný");
}

// A limit of 0 or less means no cut. A positive limit counts characters rather than UTF-8 bytes.
std::string CutToChars(const std::string& text, int maxChars) {
  return maxChars <= 0 ? text : FirstChars(text, static_cast<size_t>(maxChars));
}

}  // namespace

// Example: "&Uložit && zavřít" becomes "Uložit & zavřít". A lone "&" at the end is dropped.
std::string StripAccel(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// --- TEdit ---

void TEdit::UserSetText(const std::string& text) {
  // The checks come before SetFocus, so a refused input leaves both the focus and the text
  // unchanged.
  RequireUsable(*this);
  if (ReadOnly) throw EUiError("Do pole " + ControlLabel(*this) + " nelze psát");
  SetFocus();
  SetText(CutToChars(text, MaxLength));
}

void TEdit::ButtonClick() {
  RequireUsable(*this);
  if (!ButtonVisible) throw EUiError("Pole " + ControlLabel(*this) + " nemá tlačítko");
  if (OnButtonClick) OnButtonClick(*this);
}

void TEdit::TextChanged() {
  if (OnChange) OnChange(*this);
}

// Backspace walks every code point to find where the last one starts. On empty text, last stays 0
// and the text stays empty.
void TEdit::DoKeyPress(char32_t key) {
  if (ReadOnly) return;
  std::string text = Text();
  if (key == U'\b') {
    // Remove the last character (a whole UTF-8 sequence).
    size_t pos = 0, last = 0;
    while (pos < text.size()) {
      last = pos;
      NextCodePoint(text, pos);
    }
    SetText(text.substr(0, last));
    return;
  }
  // Control characters other than backspace are ignored. A key typed at MaxLength characters is
  // dropped rather than replacing anything.
  if (key < 32) return;
  if (MaxLength > 0 && CharCount(text) >= static_cast<size_t>(MaxLength)) return;
  AppendUtf8(text, key);
  SetText(text);
}

// --- TButton ---

void TButton::Click() {
  // The modal result is set before TControl::Click runs OnClick, so the handler can still see or
  // override it.
  if (TForm* form = ParentForm(); form && ModalResult != 0) form->SetModalResult(ModalResult);
  TControl::Click();
}

// --- TCheckBox ---

void TCheckBox::SetChecked(bool on) {
  // An unchanged value fires nothing. Click always toggles, so a user click always fires OnClick.
  if (checked_ == on) return;
  checked_ = on;
  TControl::Click();
}

void TCheckBox::Click() { SetChecked(!checked_); }

// --- TRadioGroup ---

void TRadioGroup::SetItemIndex(int index) {
  // The valid range is -1 to Items.size() - 1. Setting the current index again fires no OnClick.
  if (index < -1 || index >= static_cast<int>(Items.size()))
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
  if (index == itemIndex_) return;
  itemIndex_ = index;
  TControl::Click();
}

void TRadioGroup::ClickItem(int index) {
  RequireUsable(*this);
  SetItemIndex(index);
}

void TRadioGroup::ClickItem(const std::string& text) {
  // Both sides are compared without accelerators, and the first matching item wins. An unknown
  // text throws before the usability check.
  for (size_t i = 0; i < Items.size(); ++i)
    if (StripAccel(Items[i]) == StripAccel(text)) return ClickItem(static_cast<int>(i));
  throw EUiError("Skupina " + ControlLabel(*this) + " nemá položku \"" + text + "\"");
}

// --- TMemo ---

TStrings TMemo::Lines() const {
  // Splits at LF and drops one CR before each LF. Example: "a\r\nb\r\n" gives {"a","b"}, "a\n\nb"
  // gives {"a","","b"}, and "\n" gives {""}.
  TStrings lines;
  std::string text = Text();
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
    if (start == text.size()) break;  // a final line break ends the last line
  }
  return lines;
}

void TMemo::SetLines(const TStrings& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // CR LF goes only between lines, so the text has no final line break.
    if (i) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void TMemo::UserSetText(const std::string& text) {
  RequireUsable(*this);
  if (ReadOnly) throw EUiError("Do pole " + ControlLabel(*this) + " nelze psát");
  SetFocus();
  SetText(text);
}

void TMemo::TextChanged() {
  if (OnChange) OnChange(*this);
}

// --- TListBox ---

void TListBox::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
}

void TListBox::SetItemIndex(int index) {
  // -1 skips the range check. With multiple selection, selected_ is left untouched.
  if (index != -1) CheckIndex(index);
  itemIndex_ = index;
  if (!MultiSelect) {
    selected_.assign(Items.size(), false);
    if (index >= 0) selected_[index] = true;
  }
}

bool TListBox::Selected(int index) const {
  CheckIndex(index);
  if (!MultiSelect) return index == itemIndex_;
  // selected_ may be shorter than Items, because AddItem does not grow it. Missing entries
  // therefore read as unselected.
  return static_cast<size_t>(index) < selected_.size() && selected_[index];
}

void TListBox::SetSelected(int index, bool on) {
  CheckIndex(index);
  if (!MultiSelect) {
    if (on)
      SetItemIndex(index);
    else if (index == itemIndex_)
      SetItemIndex(-1);
    return;
  }
  // The vector is grown only here and in ClickItem, and only when an index is written.
  if (selected_.size() < Items.size()) selected_.resize(Items.size(), false);
  selected_[index] = on;
}

int TListBox::SelCount() const {
  if (!MultiSelect) return itemIndex_ >= 0 ? 1 : 0;
  int n = 0;
  // Only entries that exist in both Items and selected_ are counted.
  for (size_t i = 0; i < selected_.size() && i < Items.size(); ++i) n += selected_[i] ? 1 : 0;
  return n;
}

void TListBox::ClearSelection() {
  selected_.assign(Items.size(), false);
  if (!MultiSelect) itemIndex_ = -1;
}

void TListBox::DeleteItem(int index) {
  CheckIndex(index);
  Items.erase(Items.begin() + index);
  // Removes the item's selection entry so the rest stay aligned. Example: with item index 3,
  // deleting item 1 makes the index 2, and deleting item 3 makes it -1.
  if (static_cast<size_t>(index) < selected_.size()) selected_.erase(selected_.begin() + index);
  if (itemIndex_ == index)
    itemIndex_ = -1;
  else if (itemIndex_ > index)
    --itemIndex_;
}

void TListBox::ClearItems() {
  Items.clear();
  selected_.clear();
  itemIndex_ = -1;
}

int TListBox::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[i] == text) return i;
  return -1;
}

void TListBox::ClickItem(int index, TShiftState shift) {
  RequireUsable(*this);
  CheckIndex(index);
  SetFocus();
  if (MultiSelect) {
    if (selected_.size() < Items.size()) selected_.resize(Items.size(), false);
    // Ctrl toggles only the clicked item. A plain click makes it the sole selection. In both cases
    // the clicked item becomes the item index.
    if (shift & ssCtrl) {
      selected_[index] = !selected_[index];
    } else {
      selected_.assign(Items.size(), false);
      selected_[index] = true;
    }
    itemIndex_ = index;
  } else {
    SetItemIndex(index);
  }
  // OnClick fires even when the click changed nothing.
  TControl::Click();
}

void TListBox::DblClickItem(int index) {
  // The click's checks and OnClick come first, and then the double-click event follows.
  ClickItem(index);
  DblClick();
}

// --- TDateEdit ---

TDateEdit::TDateEdit(TComponent* owner, std::string name)
    : TControl(owner, std::move(name)),
      date_(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())) {}

std::string TDateEdit::FormatDate(std::chrono::sys_days date) {
  std::chrono::year_month_day ymd{date};
  // No leading zeros are written. Example: 5 March 2024 gives "5.3.2024".
  return Format("%u.%u.%d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                static_cast<int>(ymd.year()));
}

std::optional<std::chrono::sys_days> TDateEdit::ParseDate(const std::string& text) {
  int d = 0, m = 0, y = 0, used = 0;
  // %n records how many characters were consumed. Comparing it with the text's size rejects any
  // trailing text, such as "5.3.2024x".
  if (std::sscanf(text.c_str(), " %d . %d . %d %n", &d, &m, &y, &used) != 3) return std::nullopt;
  if (static_cast<size_t>(used) != text.size()) return std::nullopt;
  // Example: "5.3.24" reads as 5.3.2024.
  if (y < 100) y += 2000;  // two-digit years of the Czech short form
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  // The explicit bounds keep out numbers that a day or month cannot hold. ok() then rejects
  // impossible dates such as 31.4.2024.
  if (m < 1 || m > 12 || d < 1 || d > 31 || !ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

void TDateEdit::SetDate(std::chrono::sys_days date) {
  // OnChange fires only when the date really changes.
  if (date == date_) return;
  date_ = date;
  if (OnChange) OnChange(*this);
}

// Text stored by code sets the date without firing OnChange, and it raises EPazError on bad input.
void TDateEdit::StoreText(const std::string& text) {
  auto date = ParseDate(text);
  if (!date) throw EPazError("'" + text + "' není platné datum");
  date_ = *date;
}

void TDateEdit::UserSetDate(std::chrono::sys_days date) {
  RequireUsable(*this);
  SetFocus();
  SetDate(date);
}

void TDateEdit::UserSetText(const std::string& text) {
  auto date = ParseDate(text);
  // Typing reports a bad date as EUiError, then follows the same path as picking a date.
  if (!date) throw EUiError("'" + text + "' není platné datum");
  UserSetDate(*date);
}

// --- TPageControl ---

TTabSheet& TPageControl::AddPage(std::string name, const std::string& caption) {
  TTabSheet& page = Create<TTabSheet>(std::move(name));
  page.SetCaption(caption);
  pages_.push_back(&page);
  // The first page added becomes active. The loop then keeps only the active page visible.
  if (active_ < 0) active_ = 0;
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == active_);
  return page;
}

TTabSheet& TPageControl::Page(int index) const {
  if (index < 0 || index >= PageCount())
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
  return *pages_[index];
}

TTabSheet* TPageControl::ActivePage() const { return active_ >= 0 ? pages_[active_] : nullptr; }

void TPageControl::SetActivePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  // A page that is not in the list gives -1, which leaves no page active and hides every page.
  SetActivePageIndex(it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin()));
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < -1 || index >= PageCount())
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
  // Fires no OnChange. Only ClickTab reports a switch.
  active_ = index;
  for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == active_);
}

void TPageControl::ClickTab(const std::string& caption) {
  RequireUsable(*this);
  for (int i = 0; i < PageCount(); ++i) {
    if (StripAccel(pages_[i]->Caption()) == StripAccel(caption)) {
      // Clicking the tab that is already active does nothing and fires nothing.
      if (i != active_) {
        SetActivePageIndex(i);
        if (OnChange) OnChange(*this);
      }
      return;
    }
  }
  throw EUiError("Záložky " + ControlLabel(*this) + " nemají stránku \"" + caption + "\"");
}

// --- TFolderDialog ---

bool TFolderDialog::Execute() { return UiBackend().BrowseFolder(*this); }

}  // namespace paz
