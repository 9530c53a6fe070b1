/*
 * Implements the index editor. Load fills the controls from a record and fills SrcList from column
 * 0 of the structure editor's grid. The four move buttons shift field names between SrcList and
 * DstList, and SetButtons recomputes which buttons are enabled after each change. OK runs CheckOk;
 * a TTableError is reported through the application and keeps the dialog open. The order of
 * DstList can be changed by dragging, tracked through the module-wide DropMarker. EditIndex runs
 * the whole sequence and calls Store only on confirmation.
 */
#include "tables/IndexDlg.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

int DropMarker = -1;

// struct_ refers to the owner, whose Grid and IndexesLB are read later, so the owner must outlive
// the dialog.
TIndexDialog::TIndexDialog(TTableStructDialog& owner) : TForm(&owner, "IndexDialog"), struct_(owner) {
  BorderStyle = TBorderStyle::bsDialog;
  SetClientWidth(345);
  SetClientHeight(343);
  HelpContext = 114;
  IndexNameLabel.SetCaption("&Název indexu:");
  SrcLabel.SetCaption("&Položky:");
  DstLabel.SetCaption("&Indexované položky:");
  SrcList.MultiSelect = true;
  DstList.MultiSelect = true;
  IncludeBtn.SetCaption(">");
  IncAllBtn.SetCaption(">>");
  ExcludeBtn.SetCaption("<");
  ExAllBtn.SetCaption("<<");
  GroupBox.SetCaption("Volby indexu:");
  PrimaryCB.SetCaption("&Primární");
  UniqueCB.SetCaption("&Jedinečný");
  IgnoreNullsCB.SetCaption("Povolit &nulové hodnoty");
  DescendingCB.SetCaption("&Sestupný");
  for (TCheckBox* cb : {&PrimaryCB, &UniqueCB, &IgnoreNullsCB, &DescendingCB}) {
    cb->SetParent(&GroupBox);
    cb->OnClick = [this](TComponent&) { SetButtons(); };
  }
  OKBtn.SetCaption("OK");
  OKBtn.Default = true;
  CancelBtn.SetCaption("Storno");
  CancelBtn.Cancel = true;
  CancelBtn.ModalResult = mrCancel;
  SrcList.OnClick = [this](TComponent&) { SetButtons(); };
  DstList.OnClick = [this](TComponent&) { SetButtons(); };
  IncludeBtn.OnClick = [this](TComponent& s) { IncludeBtnClick(s); };
  IncAllBtn.OnClick = [this](TComponent& s) { IncAllBtnClick(s); };
  ExcludeBtn.OnClick = [this](TComponent& s) { ExcludeBtnClick(s); };
  ExAllBtn.OnClick = [this](TComponent& s) { ExAllBtnClick(s); };
  OKBtn.OnClick = [this](TComponent& s) { OKBtnClick(s); };
}

void TIndexDialog::Load(const TIndexParam& param) {
  // Remembered so that CheckOk lets an edited index keep its own name.
  openedName_ = param.Name;
  if (!param.Name.empty()) {
    SetCaption("Upravení indexu");
    IndexNameEdit.SetText(param.Name);
    PrimaryCB.SetChecked(param.Flags & ipPrimary);
    UniqueCB.SetChecked(param.Flags & ipUnique);
    IgnoreNullsCB.SetChecked(param.Flags & ipNullsAllowed);
    DescendingCB.SetChecked(param.Flags & ipDescending);
    int pos = 1;
    // Field names are read one by one until NextToken yields an empty name.
    while (true) {
      std::string f = NextToken(param.Fields, pos);
      if (f.empty()) break;
      DstList.AddItem(f);
    }
  } else {
    SetCaption("Vložení nového indexu");
  }
  // The trimmed column 0 of every data row of the structure grid, skipping header row 0.
  for (int r = 1; r < struct_.Grid.RowCount(); ++r) SrcList.AddItem(Trim(struct_.Grid.Cells(0, r)));
  SetButtons();
}

void TIndexDialog::Store(TIndexParam& param) const {
  // Flags are rebuilt from zero, so an unchecked option clears its bit.
  param.Flags = 0;
  param.Name = Trim(IndexNameEdit.Text());
  param.Fields.clear();
  // DstList items "A" and "B" give "A;B".
  for (int i = 0; i < DstList.Count(); ++i) param.Fields += (i ? ";" : "") + DstList.Items[static_cast<size_t>(i)];
  if (PrimaryCB.Checked()) param.Flags |= ipPrimary;
  if (UniqueCB.Checked()) param.Flags |= ipUnique;
  if (IgnoreNullsCB.Checked()) param.Flags |= ipNullsAllowed;
  if (DescendingCB.Checked()) param.Flags |= ipDescending;
}

bool TIndexDialog::IsAvailable(int srcIndex) const {
  // at() throws std::out_of_range for an index outside SrcList.
  return DstList.IndexOf(SrcList.Items.at(static_cast<size_t>(srcIndex))) < 0;
}

