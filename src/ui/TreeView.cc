/*
 * Keeps a tree of text nodes owned by the view through vectors of unique_ptr: top-level nodes in
 * roots_, all others in their parent's children_. A node finds its siblings through its parent or,
 * at the top level, through the view's TopNodes. GetNext walks the tree depth-first, parents
 * before children, and NodeCount and FindNode are built on that walk. The selection is a raw
 * pointer into the tree, so Delete, Clear and the destructor drop it before any node is destroyed.
 * ClickNode checks what a user could reach before it focuses, selects and fires Click.
 */
#include "ui/TreeView.h"

#include <algorithm>

#include "base/Format.h"

namespace paz {

TTreeNode::TTreeNode(TTreeView& view, TTreeNode* parent, std::string text)
    : Text(std::move(text)), view_(view), parent_(parent) {}

// Counts ancestors: a top-level node is level 0 and its child is level 1.
int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

int TTreeNode::Index() const {
  // Top-level nodes have a null parent, so their siblings are the view's roots; the position is
  // found by linear search.
  const auto& siblings = parent_ ? parent_->children_ : view_.TopNodes();
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TTreeNode* TTreeNode::Item(int index) const {
  // Indexes outside 0..Count()-1 raise EListError and never reach the vector.
  if (index < 0 || index >= Count())
    throw EListError(Format("Index seznamu je mimo rozsah (%d)", index));
  return children_[index].get();
}

TTreeNode* TTreeNode::GetFirstChild() const {
  return children_.empty() ? nullptr : children_.front().get();
}

TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& siblings = parent_ ? parent_->children_ : view_.TopNodes();
  int i = Index();
  return i + 1 < static_cast<int>(siblings.size()) ? siblings[i + 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const auto& siblings = parent_ ? parent_->children_ : view_.TopNodes();
  // i > 0 also gives null for the first node.
  int i = Index();
  return i > 0 ? siblings[i - 1].get() : nullptr;
}

// Example: roots A (with child A1) and B give A, A1, B, then null; from A1, which has no child and
// no next sibling, the walk climbs to A and returns B.
TTreeNode* TTreeNode::GetNext() const {
  if (TTreeNode* child = GetFirstChild()) return child;
  // Starting at this node tries its own next sibling before any ancestor's.
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

// Only sets the flag; recursion reaches the whole subtree.
void TTreeNode::Expand(bool recursive) {
  expanded_ = true;
  if (recursive)
    for (auto& c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool recursive) {
  expanded_ = false;
  if (recursive)
    for (auto& c : children_) c->Collapse(true);
}

// The node's own expanded flag is left as it is.
void TTreeNode::MakeVisible() {
  for (TTreeNode* p = parent_; p; p = p->parent_) p->expanded_ = true;
}

bool TTreeNode::Selected() const { return view_.Selected() == this; }

// --- TTreeView ---

TTreeView::TTreeView(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {}

// The pointer is cleared before the nodes go, and by direct assignment, so OnChange does not fire
// during destruction.
TTreeView::~TTreeView() {
  selected_ = nullptr;
  roots_.clear();
}

TTreeNode& TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  if (parent && &parent->view_ != this) throw EListError("Uzel patří jinému stromu");
  auto node = std::make_unique<TTreeNode>(*this, parent, text);
  // The reference is taken before the move; the node keeps its address inside the unique_ptr.
  TTreeNode& ref = *node;
  (parent ? parent->children_ : roots_).push_back(std::move(node));
  return ref;
}

void TTreeView::Delete(TTreeNode& node) {
  // Walking up from the selection finds whether node is the selection or one of its ancestors;
  // either way the selection is cleared, firing OnChange, before the subtree is destroyed.
  for (TTreeNode* s = selected_; s; s = s->parent_) {
    if (s == &node) {
      SetSelected(nullptr);
      break;
    }
  }
  auto& siblings = node.parent_ ? node.parent_->children_ : roots_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const std::unique_ptr<TTreeNode>& p) { return p.get() == &node; });
  // Erasing the unique_ptr destroys the node and its whole subtree.
  if (it != siblings.end()) siblings.erase(it);
}

void TTreeView::Clear() {
  if (selected_) SetSelected(nullptr);
  roots_.clear();
}

// Counts every node, collapsed branches included.
int TTreeView::NodeCount() const {
  int n = 0;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeView::GetFirstNode() const {
  return roots_.empty() ? nullptr : roots_.front().get();
}

TTreeNode* TTreeView::FindNode(const std::string& text) const {
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
    if (node->Text == text) return node;
  return nullptr;
}

// Each text is matched at one level only, taking the first match; {"A", "A1"} finds A1 under
// top-level A. An empty list returns null.
TTreeNode* TTreeView::FindPath(const std::vector<std::string>& texts) const {
  const std::vector<std::unique_ptr<TTreeNode>>* level = &roots_;
  TTreeNode* found = nullptr;
  for (const std::string& text : texts) {
    found = nullptr;
    for (const auto& node : *level) {
      if (node->Text == text) {
        found = node.get();
        break;
      }
    }
    if (!found) return nullptr;
    level = &found->children_;
  }
  return found;
}

void TTreeView::SetSelected(TTreeNode* node) {
  // Parents are expanded even when the node is already selected; OnChange fires only on a real
  // change.
  if (node) node->MakeVisible();
  if (node == selected_) return;
  selected_ = node;
  if (OnChange) OnChange(*this);
}

void TTreeView::ClickNode(TTreeNode& node) {
  if (!Showing()) throw EUiError("Strom " + ControlLabel(*this) + " není vidět");
  if (!EnabledAll()) throw EUiError("Strom " + ControlLabel(*this) + " není přístupný");
  if (&node.view_ != this) throw EUiError("Uzel patří jinému stromu");
  // Any collapsed ancestor makes the node unreachable, even if the view itself is showing.
  for (TTreeNode* p = node.parent_; p; p = p->parent_)
    if (!p->expanded_)
      throw EUiError("Uzel \"" + node.Text + "\" není vidět: jeho větev je sbalená");
  // Focus first, then selection, then Click, so the click handler sees the new selection.
  SetFocus();
  SetSelected(&node);
  Click();
}

void TTreeView::DblClickNode(TTreeNode& node) {
  // A failed click throws, so DblClick never runs without it.
  ClickNode(node);
  DblClick();
}

}  // namespace paz
