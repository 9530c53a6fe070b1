/*
 * Provides a positional cursor over a table's rows, a process-wide registry that shares one engine
 * per database file, a reporter for errors swallowed where nothing may throw, and an executor for
 * parsed SQL statements. A cursor keeps a vector of row keys in cursor order, so a position
 * indexes that vector and the row store is always addressed by key. A flag records whether the
 * keys ascend, and a lazily built key-to-position map serves lookups when they do not.
 * ExecuteStatement dispatches on the statement variant, checks table and column names against the
 * engine before opening a TTransaction, runs the engine call and commits. A select with an IN
 * clause gets its engine from the same registry.
 */
#include "db/Engine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"
#include "platform/FileNames.h"

namespace paz::db {

TStepHook StepHook = nullptr;

// ---------------------------------------------------------------- cursor

TCursor::TCursor(std::vector<TColumnDef> columns, std::vector<int64_t> keys, std::unique_ptr<TTableRows> rows,
                 bool naturalOrder)
    : columns_(std::move(columns)), keys_(std::move(keys)), rows_(std::move(rows)), natural_(naturalOrder) {}

// A position is an index into keys_; at() throws std::out_of_range on a bad position before the
// row store is touched.
void TCursor::Read(int64_t pos, std::vector<TValue>& row) { rows_->Read(keys_.at(pos), row); }

void TCursor::Update(int64_t pos, const std::vector<TValue>& row, const std::vector<bool>& touched) {
  rows_->Update(keys_.at(pos), row, touched);
}

// The new row always goes at the end of the cursor. Example: keys [3, 7] and a store key of 5 give
// position 2 and clear natural_, so Locate stops binary searching.
int64_t TCursor::Insert(const std::vector<TValue>& row, const std::vector<bool>& touched) {
  int64_t key = rows_->Insert(row, touched);
  if (!keys_.empty() && key < keys_.back()) natural_ = false;
  keys_.push_back(key);
  int64_t pos = Count() - 1;
  // A valid map gets the one new entry; an invalid one is rebuilt on the next Locate anyway.
  if (mapValid_) posOfKey_[key] = pos;
  return pos;
}

void TCursor::Remove(int64_t pos) {
  rows_->Remove(keys_.at(pos));
  // Erasing shifts every later position down by one, so the key-to-position map can no longer be
  // trusted.
  keys_.erase(keys_.begin() + pos);
  mapValid_ = false;
  posOfKey_.clear();
}

// Positions must be strictly ascending and in range. done counts rows actually removed, and
// compact drops exactly those keys, so keys_ matches the store even after a throw.
void TCursor::RemoveMany(const std::vector<int64_t>& positions) {
  if (positions.empty()) return;
  mapValid_ = false;
  posOfKey_.clear();
  // A failure part-way leaves the key list matching the rows still there.
  size_t done = 0;
  auto compact = [&] {
    // Positions ascend, so nothing before the first one moves. Example: keys [10, 11, 12, 13] with
    // positions [1, 3] all removed: index 1 is skipped, 12 is copied to index 1, index 3 is
    // skipped, giving [10, 12].
    size_t out = static_cast<size_t>(positions[0]);
    size_t next = 0;
    for (size_t in = out; in < keys_.size(); ++in) {
      if (next < done && static_cast<size_t>(positions[next]) == in) {
        ++next;
        continue;
      }
      keys_[out++] = keys_[in];
    }
    keys_.resize(out);
  };
  try {
    std::vector<int64_t> keys;
    keys.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      const int64_t pos = positions[i];
      // Collection stops at the first invalid position, so PrepareRemove sees only the valid
      // prefix; the removal loop below then throws at that same position.
      if (pos < 0 || pos >= Count() || (i > 0 && pos <= positions[i - 1])) break;
      keys.push_back(keys_[static_cast<size_t>(pos)]);
    }
    rows_->PrepareRemove(keys);
    // keys_ is not compacted until the loop ends, so Count() and the positions still refer to the
    // original order.
    for (; done < positions.size(); ++done) {
      int64_t pos = positions[done];
      if (pos < 0 || pos >= Count() || (done > 0 && pos <= positions[done - 1]))
        throw EDatabaseError(Format("Chybná pozice řádku %lld", static_cast<long long>(pos) + 1));
      rows_->Remove(keys_[pos]);
    }
  } catch (...) {
    compact();
    throw;
  }
  compact();
}

