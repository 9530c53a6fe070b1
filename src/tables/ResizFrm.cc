#include "tables/ResizFrm.h"

#include <algorithm>

#include "ui/Tools.h"

namespace paz {

TResizeForm::TResizeForm(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
  BorderStyle = TBorderStyle::bsSizeable;
}

TResizeForm::~TResizeForm() {
  // Only a form that finished its design has a placement worth keeping.
  if (designWidth_ != 0) SaveFormPlacement(*this);
}

void TResizeForm::FinishDesign() {
  designWidth_ = Width();
  designHeight_ = Height();
  RestoreFormPlacement(*this);
}

void TResizeForm::SetBounds(int left, int top, int width, int height) {
  if (designWidth_ != 0) {
    width = designWidth_;
    height = std::max(height, designHeight_);
  }
  TForm::SetBounds(left, top, width, height);
}

}  // namespace paz
