/*
 * Saves and restores where forms stand, and scales designed pixel sizes to the screen font. Every
 * read and write goes through PlacementStore(): either the store installed with SetPlacementStore,
 * or a registry store created on first use. Each value is keyed by the form's Name(). Restoring,
 * centring and fitting all go through StopAutoPosition before SetBounds, so a form that is not yet
 * shown keeps these bounds instead of placing itself.
 */
#include "ui/Tools.h"

#include <algorithm>

#include "data/Aliases.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/Registry.h"
#include "ui/Forms.h"
#include "ui/Grids.h"

namespace paz {

namespace {

// Null means that PlacementStore() returns the registry store.
TPlacementStore* g_store = nullptr;

// Fields of a stored value; a missing field or one that is no number is 0.
std::vector<int> ReadFields(const std::string& value, int count) {
  // Always returns exactly count values, so callers index them without checks. Example: "10,20"
  // read for 5 fields gives {10,20,0,0,0}.
  std::vector<int> fields;
  int pos = 1;
  for (int i = 0; i < count; ++i) fields.push_back(StrToIntDef(NextToken(value, pos), 0));
  return fields;
}

void CenterOnScreen(TForm& form) {
  // Centres on the whole screen, then FitFormToWorkArea pulls the form inside the work area.
  // Example: a 1920-wide screen and an 800-wide form give x 560.
  const TScreen& screen = Screen();
  FitFormToWorkArea(form, (screen.Width - form.Width()) / 2, (screen.Height - form.Height()) / 2);
}

// A form not shown yet keeps the bounds given here instead of placing
// itself when it is shown.
void StopAutoPosition(TForm& form) {
  if (!form.Visible()) form.Position = TPosition::poDesigned;
}

}  // namespace

std::string WindowPosKey() { return std::string(kHostSettingsKey) + "\\History\\WindowPos"; }

bool TRegistryPlacementStore::ValueExists(const std::string& name) {
  TRegistry reg(THive::CurrentUser);
  // Opening with true creates the key, so even a plain lookup can create it.
  return reg.OpenKey(WindowPosKey(), true) && reg.ValueExists(name);
}

std::string TRegistryPlacementStore::ReadString(const std::string& name) {
  TRegistry reg(THive::CurrentUser);
  // An unopenable key reads as an empty string, which ReadFields turns into zeros.
  return reg.OpenKey(WindowPosKey(), true) ? reg.ReadString(name) : std::string();
}

void TRegistryPlacementStore::WriteString(const std::string& name, const std::string& value) {
  TRegistry reg(THive::CurrentUser);
  if (!reg.OpenKey(WindowPosKey(), true))
    throw ERegistryError("Nelze otevřít klíč " + WindowPosKey());
  reg.WriteString(name, value);
}

std::string TMemoryPlacementStore::ReadString(const std::string& name) {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

TPlacementStore& PlacementStore() {
  static TRegistryPlacementStore registry;
  return g_store ? *g_store : registry;
}

TPlacementStore* SetPlacementStore(TPlacementStore* store) {
  TPlacementStore* previous = g_store;
  g_store = store;
  return previous;
}

void SaveFormPlacement(TForm& form) {
  // NormalBounds is used so that a maximised form stores its restored size, and its state is saved
  // alongside.
  TRect r = form.NormalBounds();
  PlacementStore().WriteString(form.Name(),
                               Format("%d,%d,%d,%d,%d", r.Left, r.Top, r.Width(), r.Height(),
                                      static_cast<int>(form.WindowState())));
}

bool RestoreFormPlacement(TForm& form) {
  TPlacementStore& store = PlacementStore();
  if (!store.ValueExists(form.Name())) {
    CenterOnScreen(form);
    return false;
  }
  std::vector<int> f = ReadFields(store.ReadString(form.Name()), 5);
  // Out-of-range states are clamped. Example: 7 restores as maximised (2) and -1 as normal (0).
  int state = std::clamp(f[4], 0, 2);
  StopAutoPosition(form);
  form.SetBounds(f[0], f[1], f[2], f[3]);
  form.SetWindowState(static_cast<TWindowState>(state));
  return true;
}

void SaveFormPosition(TForm& form) {
  PlacementStore().WriteString(form.Name(), Format("%d,%d", form.Left(), form.Top()));
}

void RestoreFormPosition(TForm& form) {
  TPlacementStore& store = PlacementStore();
  if (!store.ValueExists(form.Name())) {
    CenterOnScreen(form);
    return;
  }
  std::vector<int> f = ReadFields(store.ReadString(form.Name()), 2);
  StopAutoPosition(form);
  // Only the position is restored. The form keeps its current size.
  form.SetBounds(f[0], f[1], form.Width(), form.Height());
}

void CenterFormOver(TForm* owner, TForm& form) {
  if (owner) {
    TRect o = owner->WindowRect();
    FitFormToWorkArea(form, o.Left + (o.Width() - form.Width()) / 2,
                      o.Top + (o.Height() - form.Height()) / 2);
    return;
  }
  // Centres first. RestoreFormPosition then moves the form to a stored position if there is one.
  CenterOnScreen(form);
  RestoreFormPosition(form);
}

void FitFormToWorkArea(TForm& form, int x, int y) {
  const TRect& area = Screen().WorkArea;
  // Right and bottom are corrected first, so the later left and top corrections win. Example: with
  // a work area of 0–1920, an 800-wide form at x 1500 moves to 1120, and a 2000-wide form ends at
  // 0.
  if (x + form.Width() > area.Right) x = area.Right - form.Width();
  if (y + form.Height() > area.Bottom) y = area.Bottom - form.Height();
  x = std::max(x, area.Left);
  y = std::max(y, area.Top);
  StopAutoPosition(form);
  form.SetBounds(x, y, form.Width(), form.Height());
}

int ScaleToFont(TCanvas& canvas, int pixels) {
  // h1 is the text height in the current font. h2 is the height at the font's point size converted
  // at 96 pixels per inch. The result is pixels × h1 / h2, for example 100 × 15 / 12 = 125.
  int h1 = canvas.TextHeight("0");
  int saved = canvas.Font.Height;
  canvas.Font.Height = -MulDiv(canvas.Font.Size(), 96, 72);
  int h2 = canvas.TextHeight("0");
  // The font height is restored, so the canvas leaves unchanged. A zero height leaves pixels
  // unscaled.
  canvas.Font.Height = saved;
  if (h2 <= 0) return pixels;
  return MulDiv(pixels, h1, h2);
}

void ScaleGridToFont(TCustomGrid& grid) {
  // A separate canvas carrying the grid's font does the measuring.
  TCanvas canvas;
  canvas.Font = grid.Font;
  for (int c = 0; c < grid.ColCount(); ++c)
    grid.SetColWidth(c, ScaleToFont(canvas, grid.ColWidth(c)));
  grid.DefaultRowHeight = ScaleToFont(canvas, grid.DefaultRowHeight);
}

}  // namespace paz
