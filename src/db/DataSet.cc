/*
 * Gives a dataset row-by-row access to the result of a select, and runs statements that return no
 * rows. Open parses the command text, gets an engine for the connection, and takes a cursor from
 * it; each TField reads and writes the owner's current row by its column index. The current row is
 * loaded lazily into row_. In Edit or Insert state, row_ is the edit buffer, and touched_ records
 * which of its columns were assigned. Post hands that buffer to the cursor and then calls Durable
 * on the engine. Moving to another row first posts or cancels a pending edit. TBulkRun starts a
 * bulk run on the engine and rolls it back when destroyed without Commit.
 */
#include "db/DataSet.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"
#include "db/Engine.h"

namespace paz::db {

// ---------------------------------------------------------------- TField

TField::TField(TDataSet& owner, int index, TColumnDef def) : owner_(owner), index_(index), def_(std::move(def)) {}

// The value is read through the owner, so in Edit or Insert state this is the edit buffer's entry,
// not the stored row.
const TValue& TField::Value() const { return owner_.CurrentValue(index_); }
bool TField::IsNull() const { return db::IsNull(Value()); }
std::string TField::AsString() const { return ValueToText(Value()); }

namespace {

// A value as a number of type T: null is 0, false and true 0 and 1, a
// fraction rounds to the nearest whole number for an integer, text is read
// with parse. Empty for text that is no such number and for other kinds.
template <class T>
std::optional<T> NumberOf(const TValue& v, std::optional<T> (*parse)(std::string_view)) {
  if (IsNull(v)) return T{0};
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<T>(*i);
  if (auto d = std::get_if<double>(&v)) {
    // std::nearbyint uses the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(std::nearbyint(*d));
    else
      return *d;
  }
  if (auto b = std::get_if<bool>(&v)) return static_cast<T>(*b ? 1 : 0);
  if (auto s = std::get_if<std::string>(&v)) return parse(*s);
  return std::nullopt;
}

}  // namespace

int64_t TField::AsInteger() const {
  // When NumberOf gives no value, because ParseInteger rejected the text or the value is of
  // another kind, the error names the text and the column.
  if (auto n = NumberOf<int64_t>(Value(), ParseInteger)) return *n;
  throw EDatabaseError(Format("Hodnota \"%s\" pole [%s] není celé číslo", AsString().c_str(), def_.name.c_str()));
}

double TField::AsFloat() const {
  if (auto n = NumberOf<double>(Value(), ParseNumber)) return *n;
  throw EDatabaseError(Format("Hodnota \"%s\" pole [%s] není číslo", AsString().c_str(), def_.name.c_str()));
}

bool TField::AsBoolean() const {
  const TValue& v = Value();
  if (db::IsNull(v)) return false;
  if (auto b = std::get_if<bool>(&v)) return *b;
  // A copy of the column definition retyped to Boolean lets CoerceTo apply its Boolean rules to
  // numbers or text.
  TColumnDef asBool = def_;
  asBool.type = TAdoType::Boolean;
  return std::get<bool>(CoerceTo(asBool, v));
}

// Every setter goes through CoerceTo with the column's definition, and SetCurrentValue throws
// outside Edit and Insert state.
void TField::SetValue(TValue v) { owner_.SetCurrentValue(index_, CoerceTo(def_, std::move(v))); }
void TField::SetAsString(std::string_view s) { SetValue(std::string(s)); }
void TField::SetAsInteger(int64_t v) { SetValue(v); }
void TField::SetAsFloat(double v) { SetValue(v); }
void TField::SetAsBoolean(bool v) { SetValue(v); }
// Clear skips CoerceTo and stores null directly, still marking the column as assigned.
void TField::Clear() { owner_.SetCurrentValue(index_, TValue{}); }

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Close's exceptions are swallowed, so the destructor never propagates one.
  try {
    Close();
  } catch (...) {
  }
}

