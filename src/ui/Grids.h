// Grids: TCustomGrid holds the geometry, the current cell, the options, the
// per-column editing (pick lists, ellipsis buttons), the marked rows and the
// events; the cells themselves come from its descendants. TStringGrid keeps
// text cells; a data-aware grid can later map cells to a dataset's rows.
//
// User actions (SelectCell, EditCell, DropDown, ChoosePick, EditButtonClick,
// MarkerClick, KeyDown) fire the events as a grid on the platform would;
// Cells/SetCells are the program's own access and fire nothing.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ui/StdCtrls.h"

namespace paz {

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone, cbsPickList };

struct TGridColumn {
  int Width = 64;
  // cbsAuto: a drop-down when the pick list has items, else a plain editor.
  TColumnButtonStyle ButtonStyle = TColumnButtonStyle::cbsAuto;
  TStrings PickList;
  int DropDownRows = 7;
  bool ReadOnly = false;
};

using TGridOptions = uint32_t;
enum : TGridOptions {
  goFixedVertLine = 1,
  goFixedHorzLine = 2,
  goVertLine = 4,
  goHorzLine = 8,
  goRangeSelect = 16,
  goDrawFocusSelected = 32,
  goRowSizing = 64,
  goColSizing = 128,
  goRowMoving = 256,
  goColMoving = 512,
  goEditing = 1024,
  goTabs = 2048,
  goRowSelect = 4096,
  goAlwaysShowEditor = 8192,
  goThumbTracking = 16384,
};

using TSelectCellEvent = std::function<void(TComponent& sender, int col, int row, bool& canSelect)>;
using TSetEditEvent =
    std::function<void(TComponent& sender, int col, int row, const std::string& value)>;
using TGridCellEvent = std::function<void(TComponent& sender, int col, int row)>;

class TCustomGrid : public TControl {
 public:
  TCustomGrid(TComponent* owner, std::string name);
  const char* ClassName() const override { return "TCustomGrid"; }

  // Geometry. Growing keeps existing cells; shrinking drops the cut ones.
  int ColCount() const { return static_cast<int>(columns_.size()); }
  void SetColCount(int count);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  int FixedCols = 1;
  int FixedRows = 1;
  int DefaultRowHeight = 24;
  TGridOptions Options =
      goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  bool DefaultDrawing = true;

  TGridColumn& Column(int col);
  const TGridColumn& Column(int col) const;
  int ColWidth(int col) const { return Column(col).Width; }
  void SetColWidth(int col, int width) { Column(col).Width = width; }

  // Cells, for the program (no events). Out of range raises EListError.
  virtual std::string Cells(int col, int row) const = 0;
  virtual void SetCells(int col, int row, const std::string& text) = 0;

  // The current cell; SetCurrent moves it without asking OnSelectCell.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCurrent(int col, int row);

  // True when the user may type into the cell: goEditing, a non-fixed cell,
  // a column that is not read-only.
  bool CanEditCell(int col, int row) const;
  // Closes the cell editor; the editor holds nothing of its own here, the
  // cell text is set while the user types.
  bool EditorMode = false;

  // User actions.
  // Moving to a cell: OnSelectCell may refuse; true when the grid moved.
  bool SelectCell(int col, int row);
  // Typing the whole text of a cell: selects it first (false when refused),
  // then sets the cell and fires OnSetEditText and OnEditChange.
  bool EditCell(int col, int row, const std::string& text);
  // Opening the cell's drop-down: fires OnPickListDropdown, returns the pick
  // list as it then is.
  const TStrings& DropDown(int col, int row);
  // Choosing an item of the drop-down, by index or by text: the cell gets the
  // item as if typed.
  bool ChoosePick(int col, int row, int index);
  bool ChoosePick(int col, int row, const std::string& item);
  // The ellipsis button of a cell: fires OnEditButtonClick.
  void EditButtonClick(int col, int row);
  // Dragging a row with the mouse: the press selects a cell of `fromRow` in
  // the current column (false when refused), OnDragOver is asked whether the
  // grid accepts the drop over `toRow`, and OnDragDrop runs when it does.
  // True when the row was dropped.
  bool DragRow(int fromRow, int toRow);

  // Marked rows (the marker column of the catalogue editor's grid). A plain
  // click clears all marks and marks the row unless it was marked before;
  // Ctrl toggles it; Shift marks the range from the last clicked row; a click
  // on a fixed (header) row marks all data rows, or clears all when all were
  // marked. Every change fires OnSelectChange.
  void MarkerClick(int row, TShiftState shift = 0);
  int MarkedCount() const { return static_cast<int>(marks_.size()); }
  bool IsMarked(int row) const { return marks_.count(row) != 0; }
  void ClearMarks();
  void SetMarked(int row, bool on);

  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TGridCellEvent OnEditChange;
  TGridCellEvent OnPickListDropdown;
  TGridCellEvent OnEditButtonClick;
  TGridCellEvent& OnElippsisclicked = OnEditButtonClick;  // the catalogue grid's name
  TNotifyEvent OnSelectChange;
  std::function<void(TComponent& sender, int col, int row, bool& accept)> OnDragOver;
  TGridCellEvent OnDragDrop;

 protected:
  void CheckCell(int col, int row) const;
  virtual void RowCountChanged(int /*oldCount*/, int /*newCount*/) {}
  virtual void ColCountChanged(int /*oldCount*/, int /*newCount*/) {}
  void RequireUsable() const;
  // Arrow keys move the current cell (through SelectCell); Tab too with goTabs.
  void DoKeyDown(uint16_t key, TShiftState shift) override;
  // Row operations of descendants keep the marks on their rows.
  void MarksRowInserted(int row);
  void MarksRowDeleted(int row);
  void MarksRowMoved(int from, int to);

 private:
  std::vector<TGridColumn> columns_;
  int rowCount_ = 5;
  int col_ = 1;
  int row_ = 1;
  std::set<int> marks_;
  int lastMarkerRow_ = -1;
};

class TStringGrid : public TCustomGrid {
 public:
  TStringGrid(TComponent* owner, std::string name);
  const char* ClassName() const override { return "TStringGrid"; }

  std::string Cells(int col, int row) const override;
  void SetCells(int col, int row, const std::string& text) override;

  // Row operations of the program: insert an empty row before `row`, delete
  // a row, move a row to another position (the rows between shift by one).
  void InsertRow(int row);
  void DeleteRow(int row);
  void MoveRow(int from, int to);
  TStrings RowTexts(int row) const;
  void ClearRow(int row);

 protected:
  void RowCountChanged(int oldCount, int newCount) override;
  void ColCountChanged(int oldCount, int newCount) override;

 private:
  std::vector<TStrings> rows_;  // [row][col]
};

}  // namespace paz
