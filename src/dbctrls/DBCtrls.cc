/*
 * Links on-screen controls to a TDataSet. TDataSource wraps the dataset's OnDataChange handler,
 * keeps the handler it replaced, and forwards each change to the TDataLinkClient objects in its
 * clients_ list and then to its own OnDataChange. A client and its source unlink each other when
 * either is destroyed. The memo and the grid write through BeginChange, which puts the dataset
 * into Edit or starts an appended row, and the grid keeps the text of every posted row, rereading
 * it on whole-dataset notifications while the dataset browses. The navigator maps its buttons onto
 * dataset moves and edits, and enables each button from the current position and state.
 */
#include "dbctrls/DBCtrls.h"

#include <algorithm>

#include "base/Format.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

using db::TDataSetState;

bool Editing(const db::TDataSet& ds) {
  // Insert counts as editing too, so an unposted new row is treated like an edited one.
  return ds.State() == TDataSetState::Edit || ds.State() == TDataSetState::Insert;
}

// Puts the dataset into a state where a field can be written: the current
// row is edited, or a first row is started on an empty result.
void BeginChange(db::TDataSet& ds) {
  // Pending changes, including an inserted row, are left as they are.
  if (Editing(ds)) return;
  // With no rows there is no current row to edit, so a row is appended instead.
  if (ds.RecordCount() == 0)
    ds.Append();
  else
    ds.Edit();
}

class TDisabledControls {
 public:
  // Pairs DisableControls with EnableControls, so the source is re-enabled even when an exception
  // leaves the scope.
  explicit TDisabledControls(TDataSource& source) : source_(source) { source_.DisableControls(); }
  ~TDisabledControls() { source_.EnableControls(); }
  TDisabledControls(const TDisabledControls&) = delete;
  TDisabledControls& operator=(const TDisabledControls&) = delete;

 private:
  TDataSource& source_;
};

}  // namespace

bool ConfirmRecordDelete() {
  // Only an explicit OK counts as consent; any other result means no.
  return MessageDialog(kDeleteRecordQuestion, TMsgDlgType::mtConfirmation,
                       Buttons({mbOK, mbCancel}), 0) == mrOk;
}

// ---------------------------------------------------------------- TDataSource

TDataSource::~TDataSource() {
  // Clears each client's back pointer so that the client's destructor does not touch this freed
  // list.
  for (TDataLinkClient* c : clients_) c->source_ = nullptr;
  clients_.clear();
  // Gives the dataset back the handler it had before, so it never calls a lambda that captured
  // this destroyed source.
  if (dataSet_) dataSet_->OnDataChange = std::move(previous_);
}

void TDataSource::SetDataSet(db::TDataSet* dataSet) {
  // Setting the same dataset again does nothing and sends no notification.
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->OnDataChange = std::move(previous_);
  previous_ = nullptr;
  dataSet_ = dataSet;
  if (dataSet_) {
    previous_ = std::move(dataSet_->OnDataChange);
    // While controls are disabled, the chained previous handler is silenced as well. Otherwise it
    // runs before the clients are told.
    dataSet_->OnDataChange = [this](db::TDataSet& ds, db::TField* field) {
      if (disabled_ > 0) return;
      if (previous_) previous_(ds, field);
      Notify(field);
    };
  }
  // A null field tells every client that the whole dataset changed.
  Notify(nullptr);
}

void TDataSource::EnableControls() {
  // Floors at zero, so an unmatched call does not go negative. Reaching zero sends no notification
  // of its own.
  if (disabled_ > 0) --disabled_;
}

void TDataSource::Notify(db::TField* field) {
  if (disabled_ > 0) return;
  // A client may unlink itself while being told.
  std::vector<TDataLinkClient*> clients = clients_;
  for (TDataLinkClient* c : clients)
    if (std::find(clients_.begin(), clients_.end(), c) != clients_.end()) c->DataChanged(field);
  if (OnDataChange) OnDataChange(*this, field);
}

// ---------------------------------------------------------------- TDataLinkClient

