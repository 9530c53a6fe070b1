// Datasets and commands: the stand-in for ADO datasets and command objects.
//
// A dataset is given an OLE DB connection string (empty = disconnected) and a
// Jet SQL select; Open runs it and the dataset then walks the result row by
// row. The result of a single-table select is updatable: Append/Edit/Post and
// Delete write through to the table at once (inside a TBulkRun, when the
// caller brackets a bulk run). Every failure raises EDatabaseError with a
// Czech message; a failed Post leaves the dataset in its edit state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Schema.h"
#include "db/Value.h"

namespace paz::db {

class TDataSet;
class TEngine;
class TCursor;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// One column of an open dataset; owned by the dataset and valid while it is
// open. Reads and writes go to the dataset's current row.
class TField {
 public:
  TField(TDataSet& owner, int index, TColumnDef def);

  const std::string& FieldName() const { return def_.name; }
  const std::string& DisplayName() const { return def_.name; }
  TAdoType DataType() const { return def_.type; }
  int Size() const { return def_.definedSize; }
  int Index() const { return index_; }
  const TColumnDef& Def() const { return def_; }
  bool IsText() const { return IsTextType(def_.type); }
  bool IsNumeric() const { return IsNumericType(def_.type); }

  bool IsNull() const;
  const TValue& Value() const;
  std::string AsString() const;  // null gives ""
  int64_t AsInteger() const;     // null gives 0; raises on text that is no number
  double AsFloat() const;
  bool AsBoolean() const;

  // Assignments convert to the column's type ("12,5" or "12.5" into a
  // number, "1.2.2024" or "2024-02-01" into a date); an empty text into a
  // non-text column is null. The dataset must be in Edit or Insert state.
  void SetValue(TValue v);
  void SetAsString(std::string_view s);
  void SetAsInteger(int64_t v);
  void SetAsFloat(double v);
  void SetAsBoolean(bool v);
  void Clear();

 private:
  TDataSet& owner_;
  int index_;
  TColumnDef def_;
};

class TDataSet {
 public:
  TDataSet();
  ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Setting the connection string of an open dataset closes it first.
  void SetConnectionString(std::string cs);
  const std::string& ConnectionString() const { return connection_; }
  // Setting the command text of an open dataset closes it first.
  void SetCommandText(std::string text);
  const std::string& CommandText() const { return command_; }

  void Open();
  void Close();  // a closed dataset stays closed; a pending edit is cancelled
  bool Active() const;
  TDataSetState State() const { return state_; }
  bool CanModify() const;  // the result of a single-table select

  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(int distance);
  int RecNo() const;  // 1 for the first row; 0 when there is none
  void SetRecNo(int recNo);
  int RecordCount() const;

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index);                   // raises when out of range
  TField& FieldByName(std::string_view name);  // raises when missing
  TField* FindField(std::string_view name);    // nullptr when missing

  void Append();  // also Insert: a new row, posted at the end of the result
  void Insert() { Append(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();  // the next row becomes current (or the new last one)
  // Deletes the rows of the given record numbers (ascending, no repeats) in
  // one pass; the dataset is then at its first row. Raises for a number
  // outside the result; rows deleted before a failure stay deleted.
  void DeleteRecNos(const std::vector<int>& recNos);

  // Moves to the first row whose field equals value exactly; false (and the
  // position unchanged) when no row matches.
  bool Locate(std::string_view field, const TValue& value);

  // Notifications for data-aware controls.
  std::function<void(TDataSet&)> AfterInsert;
  std::function<void(TDataSet&)> AfterScroll;
  std::function<void(TDataSet&, TField*)> OnDataChange;  // field or nullptr: whole row

 private:
  friend class TField;
  const TValue& CurrentValue(int index) const;
  void SetCurrentValue(int index, TValue v);
  void RequireActive() const;
  void RequireBrowse(const char* operation);
  void LoadCurrent() const;
  void Moved();
  void Changed(TField* f);

  std::string connection_;
  std::string command_;
  TDataSetState state_ = TDataSetState::Inactive;
  std::shared_ptr<TEngine> engine_;
  std::unique_ptr<TCursor> cursor_;
  std::vector<std::unique_ptr<TField>> fields_;
  // Position in the result: 0..count-1, or count when at the end.
  int64_t pos_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  mutable bool loaded_ = false;
  mutable std::vector<TValue> row_;  // current row, or the edit buffer
  std::vector<bool> touched_;        // columns assigned in the edit buffer
};

// A command object: runs one statement that returns no rows.
class TADOCommand {
 public:
  void SetConnectionString(std::string cs) { connection_ = std::move(cs); }
  const std::string& ConnectionString() const { return connection_; }
  void SetCommandText(std::string text) { command_ = std::move(text); }
  const std::string& CommandText() const { return command_; }
  // Runs the given statement (or the command text when empty); returns the
  // number of rows written where the statement writes rows, else 0.
  int64_t Execute(std::string_view statement = {});

 private:
  std::string connection_;
  std::string command_;
};

// Brackets a bulk run (an import, a rebuild, a table copy) on one database:
// every dataset and command on the same connection target takes part, and
// the run is one transaction committed by Commit. Destroyed without Commit
// (an exception, a killed process) the run leaves the data as it was.
class TBulkRun {
 public:
  explicit TBulkRun(const std::string& connectionString);
  ~TBulkRun();
  TBulkRun(const TBulkRun&) = delete;
  TBulkRun& operator=(const TBulkRun&) = delete;
  void Commit();

 private:
  std::shared_ptr<TEngine> engine_;
  bool done_ = false;
};

// Runs statement on a fresh connection (the command technique).
int64_t ExecuteSql(const std::string& connectionString, std::string_view statement);

}  // namespace paz::db
