/*
 * The table structure editor: a grid of field rows (name, type, size) plus a list of index
 * definitions, started empty for a new table or filled from an existing table by LoadStructure.
 * Cells are checked as the cursor leaves them (GridSelectCell, the grid keys and the buttons that
 * reuse them), with rules chosen by ruleKind_, which is set from the database kind of the loaded
 * table. In modify mode FieldMap holds one "target=source" entry per data row, kept in step
 * through row inserts, deletes, moves and renames; an empty entry is a new field with nothing to
 * copy into it. IndexList and IndexesLB share positions and are always changed together. Save
 * checks every row and then hands over to RebuildTable.
 */
#include "tables/TbStruct.h"

#include <algorithm>
#include <cctype>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/Engine.h"
#include "host/Creators.h"
#include "host/Com.h"
#include "tables/IndexDlg.h"
#include "ui/Dlg.h"
#include "ui/Tools.h"

namespace paz {

namespace {

constexpr int kNumericCode = 131;
constexpr int kTextCode = 202;

// Only these two types use the size column; TableDef reads it as the precision for numeric and as
// the defined length for text.
bool TakesSize(int code) { return code == kNumericCode || code == kTextCode; }

// The n-th character (from 0) of a UTF-8 text, as UTF-8.
std::string Utf8CharAt(const std::string& text, size_t n) {
  // Steps over whole characters by their lead byte only: 0xF0 and above is 4 bytes, 0xE0 is 3,
  // 0xC0 is 2, anything else is 1. For "Žab" with n=1, "Ž" has lead byte 0xC5, so i becomes 2 and
  // "a" is returned. An n past the end gives an empty string.
  size_t i = 0;
  for (size_t count = 0; i < text.size(); ++count) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    if (count == n) return text.substr(i, len);
    i += len;
  }
  return std::string();
}

std::string FirstTypeName(int code, const std::string& field) {
  // Code 205 appears twice in FieldTypes; the case-sensitive "OLE_" name prefix, which
  // ValidateCell requires for "OLE objekt", is what tells the two apart on reload. Otherwise the
  // first entry with the code wins, and an unknown code leaves the type cell blank, which then
  // fails validation.
  if (code == 205 && field.rfind("OLE_", 0) == 0) return "OLE objekt";
  for (const auto& t : FieldTypes())
    if (t.Code == code) return t.Name;
  return std::string();
}

// Busy cursor for a scope, reset also on failure.
struct TBusy {
  TBusy() { SetBusyCursor(true); }
  ~TBusy() { SetBusyCursor(false); }
};

}  // namespace

const std::vector<TFieldType>& FieldTypes() {
  // The order here is the order of the type pick list. Code 0 ("Autoinc") has no column type of
  // its own; TableDef turns it into type 3 with auto-increment.
  static const std::vector<TFieldType> types = {
      {"Číslo (Double)", 5},
      {"Text", 202},
      {"Memo", 203},
      {"Foto", 205},
      {"Datum", 7},
      {"Ano/ne", 11},
      {"Autoinc", 0},
      {"OLE objekt", 205},
      {"Malé číslo (Byte)", 17},
      {"Celé číslo (SmallInt)", 2},
      {"Dlouhé celé číslo (Integer)", 3},
      {"Desetinné číslo (Numeric)", 131},
      {"Číslo - jednoduchá přesnost (Single)", 4},
      {"Replikační identifikátor (GUID)", 72},
  };
  return types;
}

std::optional<int> FieldTypeCode(const std::string& name) {
  // The match ignores case and returns the first hit, so both "Foto" and "OLE objekt" give 205.
  for (const auto& t : FieldTypes())
    if (AnsiSameText(t.Name, name)) return t.Code;
  return std::nullopt;
}

