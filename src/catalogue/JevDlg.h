// The phenomenon picker: a modal tree of the catalogue's phenomena by theme
// and group. Fill builds the tree and decides whether the catalogue is a
// letter-code one; after the dialog closes with OK the picked code, theme
// and table name tell the caller which phenomenon was chosen. Reduced to its
// code edit (EnterCodeMode) it asks for a new phenomenon code instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/TreeView.h"

namespace paz {

namespace db {
class TDataSet;
}

class TJevDialog : public TForm {
 public:
  explicit TJevDialog(TComponent* owner = nullptr);
  const char* ClassName() const override { return "TJevDialog"; }

  TTreeView TL{this, "TL"};
  TPanel Panel1{this, "Panel1"};
  TLabel Label1{this, "Label1"};
  TEdit Edit1{this, "Edit1"};
  TButton Btn{this, "Btn"};
  TButton Button1{this, "Button1"};

  // Replaces the tree with the catalogue's phenomena (the dataset is given
  // the picker statement and opened) and expands the leaf of kod and jev
  // when there is one. Raises the database error when the dataset cannot
  // be opened; the tree is then empty.
  void Fill(db::TDataSet& dataset, std::string_view kod, std::string_view jev);
  // Empties the tree (a dialog without a catalogue).
  void ClearTree();

  bool LetterCode() const { return letterCode_; }
  const std::string& PickedKod() const { return pickedKod_; }
  const std::string& PickedTema() const { return pickedTema_; }
  const std::string& PickedJev() const { return pickedJev_; }
  const std::string& TypeAhead() const { return typeAhead_; }
  TTreeNode* FirstThemeNode() const { return TL.GetFirstNode(); }

  // The code-entry use: the dialog loses the tree's height, the tree goes
  // and the code edit comes; the caller then shows it and reads Edit1.
  void EnterCodeMode();

  // Handlers.
  void FormShow(TComponent& sender);
  void TLClick(TComponent& sender);
  void TLDblClick(TComponent& sender);
  void TLKeyPress(TComponent& sender, char32_t& key);
  void Edit1Change(TComponent& sender);

 private:
  // The catalogue row a leaf shows; a leaf's Data is its index here + 1.
  struct TLeafKeys {
    std::string kod;
    std::string tema;
    std::string jev;
  };

  void TakeLeaf(const TTreeNode& leaf);
  void SearchTypeAhead();

  std::vector<TLeafKeys> leaves_;
  bool letterCode_ = false;
  std::string typeAhead_;
  std::string pickedKod_;
  std::string pickedTema_;
  std::string pickedJev_;
};

// True for a new code the code entry accepts: four characters whose last
// three are digits reading more than 0 ("A001", "1001"; not "A01 ").
bool IsValidNewCode(std::string_view code);

}  // namespace paz