// Returns a cursor position whose row holds v after conversion to the column's type, or nullopt.
// Nulls are found by a scan from the start, because the store lookup is not used for them. When
// the store offers no lookup (Find gives nullopt), a scan returns the first exact match; text is
// compared without folding case.
std::optional<int64_t> TCursor::Locate(int column, const TValue& v) {
  TValue want;
  try {
    want = CoerceTo(columns_.at(column), v);
  } catch (const EDatabaseError&) {
    return std::nullopt;  // a value the column cannot hold matches no row
  }
  if (IsNull(want)) {
    std::vector<TValue> row;
    for (int64_t p = 0; p < Count(); ++p) {
      Read(p, row);
      if (IsNull(row[column])) return p;
    }
    return std::nullopt;
  }
  auto found = rows_->Find(column, want, natural_);
  if (found && natural_) {
    // the keys ascend: a position is a binary search away
    for (int64_t key : *found) {
      // The binary search is valid only while natural_ holds, which Insert clears as soon as a key
      // arrives out of order.
      auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
      if (it != keys_.end() && *it == key) return it - keys_.begin();
    }
    return std::nullopt;
  }
  if (found) {
    // The map is built once and then kept up by Insert; Remove and RemoveMany clear it. emplace
    // keeps the first position if a key repeats.
    if (!mapValid_) {
      posOfKey_.clear();
      posOfKey_.reserve(keys_.size());
      for (int64_t p = 0; p < Count(); ++p) posOfKey_.emplace(keys_[p], p);
      mapValid_ = true;
    }
    // Among the store's matching keys, the smallest cursor position wins.
    std::optional<int64_t> best;
    for (int64_t key : *found) {
      auto it = posOfKey_.find(key);
      if (it != posOfKey_.end() && (!best || it->second < *best)) best = it->second;
    }
    return best;
  }
  std::vector<TValue> row;
  for (int64_t p = 0; p < Count(); ++p) {
    Read(p, row);
    if (!IsNull(row[column]) && CompareValues(row[column], want, false) == 0) return p;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- engines

namespace {

// The reporter is copied out under this lock, so the callback itself runs unlocked and may call
// SetDroppedErrorReporter.
std::mutex gReporterMutex;
TDroppedErrorReporter gReporter;

}  // namespace

// Must be called inside a catch handler, since the bare throw rethrows the exception being
// handled. The reason is what() for std::exception and a fixed text otherwise.
void ReportDroppedError(const char* what) noexcept {
  std::string reason = "Neznámá chyba";
  try {
    throw;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  std::string message;
  try {
    message = Format("%s se nezdařilo: %s", what, reason.c_str());
    TDroppedErrorReporter reporter;
    {
      std::lock_guard lock(gReporterMutex);
      reporter = gReporter;
    }
    if (reporter) {
      // If there is no reporter, or formatting or the reporter throws, control reaches the stderr
      // line instead.
      reporter(message);
      return;
    }
  } catch (...) {
  }
  std::fprintf(stderr, "PAZ: %s se nezdařilo: %s\n", what, reason.c_str());
}

// Returns the previous reporter so the caller can put it back.
TDroppedErrorReporter SetDroppedErrorReporter(TDroppedErrorReporter reporter) {
  std::lock_guard lock(gReporterMutex);
  return std::exchange(gReporter, std::move(reporter));
}

std::string TEngine::RequireTable(const std::string& name) {
  auto t = FindTable(name);
  if (!t) throw EDatabaseError(Format("Tabulka [%s] neexistuje", name.c_str()));
  // Returns the name as FindTable reports it, which need not be spelled as the caller gave it.
  return *t;
}

namespace {

std::mutex gRegistryMutex;
// weak_ptr entries let engines die when their last user lets go; expired entries are purged in
// AcquireEngine.
std::map<std::string, std::weak_ptr<TEngine>>& Registry() {
  static std::map<std::string, std::weak_ptr<TEngine>> r;
  return r;
}

// Paths are UTF-8 whatever the system's own path characters are.
std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  // The bytes are handed over as char8_t so std::filesystem reads them as UTF-8.
  const std::filesystem::path given(std::u8string(path.begin(), path.end()));
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec), ec);
  // On any filesystem error the path is used unchanged as given.
  if (ec) return path;
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

std::string RegistryKey(const TConnectionTarget& target) {
  // The kind prefix keeps the same path opened as dBase and as SQLite under separate entries.
  return (target.kind == TEngineKind::DBase ? "dbase:" : "sqlite:") + CanonicalPath(target.path);
}

}  // namespace

void RetireEngine(const TConnectionTarget& target) {
  std::lock_guard lock(gRegistryMutex);
  auto& reg = Registry();
  if (auto it = reg.find(RegistryKey(target)); it != reg.end()) {
    // A live engine is retired only if it is no longer current. The entry is dropped either way,
    // so the next AcquireEngine opens a fresh one.
    if (auto e = it->second.lock(); e && !e->StillCurrent()) e->Retire();
    reg.erase(it);
  }
}

// Returns the registered engine while it is alive and current. Otherwise it retires any stale one
// and opens a new engine on the canonical path, replacing the entry. The registry lock is held
// during opening, so concurrent calls for one key cannot open it twice.
std::shared_ptr<TEngine> AcquireEngine(const TConnectionTarget& target) {
  // A database named in another letter case than the disk's is the file the
  // case-insensitive existence checks found; that file is the one opened.
  TConnectionTarget found = target;
  found.path = ResolveFileCase(target.path);
  std::string path = CanonicalPath(found.path);
  std::string key = RegistryKey(found);
  std::lock_guard lock(gRegistryMutex);
  auto& reg = Registry();
  std::erase_if(reg, [](const auto& entry) { return entry.second.expired(); });
  if (auto it = reg.find(key); it != reg.end()) {
    if (auto e = it->second.lock()) {
      if (e->StillCurrent()) return e;
      e->Retire();
    }
  }
  std::shared_ptr<TEngine> e =
      target.kind == TEngineKind::DBase ? OpenDbfEngine(path) : OpenSqliteEngine(path);
  reg[key] = e;
  return e;
}

std::shared_ptr<TEngine> AcquireEngine(const std::string& connectionString) {
  return AcquireEngine(ParseConnectionString(connectionString));
}

// ---------------------------------------------------------------- expressions

int FindColumn(const std::vector<TColumnDef>& columns, const std::string& name) {
  // An exact match wins over a case-folded one. Example: columns ["name", "Name"] with "Name" give
  // 1, not 0.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return static_cast<int>(i);
  std::string f = FoldCase(name);
  for (size_t i = 0; i < columns.size(); ++i)
    if (FoldCase(columns[i].name) == f) return static_cast<int>(i);
  return -1;
}

// Pairs target with source columns position by position. No explicit target list means every
// target column in order, and a star means every source column. Returns nullopt for unequal or
// empty lists, an unknown name, or a target column named twice. s.select must not be null.
std::optional<TColumnPairs> PairInsertColumns(const TInsertStmt& s, const std::vector<TColumnDef>& target,
                                              const std::vector<TColumnDef>& source) {
  TColumnPairs p;
  if (s.columns.empty())
    for (size_t i = 0; i < target.size(); ++i) p.target.push_back(static_cast<int>(i));
  for (const auto& c : s.columns) p.target.push_back(FindColumn(target, c));
  if (s.select->star)
    for (size_t i = 0; i < source.size(); ++i) p.source.push_back(static_cast<int>(i));
  for (const auto& c : s.select->columns) p.source.push_back(FindColumn(source, c));
  if (p.target.size() != p.source.size() || p.target.empty()) return std::nullopt;
  for (size_t i = 0; i < p.target.size(); ++i)
    if (p.target[i] < 0 || p.source[i] < 0 || std::count(p.target.begin(), p.target.end(), p.target[i]) > 1)
      return std::nullopt;
  return p;
}

int RequireColumn(const std::vector<TColumnDef>& columns, const std::string& name) {
  int i = FindColumn(columns, name);
  if (i < 0) throw EDatabaseError(Format("Sloupec [%s] neexistuje", name.c_str()));
  return i;
}

// Resolves column names to indexes through the whole tree. Eval reads row[columnIndex] unchecked,
// so this must run first against the same column list; an unknown name throws.
void BindExpr(TExpr& e, const std::vector<TColumnDef>& columns) {
  if (e.kind == TExpr::Kind::Column) e.columnIndex = RequireColumn(columns, e.column);
  for (auto& a : e.args) BindExpr(a, columns);
}

namespace {

const TValue& Operand(const TExpr& e, const std::vector<TValue>& row) {
  return e.kind == TExpr::Kind::Column ? row[e.columnIndex] : e.value;
}

// A comparison folds case when either side is a text column or a string literal.
bool TextOperand(const TExpr& e, const std::vector<TColumnDef>& columns) {
  if (e.kind == TExpr::Kind::Column) return IsTextType(columns[e.columnIndex].type);
  return std::holds_alternative<std::string>(e.value);
}

// Three-valued: -1 unknown (a null took part), 0 false, 1 true.
int Eval(const TExpr& e, const std::vector<TValue>& row, const std::vector<TColumnDef>& columns) {
  switch (e.kind) {
    case TExpr::Kind::And:
    case TExpr::Kind::Or: {
      // One side with the deciding value (false for and, true for or)
      // decides, whatever the other; otherwise an unknown side leaves it
      // unknown.
      const int decides = e.kind == TExpr::Kind::Or ? 1 : 0;
      int a = Eval(e.args[0], row, columns);
      if (a == decides) return decides;
      int b = Eval(e.args[1], row, columns);
      if (b == decides) return decides;
      return (a < 0 || b < 0) ? -1 : 1 - decides;
    }
    case TExpr::Kind::Not: {
      int a = Eval(e.args[0], row, columns);
      // not leaves unknown as unknown.
      return a < 0 ? -1 : 1 - a;
    }
    case TExpr::Kind::IsNull:
      // Null tests are two-valued: they never yield unknown.
      return IsNull(Operand(e.args[0], row)) ? 1 : 0;
    case TExpr::Kind::IsNotNull:
      return IsNull(Operand(e.args[0], row)) ? 0 : 1;
    case TExpr::Kind::Compare: {
      const TValue& a = Operand(e.args[0], row);
      const TValue& b = Operand(e.args[1], row);
      if (IsNull(a) || IsNull(b)) return -1;
      bool fold = TextOperand(e.args[0], columns) || TextOperand(e.args[1], columns);
      int c = CompareValues(a, b, fold);
      switch (e.op) {
        case TExpr::Op::Eq: return c == 0;
        case TExpr::Op::Ne: return c != 0;
        case TExpr::Op::Lt: return c < 0;
        case TExpr::Op::Le: return c <= 0;
        case TExpr::Op::Gt: return c > 0;
        case TExpr::Op::Ge: return c >= 0;
      }
      // Reached only for an operator value not listed above.
      return 0;
    }
    case TExpr::Kind::Column:
    case TExpr::Kind::Literal: {
      const TValue& v = Operand(e, row);
      if (IsNull(v)) return -1;
      // A bare column or literal is true for true or a non-zero number; any other non-null type
      // throws.
      if (auto b = std::get_if<bool>(&v)) return *b;
      if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
      if (auto d = std::get_if<double>(&v)) return *d != 0;
      throw EDatabaseError("Podmínka v příkazu SQL není logický výraz");
    }
  }
  return 0;
}

std::shared_ptr<TEngine> SourceEngine(TEngine& engine, const TSelectStmt& s) {
  // nullptr means the statement reads from the calling engine.
  if (!s.in) return nullptr;
  TConnectionTarget t;
  std::optional<TEngineKind> kind = EngineOfType(s.in->type);
  if (!kind)
    throw EDatabaseError(Format("Databáze typu \"%s\" není na této platformě k dispozici", s.in->type.c_str()));
  t.kind = *kind;
  t.path = s.in->path;
  while (t.kind == TEngineKind::DBase && t.path.size() > 1 && t.path.back() == '/') t.path.pop_back();
  // An IN clause without a path means the current database file, still obtained through the
  // registry under the kind the clause names.
  if (t.path.empty()) t.path = engine.Path();
  return AcquireEngine(t);
}

// Reads every row of a select and converts it to the target columns; nothing
// is written until every value has been converted.
std::vector<std::vector<TValue>> ReadConverted(TCursor& cursor, const std::vector<TColumnDef>& target,
                                               const std::vector<int>& targetIndex, size_t width) {
  std::vector<std::vector<TValue>> rows;
  rows.reserve(static_cast<size_t>(cursor.Count()));
  std::vector<TValue> src;
  for (int64_t p = 0; p < cursor.Count(); ++p) {
    cursor.Read(p, src);
    std::vector<TValue> out(width);
    // Source column i goes to target column targetIndex[i]; columns not listed keep a default
    // TValue. A CoerceTo throw leaves nothing written.
    for (size_t i = 0; i < targetIndex.size(); ++i) out[targetIndex[i]] = CoerceTo(target[targetIndex[i]], src[i]);
    rows.push_back(std::move(out));
  }
  return rows;
}

int64_t WriteRows(TEngine& engine, const std::string& table, const std::vector<std::vector<TValue>>& rows,
                  const std::vector<bool>& touched) {
  auto writer = engine.Rows(table);
  for (const auto& r : rows) writer->Insert(r, touched);
  // The count is the number of rows handed in.
  return static_cast<int64_t>(rows.size());
}

int64_t RunSelectInto(TEngine& engine, const TSelectStmt& s) {
  auto src = SourceEngine(engine, s);
  TEngine& source = src ? *src : engine;
  // The copy drops INTO and IN so the source engine runs a plain select.
  TSelectStmt plain = s;
  plain.into.clear();
  plain.in.reset();
  if (engine.FindTable(s.into)) throw EDatabaseError(Format("Tabulka [%s] již existuje", s.into.c_str()));
  auto cursor = source.Query(plain);
  TTableDef def;
  def.name = s.into;
  for (TColumnDef c : cursor->Columns()) {
    c.autoIncrement = false;
    c.nullable = true;
    // A number bounded by its width gets the precision of every value the
    // width holds.
    if (IsNumericType(c.type) && c.definedSize > 0) {
      // Example: size 10 with scale 2 gives precision 9; size 25 is clamped to 18; size 1 with
      // scale 1 gives 0, clamped to 1.
      c.precision = std::clamp(c.definedSize - (c.numericScale > 0 ? 1 : 0), 1, 18);
      c.definedSize = 0;
    }
    def.columns.push_back(c);
  }
  // Creation, conversion and insertion all happen before Commit, so a failure in any of them skips
  // it.
  TTransaction tx(engine);
  engine.CreateTable(def);
  // Conversion uses the column definitions read back from the engine, not those in def.
  auto target = engine.Columns(s.into);
  std::vector<int> index(target.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i);
  auto rows = ReadConverted(*cursor, target, index, target.size());
  int64_t n = WriteRows(engine, s.into, rows, std::vector<bool>(target.size(), true));
  tx.Commit();
  return n;
}

int64_t RunInsert(TEngine& engine, const TInsertStmt& s) {
  // A same-database select first goes to the engine's own InsertSelect; nullopt falls through to
  // the general path below.
  if (s.select && !s.select->in)
    if (auto n = engine.InsertSelect(s)) return *n;
  std::string table = engine.RequireTable(s.table);
  auto target = engine.Columns(table);
  std::vector<int> index;
  if (s.columns.empty()) {
    for (size_t i = 0; i < target.size(); ++i) index.push_back(static_cast<int>(i));
  } else {
    for (const auto& c : s.columns) {
      int i = RequireColumn(target, c);
      if (std::find(index.begin(), index.end(), i) != index.end())
        throw EDatabaseError(Format("Sloupec [%s] je v příkazu uveden dvakrát", c.c_str()));
      index.push_back(i);
    }
  }
  // touched marks the columns the statement supplies; the rest stay default in each row.
  std::vector<bool> touched(target.size(), false);
  for (int i : index) touched[i] = true;
  std::vector<std::vector<TValue>> rows;
  if (s.select) {
    auto src = SourceEngine(engine, *s.select);
    auto cursor = (src ? *src : engine).Query(*s.select);
    if (cursor->Columns().size() != index.size())
      throw EDatabaseError("Počet vybraných sloupců neodpovídá počtu cílových sloupců");
    rows = ReadConverted(*cursor, target, index, target.size());
  } else {
    if (s.values.size() != index.size()) throw EDatabaseError("Počet hodnot neodpovídá počtu sloupců");
    std::vector<TValue> out(target.size());
    for (size_t i = 0; i < index.size(); ++i) out[index[i]] = CoerceTo(target[index[i]], s.values[i]);
    rows.push_back(std::move(out));
  }
  // Every row is converted before the transaction opens, so the transaction covers only the
  // writes.
  TTransaction tx(engine);
  int64_t n = WriteRows(engine, table, rows, touched);
  tx.Commit();
  return n;
}

}  // namespace

// Unknown counts as false, so a comparison with null never selects a row.
bool EvalWhere(const TExpr& e, const std::vector<TValue>& row, const std::vector<TColumnDef>& columns) {
  return Eval(e, row, columns) == 1;
}

// Returns the number of rows written or deleted for INSERT, SELECT INTO and DELETE, and 0
// otherwise.
int64_t ExecuteStatement(TEngine& engine, const TStatement& statement) {
  struct TRun {
    TEngine& e;
    int64_t operator()(const TSelectStmt& s) {
      if (!s.into.empty()) return RunSelectInto(e, s);
      auto src = SourceEngine(e, s);
      (src ? *src : e).Query(s);
      return 0;
    }
    int64_t operator()(const TInsertStmt& s) { return RunInsert(e, s); }
    int64_t operator()(const TDeleteStmt& s) {
      std::string table = e.RequireTable(s.table);
      TTransaction tx(e);
      int64_t n = e.DeleteWhere(table, s.where);
      tx.Commit();
      return n;
    }
    int64_t operator()(const TAlterAddStmt& s) {
      std::string table = e.RequireTable(s.table);
      auto cols = e.Columns(table);
      for (size_t i = 0; i < s.columns.size(); ++i) {
        // New names are checked against the table's columns and against earlier names in the same
        // statement.
        if (FindColumn(cols, s.columns[i].name) >= 0)
          throw EDatabaseError(Format("Sloupec [%s] již v tabulce [%s] existuje", s.columns[i].name.c_str(),
                                      table.c_str()));
        for (size_t j = 0; j < i; ++j)
          if (SameText(s.columns[i].name, s.columns[j].name))
            throw EDatabaseError(Format("Sloupec [%s] je v příkazu uveden dvakrát", s.columns[i].name.c_str()));
      }
      TTransaction tx(e);
      e.AddColumns(table, s.columns);
      tx.Commit();
      return 0;
    }
    int64_t operator()(const TAlterDropStmt& s) {
      std::string table = e.RequireTable(s.table);
      auto cols = e.Columns(table);
      for (const auto& c : s.columns) RequireColumn(cols, c);
      TTransaction tx(e);
      e.DropColumns(table, s.columns);
      tx.Commit();
      return 0;
    }
    int64_t operator()(const TCreateTableStmt& s) {
      if (e.FindTable(s.table.name))
        throw EDatabaseError(Format("Tabulka [%s] již existuje", s.table.name.c_str()));
      TTransaction tx(e);
      e.CreateTable(s.table);
      tx.Commit();
      return 0;
    }
    int64_t operator()(const TCreateIndexStmt& s) {
      std::string table = e.RequireTable(s.table);
      auto cols = e.Columns(table);
      TIndexDef idx = s.index;
      // Each index column takes the table's own spelling of its name.
      for (auto& c : idx.columns) c.name = cols[RequireColumn(cols, c.name)].name;
      for (const auto& existing : e.Indexes(table))
        if (SameText(existing.name, idx.name))
          throw EDatabaseError(
              Format("Index [%s] již v tabulce [%s] existuje", idx.name.c_str(), table.c_str()));
      TTransaction tx(e);
      e.CreateIndex(table, idx);
      tx.Commit();
      return 0;
    }
    int64_t operator()(const TDropTableStmt& s) {
      std::string table = e.RequireTable(s.table);
      TTransaction tx(e);
      e.DropTable(table);
      tx.Commit();
      return 0;
    }
    int64_t operator()(const TDropIndexStmt& s) {
      std::string table = e.RequireTable(s.table);
      TTransaction tx(e);
      e.DropIndex(table, s.index);
      tx.Commit();
      return 0;
    }
  };
  return std::visit(TRun{engine}, statement);
}

}  // namespace paz::db
