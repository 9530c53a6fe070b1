/*
 * Provides the modal phenomenon picker and its code-entry mode. Fill reads the catalogue rows in
 * order into a three-level tree of theme, group and leaf. Whether the first code is a letter code
 * decides both the group texts and how a picked leaf is decoded back into code, theme and table
 * name. A leaf click stores the pick and enables OK. In a letter-code catalogue, typed characters
 * are also gathered four at a time to jump to a node.
 */
#include "catalogue/JevDlg.h"

#include "catalogue/JevCis.h"
#include "base/Codepage.h"
#include "base/Strings.h"
#include "base/Utf8.h"
#include "db/DataSet.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

constexpr int kClientWidth = 457;
constexpr int kClientHeight = 265;
constexpr int kPanelHeight = 37;
constexpr size_t kTypeAheadLength = 4;

// Redrawing stays suspended while the tree is rebuilt, also when the
// dataset fails half-way.
class TUpdateGuard {
 public:
  explicit TUpdateGuard(TTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
  ~TUpdateGuard() { tree_.EndUpdate(); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

 private:
  TTreeView& tree_;
};

}  // namespace

std::string JevOfLeafText(std::string_view text) {
  std::string jev(text);
  // Each pass erases everything up to and including the first remaining "(", so only the text
  // after the last "(" survives. For "Vodní tok (VodTok)" this leaves "VodTok)", and dropping the
  // last character gives "VodTok".
  for (size_t open = jev.find('('); open != std::string::npos; open = jev.find('('))
    jev.erase(0, open + 1);
  return WithoutLastChar(jev);
}

bool IsValidNewCode(std::string_view code) {
  // "A001" reads 1 from its last three characters and passes. "A000", or any tail that is not a
  // number, reads 0 and fails.
  return CharCount(code) == 4 && StrToIntDef(CharsFrom(code, 1), 0) > 0;
}

TJevDialog::TJevDialog(TComponent* owner) : TForm(owner, "JevDialog") {
  SetCaption("Jev");
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Position = TPosition::poScreenCenter;
  OnShow = [this](TComponent& s) { FormShow(s); };

  Panel1.Align = TAlign::alBottom;
  Panel1.BevelOuter = TBevelCut::bvNone;
  Panel1.SetBounds(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);

  TL.Align = TAlign::alClient;
  TL.SetBounds(0, 0, kClientWidth, kClientHeight - kPanelHeight);
  TL.ReadOnly = true;
  TL.Indent = 19;
  TL.OnClick = [this](TComponent& s) { TLClick(s); };
  TL.OnDblClick = [this](TComponent& s) { TLDblClick(s); };
  TL.OnKeyPress = [this](TComponent& s, char32_t& key) { TLKeyPress(s, key); };

  for (TControl* c : {static_cast<TControl*>(&Label1), static_cast<TControl*>(&Edit1),
                      static_cast<TControl*>(&Btn), static_cast<TControl*>(&Button1)})
    c->SetParent(&Panel1);
  Label1.SetCaption("Číslo jevu (kód):");
  Label1.SetBounds(8, 12, 90, 13);
  Label1.Hide();
  Edit1.SetBounds(104, 8, 45, 21);
  Edit1.Hide();
  Edit1.OnChange = [this](TComponent& s) { Edit1Change(s); };

  Btn.SetCaption("OK");
  Btn.SetBounds(kClientWidth - 168, 6, 75, 25);
  Btn.ModalResult = mrOk;
  // OK stays disabled until a leaf is clicked or, in code-entry mode, a valid code is typed.
  Btn.SetEnabled(false);
  Button1.SetCaption("Storno");
  Button1.SetBounds(kClientWidth - 84, 6, 75, 25);
  Button1.ModalResult = mrCancel;
  Button1.Cancel = true;
}

void TJevDialog::Fill(db::TDataSet& dataset, std::string_view kod, std::string_view jev) {
  TTreeNode* toSelect = nullptr;
  {
    // The tree is emptied before the query opens, so a failing Open leaves an empty tree rather
    // than the old one.
    TUpdateGuard guard(TL);
    ClearTree();
    dataset.Close();
    dataset.SetCommandText(SqlPickerRows());
    dataset.Open();
    // Only the first row decides the letter-code layout for the whole tree.
    letterCode_ = !dataset.Eof() && IsLetterCode(dataset.Fields(0).AsString());

    TTreeNode* theme = nullptr;
    TTreeNode* group = nullptr;
    for (; !dataset.Eof(); dataset.Next()) {
      const std::string rowKod = dataset.Fields(0).AsString();
      const std::string tema = dataset.Fields(1).AsString();
      const std::string podtema = dataset.Fields(2).AsString();
      const std::string popis = dataset.Fields(3).AsString();
      const std::string rowJev = dataset.Fields(4).AsString();

      if (!theme || theme->Text != tema) {
        theme = &TL.AddChild(nullptr, tema);
        group = nullptr;
      }
      // In a letter-code catalogue every code gets its own group headed by the code. Otherwise,
      // rows that share a subtheme share a group and the code moves into the leaf text.
      const std::string groupText = letterCode_ ? rowKod + " " + podtema : podtema;
      const std::string leafText = letterCode_ ? popis + " (" + rowJev + ")"
                                               : rowKod + " " + popis + " (" + rowJev + ")";
      if (!group || group->Text != groupText) group = &TL.AddChild(theme, groupText);
      TTreeNode& leaf = TL.AddChild(group, leafText);
      // When several rows match, the last one is selected.
      if (rowKod == kod && rowJev == jev) toSelect = &leaf;
    }
  }
  // Selection waits until the guard has ended the update, so the selected node is shown with
  // redrawing back on.
  if (toSelect) TL.SetSelected(toSelect);
}

void TJevDialog::ClearTree() {
  TL.Clear();
  typeAhead_.clear();
}

void TJevDialog::EnterCodeMode() {
  // The form shrinks by the tree's height while the tree is still visible to measure.
  SetHeight(Height() - TL.Height());
  TL.Hide();
  Label1.Show();
  Edit1.Show();
}

void TJevDialog::FormShow(TComponent&) {
  Btn.SetEnabled(false);
  TL.SetSelected(nullptr);
}

void TJevDialog::TLClick(TComponent&) {
  TTreeNode* node = TL.Selected();
  Btn.SetEnabled(node && !node->HasChildren());
  if (Btn.Enabled()) TakeLeaf(*node);
}

void TJevDialog::TakeLeaf(const TTreeNode& leaf) {
  const TTreeNode* group = &leaf;
  while (group->Parent() && group->Parent()->Parent()) group = group->Parent();
  // Letter-code groups start with the four-character code. Otherwise the leaf starts with the code
  // and a space, so "1203 Popis (X)" gives "1203".
  pickedKod_ = letterCode_ ? FirstChars(group->Text, 4) : Trim(FirstChars(leaf.Text, 5));
  pickedJev_ = JevOfLeafText(leaf.Text);
  pickedTema_ = group->Parent() ? group->Parent()->Text : std::string();
}

void TJevDialog::TLDblClick(TComponent&) {
  if (Btn.Enabled()) SetModalResult(mrOk);
}

void TJevDialog::TLKeyPress(TComponent&, char32_t& key) {
  // The key goes on to the tree's own incremental search either way.
  if (!letterCode_) return;
  // A space starts a new four-character prefix.
  if (key == U' ') {
    typeAhead_.clear();
    return;
  }
  // Only ASCII lowercase letters are folded, to match the uppercase letter codes.
  char32_t upper = key >= U'a' && key <= U'z' ? key - U'a' + U'A' : key;
  AppendUtf8(typeAhead_, upper);
  if (CharCount(typeAhead_) >= kTypeAheadLength) SearchTypeAhead();
}

void TJevDialog::SearchTypeAhead() {
  const std::string wanted = typeAhead_;
  // The buffer is cleared before searching, so the next four keys form a fresh prefix whether or
  // not this one matched.
  typeAhead_.clear();
  // Walks the nodes in tree order and stops at the first node whose first four characters match,
  // such as a group "A012 …" after the keys a, 0, 1, 2.
  for (TTreeNode* node = FirstThemeNode(); node; node = node->GetNext()) {
    if (FirstChars(node->Text, kTypeAheadLength) == wanted) {
      node->Expand();
      TL.SetSelected(node);
      return;
    }
  }
}

void TJevDialog::Edit1Change(TComponent&) { Btn.SetEnabled(IsValidNewCode(Edit1.Text())); }

}  // namespace paz