TTableStructDialog::TTableStructDialog(TComponent* owner)
    : TForm(owner, "TableStructDialog"), Indexes(PageControl.AddPage("Indexes", "Indexy")) {
  BorderStyle = TBorderStyle::bsDialog;
  SetClientWidth(616);
  SetClientHeight(290);
  AddBtn.SetCaption("&Přidat");
  InsertBtn.SetCaption("&Vložit");
  DeleteBtn.SetCaption("Sm&azat");
  LoadStructBtn.SetCaption("Načíst s&trukturu...");
  NewIndexBtn.SetCaption("&Nový...");
  EditIndexBtn.SetCaption("Up&ravit...");
  DelIndexBtn.SetCaption("S&mazat");
  SaveBtn.SetCaption("&Uložit");
  CancelBtn.SetCaption("Storno");
  CancelBtn.Cancel = true;
  CancelBtn.ModalResult = mrCancel;
  for (TControl* c : std::initializer_list<TControl*>{&IndexesLB, &NewIndexBtn, &EditIndexBtn, &DelIndexBtn})
    c->SetParent(&Indexes);

  Grid.SetColCount(3);
  Grid.FixedCols = 0;
  Grid.FixedRows = 1;
  // One header row and one data row. The grid never drops below one data row: DeleteCurrentRow
  // clears the last data row instead of deleting it, and DropEmptyLastRow keeps it.
  Grid.SetRowCount(2);
  Grid.Options |= goEditing | goColSizing;
  Grid.DefaultRowHeight = 19;
  Grid.SetColWidth(0, 164);
  Grid.SetColWidth(1, 105);
  Grid.SetColWidth(2, 47);
  Grid.SetCells(0, 0, "Název položky");
  Grid.SetCells(1, 0, "Typ");
  Grid.SetCells(2, 0, "Velikost");
  TGridColumn& types = Grid.Column(1);
  types.ButtonStyle = TColumnButtonStyle::cbsPickList;
  types.DropDownRows = 5;
  for (const auto& t : FieldTypes()) types.PickList.push_back(t.Name);
  Grid.SetCurrent(0, 1);

  PageControl.SetActivePage(&Indexes);
  RestoreFormPosition(*this);
  ShowHint(1, 1);

  using namespace std::placeholders;
  Grid.OnSelectCell = [this](TComponent& s, int c, int r, bool& ok) { GridSelectCell(s, c, r, ok); };
  Grid.OnKeyDown = [this](TComponent& s, uint16_t& k, TShiftState sh) { GridKeyDown(s, k, sh); };
  Grid.OnExit = [this](TComponent& s) { GridExit(s); };
  Grid.OnDragOver = [this](TComponent& s, int c, int r, bool& ok) { GridDragOver(s, c, r, ok); };
  Grid.OnDragDrop = [this](TComponent& s, int c, int r) { GridDragDrop(s, c, r); };
  AddBtn.OnClick = [this](TComponent& s) { AddBtnClick(s); };
  InsertBtn.OnClick = [this](TComponent& s) { InsertBtnClick(s); };
  DeleteBtn.OnClick = [this](TComponent& s) { DeleteBtnClick(s); };
  LoadStructBtn.OnClick = [this](TComponent& s) { LoadStructBtnClick(s); };
  NewIndexBtn.OnClick = [this](TComponent& s) { NewIndexBtnClick(s); };
  EditIndexBtn.OnClick = [this](TComponent& s) { EditIndexBtnClick(s); };
  DelIndexBtn.OnClick = [this](TComponent& s) { DelIndexBtnClick(s); };
  SaveBtn.OnClick = [this](TComponent& s) { SaveBtnClick(s); };
  OnShow = [this](TComponent& s) { FormShow(s); };

  // By default the structure to load is picked in the host's file dialog; it returns nullopt when
  // the user cancels. Because ChooseTable is a member, a caller can replace it.
  ChooseTable = []() -> std::optional<std::string> {
    auto dialog = CoOpenFileDialog();
    HostCheck(dialog->SetParentWindow(static_cast<HostHandle>(Application().OwnerWindow)),
              "IHostFileDialog.SetParentWindow");
    BstrHolder title = BstrHolder::FromUtf8("Načtení struktury tabulky");
    HostCheck(dialog->SetTitle(title.get()), "IHostFileDialog.SetTitle");
    HostCheck(dialog->SetOptions(0x200204), "IHostFileDialog.SetOptions");
    WordBool confirmed = 0;
    HostCheck(dialog->Execute(&confirmed), "IHostFileDialog.Execute");
    if (!confirmed) return std::nullopt;
    BstrHolder ref;
    HostCheck(dialog->GetTableReference(ref.out()), "IHostFileDialog.GetTableReference");
    return ref.Utf8();
  };
}