TDataLinkClient::~TDataLinkClient() {
  if (source_) {
    auto& list = source_->clients_;
    // Unlinks only this client. Every occurrence is erased, so the list keeps no dangling pointer.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TDataLinkClient::SetDataSource(TDataSource* source) {
  // Relinking to the same source does nothing and leaves the list order unchanged.
  if (source == source_) return;
  if (source_) {
    auto& list = source_->clients_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  source_ = source;
  // Clients are told in the order they linked.
  if (source_) source_->clients_.push_back(this);
  // Tells the client even when the new source is null, so it can clear what it shows.
  DataChanged(nullptr);
}

db::TDataSet* TDataLinkClient::ActiveDataSet() const {
  db::TDataSet* ds = source_ ? source_->DataSet() : nullptr;
  // Null unless there is a source with a dataset that is active.
  return ds && ds->Active() ? ds : nullptr;
}

// ---------------------------------------------------------------- TDBMemo

db::TField* TDBMemo::Field() const {
  db::TDataSet* ds = ActiveDataSet();
  return ds && !DataField.empty() ? ds->FindField(DataField) : nullptr;
}

std::string TDBMemo::GetText() const {
  db::TField* f = Field();
  return f ? f->AsString() : std::string();
}

void TDBMemo::StoreText(const std::string& text) {
  db::TField* f = Field();
  if (!f) throw EUiError("Do pole " + ControlLabel(*this) + " nelze psát: není spojeno s daty");
  // The dataset is put into a writable state before the value is set, so the write lands in an
  // edited or appended row.
  BeginChange(*ActiveDataSet());
  f->SetAsString(text);
}

void TDBMemo::DataChanged(db::TField*) { Repaint(); }

// ---------------------------------------------------------------- TDBGrid

TDBGrid::TDBGrid(TComponent* owner, std::string name) : TCustomGrid(owner, std::move(name)) {
  // The fixed column holds the row indicator, and the fixed row holds the field titles.
  FixedCols = 1;
  FixedRows = 1;
  Options |= goEditing;
  // MoveTo always returns true, so selection is never refused, even when the dataset does not
  // move.
  OnSelectCell = [this](TComponent&, int, int row, bool& canSelect) { canSelect = MoveTo(row); };
  Layout();
}

void TDBGrid::SetColumns(std::vector<TDBGridColumn> columns) {
  columns_ = std::move(columns);
  DataChanged(nullptr);
}

std::vector<std::string> TDBGrid::ShownFields() const {
  std::vector<std::string> names;
  // Explicit columns win. Otherwise every field of the active dataset is shown in field order.
  if (!columns_.empty()) {
    for (const TDBGridColumn& c : columns_) names.push_back(c.FieldName);
  } else if (db::TDataSet* ds = ActiveDataSet()) {
    for (int i = 0; i < ds->FieldCount(); ++i) names.push_back(ds->Fields(i).FieldName());
  }
  return names;
}

int TDBGrid::RecordRows() const {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) return 0;
  // The unposted row of an insert gets its own row after the posted ones: 3 posted rows plus an
  // insert give 4.
  return ds->RecordCount() + (ds->State() == TDataSetState::Insert ? 1 : 0);
}

int TDBGrid::CurrentRow() const {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) return 1;
  // Grid rows are 1-based like RecNo. The insert row is last, and a RecNo below 1 is treated as
  // row 1.
  if (ds->State() == TDataSetState::Insert) return ds->RecordCount() + 1;
  return std::max(ds->RecNo(), 1);
}

void TDBGrid::DataChanged(db::TField* field) {
  if (field) return;  // a cell of the current row: read live
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) {
    rows_.clear();
  } else if (ds->State() == TDataSetState::Browse && !reloading_) {
    Reload();
  }
  Layout();
}

