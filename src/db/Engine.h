// The two engines behind datasets, commands and the catalogue: a dBase IV
// directory and an SQLite database file. One engine object exists per
// database in the process while anything uses it, so every dataset, command
// and bulk run on the same file shares its connection and transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/Value.h"

namespace paz::db {

// Row access of one table for the columns a select named; keys are SQLite
// rowids or dBase record numbers.
class TTableRows {
 public:
  virtual ~TTableRows() = default;
  virtual void Read(int64_t key, std::vector<TValue>& row) = 0;
  virtual void Update(int64_t key, const std::vector<TValue>& row, const std::vector<bool>& touched) = 0;
  virtual int64_t Insert(const std::vector<TValue>& row, const std::vector<bool>& touched) = 0;
  virtual void Remove(int64_t key) = 0;
  // The rows of these keys are about to be removed one by one: an engine may
  // prepare for all of them at once (note them for undo with one write).
  virtual void PrepareRemove(const std::vector<int64_t>& /*keys*/) {}
  // Keys of the rows whose column equals v (exactly), ascending; none when the
  // engine has no fast way and the caller should scan. With firstOnly the
  // first matching key is enough.
  virtual std::optional<std::vector<int64_t>> Find(int column, const TValue& v, bool firstOnly) = 0;
};

// The result of a select: an ordered list of keys over a table.
class TCursor {
 public:
  TCursor(std::vector<TColumnDef> columns, std::vector<int64_t> keys, std::unique_ptr<TTableRows> rows,
          bool naturalOrder);
  const std::vector<TColumnDef>& Columns() const { return columns_; }
  int64_t Count() const { return static_cast<int64_t>(keys_.size()); }
  void Read(int64_t pos, std::vector<TValue>& row);
  void Update(int64_t pos, const std::vector<TValue>& row, const std::vector<bool>& touched);
  int64_t Insert(const std::vector<TValue>& row, const std::vector<bool>& touched);  // new position
  void Remove(int64_t pos);
  // Removes the rows at the given positions (ascending, no repeats) with one
  // compaction of the key list, so many deletions stay linear in the result.
  void RemoveMany(const std::vector<int64_t>& positions);
  std::optional<int64_t> Locate(int column, const TValue& v);

 private:
  std::vector<TColumnDef> columns_;
  std::vector<int64_t> keys_;
  std::unique_ptr<TTableRows> rows_;
  bool natural_;  // keys ascending, unfiltered: the whole table in order
  std::unordered_map<int64_t, int64_t> posOfKey_;
  bool mapValid_ = false;
};

class TEngine {
 public:
  virtual ~TEngine() = default;
  virtual TEngineKind Kind() const = 0;
  virtual const std::string& Path() const = 0;
  // False once the file this engine opened was deleted or replaced on disk:
  // the next user then gets a fresh engine on the new file.
  virtual bool StillCurrent() const { return true; }
  // Closes the engine's files for good; its users get errors from then on.
  virtual void Retire() {}

  virtual std::vector<std::string> Tables() = 0;
  // The stored name of a table named without regard to case, or none.
  virtual std::optional<std::string> FindTable(const std::string& name) = 0;
  virtual std::vector<TColumnDef> Columns(const std::string& table) = 0;
  virtual std::vector<TIndexDef> Indexes(const std::string& table) = 0;
  virtual void CreateTable(const TTableDef& def) = 0;
  virtual void DropTable(const std::string& table) = 0;
  virtual void RenameTable(const std::string& from, const std::string& to) = 0;
  // Puts the complete table `from` in the place of table `to` (dropping `to`
  // when it exists) as one step: a process killed at any moment leaves either
  // the old `to` or the new one, never neither. SQLite: inside the open
  // transaction. dBase: makes everything written so far durable first, so it
  // also ends the open transaction's undo log.
  virtual void ReplaceTable(const std::string& from, const std::string& to) = 0;
  virtual void AddColumns(const std::string& table, const std::vector<TColumnDef>& columns) = 0;
  virtual void DropColumns(const std::string& table, const std::vector<std::string>& columns) = 0;
  virtual void CreateIndex(const std::string& table, const TIndexDef& index) = 0;
  virtual void DropIndex(const std::string& table, const std::string& index) = 0;