TTableStructDialog::~TTableStructDialog() {
  DoDestroy();
  // the grid losing the focus as it goes must not run a handler on it
  Grid.OnExit = nullptr;
  // With OnExit already cleared, taking the focus away here runs no GridExit on a grid that is
  // being destroyed.
  SetActiveControl(nullptr);
  IndexList.clear();
  // A failure to store the position is swallowed, because a destructor must not throw.
  try {
    SaveFormPosition(*this);
  } catch (...) {
  }
}

// Call this before ShowModal. Modify mode loads the table as its own structure, which sets
// ruleKind_, the indexes and an identity FieldMap ("A=A" for every column).
void TTableStructDialog::Prepare(const std::string& address, bool asNew) {
  address_ = address;
  asNew_ = asNew;
  if (asNew) {
    HelpContext = 94;
    SetCaption("Vytvoření nové tabulky");
  } else {
    LoadStructure(address, true);
    HelpContext = 164;
    SetCaption(Format("Modifikace struktury tabulky %s", SplitTableAddress(address).table.c_str()));
  }
  // Runs after loading because the load is what sets ruleKind_.
  TrimPickList();
}

void TTableStructDialog::TrimPickList() {
  // Entries are only ever removed, never put back. Any rule kind drops "Foto" and "OLE objekt";
  // Excel also drops "Memo".
  if (ruleKind_ != TRuleKind::None) {
    std::vector<std::string> removed = {"Foto", "OLE objekt"};
    if (ruleKind_ == TRuleKind::Excel) removed.push_back("Memo");
    auto& list = Grid.Column(1).PickList;
    std::erase_if(list, [&](const std::string& s) { return std::find(removed.begin(), removed.end(), s) != removed.end(); });
  }
}

std::optional<int> TTableStructDialog::RowTypeCode(int row) const {
  return FieldTypeCode(Trim(Grid.Cells(1, row)));
}

void TTableStructDialog::SetInfoText(const std::string& text) {
  std::string t = text;
  // A period is added unless one is already there: "Hotovo" becomes "Hotovo.", "Vytvářím tabulku
  // ..." stays as it is, and an empty text stays empty.
  if (!t.empty() && t.back() != '.') t += '.';
  InfoText.SetText(t);
}

void TTableStructDialog::ShowHint(int col, int row) {
  switch (col) {
    case 0: SetInfoText("Zadejte název položky"); break;
    case 1: SetInfoText("Zadejte typ položky"); break;
    default: {
      // The size hint depends on the row's type; a row outside the grid or without a known type
      // clears the hint.
      auto code = row < Grid.RowCount() ? RowTypeCode(row) : std::nullopt;
      if (!code)
        SetInfoText("");
      else if (TakesSize(*code))
        SetInfoText("Zadejte velikost položky");
      else
        SetInfoText("Nelze zadat velikost pro tento typ položky");
    }
  }
}