void TDataSet::SetConnectionString(std::string cs) {
  // Giving the same string again leaves an open dataset open.
  if (cs != connection_) Close();
  connection_ = std::move(cs);
}

void TDataSet::SetCommandText(std::string text) {
  if (text != command_) Close();
  command_ = std::move(text);
}

bool TDataSet::Active() const { return state_ != TDataSetState::Inactive; }

void TDataSet::Open() {
  if (Active()) return;
  if (connection_.empty()) throw EDatabaseError("Datová sada nemá připojení k databázi");
  TSelectStmt select = ParseSelect(command_);
  std::shared_ptr<TEngine> engine;
  // An IN clause names another database: its type picks the engine kind, and its path replaces the
  // connection's. The clause is then dropped so that engine queries the table as its own.
  if (select.in) {
    TConnectionTarget t = ParseConnectionString(connection_);
    std::optional<TEngineKind> kind = EngineOfType(select.in->type);
    if (!kind)
      throw EDatabaseError(Format("Databáze typu \"%s\" není na této platformě k dispozici", select.in->type.c_str()));
    t.kind = *kind;
    t.path = select.in->path;
    engine = AcquireEngine(t);
    select.in.reset();
  } else {
    engine = AcquireEngine(connection_);
  }
  // The query runs before any member changes, so a failing query leaves the dataset inactive as it
  // was.
  auto cursor = engine->Query(select);
  engine_ = std::move(engine);
  cursor_ = std::move(cursor);
  fields_.clear();
  const auto& cols = cursor_->Columns();
  for (size_t i = 0; i < cols.size(); ++i) fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), cols[i]));
  touched_.assign(cols.size(), false);
  state_ = TDataSetState::Browse;
  pos_ = 0;
  bof_ = true;
  // With an empty result both Bof and Eof are true at once, so a `while (!Eof())` loop runs zero
  // times.
  eof_ = cursor_->Count() == 0;
  Moved();
}

void TDataSet::Close() {
  if (!Active()) return;
  state_ = TDataSetState::Inactive;
  fields_.clear();
  cursor_.reset();
  engine_.reset();
  // A pending edit is discarded here with the buffer; it is not posted.
  row_.clear();
  loaded_ = false;
  pos_ = 0;
  bof_ = eof_ = true;
}

bool TDataSet::CanModify() const { return Active(); }

void TDataSet::RequireActive() const {
  if (!Active()) throw EDatabaseError("Datová sada není otevřena");
}

// Moving away from an edited row keeps the edit when something was
// assigned, as data-aware controls expect.
void TDataSet::RequireBrowse(const char*) {
  RequireActive();
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) {
    bool modified = false;
    // An Append on a table with a non-nullable Yes/No column already marks that column touched, so
    // scrolling away afterwards posts the new row.
    for (bool t : touched_) modified = modified || t;
    if (modified)
      Post();
    else
      Cancel();
  }
}

// An inactive dataset reports both ends, so navigation loops stop at once.
bool TDataSet::Eof() const { return !Active() || eof_; }
bool TDataSet::Bof() const { return !Active() || bof_; }
bool TDataSet::IsEmpty() const { return !Active() || (cursor_->Count() == 0 && state_ != TDataSetState::Insert); }

void TDataSet::First() {
  RequireBrowse("First");
  pos_ = 0;
  bof_ = true;
  eof_ = cursor_->Count() == 0;
  Moved();
}

void TDataSet::Next() {
  RequireBrowse("Next");
  if (eof_) return;
  // At the last row Eof is set without moving, for example count 3 and pos_ 2 keeps pos_ 2, and no
  // scroll event fires.
  if (pos_ + 1 >= cursor_->Count()) {
    eof_ = true;
  } else {
    ++pos_;
    bof_ = false;
    Moved();
  }
}

void TDataSet::Prior() {
  RequireBrowse("Prior");
  if (bof_) return;
  if (pos_ == 0) {
    bof_ = true;
  } else {
    --pos_;
    eof_ = false;
    Moved();
  }
}

