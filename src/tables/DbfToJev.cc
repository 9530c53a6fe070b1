/*
 * Implements the field assignment dialog and a helper around the host's file dialogs. The
 * constructor lays out a grid with three columns: row numbers, target names and source names. The
 * caller fills the rows through SetTargetCount and SetRow. RunAssignment then loads the source's
 * field names into sourceFields_ and the pick list, shows the dialog and collects the assigned
 * rows. OK calls CheckAssignment, which compares against sourceFields_, so it depends on
 * RunAssignment having run first. The load and save buttons get a path through AskHostFileName and
 * read or write lines of target, tab, source.
 */
#include "tables/DbfToJev.h"

#include "platform/FileSystem.h"

#include "base/Codepage.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "host/Com.h"
#include "host/Creators.h"
#include "host/HostIntf.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 260;
constexpr const char* kTextFilter = "Text (*.txt)|*.txt|Všechny soubory (*.*)|*.*";

}  // namespace

std::optional<std::string> AskHostFileName(bool save, const std::string& title,
                                           const std::string& filter, int options,
                                           const std::string& initialDir) {
  // Each host call is handed to HostCheck together with the name of the host method as its label.
  ComPtr<IHostFileDialog> dialog = save ? CoSaveFileDialog() : CoOpenFileDialog();
  if (!dialog) throw EHostError("Hostitel nevytvořil dialog pro výběr souboru");
  HostCheck(dialog->SetParentWindow(static_cast<HostHandle>(Application().OwnerWindow)),
            "IHostFileDialog.SetParentWindow");
  if (options != 0) HostCheck(dialog->SetOptions(options), "IHostFileDialog.SetOptions");
  HostCheck(dialog->SetTitle(BstrHolder::FromUtf8(title).get()), "IHostFileDialog.SetTitle");
  HostCheck(dialog->SetFilter(BstrHolder::FromUtf8(filter).get()), "IHostFileDialog.SetFilter");
  if (!initialDir.empty())
    HostCheck(dialog->SetInitialDir(BstrHolder::FromUtf8(initialDir).get()),
              "IHostFileDialog.SetInitialDir");
  WordBool confirmed = 0;
  HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
  // A cancelled dialog gives no path, and the file name is never fetched.
  if (!confirmed) return std::nullopt;
  BstrHolder name;
  HostCheck(dialog->GetFileName(name.out()), "IHostFileDialog.GetFileName");
  return name.Utf8();
}

TDbfToJevDlg::TDbfToJevDlg(TComponent* owner) : TResizeForm(owner, "DbfToJevDlg") {
  SetCaption("Přiřazení položek tabulky k položkám databáze");
  HelpContext = 278;
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);

  Panel1.Align = TAlign::alLeft;
  // The grid's panel takes the left 304 pixels, and the buttons sit in the strip at x 316.
  Panel1.SetBounds(0, 0, 304, kClientHeight);
  Grid.SetParent(&Panel1);
  // A height of 260 - 16 = 244 leaves an 8-pixel margin above and below the grid.
  Grid.SetBounds(8, 8, 296, kClientHeight - 16);
  Grid.SetColCount(3);
  // The row numbers and target names are fixed columns, so only the source column (column 2), with
  // its pick list, is meant for editing.
  Grid.FixedCols = 2;
  Grid.FixedRows = 1;
  Grid.DefaultDrawing = false;
  Grid.Options |= goEditing;
  Grid.DefaultRowHeight = 17;
  Grid.SetColWidth(0, 24);
  Grid.SetColWidth(1, 132);
  Grid.SetColWidth(2, 132);
  Grid.Column(1).ReadOnly = true;
  Grid.Column(2).ButtonStyle = TColumnButtonStyle::cbsPickList;
  // Two rows: the header and one empty data row, until SetTargetCount sets the real count.
  Grid.SetRowCount(2);
  Grid.SetCells(1, 0, "Položka databáze");
  Grid.SetCells(2, 0, "Položka tabulky");
  ScaleGridToFont(Grid);

  LoadBtn.SetCaption("Načíst...");
  LoadBtn.SetBounds(316, 8, 75, 25);
  LoadBtn.OnClick = [this](TComponent& s) { LoadBtnClick(s); };
  SaveBtn.SetCaption("Uložit...");
  SaveBtn.SetBounds(316, 40, 75, 25);
  SaveBtn.OnClick = [this](TComponent& s) { SaveBtnClick(s); };
  OKBtn.SetCaption("OK");
  OKBtn.Default = true;
  OKBtn.SetBounds(316, 196, 75, 25);
  OKBtn.OnClick = [this](TComponent& s) { OKBtnClick(s); };
  CancelBtn.SetCaption("Storno");
  CancelBtn.Cancel = true;
  CancelBtn.ModalResult = mrCancel;
  CancelBtn.SetBounds(316, 228, 75, 25);

  FinishDesign();
}