// Reads every posted row. The dataset has one current row only, so the grid
// walks it and puts it back exactly (position and end flags), with the
// controls told nothing meanwhile.
void TDBGrid::Reload() {
  db::TDataSet& ds = *ActiveDataSet();
  rows_.clear();
  const int count = ds.RecordCount();
  // With no rows the dataset is not moved, so nothing needs restoring.
  if (count == 0) return;
  const std::vector<std::string> names = ShownFields();
  const bool bof = ds.Bof(), eof = ds.Eof();
  const int recNo = ds.RecNo();
  reloading_ = true;
  // Clears reloading_ on every exit, including an exception thrown by a dataset move.
  struct TEnd {
    bool& flag;
    ~TEnd() { flag = false; }
  } end{reloading_};
  // Declared after `end`, so controls are re-enabled before reloading_ is cleared.
  TDisabledControls quiet(*DataSource());
  ds.First();
  // Cache row i is dataset row i+1. A field missing from the dataset yields an empty cell.
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> row;
    for (const std::string& name : names) {
      db::TField* f = ds.FindField(name);
      row.push_back(f ? f->AsString() : std::string());
    }
    rows_.push_back(std::move(row));
    ds.Next();
  }
  if (eof)
    ds.Last();
  else if (bof)
    ds.First();
  else
    ds.SetRecNo(recNo);
}

void TDBGrid::Layout() {
  titles_ = ShownFields();
  // At least one data column and one data row are always laid out, so an empty grid is 2 by 2 with
  // its fixed cells.
  SetColCount(1 + std::max<int>(1, static_cast<int>(titles_.size())));
  // Widths are applied only to explicit columns; automatic columns keep the grid's own widths.
  for (size_t i = 0; i < columns_.size() && static_cast<int>(i) + 1 < ColCount(); ++i)
    SetColWidth(static_cast<int>(i) + 1, columns_[i].Width);
  SetRowCount(1 + std::max(1, RecordRows()));
  // Keeps the selection off the fixed column, and within the rows now laid out.
  SetCurrent(std::max(Col(), 1), std::min(CurrentRow(), RowCount() - 1));
}

std::string TDBGrid::Cells(int col, int row) const {
  CheckCell(col, row);
  if (row == 0) return col == 0 || col > static_cast<int>(titles_.size()) ? "" : titles_[col - 1];
  db::TDataSet* ds = ActiveDataSet();
  const bool current = ds && row == CurrentRow();
  if (col == 0) {
    if (!current) return "";
    // '*' marks an insert, 'I' an edit, and '>' the current posted row. An empty dataset shows
    // nothing.
    if (ds->State() == TDataSetState::Insert) return "*";
    if (ds->State() == TDataSetState::Edit) return "I";
    return ds->RecordCount() > 0 ? ">" : "";
  }
  if (!ds || col > static_cast<int>(titles_.size())) return "";
  // Unposted edits exist only in the fields, so the current row reads them live rather than from
  // the cache.
  if (current && Editing(*ds)) {
    db::TField* f = ds->FindField(titles_[col - 1]);
    return f ? f->AsString() : "";
  }
  // A row with no cached text, such as an insert row that is not current, is shown empty.
  if (row - 1 < static_cast<int>(rows_.size())) return rows_[row - 1][col - 1];
  return "";
}

void TDBGrid::SetCells(int col, int row, const std::string& text) {
  CheckCell(col, row);
  // Writes to fixed cells, and to columns past the titles, are silently ignored.
  if (col < FixedCols || row < FixedRows) return;
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) throw EUiError("Mřížka " + ControlLabel(*this) + " nemá otevřená data");
  if (col > static_cast<int>(titles_.size())) return;
  // Moves first, so that BeginChange edits the target row rather than the previous one.
  if (row != CurrentRow()) MoveTo(row);
  db::TField& f = ds->FieldByName(titles_[col - 1]);
  BeginChange(*ds);
  f.SetAsString(text);
}

bool TDBGrid::MoveTo(int row) {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds || row == CurrentRow()) return true;
  // Rows outside the posted range, such as the insert row, never move the dataset.
  if (row >= 1 && row <= ds->RecordCount()) ds->SetRecNo(row);
  return true;
}

void TDBGrid::DeleteCurrent() {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds || RecordRows() == 0) return;
  // When ConfirmDelete is set, a declined confirmation deletes nothing.
  if (ConfirmDelete && !ConfirmRecordDelete()) return;
  ds->Delete();
}

