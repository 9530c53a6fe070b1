// Data-aware controls: a data source that connects a dataset to controls,
// and the grid, memo and navigator that show and edit the dataset's rows in
// place. A change typed into a control puts the dataset into edit (or, on an
// empty result, insert) state and writes the field at once; the row is
// posted by the navigator's post, by moving to another row, or by the
// dataset itself when it moves. Deleting asks "Smazat záznam?" unless the
// control's ConfirmDelete is off.
//
// The data source borrows the dataset's OnDataChange for as long as it is
// bound to it and gives the previous handler back when unbound or
// destroyed; the dataset must outlive the binding.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "db/DataSet.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace paz {

class TDataSource;

// What a control bound to a data source hears: the current row or the
// result changed (field null), or one field of the current row changed.
// A client keeps its link to one data source; either side may go first.
class TDataLinkClient {
 public:
  TDataLinkClient() = default;
  virtual ~TDataLinkClient();
  TDataLinkClient(const TDataLinkClient&) = delete;
  TDataLinkClient& operator=(const TDataLinkClient&) = delete;

  TDataSource* DataSource() const { return source_; }
  // Links to the source (null unlinks) and shows what it now holds.
  void SetDataSource(TDataSource* source);
  // The bound dataset when it is open, else null.
  db::TDataSet* ActiveDataSet() const;
  virtual void DataChanged(db::TField* field) = 0;

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

using TDataChangeEvent = std::function<void(TComponent& sender, db::TField* field)>;

class TDataSource : public TComponent {
 public:
  using TComponent::TComponent;
  ~TDataSource() override;
  const char* ClassName() const override { return "TDataSource"; }

  db::TDataSet* DataSet() const { return dataSet_; }
  // Binds the dataset (null unbinds) and tells every control.
  void SetDataSet(db::TDataSet* dataSet);

  // While disabled (a counter) nothing is passed on, not even to the
  // dataset's previous handler. Used while a control walks the rows and
  // puts the dataset back where it was, so enabling tells nobody.
  void DisableControls() { ++disabled_; }
  void EnableControls();
  bool ControlsDisabled() const { return disabled_ > 0; }

  // Controls first, then OnDataChange.
  TDataChangeEvent OnDataChange;

 private:
  friend class TDataLinkClient;
  void Notify(db::TField* field);

  db::TDataSet* dataSet_ = nullptr;
  std::function<void(db::TDataSet&, db::TField*)> previous_;
  std::vector<TDataLinkClient*> clients_;
  int disabled_ = 0;
};

// The question the data controls ask before a row is deleted.
inline constexpr const char* kDeleteRecordQuestion = "Smazat záznam?";

// A memo showing one field of the current row; typing writes the field.
// Without an open dataset or with an unknown field it is empty and refuses
// typing.
class TDBMemo : public TMemo, public TDataLinkClient {
 public:
  using TMemo::TMemo;
  const char* ClassName() const override { return "TDBMemo"; }

  std::string DataField;

  db::TField* Field() const;
  void DataChanged(db::TField* field) override;

 protected:
  std::string GetText() const override;
  void StoreText(const std::string& text) override;
};

struct TDBGridColumn {
  std::string FieldName;
  int Width = 64;
};

// A grid over the rows of a dataset: column 0 is the row indicator (">"
// current row, "I" being edited, "*" being inserted), row 0 the field
// names, rows 1.. the records in order. A row being inserted is shown after
// the last one; an empty result shows one blank row. Selecting a row moves
// the dataset there (posting a pending change); typing a cell edits the
// current row, or starts a row on an empty result. Keys: Down past the last
// row appends a row, Insert appends, Esc cancels, Ctrl+Delete deletes.
class TDBGrid : public TCustomGrid, public TDataLinkClient {
 public:
  TDBGrid(TComponent* owner, std::string name);
  const char* ClassName() const override { return "TDBGrid"; }

  // The shown fields; every field of the dataset when none are set.
  void SetColumns(std::vector<TDBGridColumn> columns);
  const std::vector<TDBGridColumn>& DBColumns() const { return columns_; }
  bool ConfirmDelete = true;

  std::string Cells(int col, int row) const override;
  void SetCells(int col, int row, const std::string& text) override;
  // The grid row of the dataset's current record.
  int CurrentRow() const;
  int RecordRows() const;  // rows that stand for records (posted or new)

  void DataChanged(db::TField* field) override;

 protected:
  void DoKeyDown(uint16_t key, TShiftState shift) override;

 private:
  std::vector<std::string> ShownFields() const;
  void Reload();
  void Layout();
  bool MoveTo(int row);
  void DeleteCurrent();

  std::vector<TDBGridColumn> columns_;
  std::vector<std::string> titles_;
  std::vector<std::vector<std::string>> rows_;  // posted records, as last read
  bool reloading_ = false;
};

enum class TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};
inline constexpr int kNavigateButtons = 10;

// The row navigator: one button per TNavigateBtn. A button is usable when
// visible and when the dataset's state allows it (first and prior not at the
// first row, next and last not at the last, insert on an open dataset,
// delete on a row, edit in browse state, post and cancel while editing).
class TDBNavigator : public TControl, public TDataLinkClient {
 public:
  TDBNavigator(TComponent* owner, std::string name);
  const char* ClassName() const override { return "TDBNavigator"; }

  std::array<bool, kNavigateButtons> VisibleButtons;
  std::array<std::string, kNavigateButtons> Hints;
  bool ConfirmDelete = true;

  bool ButtonEnabled(TNavigateBtn button) const;
  // The user clicks a button; EUiError when it is hidden or disabled.
  void ClickButton(TNavigateBtn button);
  // The action of a button, as the program runs it.
  void BtnClick(TNavigateBtn button);

  // After a button's action.
  std::function<void(TComponent& sender, TNavigateBtn button)> OnNavClick;

  void DataChanged(db::TField*) override { Repaint(); }
};

// Asks kDeleteRecordQuestion (OK / Cancel); true when the answer is OK.
bool ConfirmRecordDelete();

}  // namespace paz
