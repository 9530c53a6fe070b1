/*
 * Carries out the grid's bookkeeping, its simulated user actions, and TStringGrid's text storage.
 * Index checks go through CheckCell and Column and raise EListError; user actions first require
 * the grid to be showing and enabled and raise EUiError for what a user could not do. Count
 * changes reach descendants through RowCountChanged and ColCountChanged after the base has updated
 * its own state, and TStringGrid's row operations move the marked-row set through the MarksRow
 * helpers so marks follow their rows.
 */
#include "ui/Grids.h"

#include <algorithm>

#include "base/Format.h"

namespace paz {

namespace {

[[noreturn]] void OutOfRange(int index) {
  throw EListError(Format("Index mřížky je mimo rozsah (%d)", index));
}

}  // namespace

TCustomGrid::TCustomGrid(TComponent* owner, std::string name)
    : TControl(owner, std::move(name)), columns_(5) {}

// Counts below 1 become 1; the current column is pulled into range, e.g. col_ 4 with a new count
// of 3 becomes 2.
void TCustomGrid::SetColCount(int count) {
  if (count < 1) count = 1;
  int old = ColCount();
  columns_.resize(count);
  if (col_ >= count) col_ = count - 1;
  ColCountChanged(old, count);
}

void TCustomGrid::SetRowCount(int count) {
  if (count < 1) count = 1;
  int old = rowCount_;
  rowCount_ = count;
  if (row_ >= count) row_ = count - 1;
  // Marks on rows cut off are dropped; erase returns the next element, so no iterator is used
  // after removal.
  for (auto it = marks_.begin(); it != marks_.end();) it = *it >= count ? marks_.erase(it) : ++it;
  RowCountChanged(old, count);
}

TGridColumn& TCustomGrid::Column(int col) {
  if (col < 0 || col >= ColCount()) OutOfRange(col);
  return columns_[col];
}

const TGridColumn& TCustomGrid::Column(int col) const {
  if (col < 0 || col >= ColCount()) OutOfRange(col);
  return columns_[col];
}

void TCustomGrid::CheckCell(int col, int row) const {
  if (col < 0 || col >= ColCount()) OutOfRange(col);
  if (row < 0 || row >= RowCount()) OutOfRange(row);
}

void TCustomGrid::SetCurrent(int col, int row) {
  CheckCell(col, row);
  col_ = col;
  row_ = row;
}

bool TCustomGrid::CanEditCell(int col, int row) const {
  CheckCell(col, row);
  // Fixed cells and read-only columns are never editable, even with goEditing set.
  return (Options & goEditing) && col >= FixedCols && row >= FixedRows && !columns_[col].ReadOnly;
}

void TCustomGrid::RequireUsable() const {
  if (!Showing()) throw EUiError("Mřížka " + ControlLabel(*this) + " není vidět");
  if (!EnabledAll()) throw EUiError("Mřížka " + ControlLabel(*this) + " není přístupná");
}

bool TCustomGrid::SelectCell(int col, int row) {
  RequireUsable();
  CheckCell(col, row);
  if (col < FixedCols || row < FixedRows)
    throw EUiError(Format("Pevnou buňku %d, %d mřížky ", col, row) + ControlLabel(*this) +
                   " nelze vybrat");
  // Focus moves before OnSelectCell is asked, so it moves even when the handler refuses.
  SetFocus();
  bool can = true;
  if (OnSelectCell) OnSelectCell(*this, col, row, can);
  if (!can) return false;
  col_ = col;
  row_ = row;
  return true;
}

bool TCustomGrid::EditCell(int col, int row, const std::string& text) {
  // Typing into the current cell asks OnSelectCell nothing; only moving to another cell does.
  if ((col != col_ || row != row_) && !SelectCell(col, row)) return false;
  RequireUsable();
  if (!CanEditCell(col, row))
    throw EUiError(Format("Do buňky %d, %d mřížky ", col, row) + ControlLabel(*this) +
                   " nelze psát");
  EditorMode = true;
  // The cell is set before the events, so handlers read the new text through Cells.
  SetCells(col, row, text);
  if (OnSetEditText) OnSetEditText(*this, col, row, text);
  if (OnEditChange) OnEditChange(*this, col, row);
  return true;
}

const TStrings& TCustomGrid::DropDown(int col, int row) {
  // Unlike EditCell, a refused selection raises instead of returning false.
  if ((col != col_ || row != row_) && !SelectCell(col, row))
    throw EUiError(Format("Buňku %d, %d mřížky ", col, row) + ControlLabel(*this) +
                   " nelze vybrat");
  if (!CanEditCell(col, row))
    throw EUiError(Format("Buňka %d, %d mřížky ", col, row) + ControlLabel(*this) +
                   " se neupravuje");
  const TGridColumn& column = Column(col);
  bool dropDown = column.ButtonStyle == TColumnButtonStyle::cbsPickList ||
                  (column.ButtonStyle == TColumnButtonStyle::cbsAuto);
  if (!dropDown)
    throw EUiError(Format("Sloupec %d mřížky ", col) + ControlLabel(*this) +
                   " nemá rozbalovací seznam");
  // The list is returned after the handler runs, so the handler may fill it first.
  if (OnPickListDropdown) OnPickListDropdown(*this, col, row);
  return Column(col).PickList;
}

bool TCustomGrid::ChoosePick(int col, int row, int index) {
  const TStrings& list = DropDown(col, row);
  if (index < 0 || index >= static_cast<int>(list.size()))
    throw EUiError(Format("Rozbalovací seznam sloupce %d mřížky ", col) + ControlLabel(*this) +
                   Format(" nemá položku %d", index));
  // The item is copied because the events fired by EditCell may change the pick list the reference
  // points into.
  std::string item = list[index];
  return EditCell(col, row, item);
}

bool TCustomGrid::ChoosePick(int col, int row, const std::string& item) {
  const TStrings& list = DropDown(col, row);
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end())
    throw EUiError(Format("Rozbalovací seznam sloupce %d mřížky ", col) + ControlLabel(*this) +
                   " nemá položku \"" + item + "\"");
  std::string chosen = *it;
  return EditCell(col, row, chosen);
}

