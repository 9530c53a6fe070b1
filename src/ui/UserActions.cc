/*
 * Replays user actions on a form, whether read from a script or built in code. Each action first
 * checks that the form is still open. It then either acts on the form itself (esc, enter, close,
 * alt) or looks up the target component by name and applies the verb through that control's own
 * user-input methods. Small helpers parse arguments, cast components to the kind a verb needs and
 * raise EUiError. Errors from a script action are prefixed with its line number. Tree nodes are
 * found by text or path, and list and radio items by index or text. The expect verb compares a
 * property's text form with the value given.
 */
#include "ui/UserActions.h"

#include <charconv>

#include "data/Codepage.h"
#include "data/Format.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"
#include "ui/TreeView.h"

namespace paz {

namespace {

std::string Where(const TUiAction& a) {
  return a.Line > 0 ? Format("Skript, řádek %d: ", a.Line) : std::string();
}

// Being noreturn lets As and PropertyText end in Fail without returning a value.
[[noreturn]] void Fail(const TUiAction& a, const std::string& message) {
  throw EUiError(Where(a) + message);
}

// Only ASCII A–Z are lowered, so accented letters keep their case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void RequireOpen(TForm& form, const TUiAction& a) {
  if (!form.Visible()) Fail(a, "okno " + ControlLabel(form) + " není zobrazené");
  // The modal loop looks at the result before the next message: a form
  // whose close was accepted takes no more input.
  if (form.Modal() && form.ModalResult() != 0 && form.CheckModalClose())
    Fail(a, "okno " + ControlLabel(form) + " je už zavřené");
}

// A control that is both hidden and disabled is reported as hidden.
void RequireUsable(const TControl& c, const TUiAction& a) {
  if (!c.Showing()) Fail(a, ControlLabel(c) + " není vidět");
  if (!c.EnabledAll()) Fail(a, ControlLabel(c) + " není přístupný");
}

// i is zero-based while the message gives a count: a missing Args[1] reports that 2 arguments are
// needed.
const std::string& Arg(const TUiAction& a, size_t i) {
  if (i >= a.Args.size())
    Fail(a, Format("akce \"%s\" potřebuje %zu argument(y)", a.Verb.c_str(), i + 1));
  return a.Args[i];
}

int IntArg(const TUiAction& a, size_t i) {
  const std::string& s = Arg(a, i);
  int v = 0;
  // The whole string must parse, so "12x", " 12" and an empty string fail, and so does a value
  // outside int range.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) Fail(a, "\"" + s + "\" není celé číslo");
  return v;
}

// Unlike IntArg this returns nullopt instead of failing, so callers can fall back to treating the
// argument as item text; "-1" still parses as an index.
std::optional<int> AsIndex(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

template <class T>
T& As(TComponent& c, const TUiAction& a, const char* what) {
  // A dynamic_cast, so subclasses of T are accepted.
  auto* t = dynamic_cast<T*>(&c);
  if (!t) Fail(a, ControlLabel(c) + " není " + what);
  return *t;
}

TTreeNode& FindNodeFor(TTreeView& tree, const TUiAction& a, size_t first) {
  std::vector<std::string> path(a.Args.begin() + static_cast<long>(first), a.Args.end());
  if (path.empty()) Fail(a, "chybí text uzlu");
  // One text searches the whole tree for the first node with it; several texts form a path from
  // the top level, such as "Root" "Child".
  TTreeNode* node = path.size() == 1 ? tree.FindNode(path[0]) : tree.FindPath(path);
  if (!node) {
    std::string joined;
    // The path is joined for the message, for example "Root / Child".
    for (const auto& p : path) joined += (joined.empty() ? "" : " / ") + p;
    Fail(a, "strom " + ControlLabel(tree) + " nemá uzel \"" + joined + "\"");
  }
  return *node;
}

// Modifiers are ORed together, so a repeated word does nothing more; any other word fails.
TShiftState ParseShift(const TUiAction& a, size_t from) {
  TShiftState shift = 0;
  for (size_t i = from; i < a.Args.size(); ++i) {
    std::string s = Lower(a.Args[i]);
    if (s == "shift")
      shift |= ssShift;
    else if (s == "ctrl")
      shift |= ssCtrl;
    else if (s == "alt")
      shift |= ssAlt;
    else
      Fail(a, "neznámá přeřaďovací klávesa \"" + a.Args[i] + "\"");
  }
  return shift;
}

TButton* FindButton(const TComponent& owner, bool wantDefault) {
  for (TComponent* each : owner.Components()) {
    auto* b = dynamic_cast<TButton*>(each);
    // A matching button wins before its own children are searched; Enter looks for Default and Esc
    // looks for Cancel, and hidden or disabled buttons are passed over.
    if (b && (wantDefault ? b->Default : b->Cancel) && b->Showing() && b->EnabledAll()) return b;
    if (dynamic_cast<TForm*>(each)) continue;  // another window's buttons
    if (TButton* inner = FindButton(*each, wantDefault)) return inner;
  }
  return nullptr;
}

// Property names are case-insensitive and flags read "on" or "off". "count" depends on the type:
// list box items, grid rows, or every node of a tree.
std::string PropertyText(TComponent& c, const std::string& property, const TUiAction& a) {
  auto* control = dynamic_cast<TControl*>(&c);
  std::string p = Lower(property);
  if (control) {
    if (p == "text" || p == "caption") return control->Text();
    if (p == "enabled") return control->Enabled() ? "on" : "off";
    if (p == "visible") return control->Visible() ? "on" : "off";
  }
  if (auto* cb = dynamic_cast<TCheckBox*>(&c); cb && p == "checked")
    return cb->Checked() ? "on" : "off";
  if (auto* rg = dynamic_cast<TRadioGroup*>(&c); rg && p == "itemindex")
    return std::to_string(rg->ItemIndex());
  if (auto* lb = dynamic_cast<TListBox*>(&c)) {
    if (p == "itemindex") return std::to_string(lb->ItemIndex());
    if (p == "count") return std::to_string(lb->Count());
  }
  if (auto* g = dynamic_cast<TCustomGrid*>(&c)) {
    if (p == "rowcount" || p == "count") return std::to_string(g->RowCount());
    if (p == "marked") return std::to_string(g->MarkedCount());
  }
  if (auto* t = dynamic_cast<TTreeView*>(&c)) {
    if (p == "selected") return t->Selected() ? t->Selected()->Text : std::string();
    if (p == "count") return std::to_string(t->NodeCount());
  }
  // Reached for any property the component's type does not offer.
  Fail(a, ControlLabel(c) + " nemá vlastnost \"" + property + "\"");
}

// The "show" action: a grid's rows (or, given a cell, its pick list),
// any other control's text, each as one line of the session log.
void ShowControl(TComponent& c, const TUiAction& a) {
  // With arguments, col and row select one cell's pick list; without them every row is written.
  if (auto* grid = dynamic_cast<TCustomGrid*>(&c)) {
    if (!a.Args.empty()) {
      const int col = IntArg(a, 0), row = IntArg(a, 1);
      // What the cell's list would offer, also in a grid the user only reads.
      if (grid->OnPickListDropdown) grid->OnPickListDropdown(*grid, col, row);
      // Pick items are joined with ", ".
      std::string items;
      for (const std::string& item : grid->Column(col).PickList)
        items += (items.empty() ? "" : ", ") + item;
      UiBackend().Note(Format("%s[%d,%d] pick: %s", c.Name().c_str(), col, row, items.c_str()));
      return;
    }
    // Each row is one log line, with cells joined by " | ", for example "Grid[0]: a | b".
    for (int r = 0; r < grid->RowCount(); ++r) {
      std::string line;
      for (int col = 0; col < grid->ColCount(); ++col)
        line += (col ? " | " : "") + grid->Cells(col, r);
      UiBackend().Note(Format("%s[%d]: %s", c.Name().c_str(), r, line.c_str()));
    }
    return;
  }
  if (auto* control = dynamic_cast<TControl*>(&c)) {
    UiBackend().Note(c.Name() + ": " + control->Text());
    return;
  }
  Fail(a, ControlLabel(c) + " nelze zobrazit");
}

}  // namespace

// There is no action here, so the message has no script-line prefix.
TComponent& FindOnForm(TForm& form, const std::string& name) {
  TComponent* c = form.FindComponent(name);
  if (!c) throw EUiError("Okno " + ControlLabel(form) + " nemá prvek \"" + name + "\"");
  return *c;
}

uint16_t ParseKeyName(const std::string& name) {
  static const struct {
    const char* Name;
    uint16_t Key;
  } kKeys[] = {
      {"esc", vkEscape},    {"escape", vkEscape}, {"enter", vkReturn}, {"return", vkReturn},
      {"tab", vkTab},       {"space", vkSpace},   {"back", vkBack},    {"backspace", vkBack},
      {"up", vkUp},         {"down", vkDown},     {"left", vkLeft},    {"right", vkRight},
      {"home", vkHome},     {"end", vkEnd},       {"pageup", vkPrior}, {"pagedown", vkNext},
      {"insert", vkInsert}, {"delete", vkDelete}, {"f1", vkF1},        {"alt", vkMenu},
      {"shift", vkShift},   {"ctrl", vkControl}};
  // Table names match in any case.
  std::string lower = Lower(name);
  for (const auto& k : kKeys)
    if (lower == k.Name) return k.Key;
  // A single letter or digit maps to its uppercase ASCII code, so "a" gives 'A'; any other unknown
  // name gives 0.
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint16_t>(c);
  }
  return 0;
}