  // A select without into; its table and columns must exist.
  virtual std::unique_ptr<TCursor> Query(const TSelectStmt& select) = 0;
  // Row access for inserting into a table (all columns, table order).
  virtual std::unique_ptr<TTableRows> Rows(const std::string& table) = 0;
  virtual int64_t DeleteWhere(const std::string& table, const std::optional<TExpr>& where) = 0;
  // An "insert ... select" between two tables of this database that the
  // engine runs in one statement of its own, with the same result as row by
  // row; none when it cannot (the caller then copies row by row).
  virtual std::optional<int64_t> InsertSelect(const TInsertStmt& /*statement*/) { return std::nullopt; }

  // Nested transactions: the outermost Commit makes everything durable; a
  // Rollback undoes what happened since its Begin.
  virtual void Begin() = 0;
  // The outermost transaction of a bulk run (many rows, one commit).
  virtual void BeginBulk() { Begin(); }
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // After a single write outside any transaction: make it survive the process.
  virtual void Durable() {}

  // The stored table name, raising "Tabulka [%s] neexistuje" when missing.
  std::string RequireTable(const std::string& name);
};

// Reports an error a destructor cannot raise, such as a failed rollback:
// "<what> se nezdařilo: <reason>" goes to the installed reporter (standard
// error until the user interface installs one). Call only inside a catch
// block; never raises, also when the reporter does.
void ReportDroppedError(const char* what) noexcept;
using TDroppedErrorReporter = std::function<void(const std::string& message)>;
// Installs the reporter (empty: standard error); answers the previous one.
TDroppedErrorReporter SetDroppedErrorReporter(TDroppedErrorReporter reporter);

// Commits at Commit(), rolls back when destroyed without it.
class TTransaction {
 public:
  explicit TTransaction(TEngine& e) : e_(e) { e_.Begin(); }
  ~TTransaction() {
    if (!done_) {
      try {
        e_.Rollback();
      } catch (...) {
        ReportDroppedError("Vrácení transakce");
      }
    }
  }
  void Commit() {
    done_ = true;
    e_.Commit();
  }

 private:
  TEngine& e_;
  bool done_ = false;
};

std::shared_ptr<TEngine> AcquireEngine(const TConnectionTarget& target);
std::shared_ptr<TEngine> AcquireEngine(const std::string& connectionString);
// Retires a live engine whose file was deleted or replaced (before a new
// database is created in its place).
void RetireEngine(const TConnectionTarget& target);
// Creates an empty SQLite database; raises when the file exists.
void CreateSqliteDatabase(const std::string& path);

std::shared_ptr<TEngine> OpenSqliteEngine(const std::string& path);
std::shared_ptr<TEngine> OpenDbfEngine(const std::string& dir);

// Binds the columns of an expression to indexes into columns, raising
// "Sloupec [%s] neexistuje"; evaluates a bound expression on one row.
void BindExpr(TExpr& e, const std::vector<TColumnDef>& columns);
bool EvalWhere(const TExpr& e, const std::vector<TValue>& row, const std::vector<TColumnDef>& columns);
int FindColumn(const std::vector<TColumnDef>& columns, const std::string& name);  // -1 when missing
int RequireColumn(const std::vector<TColumnDef>& columns, const std::string& name);
// The columns an "insert ... select" pairs up, as indexes into the target's
// and the source's columns, value by value; none when a name is missing, a
// target column repeats or the counts differ.
struct TColumnPairs {
  std::vector<int> target, source;
};
std::optional<TColumnPairs> PairInsertColumns(const TInsertStmt& s, const std::vector<TColumnDef>& target,
                                              const std::vector<TColumnDef>& source);

// Test hook: called with the name of each step of a table replacement (and
// of the table tools' rebuild), so a test can end the process there. Null in
// normal runs.
using TStepHook = void (*)(const char* step);
extern TStepHook StepHook;
inline void PassStep(const char* step) {
  if (StepHook) StepHook(step);
}

// Runs any statement on the engine; returns the number of rows written.
int64_t ExecuteStatement(TEngine& engine, const TStatement& statement);

}  // namespace paz::db