// On success returns true and keeps the row's FieldMap target in step with the name. On failure it
// puts the cursor on the failing cell (the name cell for the OLE rule), focuses the grid and shows
// the message.
bool TTableStructDialog::ValidateCell(int col, int row) {
  std::string text = Trim(Grid.Cells(col, row));
  std::string message;
  int failCol = col;
  if (col == 0) {
    if (text.empty()) {
      message = "Nebyl zadán název položky";
    } else if (ruleKind_ == TRuleKind::DBase) {
      // dBase names are checked after diacritics are stripped: at most 10 characters, and after
      // upper-casing only A–Z, 0–9 and '_'.
      std::string plain = StripDiacritics(text);
      if (plain.size() > 10) {
        message = Format("Položka \"%s\" je delší než 10 znaků (pro tabulku typu DBF)", text.c_str());
      } else {
        // i is a byte position in the stripped text, but it is used to pick the i-th character of
        // the original text for the message.
        for (size_t i = 0; i < plain.size(); ++i) {
          char c = static_cast<char>(std::toupper(static_cast<unsigned char>(plain[i])));
          if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_')) {
            message = Format("Položka \"%s\" obsahuje nepovolený znak \"%s\" (pro tabulku typu DBF)", text.c_str(),
                             Utf8CharAt(text, i).c_str());
            break;
          }
        }
      }
    }
  } else if (col == 1) {
    const auto& list = Grid.Column(1).PickList;
    if (text.empty()) {
      message = "Nebyl zadán typ položky";
    } else if (std::none_of(list.begin(), list.end(), [&](const std::string& s) { return AnsiSameText(s, text); })) {
      message = "Chybný typ položky";
    } else if (text == "OLE objekt" && Grid.Cells(0, row).rfind("OLE_", 0) != 0) {
      message = "Název položky musí začínat \"OLE_\"";
      failCol = 0;
    }
  } else {
    auto code = RowTypeCode(row);
    if (!code || !TakesSize(*code)) {
      // A size typed for a type that takes none is cleared silently, not reported.
      Grid.SetCells(2, row, "");
    } else {
      // Text that is not a number becomes 0 and is rejected; dBase also caps the size at 254.
      int size = StrToIntDef(text, 0);
      if (size <= 0 || (ruleKind_ == TRuleKind::DBase && size > 254)) message = "Chybná velikost položky";
    }
  }
  if (message.empty()) {
    // Data row r maps to FieldMap[r-1]. A rename keeps the old source: "A=A" renamed to B becomes
    // "B=A", so the rebuild copies old column A into B. An empty entry (a new field) stays empty.
    size_t i = static_cast<size_t>(row - 1);
    if (!asNew_ && i < FieldMap.size() && !FieldMap[i].empty()) {
      size_t eq = FieldMap[i].find('=');
      FieldMap[i] = Grid.Cells(0, row) + (eq == std::string::npos ? "=" : FieldMap[i].substr(eq));
    }
    return true;
  }
  Grid.SetCurrent(failCol, row);
  Grid.SetFocus();
  SetInfoText(message);
  return false;
}

bool TTableStructDialog::ValidateRow(int row) {
  // Stops at the first failing cell and leaves the cursor there.
  for (int c = 0; c < 3; ++c)
    if (!ValidateCell(c, row)) return false;
  return true;
}

bool TTableStructDialog::ValidateAll() {
  // A blank trailing row is dropped first, so an unfinished line does not block saving.
  DropEmptyLastRow();
  for (int r = 1; r < Grid.RowCount(); ++r)
    if (!ValidateRow(r)) return false;
  return true;
}

void TTableStructDialog::DropEmptyLastRow() {
  if (DataRows() <= 1) return;
  int last = Grid.RowCount() - 1;
  for (int c = 0; c < 3; ++c)
    if (!Trim(Grid.Cells(c, last)).empty()) return;
  // The cursor is moved off the row before it is deleted.
  if (Grid.Row() == last) Grid.SetCurrent(Grid.Col(), last - 1);
  Grid.DeleteRow(last);
  // FieldMap is cut to the remaining data rows (last-1 of them).
  if (!asNew_ && FieldMap.size() > static_cast<size_t>(last - 1)) FieldMap.resize(last - 1);
}