int AnswerMessageBox(const TMessageBoxInfo& box, const std::string& answer) {
  std::string lower = Lower(answer);
  const TMsgButtonInfo* button = nullptr;
  // Only "esc" and "enter" are keywords; any other answer is passed to Find unchanged.
  if (lower == "esc" || lower == "escape") {
    if (!box.CancelButton)
      throw EUiError("Zpráva \"" + box.Text + "\" nemá tlačítko pro klávesu Esc");
    button = box.Find(*box.CancelButton);
  } else if (lower == "enter") {
    if (!box.DefaultButton) throw EUiError("Zpráva \"" + box.Text + "\" nemá výchozí tlačítko");
    button = box.Find(*box.DefaultButton);
  } else {
    button = box.Find(answer);
    if (!button) throw EUiError("Zpráva \"" + box.Text + "\" nemá tlačítko \"" + answer + "\"");
  }
  // The help button is rejected even when the box reached it through Esc or Enter.
  if (button->Button == mbHelp)
    throw EUiError("Tlačítko nápovědy zprávu \"" + box.Text + "\" nezavře");
  return button->ModalResult;
}

void PlayActions(TForm& form, const std::vector<TUiAction>& actions) {
  // The first failing action throws, and the actions after it are not played.
  for (const TUiAction& a : actions) PlayAction(form, a);
}