// No CanEditCell check, so the button works on read-only columns and without goEditing.
void TCustomGrid::EditButtonClick(int col, int row) {
  if ((col != col_ || row != row_) && !SelectCell(col, row))
    throw EUiError(Format("Buňku %d, %d mřížky ", col, row) + ControlLabel(*this) +
                   " nelze vybrat");
  if (Column(col).ButtonStyle != TColumnButtonStyle::cbsEllipsis)
    throw EUiError(Format("Sloupec %d mřížky ", col) + ControlLabel(*this) +
                   " nemá tlačítko \"...\"");
  if (OnEditButtonClick) OnEditButtonClick(*this, col, row);
}

bool TCustomGrid::DragRow(int fromRow, int toRow) {
  // The target row is checked before anything else. Without an OnDragOver that sets accept the
  // drop is refused; the rows themselves are not moved here.
  CheckCell(col_, toRow);
  if ((row_ != fromRow) && !SelectCell(col_, fromRow)) return false;
  RequireUsable();
  bool accept = false;
  if (OnDragOver) OnDragOver(*this, col_, toRow, accept);
  if (!accept) return false;
  if (OnDragDrop) OnDragDrop(*this, col_, toRow);
  return true;
}

void TCustomGrid::DoKeyDown(uint16_t key, TShiftState shift) {
  int col = col_, row = row_;
  switch (key) {
    case vkDown:
      ++row;
      break;
    case vkUp:
      --row;
      break;
    case vkRight:
      ++col;
      break;
    case vkLeft:
      --col;
      break;
    case vkTab:
      if (!(Options & goTabs)) return;
      col += (shift & ssShift) ? -1 : 1;
      break;
    default:
      return;
  }
  // Moves into a fixed cell or past an edge are ignored, e.g. vkUp on row 1 with FixedRows 1 gives
  // row 0 and does nothing.
  if (col < FixedCols || col >= ColCount() || row < FixedRows || row >= RowCount()) return;
  SelectCell(col, row);
}

void TCustomGrid::MarksRowInserted(int row) {
  std::set<int> shifted;
  // Example: marks {2, 5} with a row inserted at 3 become {2, 6}.
  for (int r : marks_) shifted.insert(r >= row ? r + 1 : r);
  marks_ = std::move(shifted);
}

void TCustomGrid::MarksRowDeleted(int row) {
  std::set<int> shifted;
  // Example: marks {2, 3, 5} with row 3 deleted become {2, 4}.
  for (int r : marks_)
    if (r != row) shifted.insert(r > row ? r - 1 : r);
  marks_ = std::move(shifted);
}

