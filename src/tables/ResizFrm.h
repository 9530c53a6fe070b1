// The base of resizable dialogs: remembers its design size, restores its
// stored placement when created and stores it when destroyed. While the
// design width is known the window keeps exactly that width and is never
// made lower than its design height; it can only grow taller.
#pragma once

#include <string>

#include "ui/Forms.h"

namespace paz {

class TResizeForm : public TForm {
 public:
  TResizeForm(TComponent* owner, std::string name);
  ~TResizeForm() override;
  const char* ClassName() const override { return "TResizeForm"; }

  // Derived forms call this at the end of their design: the size they have
  // now becomes the design size, then the stored placement is restored.
  void FinishDesign();

  int DesignWidth() const { return designWidth_; }
  int DesignHeight() const { return designHeight_; }

  // The window's tracking limits applied to every size change.
  void SetBounds(int left, int top, int width, int height) override;

 private:
  int designWidth_ = 0;
  int designHeight_ = 0;
};

}  // namespace paz