void TDBGrid::DoKeyDown(uint16_t key, TShiftState shift) {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) return;
  const bool editable = (Options & goEditing) != 0;
  switch (key) {
    case vkDown:
      // Down from the last row appends a new row when the grid is editable, unless a row is
      // already being inserted.
      if (editable && ds->State() != TDataSetState::Insert && CurrentRow() >= RecordRows())
        ds->Append();
      else
        ds->Next();
      break;
    case vkUp:
      ds->Prior();
      break;
    case vkInsert:
      // Insert appends at the end rather than inserting at the current row.
      if (editable) ds->Append();
      break;
    case vkEscape:
      ds->Cancel();
      break;
    case vkDelete:
      // Deleting needs Ctrl held, so a plain Delete does nothing.
      if ((shift & ssCtrl) && editable) DeleteCurrent();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- TDBNavigator

TDBNavigator::TDBNavigator(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
  // All buttons start visible; whether each can be used is decided later by ButtonEnabled.
  VisibleButtons.fill(true);
}

bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) return false;
  const bool editing = Editing(*ds);
  const int count = ds->RecordCount();
  // During an insert the position is count+1, which turns Next and Last off.
  const int current = ds->State() == TDataSetState::Insert ? count + 1 : ds->RecNo();
  switch (button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
      return current > 1;
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
      // For example, with 5 rows, RecNo 5 disables Next and Last. RecNo 0, meaning no row,
      // disables them too.
      return current >= 1 && current < count;
    case TNavigateBtn::nbInsert:
    case TNavigateBtn::nbRefresh:
      return true;
    case TNavigateBtn::nbDelete:
      // Stays enabled during an insert even on an empty table, so the unposted row can be deleted.
      return count > 0 || ds->State() == TDataSetState::Insert;
    case TNavigateBtn::nbEdit:
      return !editing && count > 0;
    case TNavigateBtn::nbPost:
    case TNavigateBtn::nbCancel:
      return editing;
  }
  return false;
}

void TDBNavigator::ClickButton(TNavigateBtn button) {
  const int index = static_cast<int>(button);
  // The checks run in order: control visible, control enabled, button visible, button enabled. The
  // first that fails raises EUiError.
  if (!Showing()) throw EUiError("Navigátor " + ControlLabel(*this) + " není vidět");
  if (!EnabledAll()) throw EUiError("Navigátor " + ControlLabel(*this) + " není přístupný");
  if (!VisibleButtons[index])
    throw EUiError(Format("Tlačítko %d navigátoru ", index) + ControlLabel(*this) + " není vidět");
  if (!ButtonEnabled(button))
    throw EUiError(Format("Tlačítko %d navigátoru ", index) + ControlLabel(*this) +
                   " není přístupné");
  // Focus moves before the action, as a click on the control would move it.
  SetFocus();
  BtnClick(button);
}

void TDBNavigator::BtnClick(TNavigateBtn button) {
  db::TDataSet* ds = ActiveDataSet();
  if (!ds) return;
  switch (button) {
    case TNavigateBtn::nbFirst:
      ds->First();
      break;
    case TNavigateBtn::nbPrior:
      ds->Prior();
      break;
    case TNavigateBtn::nbNext:
      ds->Next();
      break;
    case TNavigateBtn::nbLast:
      ds->Last();
      break;
    case TNavigateBtn::nbInsert:
      ds->Append();
      break;
    case TNavigateBtn::nbDelete:
      // A declined confirmation returns here, so OnNavClick is not raised.
      if (ConfirmDelete && !ConfirmRecordDelete()) return;
      ds->Delete();
      break;
    case TNavigateBtn::nbEdit:
      ds->Edit();
      break;
    case TNavigateBtn::nbPost:
      ds->Post();
      break;
    case TNavigateBtn::nbCancel:
      ds->Cancel();
      break;
    case TNavigateBtn::nbRefresh: {
      // Pending changes are posted first so that Close does not discard them.
      if (Editing(*ds)) ds->Post();
      const int recNo = ds->RecNo();
      ds->Close();
      ds->Open();
      // Only positions past the first are restored by record number after reopening.
      if (recNo > 1) ds->SetRecNo(recNo);
      break;
    }
  }
  // Raised after the action has run, for every button except a declined delete.
  if (OnNavClick) OnNavClick(*this, button);
}

}  // namespace paz