void TCustomGrid::MarksRowMoved(int from, int to) {
  std::set<int> moved;
  for (int r : marks_) {
    int n = r;
    // Example: moving row 1 to 4 takes a mark on 1 to 4 and marks on 2 to 4 down to 1 to 3.
    if (r == from)
      n = to;
    else if (from < to && r > from && r <= to)
      n = r - 1;
    else if (from > to && r >= to && r < from)
      n = r + 1;
    moved.insert(n);
  }
  marks_ = std::move(moved);
}

void TCustomGrid::MarkerClick(int row, TShiftState shift) {
  RequireUsable();
  CheckCell(0, row);
  // The copy lets OnSelectChange fire only when the marks really changed.
  std::set<int> before = marks_;
  if (row < FixedRows) {
    int dataRows = RowCount() - FixedRows;
    // All rows count as marked when the mark count equals the number of data rows.
    if (dataRows > 0 && MarkedCount() == dataRows) {
      marks_.clear();
    } else {
      for (int r = FixedRows; r < RowCount(); ++r) marks_.insert(r);
    }
  } else if (shift & ssCtrl) {
    SetMarked(row, !IsMarked(row));
    lastMarkerRow_ = row;
  } else if ((shift & ssShift) && lastMarkerRow_ >= FixedRows) {
    int from = std::min(lastMarkerRow_, row), to = std::max(lastMarkerRow_, row);
    for (int r = from; r <= to; ++r) marks_.insert(r);
    lastMarkerRow_ = row;
  } else {
    bool was = IsMarked(row);
    marks_.clear();
    if (!was) marks_.insert(row);
    lastMarkerRow_ = row;
  }
  if (marks_ != before && OnSelectChange) OnSelectChange(*this);
}

void TCustomGrid::ClearMarks() {
  bool changed = !marks_.empty();
  marks_.clear();
  if (changed && OnSelectChange) OnSelectChange(*this);
}

// Fires no OnSelectChange; column 0 is used only to check the row.
void TCustomGrid::SetMarked(int row, bool on) {
  CheckCell(0, row);
  if (on)
    marks_.insert(row);
  else
    marks_.erase(row);
}

// --- TStringGrid ---

TStringGrid::TStringGrid(TComponent* owner, std::string name)
    : TCustomGrid(owner, std::move(name)) {
  // Starts with the base's 5×5 of empty strings.
  rows_.assign(RowCount(), TStrings(ColCount()));
}

std::string TStringGrid::Cells(int col, int row) const {
  CheckCell(col, row);
  return rows_[row][col];
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  CheckCell(col, row);
  rows_[row][col] = text;
}

void TStringGrid::RowCountChanged(int, int newCount) {
  rows_.resize(newCount, TStrings(ColCount()));
}

void TStringGrid::ColCountChanged(int, int newCount) {
  for (TStrings& row : rows_) row.resize(newCount);
}

void TStringGrid::InsertRow(int row) {
  // row may equal RowCount to append. SetRowCount appends a blank row through RowCountChanged;
  // popping it and inserting at row keeps rows_ the same size as RowCount.
  if (row < 0 || row > RowCount()) OutOfRange(row);
  SetRowCount(RowCount() + 1);
  rows_.pop_back();
  rows_.insert(rows_.begin() + row, TStrings(ColCount()));
  MarksRowInserted(row);
}

void TStringGrid::DeleteRow(int row) {
  CheckCell(0, row);
  // The count cannot drop below 1, so a single row is cleared instead.
  if (RowCount() <= 1) {
    ClearRow(row);
    return;
  }
  // Marks move first; the blank pushed at the end is then trimmed by SetRowCount's resize.
  MarksRowDeleted(row);
  rows_.erase(rows_.begin() + row);
  rows_.push_back(TStrings(ColCount()));
  SetRowCount(RowCount() - 1);
}

void TStringGrid::MoveRow(int from, int to) {
  CheckCell(0, from);
  CheckCell(0, to);
  if (from == to) return;
  TStrings moved = std::move(rows_[from]);
  rows_.erase(rows_.begin() + from);
  // Inserting into the shortened vector gives the row the final index `to`, the same shift
  // MarksRowMoved applies.
  rows_.insert(rows_.begin() + to, std::move(moved));
  MarksRowMoved(from, to);
}

TStrings TStringGrid::RowTexts(int row) const {
  CheckCell(0, row);
  return rows_[row];
}

void TStringGrid::ClearRow(int row) {
  CheckCell(0, row);
  rows_[row].assign(ColCount(), std::string());
}

}  // namespace paz