void PlayAction(TForm& form, const TUiAction& a) {
  RequireOpen(form, a);
  const std::string verb = Lower(a.Verb);

  if (verb == "esc" || verb == "enter") {
    // FindButton already filters out hidden and disabled buttons, so no RequireUsable is needed
    // here.
    TButton* b = FindButton(form, verb == "enter");
    if (!b) Fail(a, "okno " + ControlLabel(form) + " nemá tlačítko pro klávesu " + a.Verb);
    b->Click();
  } else if (verb == "close") {
    // A modeless form is closed directly; a modal one gets a result, mrCancel when no argument is
    // given.
    if (!form.Modal()) {
      form.Close();
      return;
    }
    form.SetModalResult(a.Args.empty() ? mrCancel : IntArg(a, 0));
  } else if (verb == "alt") {
    form.Perform(WM_UPDATEUISTATE);
  } else {
    // The target is looked up before the verb is checked, so an unknown verb with a bad target
    // reports the missing component.
    TComponent& c = FindOnForm(form, a.Target);
    if (verb == "press") {
      auto& b = As<TButton>(c, a, "tlačítko");
      RequireUsable(b, a);
      // Focus moves before the click, as it does with the mouse.
      b.SetFocus();
      b.Click();
    } else if (verb == "set") {
      // The types are tried in order: edit, then memo, then date edit; the text is passed whole.
      if (auto* e = dynamic_cast<TEdit*>(&c)) {
        e->UserSetText(Arg(a, 0));
      } else if (auto* m = dynamic_cast<TMemo*>(&c)) {
        m->UserSetText(Arg(a, 0));
      } else if (auto* d = dynamic_cast<TDateEdit*>(&c)) {
        d->UserSetText(Arg(a, 0));
      } else {
        Fail(a, ControlLabel(c) + " není pole pro text");
      }
    } else if (verb == "check") {
      auto& cb = As<TCheckBox>(c, a, "zaškrtávací pole");
      RequireUsable(cb, a);
      std::string v = Lower(Arg(a, 0));
      if (v != "on" && v != "off") Fail(a, "zaškrtnutí musí být on nebo off");
      // Click only when the state differs, so "on" for a ticked box fires nothing.
      if (cb.Checked() != (v == "on")) cb.Click();
    } else if (verb == "radio") {
      auto& rg = As<TRadioGroup>(c, a, "skupina přepínačů");
      RequireUsable(rg, a);
      // A numeric argument is always taken as an index, so an item whose caption is a number
      // cannot be chosen by its text.
      if (auto i = AsIndex(Arg(a, 0)))
        rg.ClickItem(*i);
      else
        rg.ClickItem(Arg(a, 0));
    } else if (verb == "select") {
      if (auto* lb = dynamic_cast<TListBox*>(&c)) {
        // A number is used as the index, otherwise the item's position by text; any arguments
        // after the item are read as modifiers.
        int index = AsIndex(Arg(a, 0)).value_or(lb->IndexOf(Arg(a, 0)));
        if (index < 0 || index >= lb->Count())
          Fail(a, "seznam " + ControlLabel(c) + " nemá položku \"" + Arg(a, 0) + "\"");
        lb->ClickItem(index, ParseShift(a, 1));
      } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
        pc->ClickTab(Arg(a, 0));
      } else if (auto* tv = dynamic_cast<TTreeView*>(&c)) {
        TTreeNode& node = FindNodeFor(*tv, a, 0);
        // ClickNode rejects nodes in collapsed branches, so the branch is opened first.
        node.MakeVisible();
        tv->ClickNode(node);
      } else {
        Fail(a, ControlLabel(c) + " nemá položky k výběru");
      }
    } else if (verb == "click" || verb == "dblclick") {
      bool dbl = verb == "dblclick";
      // A tree or list box without arguments falls through to the plain control click below.
      if (auto* tv = dynamic_cast<TTreeView*>(&c); tv && !a.Args.empty()) {
        TTreeNode& node = FindNodeFor(*tv, a, 0);
        node.MakeVisible();  // the user opens the branch first
        dbl ? tv->DblClickNode(node) : tv->ClickNode(node);
      } else if (auto* lb = dynamic_cast<TListBox*>(&c); lb && !a.Args.empty()) {
        int index = AsIndex(Arg(a, 0)).value_or(lb->IndexOf(Arg(a, 0)));
        if (index < 0 || index >= lb->Count())
          Fail(a, "seznam " + ControlLabel(c) + " nemá položku \"" + Arg(a, 0) + "\"");
        dbl ? lb->DblClickItem(index) : lb->ClickItem(index);
      } else {
        auto& control = As<TControl>(c, a, "ovládací prvek");
        RequireUsable(control, a);
        // Click comes before DblClick, as the platform sends them.
        control.Click();
        if (dbl) control.DblClick();
      }
    } else if (verb == "keys") {
      auto& control = As<TControl>(c, a, "ovládací prvek");
      RequireUsable(control, a);
      control.SetFocus();
      const std::string& text = Arg(a, 0);
      // NextCodePoint advances pos, so each code point becomes one KeyPress.
      for (size_t pos = 0; pos < text.size();) control.KeyPress(NextCodePoint(text, pos));
    } else if (verb == "key") {
      auto& control = As<TControl>(c, a, "ovládací prvek");
      RequireUsable(control, a);
      // The key name is parsed before SetFocus, so an unknown key fails without moving the focus.
      uint16_t key = ParseKeyName(Arg(a, 0));
      if (key == 0) Fail(a, "neznámá klávesa \"" + Arg(a, 0) + "\"");
      control.SetFocus();
      control.KeyDown(key, ParseShift(a, 1));
    } else if (verb == "cell" || verb == "pick" || verb == "dropdown") {
      auto& grid = As<TCustomGrid>(c, a, "mřížka");
      // All three grid verbs take col and row first; cell and pick read their text or item from
      // Args[2].
      int col = IntArg(a, 0), row = IntArg(a, 1);
      if (verb == "cell") {
        grid.EditCell(col, row, Arg(a, 2));
      } else if (verb == "dropdown") {
        grid.DropDown(col, row);
      } else if (auto i = AsIndex(Arg(a, 2))) {
        grid.ChoosePick(col, row, *i);
      } else {
        grid.ChoosePick(col, row, Arg(a, 2));
      }
    } else if (verb == "show") {
      ShowControl(c, a);
    } else if (verb == "ellipsis") {
      // An edit needs no arguments; anything else must be a grid and takes col and row.
      if (auto* e = dynamic_cast<TEdit*>(&c)) {
        e->ButtonClick();
      } else {
        auto& grid = As<TCustomGrid>(c, a, "pole s tlačítkem");
        grid.EditButtonClick(IntArg(a, 0), IntArg(a, 1));
      }
    } else if (verb == "drag") {
      auto& grid = As<TCustomGrid>(c, a, "mřížka");
      grid.DragRow(IntArg(a, 0), IntArg(a, 1));
    } else if (verb == "mark") {
      auto& grid = As<TCustomGrid>(c, a, "mřížka");
      // Arguments are the row, then modifiers from Args[1].
      grid.MarkerClick(IntArg(a, 0), ParseShift(a, 1));
    } else if (verb == "focus") {
      auto& control = As<TControl>(c, a, "ovládací prvek");
      RequireUsable(control, a);
      control.SetFocus();
    } else if (verb == "expect") {
      std::string property = Lower(Arg(a, 0));
      std::string actual, expected;
      // For "cell", Args[1] and Args[2] are col and row and Args[3] the expected text; otherwise
      // Args[1] is expected.
      if (property == "cell") {
        auto& grid = As<TCustomGrid>(c, a, "mřížka");
        actual = grid.Cells(IntArg(a, 1), IntArg(a, 2));
        expected = Arg(a, 3);
      } else {
        actual = PropertyText(c, property, a);
        expected = Arg(a, 1);
      }
      // The comparison is exact and case-sensitive.
      if (actual != expected)
        Fail(a, ControlLabel(c) + ": " + property + " je \"" + actual + "\", čekáno \"" + expected +
                    "\"");
    } else {
      Fail(a, "neznámá akce \"" + a.Verb + "\"");
    }
  }
}

void PressButton(TForm& form, const std::string& name) {
  PlayAction(form, TUiAction{"press", name, {}, 0});
}

void EnterText(TForm& form, const std::string& name, const std::string& text) {
  PlayAction(form, TUiAction{"set", name, {text}, 0});
}

void PressEsc(TForm& form) { PlayAction(form, TUiAction{"esc", "", {}, 0}); }

void PressEnter(TForm& form) { PlayAction(form, TUiAction{"enter", "", {}, 0}); }

}  // namespace paz
