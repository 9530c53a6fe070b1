// The standard components of the module's dialogs: labels, edits (with an
// optional ellipsis button), buttons, check boxes, radio groups, panels,
// memos, list boxes, status and progress bars, the date edit, the page
// control and the folder browser.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace paz {

using TStrings = std::vector<std::string>;

class TLabel : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TLabel"; }
  bool Windowed() const override { return false; }
  bool WordWrap = false;
};

// A plain edit; with ButtonVisible it carries an ellipsis button at its
// right end that fires OnButtonClick.
class TEdit : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TEdit"; }

  bool ReadOnly = false;
  int MaxLength = 0;  // 0: no limit; counts characters
  bool ButtonVisible = false;

  // The user types the whole text: the edit must be enabled, showing and
  // writable; MaxLength cuts it as the platform edit would.
  void UserSetText(const std::string& text);
  // The user clicks the ellipsis button.
  void ButtonClick();

  TNotifyEvent OnChange;
  TNotifyEvent OnButtonClick;

 protected:
  void TextChanged() override;
  void DoKeyPress(char32_t key) override;
};

// A push button. A click sets the form's modal result to the button's own
// (when not 0) before OnClick runs, so the form closes after the handler.
class TButton : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TButton"; }
  void Click() override;

  int ModalResult = 0;
  bool Default = false;  // Enter presses it
  bool Cancel = false;   // Esc presses it
};

// Checked changes fire OnClick, also when set by code, as on the platform.
class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TCheckBox"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  void Click() override;  // the user toggles it

 private:
  bool checked_ = false;
};

class TRadioGroup : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TRadioGroup"; }

  TStrings Items;
  int Columns = 1;
  int ItemIndex() const { return itemIndex_; }
  // -1 clears the choice; a change fires OnClick.
  void SetItemIndex(int index);
  // The user clicks an item (by index or text, without regard to "&").
  void ClickItem(int index);
  void ClickItem(const std::string& text);

 private:
  int itemIndex_ = -1;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TPanel"; }
  TBevelCut BevelOuter = TBevelCut::bvRaised;
};

class TGroupBox : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TGroupBox"; }
};

// Static text with a sunken border (the table editor's info line).
class TStaticText : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TStaticText"; }
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Multi-line text. Lines and Text are one value: Text joins the lines with
// CR LF. A data-aware memo overrides GetText/StoreText.
class TMemo : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TMemo"; }

  TStrings Lines() const;
  void SetLines(const TStrings& lines);
  void Clear() { SetText(""); }
  void UserSetText(const std::string& text);

  bool ReadOnly = false;
  bool WordWrap = true;
  TScrollStyle ScrollBars = TScrollStyle::ssNone;
  TNotifyEvent OnChange;

 protected:
  void TextChanged() override;
};

class TListBox : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TListBox"; }

  TStrings Items;
  bool MultiSelect = false;
  bool Sorted = false;

  int Count() const { return static_cast<int>(Items.size()); }
  int ItemIndex() const { return itemIndex_; }
  // Sets the focused item (-1: none); with single selection it is also the
  // only selected one. Fires no event (as on the platform).
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool on);
  int SelCount() const;
  void ClearSelection();
  void AddItem(const std::string& text) { Items.push_back(text); }
  void DeleteItem(int index);
  void ClearItems();
  int IndexOf(const std::string& text) const;

  // The user clicks an item: it becomes the item index (and, with multiple
  // selection and Ctrl, toggles); OnClick fires.
  void ClickItem(int index, TShiftState shift = 0);
  void DblClickItem(int index);

 private:
  void CheckIndex(int index) const;
  int itemIndex_ = -1;
  std::vector<bool> selected_;
};

class TStatusBar : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TStatusBar"; }
  bool SimplePanel = true;
  std::string SimpleText;
};

class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TProgressBar"; }
  int Min = 0;
  int Max = 100;
  int Position = 0;
};

// A date with a drop-down calendar. Its text is the Czech short date
// "d.m.yyyy"; setting a text that is no date raises EPazError.
class TDateEdit : public TControl {
 public:
  TDateEdit(TComponent* owner, std::string name);
  const char* ClassName() const override { return "TDateEdit"; }

  std::chrono::sys_days Date() const { return date_; }
  void SetDate(std::chrono::sys_days date);
  // The user picks or types a date.
  void UserSetDate(std::chrono::sys_days date);
  void UserSetText(const std::string& text);

  TNotifyEvent OnChange;

  static std::string FormatDate(std::chrono::sys_days date);
  static std::optional<std::chrono::sys_days> ParseDate(const std::string& text);

 protected:
  std::string GetText() const override { return FormatDate(date_); }
  void StoreText(const std::string& text) override;

 private:
  std::chrono::sys_days date_;
};

class TTabSheet : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TTabSheet"; }
};

// Pages are its child tab sheets, in order of creation. A page switch by the
// user fires OnChange.
class TPageControl : public TControl {
 public:
  using TControl::TControl;
  const char* ClassName() const override { return "TPageControl"; }

  TTabSheet& AddPage(std::string name, const std::string& caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet& Page(int index) const;
  TTabSheet* ActivePage() const;
  int ActivePageIndex() const { return active_; }
  void SetActivePage(TTabSheet* page);
  void SetActivePageIndex(int index);
  // The user clicks a tab (by caption, without regard to "&").
  void ClickTab(const std::string& caption);

  TNotifyEvent OnChange;

 private:
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};

// The system's folder browser. Execute goes through the UI backend and, when
// the user chooses a folder, stores it in Directory and returns true.
class TFolderDialog : public TComponent {
 public:
  using TComponent::TComponent;
  const char* ClassName() const override { return "TFolderDialog"; }
  std::string Title;
  std::string Directory;
  bool Execute();
};

// Removes the "&" accelerator markers of a caption ("&&" stays one "&").
std::string StripAccel(const std::string& caption);

}  // namespace paz
