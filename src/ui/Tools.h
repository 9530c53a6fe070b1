// Window placement: dialogs reappear where the user left them, centre over
// their owner inside the work area, and scale pixel sizes designed at 96
// pixels per inch to the screen font.
//
// Placements are text values named after the form (its component name) under
// HKEY_CURRENT_USER\Software\VELMO\ZANDOR\7.0\History\WindowPos:
//   position   "left,top"                          SaveFormPosition
//   placement  "left,top,width,height,state"       SaveFormPlacement
// state 0 normal, 1 minimised, 2 maximised. Read back field by field with the
// standard delimiters; a missing or non-numeric field reads as 0. A stored
// value is used as it stands, also when it lies off the present screen.
#pragma once

#include <map>
#include <string>

#include "ui/Controls.h"

namespace paz {

class TForm;
class TCustomGrid;

// Where placements are kept. The default store is the registry (created on
// first use, the key created when missing); tests may install their own.
class TPlacementStore {
 public:
  virtual ~TPlacementStore() = default;
  virtual bool ValueExists(const std::string& name) = 0;
  virtual std::string ReadString(const std::string& name) = 0;
  virtual void WriteString(const std::string& name, const std::string& value) = 0;
};

// The registry key of the placements, from the hive root.
std::string WindowPosKey();

class TRegistryPlacementStore : public TPlacementStore {
 public:
  bool ValueExists(const std::string& name) override;
  std::string ReadString(const std::string& name) override;
  void WriteString(const std::string& name, const std::string& value) override;
};

class TMemoryPlacementStore : public TPlacementStore {
 public:
  bool ValueExists(const std::string& name) override { return values.count(name) != 0; }
  std::string ReadString(const std::string& name) override;
  void WriteString(const std::string& name, const std::string& value) override {
    values[name] = value;
  }
  std::map<std::string, std::string> values;
};

TPlacementStore& PlacementStore();
// Installs a store (null: the registry again); returns the previous one.
TPlacementStore* SetPlacementStore(TPlacementStore* store);

// True when a placement was stored; otherwise the form is centred on the
// screen and fitted into the work area.
bool RestoreFormPlacement(TForm& form);
void SaveFormPlacement(TForm& form);
void RestoreFormPosition(TForm& form);
void SaveFormPosition(TForm& form);
// Centres the form over the owner (over the screen when null, after which a
// stored position wins), fitted into the work area.
void CenterFormOver(TForm* owner, TForm& form);
// Moves the form to x, y, moved back inside the work area as far as it fits
// (the left and top edges win over the right and bottom ones).
void FitFormToWorkArea(TForm& form, int x, int y);
// A size in pixels designed at 96 pixels per inch, scaled to the canvas's
// font at the screen's pixels per inch.
int ScaleToFont(TCanvas& canvas, int pixels);
// Scales every column width and the default row height of the grid.
void ScaleGridToFont(TCustomGrid& grid);

}  // namespace paz