TDbfToJevDlg::~TDbfToJevDlg() { DoDestroy(); }

void TDbfToJevDlg::SetTargetCount(int count) {
  // Adds one row because row 0 is the header: a count of 3 gives rows 0 to 3. The names of earlier
  // rows are blanked.
  Grid.SetRowCount(count + 1);
  for (int r = 1; r <= count; ++r) {
    Grid.SetCells(0, r, std::to_string(r));
    Grid.SetCells(1, r, "");
    Grid.SetCells(2, r, "");
  }
}

void TDbfToJevDlg::SetRow(int r, const std::string& target, const std::string& source) {
  Grid.SetCells(1, r, target);
  Grid.SetCells(2, r, source);
}

bool TDbfToJevDlg::RunAssignment(bool Silent, db::TDataSet& Source,
                                 std::vector<std::string>& List) {
  // Refilled on every run, so that CheckAssignment compares against the current source's fields.
  sourceFields_.clear();
  TStrings& pick = Grid.Column(2).PickList;
  pick.clear();
  for (int i = 0; i < Source.FieldCount(); ++i) {
    sourceFields_.push_back(Source.Fields(i).FieldName());
    pick.push_back(sourceFields_.back());
  }
  // Silent takes the rows exactly as set, without showing the dialog and without the OK checks.
  const bool confirmed = Silent || ShowModal() == mrOk;
  if (!confirmed) return false;
  // List is appended to, not cleared. For example, target "NAZEV" with source " JMENO " gives
  // "NAZEV=JMENO".
  for (int r = 1; r < Grid.RowCount(); ++r) {
    const std::string source = Trim(Grid.Cells(2, r));
    if (!source.empty()) List.push_back(Grid.Cells(1, r) + "=" + source);
  }
  return true;
}

// Rows are checked top-down, and the first fault found is the one reported.
std::string TDbfToJevDlg::CheckAssignment() const {
  for (int r = 1; r < Grid.RowCount(); ++r) {
    const std::string s = Trim(Grid.Cells(2, r));
    if (s.empty()) continue;
    bool known = false;
    // A known field is matched without regard to case, while the duplicate check below compares
    // trimmed texts exactly.
    for (const std::string& f : sourceFields_) known = known || AnsiSameText(f, s);
    if (!known) return Format("Chybná položka tabulky na řádku %d", r);
    for (int later = r + 1; later < Grid.RowCount(); ++later)
      if (Trim(Grid.Cells(2, later)) == s)
        return Format("Stejná položka tabulky na řádku %d a %d", r, later);
  }
  return "";
}

void TDbfToJevDlg::OKBtnClick(TComponent&) {
  const std::string fault = CheckAssignment();
  // A faulty assignment shows its message and leaves the dialog open.
  if (!fault.empty()) {
    ShowError(fault);
    return;
  }
  SetModalResult(mrOk);
}

void TDbfToJevDlg::LoadFromFile(const std::string& path) {
  const std::string content = ReadWholeFile(FileSystem(), path);
  for (size_t at = 0; at < content.size();) {
    size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    const std::string text = Cp1250ToUtf8(std::string_view(content).substr(at, end - at));
    // Moving past the last line's end finishes the loop; a final line without '\n' is still read.
    at = end + 1;
    int pos = 0;
    const std::string target = NextToken(text, pos);
    const std::string source = NextToken(text, pos);
    // Lines whose target matches no row are ignored, and a target that matches several rows sets
    // only the first of them.
    for (int r = 1; r < Grid.RowCount(); ++r) {
      if (Grid.Cells(1, r) != target) continue;
      Grid.SetCells(2, r, source);
      break;
    }
  }
}

void TDbfToJevDlg::SaveToFile(const std::string& path) const {
  std::string out;
  for (int r = 1; r < Grid.RowCount(); ++r)
    out += Utf8ToCp1250(Grid.Cells(1, r)) + "\t" + Utf8ToCp1250(Grid.Cells(2, r)) + "\r\n";
  WriteWholeFile(FileSystem(), path, out);
}

void TDbfToJevDlg::LoadBtnClick(TComponent&) {
  const auto path = AskHostFileName(false, "Načtení položek", kTextFilter, 0x204);
  if (path) LoadFromFile(*path);
}

void TDbfToJevDlg::SaveBtnClick(TComponent&) {
  const auto path = AskHostFileName(true, "Uložení položek", kTextFilter, 6);
  if (path) SaveToFile(*path);
}

}  // namespace paz