void TIndexDialog::SetButtons() {
  // Include needs a selection, an available focused item, and no selected item that is already in
  // DstList.
  bool include = SrcList.SelCount() > 0 && SrcList.ItemIndex() >= 0 && IsAvailable(SrcList.ItemIndex());
  for (int i = 0; include && i < SrcList.Count(); ++i)
    if (SrcList.Selected(i) && !IsAvailable(i)) include = false;
  IncludeBtn.SetEnabled(include);
  // For example, 3 source fields and 2 indexed ones leave ">>" enabled.
  IncAllBtn.SetEnabled(DstList.Count() < SrcList.Count());
  ExcludeBtn.SetEnabled(DstList.SelCount() > 0);
  ExAllBtn.SetEnabled(DstList.Count() > 0);
  // Repainted so that the greying of unavailable items follows the new DstList.
  SrcList.Repaint();
}

void TIndexDialog::IncludeBtnClick(TComponent&) {
  // Names are collected before any is added, so IsAvailable sees DstList unchanged during the
  // scan.
  std::vector<std::string> add;
  for (int i = 0; i < SrcList.Count(); ++i)
    if (SrcList.Selected(i) && IsAvailable(i)) add.push_back(SrcList.Items[static_cast<size_t>(i)]);
  for (const auto& f : add) DstList.AddItem(f);
  SetButtons();
}

void TIndexDialog::IncAllBtnClick(TComponent&) {
  std::vector<std::string> add;
  for (int i = 0; i < SrcList.Count(); ++i)
    if (IsAvailable(i)) add.push_back(SrcList.Items[static_cast<size_t>(i)]);
  for (const auto& f : add) DstList.AddItem(f);
  SetButtons();
}

void TIndexDialog::ExcludeBtnClick(TComponent&) {
  // Walks backwards so that deleting an item does not shift the indexes still to be visited.
  for (int i = DstList.Count() - 1; i >= 0; --i)
    if (DstList.Selected(i)) DstList.DeleteItem(i);
  SetButtons();
}

void TIndexDialog::ExAllBtnClick(TComponent&) {
  DstList.ClearItems();
  SetButtons();
}

void TIndexDialog::CheckOk() {
  std::string name = Trim(IndexNameEdit.Text());
  if (name.empty()) {
    IndexNameEdit.SetFocus();
    throw TTableError("Nebyl zadán název indexu");
  }
  // The duplicate check runs only when the name differs, ignoring case, from the name the index
  // was opened with; the comparison with the IndexesLB entries also ignores case.
  if (!AnsiSameText(name, openedName_)) {
    const auto& lines = struct_.IndexesLB.Items;
    if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return AnsiSameText(l, name); })) {
      IndexNameEdit.SetFocus();
      throw TTableError(Format("Index '%s' již existuje", name.c_str()));
    }
  }
  if (DstList.Count() == 0) throw TTableError("Nebyla zadána žádná indexovaná položka");
}

void TIndexDialog::OKBtnClick(TComponent&) {
  // The modal result is set only after every check passes. Exceptions other than TTableError are
  // not caught here.
  try {
    CheckOk();
    SetModalResult(mrOk);
  } catch (const TTableError& e) {
    Application().HandleException(e);
  }
}

bool TIndexDialog::DstDragOver(int target, bool leftList) {
  // A drop is accepted only inside DstList, with exactly one selected item, onto a valid row other
  // than the one being dragged.
  bool accept = !leftList && target >= 0 && target < DstList.Count() && target != DstList.ItemIndex() &&
                DstList.SelCount() == 1;
  // The same target as the current marker means nothing is repainted.
  if (target == DropMarker && !leftList) return accept;
  if (DropMarker >= 0) DstList.Repaint();  // the marker drawn again in xor mode goes
  if (accept && !leftList) {
    DstList.Repaint();
    DropMarker = target;
  } else {
    DropMarker = -1;
  }
  return accept;
}

void TIndexDialog::DstDragDrop(int target) {
  int from = DstList.ItemIndex();
  if (from < 0 || target < 0 || target >= DstList.Count()) return;
  // Reorders a copy of the items. With A, B, C, from 0 and target 2: erasing gives B, C, then
  // inserting at 2 gives B, C, A.
  TStrings items = DstList.Items;
  std::string item = items[static_cast<size_t>(from)];
  items.erase(items.begin() + from);
  items.insert(items.begin() + target, item);
  DstList.ClearItems();
  for (const auto& i : items) DstList.AddItem(i);
  DstList.SetItemIndex(target);
  DstList.SetSelected(target, true);
  DropMarker = -1;
  SetButtons();
}

bool EditIndex(TTableStructDialog& structDialog, TIndexParam& param) {
  // The dialog lives on the stack and is gone once the function returns; the record is changed
  // only on OK.
  TIndexDialog dialog(structDialog);
  CenterFormOver(&structDialog, dialog);
  dialog.Load(param);
  if (dialog.ShowModal() != mrOk) return false;
  dialog.Store(param);
  return true;
}

}  // namespace paz