void TTableStructDialog::GridSelectCell(TComponent&, int col, int row, bool& canSelect) {
  canSelect = true;
  // guardOpen_ blocks re-entry, because validation moves the cursor and so fires this handler
  // again. The TOpen guard reopens it on any exit, including an exception. A select of the current
  // cell does nothing.
  if ((col == Grid.Col() && row == Grid.Row()) || Grid.Row() >= Grid.RowCount() || !guardOpen_) return;
  guardOpen_ = false;
  struct TOpen {
    bool& g;
    ~TOpen() { g = true; }
  } open{guardOpen_};
  if (row < Grid.RowCount() - 1) DropEmptyLastRow();
  // Staying on the same row checks only the cell being left; moving to another row checks the
  // whole row being left.
  bool ok = row == Grid.Row() ? ValidateCell(Grid.Col(), Grid.Row()) : ValidateRow(Grid.Row());
  if (!ok) {
    ErrorSound();
    if (col == 2) Grid.SetCurrent(1, Grid.Row());
    canSelect = false;
  } else {
    ShowHint(col, row);
  }
}

void TTableStructDialog::AppendRow() {
  Grid.SetRowCount(Grid.RowCount() + 1);
  int r = Grid.RowCount() - 1;
  Grid.ClearRow(r);
  Grid.SetCurrent(0, r);
  // The new row gets an empty entry: a new field that the rebuild fills with nothing.
  if (!asNew_) FieldMap.resize(static_cast<size_t>(r));
}

void TTableStructDialog::InsertRowAt(int row) {
  Grid.InsertRow(row);
  Grid.ClearRow(row);
  Grid.SetCurrent(0, row);
  if (!asNew_) {
    // The position is clamped to FieldMap's size, so the insert stays valid even when FieldMap is
    // shorter than the grid.
    size_t i = std::min(FieldMap.size(), static_cast<size_t>(row - 1));
    FieldMap.insert(FieldMap.begin() + static_cast<long>(i), std::string());
  }
}

void TTableStructDialog::DeleteCurrentRow() {
  int row = Grid.Row();
  const int removed = row;
  if (DataRows() == 1) {
    Grid.ClearRow(1);
  } else {
    Grid.DeleteRow(row);
    if (row >= Grid.RowCount()) row = Grid.RowCount() - 1;
  }
  Grid.SetCurrent(0, row);
  if (!asNew_ && !FieldMap.empty()) {
    size_t at = static_cast<size_t>(removed - 1);
    if (at < FieldMap.size()) FieldMap.erase(FieldMap.begin() + static_cast<long>(at));
    // the one row emptied in place stays a row: a new field
    if (FieldMap.size() < static_cast<size_t>(DataRows())) FieldMap.resize(static_cast<size_t>(DataRows()));
  }
}

// Setting key to 0 consumes the key. Down on the last row appends after a valid row; Insert
// inserts above a valid row; Ctrl+Delete deletes. Return moves right, then to the next row, and
// appends after the last cell of the last row.
void TTableStructDialog::GridKeyDown(TComponent&, uint16_t& key, TShiftState shift) {
  int row = Grid.Row();
  switch (key) {
    case vkDown:
      if (row == Grid.RowCount() - 1) {
        key = 0;
        if (ValidateRow(row)) AppendRow();
      }
      break;
    case vkInsert:
      key = 0;
      if (ValidateRow(row)) InsertRowAt(row);
      break;
    case vkDelete:
      if (shift == ssCtrl) {
        key = 0;
        DeleteCurrentRow();
      }
      break;
    case vkReturn:
      key = 0;
      Grid.EditorMode = false;
      if (!ValidateCell(Grid.Col(), row)) break;
      if (Grid.Col() == Grid.ColCount() - 1) {
        if (row == Grid.RowCount() - 1)
          AppendRow();
        else
          Grid.SetCurrent(0, row + 1);
      } else {
        Grid.SetCurrent(Grid.Col() + 1, row);
      }
      break;
    default: break;
  }
}

void TTableStructDialog::GridExit(TComponent&) {
  DropEmptyLastRow();
  SetInfoText("");
}

void TTableStructDialog::GridDragOver(TComponent&, int, int row, bool& accept) {
  // Only a data row other than the dragged one accepts the drop.
  accept = row >= 1 && row < Grid.RowCount() && row != Grid.Row();
}

