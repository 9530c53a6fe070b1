// The tree view: nodes with texts, owned by the view, in levels from 0.
// Selecting a node expands its parents so that it is visible.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace paz {

class TTreeView;

class TTreeNode {
 public:
  TTreeNode(TTreeView& view, TTreeNode* parent, std::string text);
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  std::string Text;
  intptr_t Data = 0;

  TTreeView& TreeView() const { return view_; }
  TTreeNode* Parent() const { return parent_; }
  int Level() const;
  int Index() const;  // position among its siblings
  bool HasChildren() const { return !children_.empty(); }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in tree order: the first child, else the next sibling,
  // else the next sibling of the nearest parent that has one.
  TTreeNode* GetNext() const;

  bool Expanded() const { return expanded_; }
  void Expand(bool recursive = false);
  void Collapse(bool recursive = false);
  void MakeVisible();  // expands every parent
  bool Selected() const;

 private:
  friend class TTreeView;
  TTreeView& view_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  bool expanded_ = false;
};

class TTreeView : public TControl {
 public:
  TTreeView(TComponent* owner, std::string name);
  ~TTreeView() override;
  const char* ClassName() const override { return "TTreeView"; }

  // Nodes. parent null adds at the top level. Clear removes everything.
  TTreeNode& AddChild(TTreeNode* parent, const std::string& text);
  void Delete(TTreeNode& node);
  void Clear();
  int NodeCount() const;  // every node at every level
  TTreeNode* GetFirstNode() const;
  const std::vector<std::unique_ptr<TTreeNode>>& TopNodes() const { return roots_; }
  // Redrawing is suspended between the two; only counted here.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { --updating_; }
  bool Updating() const { return updating_ > 0; }

  // First node in tree order whose text equals `text` (exact).
  TTreeNode* FindNode(const std::string& text) const;
  // The node reached by following texts from the top level down.
  TTreeNode* FindPath(const std::vector<std::string>& texts) const;

  TTreeNode* Selected() const { return selected_; }
  // Selecting expands the node's parents and fires OnChange when the
  // selection changed; null clears the selection.
  void SetSelected(TTreeNode* node);

  bool ReadOnly = false;
  int Indent = 19;
  bool HideSelection = true;

  // User actions: a click on a node selects it and fires OnClick; a double
  // click does the same and then fires OnDblClick (the platform sends the
  // click first).
  void ClickNode(TTreeNode& node);
  void DblClickNode(TTreeNode& node);

  TNotifyEvent OnChange;

 private:
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  TTreeNode* selected_ = nullptr;
  int updating_ = 0;
};

}  // namespace paz