void TDataSet::Last() {
  RequireBrowse("Last");
  int64_t n = cursor_->Count();
  pos_ = n > 0 ? n - 1 : 0;
  eof_ = true;
  // With one row, the last row is also the first.
  bof_ = n <= 1;
  Moved();
}

void TDataSet::MoveBy(int distance) {
  // Each step is a separate Next or Prior with its own events. With 5 rows at pos_ 0, MoveBy(10)
  // moves four times, then the fifth step sets Eof and the loop ends.
  for (; distance > 0 && !Eof(); --distance) Next();
  for (; distance < 0 && !Bof(); ++distance) Prior();
}

int TDataSet::RecNo() const {
  if (!Active() || state_ == TDataSetState::Insert || cursor_->Count() == 0) return 0;
  return static_cast<int>(pos_ + 1);
}

void TDataSet::SetRecNo(int recNo) {
  RequireBrowse("RecNo");
  int64_t n = cursor_->Count();
  if (n == 0) return;
  // A recNo of 0 or below selects the first row; 99 with 10 rows selects row 10 (pos_ 9).
  pos_ = std::clamp<int64_t>(recNo, 1, n) - 1;
  bof_ = eof_ = false;
  Moved();
}

int TDataSet::RecordCount() const { return Active() ? static_cast<int>(cursor_->Count()) : 0; }

TField& TDataSet::Fields(int index) {
  RequireActive();
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError(Format("Pole s pořadím %d neexistuje (počet polí %d)", index, FieldCount()));
  return *fields_[index];
}

TField* TDataSet::FindField(std::string_view name) {
  // An exact match wins over a case-insensitive one, so names differing only in case resolve to
  // the exact spelling.
  for (auto& f : fields_)
    if (f->FieldName() == name) return f.get();
  for (auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) {
  RequireActive();
  if (TField* f = FindField(name)) return *f;
  throw EDatabaseError(Format("Sloupec [%s] neexistuje", std::string(name).c_str()));
}

const TValue& TDataSet::CurrentValue(int index) const {
  // This static null gives a reference that stays valid for an inactive or empty dataset.
  static const TValue kNull;
  if (state_ == TDataSetState::Edit || state_ == TDataSetState::Insert) return row_[index];
  if (!Active() || cursor_->Count() == 0) return kNull;
  // The row is read once per position; Moved, Post, Cancel and Append clear loaded_ to force a
  // reread.
  LoadCurrent();
  return row_[index];
}

void TDataSet::LoadCurrent() const {
  if (loaded_) return;
  cursor_->Read(pos_, row_);
  loaded_ = true;
}

void TDataSet::SetCurrentValue(int index, TValue v) {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert)
    throw EDatabaseError("Datová sada není v režimu úprav ani vkládání");
  row_[index] = std::move(v);
  // touched_ is passed with the buffer to the cursor's Insert or Update to mark which columns were
  // assigned.
  touched_[index] = true;
  Changed(fields_[index].get());
}

void TDataSet::Append() {
  RequireBrowse("Append");
  row_.assign(fields_.size(), TValue{});
  touched_.assign(fields_.size(), false);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TColumnDef& d = fields_[i]->Def();
    // a Yes/No column holds no null: a new row starts with No
    if (d.type == TAdoType::Boolean && !d.nullable) {
      row_[i] = false;
      touched_[i] = true;
    }
  }
  loaded_ = false;
  state_ = TDataSetState::Insert;
  // The handler runs after the state is Insert, so it may assign field values.
  if (AfterInsert) AfterInsert(*this);
  Changed(nullptr);
}

void TDataSet::Edit() {
  RequireBrowse("Edit");
  if (cursor_->Count() == 0) throw EDatabaseError("Datová sada je prázdná, není co upravovat");
  // The row is loaded before the state changes, because in Edit state CurrentValue returns row_
  // without loading; the buffer thus starts as the stored row.
  LoadCurrent();
  touched_.assign(fields_.size(), false);
  state_ = TDataSetState::Edit;
}