void TTableStructDialog::GridDragDrop(TComponent&, int col, int row) {
  int from = Grid.Row();
  Grid.MoveRow(from, row);
  if (!asNew_) {
    // The FieldMap entry moves with its row, so the copy mapping follows the field. The move is
    // skipped when either position lies beyond FieldMap, as in new mode.
    size_t a = static_cast<size_t>(from - 1), b = static_cast<size_t>(row - 1);
    if (a < FieldMap.size() && b < FieldMap.size()) {
      std::string entry = FieldMap[a];
      FieldMap.erase(FieldMap.begin() + static_cast<long>(a));
      FieldMap.insert(FieldMap.begin() + static_cast<long>(b), entry);
    }
  }
  Grid.SetCurrent(col, row);
}

void TTableStructDialog::AddBtnClick(TComponent&) {
  // Moving to the last row first lets the Down-key path validate that row and append one.
  Grid.SetCurrent(Grid.Col(), Grid.RowCount() - 1);
  uint16_t key = vkDown;
  GridKeyDown(Grid, key, 0);
}

void TTableStructDialog::InsertBtnClick(TComponent&) {
  uint16_t key = vkInsert;
  GridKeyDown(Grid, key, 0);
}

void TTableStructDialog::DeleteBtnClick(TComponent&) {
  uint16_t key = vkDelete;
  GridKeyDown(Grid, key, ssCtrl);
}

void TTableStructDialog::RefreshIndexButtons() {
  bool any = IndexesLB.Count() > 0;
  EditIndexBtn.SetEnabled(any);
  DelIndexBtn.SetEnabled(any);
}

void TTableStructDialog::FormShow(TComponent&) { RefreshIndexButtons(); }

void TTableStructDialog::LoadStructBtnClick(TComponent&) {
  std::optional<std::string> address = ChooseTable ? ChooseTable() : std::nullopt;
  if (!address) return;
  try {
    LoadStructure(*address, asNew_);
  } catch (const std::exception& e) {
    RefreshIndexButtons();
    Application().HandleException(e);
    return;
  }
  RefreshIndexButtons();
}

void TTableStructDialog::EditIndexRecord(bool isNew) {
  // The whole grid must validate before any index is edited.
  if (!ValidateAll()) return;
  TIndexParam* param;
  int line = IndexesLB.ItemIndex();
  if (isNew) {
    // A new record is put into IndexList before the dialog so EditIndex fills it in place; it is
    // popped again if the dialog is cancelled.
    IndexList.push_back(std::make_unique<TIndexParam>());
    param = IndexList.back().get();
  } else {
    if (line < 0 || line >= static_cast<int>(IndexList.size())) return;
    param = IndexList[static_cast<size_t>(line)].get();
  }
  if (EditIndex(*this, *param)) {
    if (isNew) {
      IndexesLB.AddItem(param->Name);
      IndexesLB.SetItemIndex(IndexesLB.Count() - 1);
    } else {
      IndexesLB.Items[static_cast<size_t>(line)] = param->Name;
    }
    RefreshIndexButtons();
  } else if (isNew) {
    IndexList.pop_back();
  }
}

void TTableStructDialog::NewIndexBtnClick(TComponent&) { EditIndexRecord(true); }
void TTableStructDialog::EditIndexBtnClick(TComponent&) { EditIndexRecord(false); }

void TTableStructDialog::DelIndexBtnClick(TComponent&) {
  int line = IndexesLB.ItemIndex();
  if (line < 0 || line >= IndexesLB.Count()) return;
  // Both lists lose the same position, so they stay aligned.
  IndexList.erase(IndexList.begin() + line);
  IndexesLB.DeleteItem(line);
  if (IndexesLB.Count() > 0) IndexesLB.SetItemIndex(std::min(line, IndexesLB.Count() - 1));
}

