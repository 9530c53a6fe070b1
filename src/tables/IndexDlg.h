// The index editor: one index of the table laid out in the structure editor
// (its name, its fields in key order and four options), edited in a modal
// dialog and written back to the record only when the user confirms.
#pragma once

#include <string>

#include "tables/TbStruct.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace paz {

// The DstList item marked as drop target while a drag is under way, -1 when
// none; one value for the whole module.
extern int DropMarker;

class TIndexDialog : public TForm {
 public:
  explicit TIndexDialog(TTableStructDialog& owner);
  const char* ClassName() const override { return "TIndexDialog"; }

  TLabel IndexNameLabel{this, "IndexNameLabel"};
  TEdit IndexNameEdit{this, "IndexNameEdit"};
  TLabel SrcLabel{this, "SrcLabel"};
  TListBox SrcList{this, "SrcList"};
  TLabel DstLabel{this, "DstLabel"};
  TListBox DstList{this, "DstList"};
  TButton IncludeBtn{this, "IncludeBtn"};
  TButton IncAllBtn{this, "IncAllBtn"};
  TButton ExcludeBtn{this, "ExcludeBtn"};
  TButton ExAllBtn{this, "ExAllBtn"};
  TGroupBox GroupBox{this, "GroupBox"};
  TCheckBox PrimaryCB{this, "PrimaryCB"};
  TCheckBox UniqueCB{this, "UniqueCB"};
  TCheckBox IgnoreNullsCB{this, "IgnoreNullsCB"};
  TCheckBox DescendingCB{this, "DescendingCB"};
  TButton OKBtn{this, "OKBtn"};
  TButton CancelBtn{this, "CancelBtn"};

  // Fills the controls from the record (an empty Name: a new index).
  void Load(const TIndexParam& param);
  // Writes the controls into the record.
  void Store(TIndexParam& param) const;

  // A SrcList field is available while DstList does not hold it; an
  // unavailable one is drawn grey.
  bool IsAvailable(int srcIndex) const;
  void SetButtons();
  // The checks of OK in their order; raise TTableError with the message.
  void CheckOk();

  // Dragging the current DstList item: whether a drop on `target` is
  // accepted (it also moves DropMarker), and the drop itself.
  bool DstDragOver(int target, bool leftList = false);
  void DstDragDrop(int target);

  // Handlers.
  void IncludeBtnClick(TComponent& sender);
  void IncAllBtnClick(TComponent& sender);
  void ExcludeBtnClick(TComponent& sender);
  void ExAllBtnClick(TComponent& sender);
  void OKBtnClick(TComponent& sender);

 private:
  TTableStructDialog& struct_;
  std::string openedName_;
};

// Runs the index editor on a record of the structure editor; true when the
// user confirmed, the record then holding what was entered.
bool EditIndex(TTableStructDialog& structDialog, TIndexParam& param);

}  // namespace paz