void TDataSet::Post() {
  RequireActive();
  if (state_ == TDataSetState::Insert) {
    // The dataset moves to the position the cursor reports for the new row. If Insert or Durable
    // throws, the state stays Insert.
    int64_t pos = cursor_->Insert(row_, touched_);
    engine_->Durable();
    state_ = TDataSetState::Browse;
    pos_ = pos;
    bof_ = eof_ = false;
  } else if (state_ == TDataSetState::Edit) {
    cursor_->Update(pos_, row_, touched_);
    engine_->Durable();
    state_ = TDataSetState::Browse;
  } else {
    // Post in Browse state does nothing and fires no event.
    return;
  }
  loaded_ = false;
  Changed(nullptr);
}

void TDataSet::Cancel() {
  if (state_ != TDataSetState::Edit && state_ != TDataSetState::Insert) return;
  state_ = TDataSetState::Browse;
  // Clearing loaded_ drops the edit buffer; the next read reloads the stored row.
  loaded_ = false;
  Changed(nullptr);
}

void TDataSet::Delete() {
  RequireActive();
  if (state_ == TDataSetState::Insert) {
    // In Insert state only the unsaved row is discarded; nothing stored is removed.
    Cancel();
    return;
  }
  if (state_ == TDataSetState::Edit) Cancel();
  if (cursor_->Count() == 0) throw EDatabaseError("Datová sada je prázdná, není co mazat");
  cursor_->Remove(pos_);
  engine_->Durable();
  int64_t n = cursor_->Count();
  if (n == 0) {
    pos_ = 0;
    bof_ = eof_ = true;
  } else if (pos_ >= n) {
    pos_ = n - 1;
    eof_ = true;
  } else {
    eof_ = false;
  }
  Moved();
}

bool TDataSet::Locate(std::string_view field, const TValue& value) {
  RequireBrowse("Locate");
  TField& f = FieldByName(field);
  auto pos = cursor_->Locate(f.Index(), value);
  // Without a match the position stays and no event fires; RequireBrowse may still have posted or
  // cancelled an edit.
  if (!pos) return false;
  pos_ = *pos;
  bof_ = eof_ = false;
  Moved();
  return true;
}

void TDataSet::Moved() {
  loaded_ = false;
  // AfterScroll fires before OnDataChange.
  if (AfterScroll) AfterScroll(*this);
  Changed(nullptr);
}

void TDataSet::Changed(TField* f) {
  if (OnDataChange) OnDataChange(*this, f);
}

// ---------------------------------------------------------------- commands

int64_t TADOCommand::Execute(std::string_view statement) {
  std::string text = statement.empty() ? command_ : std::string(statement);
  if (connection_.empty()) throw EDatabaseError("Příkaz nemá připojení k databázi");
  return ExecuteSql(connection_, text);
}

int64_t ExecuteSql(const std::string& connectionString, std::string_view statement) {
  TStatement st = ParseSql(statement);
  // Each call acquires an engine for the connection string.
  auto engine = AcquireEngine(connectionString);
  return ExecuteStatement(*engine, st);
}

TBulkRun::TBulkRun(const std::string& connectionString) : engine_(AcquireEngine(connectionString)) {
  engine_->BeginBulk();
}

TBulkRun::~TBulkRun() {
  // Without Commit the run is rolled back, and any exception from the rollback is swallowed.
  if (!done_) {
    try {
      engine_->Rollback();
    } catch (...) {
    }
  }
}

void TBulkRun::Commit() {
  if (done_) return;
  // done_ is set before Commit, so a Commit that throws is not followed by a Rollback in the
  // destructor.
  done_ = true;
  engine_->Commit();
}

}  // namespace paz::db