void TTableStructDialog::SaveBtnClick(TComponent&) {
  if (!ValidateAll()) return;
  // Any failure of the rebuild, including the EAbort from declining the dBase warning, goes to the
  // application handler and the form stays open; on success RebuildTable sets the modal result
  // itself.
  try {
    RebuildTable(address_);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
}

// With own true this replaces the rule kind, the indexes and FieldMap. With own false it takes
// only the columns and keeps each row's FieldMap source by position: an entry "X=A" at a row now
// named Y becomes "Y=A".
void TTableStructDialog::LoadStructure(const std::string& address, bool own) {
  TBusy busy;
  TTableAddress a = SplitTableAddress(address);
  if (a.spec.empty() || a.table.empty())
    throw TTableError(Format("Adresa tabulky \"%s\" nenese tabulku a databázi", address.c_str()));
  RequireTableProvider(a.spec);
  // Recovery runs first, so a temporary table left by a killed rebuild is dropped before the
  // schema is read.
  RecoverRebuild(a.spec);
  if (own) {
    if (DatabaseKindOf(a.spec) == TDatabaseKind::dkExcel) ruleKind_ = TRuleKind::Excel;
    if (DatabaseKindOf(a.spec) == TDatabaseKind::dkDBase) ruleKind_ = TRuleKind::DBase;
  }
  std::string table = a.table;
  if (DatabaseKindOf(a.spec) == TDatabaseKind::dkDBase && table.size() > 4 &&
      AnsiSameText(table.substr(table.size() - 4), ".dbf"))
    table.resize(table.size() - 4);
  db::TCatalog catalog(ConnectionStringOf(a.spec));
  std::vector<db::TColumnDef> columns = catalog.Columns(table);
  std::vector<db::TIndexDef> indexes = own ? catalog.Indexes(table) : std::vector<db::TIndexDef>{};

  // At least one data row, even for a table with no columns.
  Grid.SetRowCount(1 + std::max<int>(1, static_cast<int>(columns.size())));
  for (int r = 1; r < Grid.RowCount(); ++r) Grid.ClearRow(r);
  if (own)
    FieldMap.clear();
  else
    FieldMap.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const db::TColumnDef& c = columns[i];
    int row = static_cast<int>(i) + 1;
    Grid.SetCells(0, row, c.name);
    // An auto-increment column shows as "Autoinc" whatever type it is stored as.
    int code = c.autoIncrement ? 0 : static_cast<int>(c.type);
    // types the schema reports under another code than the pick list's
    if (code == static_cast<int>(db::TAdoType::LongVarChar)) code = 203;
    if (code == static_cast<int>(db::TAdoType::VarChar)) code = kTextCode;
    Grid.SetCells(1, row, FirstTypeName(code, c.name));
    if (code == kNumericCode) Grid.SetCells(2, row, std::to_string(c.precision));
    if (code == kTextCode) Grid.SetCells(2, row, std::to_string(c.definedSize));
    if (own) {
      FieldMap.push_back(c.name + "=" + c.name);
    } else if (!FieldMap[i].empty()) {
      size_t eq = FieldMap[i].find('=');
      FieldMap[i] = c.name + (eq == std::string::npos ? "=" : FieldMap[i].substr(eq));
    }
  }
  if (own) {
    IndexList.clear();
    IndexesLB.ClearItems();
    for (const auto& d : indexes) {
      auto p = std::make_unique<TIndexParam>();
      p->Name = d.name;
      for (size_t k = 0; k < d.columns.size(); ++k) {
        // Fields are joined with ';' for the rebuild's token split. Descending is one flag per
        // index, so one descending column marks the whole index descending.
        p->Fields += (k ? ";" : "") + d.columns[k].name;
        if (d.columns[k].descending) p->Flags |= ipDescending;
      }
      if (d.primaryKey) p->Flags |= ipPrimary;
      if (d.unique) p->Flags |= ipUnique;
      if (d.nullsAllowed) p->Flags |= ipNullsAllowed;
      IndexesLB.AddItem(p->Name);
      IndexList.push_back(std::move(p));
    }
    if (IndexesLB.Count() > 0) IndexesLB.SetItemIndex(0);
  }
  Grid.SetCurrent(0, 1);
}

void EditTableStructure(const std::string& address, bool asNew) {
  // The dialog lives only for the modal run, and its destructor stores the form position.
  TTableStructDialog dialog;
  dialog.Prepare(address, asNew);
  dialog.ShowModal();
}

}  // namespace paz
