// The user's actions on a form, as data and as functions. Each action
// checks what the user could do: the form must be open, the control enabled
// and showing (and, for typing, not read-only); otherwise EUiError names the
// control. After each action the form's modal result is checked as the
// platform's modal loop would (OnCloseQuery may refuse).
//
// Verbs (Target is a component name; Args follow):
//   press    <button>                        click a button
//   set      <edit|memo|dateedit> <text>      replace the whole text at once (one OnChange)
//   check    <checkbox> on|off                tick or untick (clicks when it differs)
//   radio    <radiogroup> <item|index>        click an item
//   select   <listbox> <item|index>           click a list item
//   select   <pagecontrol> <tab caption>      click a tab
//   click    <control> [node texts...]        click a control, or a tree node by path
//   dblclick <control> [node texts...]        double-click (tree node, list item)
//   keys     <control> <text>                 type characters one by one (KeyPress each;
//                                             an edit changes, and fires OnChange, per key)
//   key      <control> <key name> [shift...]  a key down: Esc Enter Down Up Insert Delete
//                                             Tab Space F1 ...; shift: shift ctrl alt
//   cell     <grid> <col> <row> <text>        type a cell's text
//   pick     <grid> <col> <row> <item|index>  drop the cell's pick list down and choose
//   dropdown <grid> <col> <row>               drop the pick list down only
//   ellipsis <edit>  |  ellipsis <grid> <col> <row>   the ellipsis button
//   mark     <grid> <row> [ctrl|shift]        click the marker column
//   drag     <grid> <from row> <to row>       drag a row and drop it on another
//   show     <control> [<col> <row>]          write to the session log: a grid's rows
//                                             (with a cell: its pick list), else the text
//   focus    <control>                        move the focus
//   esc | enter                               the form's cancel / default button
//   close    [result]                         the close box (result 2 when omitted)
//   alt                                       the keyboard-cue change (Alt pressed)
//   expect   <control> <property> <value>     check: text caption enabled visible
//                                             checked itemindex count; cell <c> <r> <text>
#pragma once

#include <string>
#include <vector>

#include "ui/Backend.h"

namespace paz {

class TComponent;
class TControl;
class TForm;

struct TUiAction {
  TUiAction() = default;
  TUiAction(std::string verb, std::string target = "", std::vector<std::string> args = {},
            int line = 0)
      : Verb(std::move(verb)), Target(std::move(target)), Args(std::move(args)), Line(line) {}

  std::string Verb;
  std::string Target;
  std::vector<std::string> Args;
  int Line = 0;  // script line, 0 for actions built in code
};

void PlayActions(TForm& form, const std::vector<TUiAction>& actions);
void PlayAction(TForm& form, const TUiAction& action);

// The component of the form with that name; EUiError when it has none.
TComponent& FindOnForm(TForm& form, const std::string& name);

// Shortcuts for tests written in code.
void PressButton(TForm& form, const std::string& name);
void EnterText(TForm& form, const std::string& name, const std::string& text);
void PressEsc(TForm& form);
void PressEnter(TForm& form);

// The modal result a message box gives for an answer: a button's name or
// caption ("Yes", "Ano", "&Ano"), "esc" (the cancel button) or "enter" (the
// default button). EUiError when the box has no such button, or for the
// help button, which does not close the box.
int AnswerMessageBox(const TMessageBoxInfo& box, const std::string& answer);

// Key names of scripts ("Esc", "Down", "F1", "A"); 0 when unknown.
uint16_t ParseKeyName(const std::string& name);

}  // namespace paz
