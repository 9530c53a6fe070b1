// Access databases kept as SQLite files.
//
// Column types live in the declared type text, so the file stays a plain
// SQLite database that other tools open:
//
//   ADO type            declared type                 affinity
//   VarWChar(n)         VARCHAR(n) + CHECK(length)    TEXT
//   LongVarWChar        LONGTEXT                      TEXT
//   LongVarBinary       LONGBLOB                      BLOB
//   Date                DATETIME (ISO text)           NUMERIC
//   Boolean             BIT (0/1)                     NUMERIC
//   Integer autoinc     INTEGER PRIMARY KEY AUTOINCREMENT
//   Integer/SmallInt    INTEGER / SMALLINT            INTEGER
//   TinyInt/Byte/Big    TINYINT / BYTE / BIGINT       INTEGER / NUMERIC
//   Double/Single       DOUBLE / FLOAT4               REAL
//   Numeric(p,s)        NUMERIC(p,s)                  NUMERIC
//   Currency/GUID       CURRENCY / GUID               NUMERIC
//
// SQLite keeps one namespace for all indexes of a database while an index
// name belongs to its table here, so an index is stored as
// "<table>~<flags>~<name>" (flags: p primary, n nulls disallowed).
//
// Durability: write-ahead log with synchronous=NORMAL. A commit reaches the
// operating system before the call returns, so it survives the death of the
// process; a crash of the machine may lose the last commits but never
// corrupts the file. The log and its index are removed when the last
// connection closes.
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"
#include "db/Engine.h"
#include "platform/FileSystem.h"

namespace paz::db {
namespace {

// Wraps a name in double quotes and doubles each double quote inside it, so a"b becomes "a""b".
// Every table, column, index and trigger name spliced into SQL here goes through it.
std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Compare callback registered under kNoCase. SQLite passes byte pointers that are not
// zero-terminated, together with their lengths, so the views are built with explicit sizes. The
// sign of CollateText's result gives the order.
int NoCaseCollation(void*, int na, const void* a, int nb, const void* b) {
  return CollateText(std::string_view(static_cast<const char*>(a), na),
                     std::string_view(static_cast<const char*>(b), nb));
}

// Collation name that WhereSql and Query attach to text columns. It exists only on connections
// where the constructor registered it.
constexpr char kNoCase[] = "PAZ_NOCASE";

// Declared column types read back, and the type each stands for; the first
// name of a type is the one written.
struct TDeclaredName {
  const char* name;
  TAdoType type;
};
// Read in both directions. DeclaredType writes the first entry whose type matches, so Double is
// written as DOUBLE and LongVarWChar as LONGTEXT. FromDeclared matches any entry by name
// regardless of case, so REAL and FLOAT also read back as Double. Reordering entries changes what
// gets written.
constexpr TDeclaredName kDeclaredNames[] = {
    {"LONGTEXT", TAdoType::LongVarWChar},  {"MEMO", TAdoType::LongVarWChar},
    {"TEXT", TAdoType::LongVarWChar},      {"CLOB", TAdoType::LongVarWChar},
    {"LONGBLOB", TAdoType::LongVarBinary}, {"BLOB", TAdoType::LongVarBinary},
    {"LONGBINARY", TAdoType::LongVarBinary}, {"DATETIME", TAdoType::Date},
    {"DATE", TAdoType::Date},              {"TIMESTAMP", TAdoType::Date},
    {"BIT", TAdoType::Boolean},            {"BOOLEAN", TAdoType::Boolean},
    {"INTEGER", TAdoType::Integer},        {"INT", TAdoType::Integer},
    {"SMALLINT", TAdoType::SmallInt},      {"TINYINT", TAdoType::TinyInt},
    {"BYTE", TAdoType::UnsignedTinyInt},   {"BIGINT", TAdoType::BigInt},
    {"DOUBLE", TAdoType::Double},          {"REAL", TAdoType::Double},
    {"FLOAT", TAdoType::Double},           {"FLOAT4", TAdoType::Single},
    {"SINGLE", TAdoType::Single},          {"CURRENCY", TAdoType::Currency},
    {"GUID", TAdoType::GUID},
};

// Builds the type clause of a column, including its NOT NULL part, for CREATE TABLE and ADD
// COLUMN.
std::string DeclaredType(const TColumnDef& c) {
  // An autoincrement column becomes the rowid alias whatever its type or nullability; Columns
  // later reads it back as autoincrement.
  if (c.autoIncrement) return "INTEGER PRIMARY KEY AUTOINCREMENT";
  std::string t;
  switch (c.type) {
    case TAdoType::Char:
    case TAdoType::WChar:
    case TAdoType::VarChar:
    case TAdoType::VarWChar: {
      // A size of zero or less falls back to 255. With definedSize 40 and name Kod this gives
      // VARCHAR(40) CHECK(length("Kod")<=40). SQLite ignores the declared size, so the CHECK is
      // what limits the length, and Fail reports its failure as a too-long value.
      int n = c.definedSize > 0 ? c.definedSize : 255;
      t = Format("VARCHAR(%d) CHECK(length(%s)<=%d)", n, Quote(c.name).c_str(), n);
      break;
    }
    case TAdoType::Numeric:
      // Precision defaults to 18 when unset; the scale is written as given, so 0 yields
      // NUMERIC(18,0).
      t = Format("NUMERIC(%d,%d)", c.precision > 0 ? c.precision : 18, c.numericScale);
      break;
    default: {
      // LongVarChar and DBDate have no entry of their own. They are written as LONGTEXT and
      // DATETIME, so they read back as LongVarWChar and Date.
      const TAdoType type = c.type == TAdoType::LongVarChar ? TAdoType::LongVarWChar
                            : c.type == TAdoType::DBDate    ? TAdoType::Date
                                                            : c.type;
      auto n = std::find_if(std::begin(kDeclaredNames), std::end(kDeclaredNames),
                            [type](const TDeclaredName& d) { return d.type == type; });
      // Reached by any type that is neither handled above nor listed in kDeclaredNames.
      if (n == std::end(kDeclaredNames))
        throw EDatabaseError(
            Format("Typ sloupce [%s] (%d) není podporován", c.name.c_str(), static_cast<int>(c.type)));
      t = n->name;
    }
  }
  // A NOT NULL Boolean also gets DEFAULT 0, so an insert that leaves it out stores false instead
  // of failing the NOT NULL constraint.
  if (!c.nullable) t += c.type == TAdoType::Boolean ? " NOT NULL DEFAULT 0" : " NOT NULL";
  return t;
}

TColumnDef FromDeclared(const std::string& name, const std::string& decl, bool rowidAlias, bool notNull) {
  TColumnDef c;
  c.name = name;
  c.nullable = !notNull;
  // The comparisons below use lowercase literals, so they rely on this folded copy rather than on
  // decl.
  std::string d = FoldCase(decl);
  // The base name is the text before any parenthesis with trailing blanks trimmed, e.g. "varchar
  // (40)" gives "varchar".
  std::string base = d.substr(0, d.find('('));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  int a = 0, b = 0;
  bool args = false;
  if (auto p = d.find('('); p != std::string::npos) {
    // args becomes true once the first number is read. "(10,2)" gives a=10, b=2; "(40)" gives a=40
    // with b left at 0.
    args = std::sscanf(d.c_str() + p, "(%d,%d)", &a, &b) >= 1;
  }
  auto known = std::find_if(std::begin(kDeclaredNames), std::end(kDeclaredNames),
                            [&base](const TDeclaredName& n) { return SameText(base, n.name); });
  // This test comes before the kDeclaredNames lookup, so TEXT(80) reads as VarWChar(80) while a
  // bare TEXT still maps to LongVarWChar through the table.
  if (base == "varchar" || base == "char" || base == "nvarchar" || base == "nchar" || base == "character" ||
      (base == "text" && args)) {
    c.type = TAdoType::VarWChar;
    c.definedSize = args ? a : 255;
  } else if (base == "numeric" || base == "decimal") {
    c.type = TAdoType::Numeric;
    c.precision = args ? a : 18;
    c.numericScale = args ? b : 0;
  } else if (known != std::end(kDeclaredNames)) {
    c.type = known->type;
    // Only when Columns found this to be the single INTEGER primary key column, which SQLite makes
    // the rowid. It reads back as non-null autoincrement, matching what DeclaredType wrote.
    if (c.type == TAdoType::Integer && rowidAlias) {
      c.autoIncrement = true;
      c.nullable = false;
    }
  } else if (d.find("int") != std::string::npos) {
    c.type = TAdoType::BigInt;
  } else if (d.find("char") != std::string::npos || d.find("text") != std::string::npos) {
    c.type = TAdoType::LongVarWChar;
  } else if (d.find("real") != std::string::npos || d.find("floa") != std::string::npos ||
             d.find("doub") != std::string::npos) {
    c.type = TAdoType::Double;
  } else if (d.empty() || d.find("blob") != std::string::npos) {
    c.type = TAdoType::LongVarBinary;
  } else {
    c.type = TAdoType::Numeric;
    c.precision = 18;
  }
  return c;
}

// Move-only owner of one prepared statement; declaring the moves suppresses copying. It keeps the
// connection and path so that failures in Bind and Step report through Fail.
class TStmt {
 public:
  TStmt() = default;
  TStmt(sqlite3* db, const std::string& sql, const std::string& path);
  // Finalizing a null statement is a no-op, so empty and moved-from objects destroy safely.
  ~TStmt() { sqlite3_finalize(s_); }
  TStmt(TStmt&& o) noexcept : s_(o.s_), db_(o.db_), path_(std::move(o.path_)) { o.s_ = nullptr; }
  // Swapping hands the old statement to o, whose destructor finalizes it. Finalize relies on this
  // when it assigns an empty TStmt.
  TStmt& operator=(TStmt&& o) noexcept {
    std::swap(s_, o.s_);
    db_ = o.db_;
    path_ = o.path_;
    return *this;
  }
  sqlite3_stmt* get() const { return s_; }
  void Bind(int i, const TValue& v, bool outlivesStep = false);
  bool Step();  // true: a row
  // Bindings are cleared too, so a parameter left unbound on the next run is null rather than a
  // stale value.
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  int64_t Int(int i) { return sqlite3_column_int64(s_, i); }
  // A null column yields an empty string. The length comes from sqlite3_column_bytes, called after
  // the text fetch, so embedded zero bytes are kept.
  std::string Text(int i) {
    auto p = sqlite3_column_text(s_, i);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(s_, i)) : std::string();
  }
  TValue Column(int i, const TColumnDef& c);

 private:
  sqlite3_stmt* s_ = nullptr;
  sqlite3* db_ = nullptr;
  std::string path_;
};

// Turns the connection's last error into a Czech EDatabaseError. The constructor enables extended
// result codes so the constraint kinds can be told apart. Tests on code & 0xff catch every
// extended variant of a primary code.
[[noreturn]] void Fail(sqlite3* db, const std::string& path) {
  int code = sqlite3_extended_errcode(db);
  std::string msg = sqlite3_errmsg(db);
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
    throw EDatabaseError(Format("Hodnota by v jedinečném indexu byla dvakrát (%s)", msg.c_str()));
  if (code == SQLITE_CONSTRAINT_CHECK)
    throw EDatabaseError(Format("Hodnota je pro sloupec příliš dlouhá (%s)", msg.c_str()));
  if (code == SQLITE_CONSTRAINT_NOTNULL)
    throw EDatabaseError(Format("Sloupec musí mít hodnotu (%s)", msg.c_str()));
  // Reached once the 5000 ms busy timeout set in the constructor has run out.
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    throw EDatabaseError(Format("Databáze \"%s\" je uzamčena jiným procesem", path.c_str()));
  if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
    throw EDatabaseError(Format("Soubor \"%s\" není platná databáze", path.c_str()));
  // Matches the plain code as well as extended read-only codes.
  if (code == SQLITE_READONLY || (code & 0xff) == SQLITE_READONLY)
    throw EDatabaseError(Format("Databázi \"%s\" nelze měnit, je jen pro čtení", path.c_str()));
  throw EDatabaseError(Format("Chyba databáze \"%s\": %s", path.c_str(), msg.c_str()));
}

// Preparation uses the explicit length of sql. A failure throws from the constructor, so no TStmt
// object is ever created for it.
TStmt::TStmt(sqlite3* db, const std::string& sql, const std::string& path) : db_(db), path_(path) {
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s_, nullptr) != SQLITE_OK) Fail(db, path);
}

// Dispatches on the TValue alternative; parameter numbers start at 1.
void TStmt::Bind(int i, const TValue& v, bool outlivesStep) {
  // a row buffer that stays put until the reset after the step need not be copied
  sqlite3_destructor_type keep = outlivesStep ? SQLITE_STATIC : SQLITE_TRANSIENT;
  int rc = SQLITE_OK;
  if (IsNull(v)) {
    rc = sqlite3_bind_null(s_, i);
  } else if (auto n = std::get_if<int64_t>(&v)) {
    rc = sqlite3_bind_int64(s_, i, *n);
  } else if (auto d = std::get_if<double>(&v)) {
    rc = sqlite3_bind_double(s_, i, *d);
  } else if (auto s = std::get_if<std::string>(&v)) {
    rc = sqlite3_bind_text(s_, i, s->data(), static_cast<int>(s->size()), keep);
  } else if (auto t = std::get_if<TDateTime>(&v)) {
    // Dates are bound as ISO text, the form DATETIME columns hold. iso dies at the end of this
    // branch, so it is always copied whatever outlivesStep says.
    std::string iso = FormatIsoDate(*t);
    rc = sqlite3_bind_text(s_, i, iso.data(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
  } else if (auto b = std::get_if<bool>(&v)) {
    rc = sqlite3_bind_int(s_, i, *b ? 1 : 0);
  } else if (auto blob = std::get_if<TBlob>(&v)) {
    rc = sqlite3_bind_blob(s_, i, blob->bytes.data(), static_cast<int>(blob->bytes.size()), keep);
  }
  if (rc != SQLITE_OK) Fail(db_, path_);
}

bool TStmt::Step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset comes before raising, so the statement can be rebound and run again after the error.
  sqlite3_reset(s_);
  Fail(db_, path_);
}

// Converts by the declared column type rather than by the storage class. SQLite lets any column
// hold any class, so a float 3.7 in an integer column returns 3, text "12" returns 12 if
// ParseInteger accepts it, and text that does not parse comes back unchanged as a string.
TValue TStmt::Column(int i, const TColumnDef& c) {
  int t = sqlite3_column_type(s_, i);
  if (t == SQLITE_NULL) return {};
  if (IsIntegerType(c.type)) {
    if (t == SQLITE_INTEGER) return static_cast<int64_t>(sqlite3_column_int64(s_, i));
    if (t == SQLITE_FLOAT) return static_cast<int64_t>(sqlite3_column_double(s_, i));
    std::string s = Text(i);
    if (auto n = ParseInteger(s)) return *n;
    return s;
  }
  if (IsNumericType(c.type)) {
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(s_, i);
    std::string s = Text(i);
    if (auto n = ParseNumber(s)) return *n;
    return s;
  }
  switch (c.type) {
    case TAdoType::Boolean:
      // Any nonzero number is true, e.g. 2.
      if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(s_, i) != 0;
      return Text(i);
    case TAdoType::Date:
    case TAdoType::DBDate: {
      std::string s = Text(i);
      // Text that ParseDate rejects is returned as the string it is.
      if (auto d = ParseDate(s)) return *d;
      return s;
    }
    case TAdoType::LongVarBinary: {
      auto p = static_cast<const uint8_t*>(sqlite3_column_blob(s_, i));
      int n = sqlite3_column_bytes(s_, i);
      // An empty blob gives an empty vector; a text value in the column comes back as its bytes.
      return TBlob{std::vector<uint8_t>(p, p + n)};
    }
    default:
      return Text(i);
  }
}

// Splits "<table>~<flags>~<name>"; false when the index is not one of ours.
bool SplitIndexName(const std::string& stored, const std::string& table, std::string& flags, std::string& name) {
  // The table prefix must match exactly, including case, and be followed by '~'. For table Osoby,
  // "Osoby~pn~Kod" gives flags "pn" and name "Kod", and "Osoby~~Jmeno" gives empty flags. A name
  // such as sqlite_autoindex_Osoby_1 gives false. The name is everything after the second '~', so
  // it may itself contain '~'.
  if (stored.size() <= table.size() + 1 || stored.compare(0, table.size(), table) != 0 ||
      stored[table.size()] != '~')
    return false;
  size_t f = table.size() + 1;
  size_t sep = stored.find('~', f);
  if (sep == std::string::npos) return false;
  flags = stored.substr(f, sep - f);
  name = stored.substr(sep + 1);
  return true;
}

class TSqliteRows;

// One SQLite connection per engine. Row objects keep the engine alive through shared_from_this, so
// an engine must already be owned by a shared_ptr, as OpenSqliteEngine arranges, before Query or
// Rows is called.
class TSqliteEngine : public TEngine, public std::enable_shared_from_this<TSqliteEngine> {
 public:
  explicit TSqliteEngine(const std::string& path, bool create);
  ~TSqliteEngine() override;

  TEngineKind Kind() const override { return TEngineKind::Sqlite; }
  const std::string& Path() const override { return path_; }
  // False once the entry at the path is no longer the file stat'ed at open, i.e. it was deleted or
  // replaced.
  bool StillCurrent() const override { return FileSystem().Stat(path_).SameFile(file_); }
  sqlite3* Db() const { return db_; }

  std::vector<std::string> Tables() override;
  std::optional<std::string> FindTable(const std::string& name) override;
  std::vector<TColumnDef> Columns(const std::string& table) override;
  std::vector<TIndexDef> Indexes(const std::string& table) override;
  void CreateTable(const TTableDef& def) override;
  void DropTable(const std::string& table) override;
  void RenameTable(const std::string& from, const std::string& to) override;
  void ReplaceTable(const std::string& from, const std::string& to) override;
  void AddColumns(const std::string& table, const std::vector<TColumnDef>& columns) override;
  void DropColumns(const std::string& table, const std::vector<std::string>& columns) override;
  void CreateIndex(const std::string& table, const TIndexDef& index) override;
  void DropIndex(const std::string& table, const std::string& index) override;
  std::unique_ptr<TCursor> Query(const TSelectStmt& select) override;
  std::unique_ptr<TTableRows> Rows(const std::string& table) override;
  int64_t DeleteWhere(const std::string& table, const std::optional<TExpr>& where) override;
  std::optional<int64_t> InsertSelect(const TInsertStmt& s) override;
  void Begin() override;
  void BeginBulk() override;
  void Commit() override;
  void Rollback() override;

  // The error text sqlite3_exec allocates is freed unread; Fail takes the message from the
  // connection instead.
  void Exec(const std::string& sql) {
    RequireOpen();
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      sqlite3_free(err);
      Fail(db_, path_);
    }
  }
  TStmt Prepare(const std::string& sql) {
    RequireOpen();
    return TStmt(db_, sql, path_);
  }
  // db_ is null only after Retire, since a failed open throws from the constructor. Every Exec and
  // Prepare checks it, so after Retire each operation raises this message.
  void RequireOpen() const {
    if (!db_)
      throw EDatabaseError(Format("Databáze \"%s\" byla mezitím odstraněna nebo nahrazena", path_.c_str()));
  }
  // Row objects register so that Retire can finalize their statements.
  void Attach(TSqliteRows* r) { rows_.push_back(r); }
  void Detach(TSqliteRows* r) { std::erase(rows_, r); }
  void Retire() override;
  // SQL text of a where-condition with its values to bind.
  std::string WhereSql(const TExpr& e, const std::vector<TColumnDef>& cols, std::vector<TValue>& binds);

 private:
  void EndBulk();

  std::string path_;
  sqlite3* db_ = nullptr;
  // Number of open savepoints. Their names run from paz0 to paz<depth_-1>, and the outermost one
  // is the transaction.
  int depth_ = 0;
  // True while BeginBulk has switched the connection to a rollback journal; EndBulk switches back.
  bool bulkJournal_ = false;
  // Row objects are not owned here; each one removes itself in its destructor.
  std::vector<TSqliteRows*> rows_;
  TFileInfo file_;  // the file opened, to tell when another has replaced it
};

// Reads and writes single rows of one table by rowid for cursors and table access. sel_ maps each
// selected position to a table column index. Statements are prepared on first use and cached, per
// set of touched columns for insert and update, and per column for find.
class TSqliteRows : public TTableRows {
 public:
  TSqliteRows(std::shared_ptr<TSqliteEngine> e, std::string table, std::vector<TColumnDef> tableCols,
              std::vector<int> selected)
      : e_(std::move(e)), table_(std::move(table)), cols_(std::move(tableCols)), sel_(std::move(selected)) {
    // Registration lets Retire finalize this object's statements before the connection closes.
    e_->Attach(this);
  }
  ~TSqliteRows() override { e_->Detach(this); }

  // Finalizing every cached statement lets the connection close at once. Any later call prepares
  // afresh and so hits RequireOpen's error. lastInsert_ is cleared because it points into
  // inserts_.
  void Finalize() {
    read_ = TStmt();
    remove_ = TStmt();
    inserts_.clear();
    updates_.clear();
    finds_.clear();
    lastInsert_ = nullptr;
    lastTouched_.clear();
  }

  // The select list follows sel_, so row[i] corresponds to selected position i.
  void Read(int64_t key, std::vector<TValue>& row) override {
    if (!read_.get()) {
      std::string sql = "SELECT ";
      for (size_t i = 0; i < sel_.size(); ++i) sql += (i ? "," : "") + Quote(cols_[sel_[i]].name);
      read_ = e_->Prepare(sql + " FROM " + Quote(table_) + " WHERE rowid=?");
    }
    read_.Bind(1, key);
    bool found = read_.Step();
    row.resize(sel_.size());
    if (found)
      for (size_t i = 0; i < sel_.size(); ++i) row[i] = read_.Column(static_cast<int>(i), cols_[sel_[i]]);
    read_.Reset();
    // The reset comes first, so the statement stays reusable; row was already resized but left
    // unfilled.
    if (!found) throw EDatabaseError(Format("Záznam tabulky [%s] již neexistuje", table_.c_str()));
  }

  // touched is indexed by selected position. Its signature, e.g. "0110", keys the cached UPDATE.
  // When nothing is touched, no statement runs.
  void Update(int64_t key, const std::vector<TValue>& row, const std::vector<bool>& touched) override {
    std::vector<int> cols = TouchedColumns(touched);
    if (cols.empty()) return;
    std::string sig = Signature(touched);
    auto it = updates_.find(sig);
    if (it == updates_.end()) {
      std::string sql = "UPDATE " + Quote(table_) + " SET ";
      for (size_t i = 0; i < cols.size(); ++i) sql += (i ? "," : "") + Quote(cols_[cols[i]].name) + "=?";
      it = updates_.emplace(sig, e_->Prepare(sql + " WHERE rowid=?")).first;
    }
    RunTouched(it->second, row, touched, key);
  }

  int64_t Insert(const std::vector<TValue>& row, const std::vector<bool>& touched) override {
    // Fast path for runs of rows with the same touched columns: no signature and no map lookup.
    if (lastInsert_ && touched == lastTouched_) return RunInsert(*lastInsert_, row, touched);
    std::string sig = Signature(touched);
    auto it = inserts_.find(sig);
    if (it == inserts_.end()) {
      std::vector<int> cols = TouchedColumns(touched);
      std::string sql = "INSERT INTO " + Quote(table_);
      if (cols.empty()) {
        // Every column then takes its default or null; an autoincrement column still gets its next
        // number.
        sql += " DEFAULT VALUES";
      } else {
        std::string names, marks;
        for (size_t i = 0; i < cols.size(); ++i) {
          names += (i ? "," : "") + Quote(cols_[cols[i]].name);
          marks += i ? ",?" : "?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
      }
      it = inserts_.emplace(sig, e_->Prepare(sql)).first;
    }
    // The pointer stays valid because std::map nodes do not move when others are added; only
    // Finalize clears it.
    lastInsert_ = &it->second;
    lastTouched_ = touched;
    return RunInsert(it->second, row, touched);
  }

  int64_t RunInsert(TStmt& s, const std::vector<TValue>& row, const std::vector<bool>& touched) {
    RunTouched(s, row, touched);
    // The connection's last inserted rowid, read straight after the step, is the new row's key.
    return sqlite3_last_insert_rowid(e_->Db());
  }

  // Binds the touched values of row from the first parameter on, then the
  // row's key when one is given, and runs the statement; it is reset however
  // the step ends, so a failed post leaves no statement half run.
  void RunTouched(TStmt& s, const std::vector<TValue>& row, const std::vector<bool>& touched,
                  std::optional<int64_t> key = std::nullopt) {
    int n = 1;
    for (size_t i = 0; i < touched.size(); ++i)
      if (touched[i]) s.Bind(n++, row[i], true);
    // The key goes last, matching the trailing "WHERE rowid=?" of the UPDATE text.
    if (key) s.Bind(n, *key);
    try {
      s.Step();
    } catch (...) {
      s.Reset();
      throw;
    }
    s.Reset();
  }

  void Remove(int64_t key) override {
    // Deleting a rowid that no longer exists succeeds silently, unlike Read.
    if (!remove_.get()) remove_ = e_->Prepare("DELETE FROM " + Quote(table_) + " WHERE rowid=?");
    remove_.Bind(1, key);
    remove_.Step();
    remove_.Reset();
  }

  // column is a selected position. The cache key is table column times two plus firstOnly, so
  // table column 3 uses 7 for the first match and 6 for all. The "=" uses the column's own
  // collation, not PAZ_NOCASE. Keys come back in rowid order, as an empty vector when none match.
  std::optional<std::vector<int64_t>> Find(int column, const TValue& v, bool firstOnly) override {
    const TColumnDef& c = cols_[sel_[column]];
    TStmt& s = finds_[sel_[column] * 2 + (firstOnly ? 1 : 0)];
    if (!s.get())
      s = e_->Prepare("SELECT rowid FROM " + Quote(table_) + " WHERE " + Quote(c.name) + "=? ORDER BY rowid" +
                      (firstOnly ? " LIMIT 1" : ""));
    s.Bind(1, v);
    std::vector<int64_t> keys;
    while (s.Step()) keys.push_back(s.Int(0));
    s.Reset();
    return keys;
  }

 private:
  // touched is indexed by the selected columns; maps them onto table columns
  // (a column selected twice is written once, from its last occurrence).
  std::vector<int> TouchedColumns(const std::vector<bool>& touched) const {
    std::vector<int> cols;
    for (size_t i = 0; i < touched.size(); ++i)
      if (touched[i]) cols.push_back(sel_[i]);
    return cols;
  }
  // One character per selected position, e.g. {true,false,true} gives "101".
  static std::string Signature(const std::vector<bool>& touched) {
    std::string s(touched.size(), '0');
    for (size_t i = 0; i < touched.size(); ++i)
      if (touched[i]) s[i] = '1';
    return s;
  }

  std::shared_ptr<TSqliteEngine> e_;
  std::string table_;
  std::vector<TColumnDef> cols_;
  std::vector<int> sel_;
  TStmt read_, remove_;
  std::map<std::string, TStmt> inserts_, updates_;
  // Keyed as described in Find.
  std::map<int, TStmt> finds_;
  TStmt* lastInsert_ = nullptr;  // the statement of the last insert, for runs of alike rows
  std::vector<bool> lastTouched_;
};

// The existence check makes sure a missing path is never created silently and an existing one is
// never overwritten by create.
TSqliteEngine::TSqliteEngine(const std::string& path, bool create) : path_(path) {
  const bool exists = FileSystem().EntryExists(path);
  if (create && exists) throw EDatabaseError(Format("Databáze \"%s\" již existuje", path.c_str()));
  if (!create && !exists) throw EDatabaseError(Format("Databáze \"%s\" nebyla nalezena", path.c_str()));
  // NOMUTEX puts the connection in multi-thread mode: SQLite does not serialize calls on it, so it
  // must not be used from two threads at once.
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails. The handle is closed after its
    // message is taken; closing a null handle is harmless.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "";
    sqlite3_close(db_);
    db_ = nullptr;
    throw EDatabaseError(Format("Databázi \"%s\" nelze otevřít: %s", path.c_str(), msg.c_str()));
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    // With double-quoted string literals turned off, a quoted token always means a name. A
    // misspelled column in Quote's output then raises instead of becoming text.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_busy_timeout(db_, 5000);
    // Must be registered before any statement naming PAZ_NOCASE is prepared.
    sqlite3_create_collation(db_, kNoCase, SQLITE_UTF8, nullptr, NoCaseCollation);
    Exec("PRAGMA schema_version");  // reads the header: a file that is no database fails here
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // Each checkpoint waits for the disk twice; rows posted one by one each
    // add a page to the log, so checkpoints come every 10,000 pages instead
    // of every 1,000 (the log is removed when the last connection closes).
    Exec("PRAGMA wal_autocheckpoint=10000");
    // After a checkpoint the log file is cut back to at most 64 MiB (67108864 = 64 × 1024 × 1024).
    Exec("PRAGMA journal_size_limit=67108864");
    // Stat'ed after the open, so file_ describes the file this connection holds.
    file_ = FileSystem().Stat(path);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

TSqliteEngine::~TSqliteEngine() {
  if (!db_) return;
  // A plain ROLLBACK while savepoints are open cancels the whole transaction.
  if (depth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

// The file was deleted or replaced while this connection was open. Its log
// and index carry the old file's name, so they are folded back into the old
// file and removed before anyone opens the new one; users of this engine get
// an error from then on.
void TSqliteEngine::Retire() {
  // Calling it again after the first time does nothing.
  if (!db_) return;
  for (TSqliteRows* r : rows_) r->Finalize();
  if (depth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  depth_ = 0;
  // sqlite3_close_v2 closes once no prepared statements remain and otherwise waits for their
  // finalization; the rows' statements were finalized just above.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::vector<std::string> TSqliteEngine::Tables() {
  // The escape stops "_" from acting as a wildcard, so only names starting with sqlite_ are
  // skipped. The rowid order follows creation order.
  TStmt s = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "ORDER BY rowid");
  std::vector<std::string> out;
  while (s.Step()) out.push_back(s.Text(0));
  return out;
}

// An exact match wins over a case-insensitive one. With tables osoby and Osoby, asking for OSOBY
// returns whichever was created first. The stored spelling is returned either way.
std::optional<std::string> TSqliteEngine::FindTable(const std::string& name) {
  auto tables = Tables();
  for (const auto& t : tables)
    if (t == name) return t;
  for (const auto& t : tables)
    if (SameText(t, name)) return t;
  return std::nullopt;
}

// Rows are collected first because whether a column is the rowid alias depends on how many primary
// key columns the table has.
std::vector<TColumnDef> TSqliteEngine::Columns(const std::string& table) {
  TStmt s = Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid");
  s.Bind(1, table);
  struct TRow {
    std::string name, type;
    bool notNull;
    int pk;
  };
  std::vector<TRow> rows;
  int pkCount = 0;
  while (s.Step()) {
    rows.push_back({s.Text(0), s.Text(1), s.Int(2) != 0, static_cast<int>(s.Int(3))});
    if (rows.back().pk > 0) ++pkCount;
  }
  if (rows.empty()) throw EDatabaseError(Format("Tabulka [%s] neexistuje", table.c_str()));
  std::vector<TColumnDef> out;
  for (const auto& r : rows) {
    // Only a sole primary key column declared exactly INTEGER counts; INT or a composite key does
    // not.
    bool alias = pkCount == 1 && r.pk == 1 && SameText(r.type, "integer");
    out.push_back(FromDeclared(r.name, r.type, alias, r.notNull));
  }
  return out;
}

std::vector<TIndexDef> TSqliteEngine::Indexes(const std::string& table) {
  TStmt list = Prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC");
  list.Bind(1, table);
  std::vector<std::tuple<std::string, bool, std::string>> found;
  while (list.Step()) found.emplace_back(list.Text(0), list.Int(1) != 0, list.Text(2));
  TStmt order = Prepare("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? ORDER BY rowid");
  order.Bind(1, table);
  std::vector<std::string> byCreation;
  while (order.Step()) byCreation.push_back(order.Text(0));
  std::vector<TIndexDef> out;
  for (const auto& stored : byCreation) {
    auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return std::get<0>(f) == stored; });
    if (it == found.end()) continue;
    TIndexDef d;
    std::string flags;
    // Indexes named by CreateIndex: 'p' marks a primary key, and 'n' or a primary key disallows
    // nulls.
    if (SplitIndexName(stored, table, flags, d.name)) {
      d.primaryKey = flags.find('p') != std::string::npos;
      d.nullsAllowed = flags.find('n') == std::string::npos && !d.primaryKey;
    } else {
      d.name = stored;
      d.primaryKey = std::get<2>(*it) == "pk";
    }
    d.unique = std::get<1>(*it);
    // key=1 keeps only the key columns and drops the rowid entry that xinfo appends.
    TStmt cols = Prepare("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno");
    cols.Bind(1, stored);
    while (cols.Step()) d.columns.push_back({cols.Text(0), cols.Int(1) != 0});
    out.push_back(std::move(d));
  }
  // constraint indexes (sqlite_autoindex_*) have no entry with SQL text order
  for (const auto& f : found) {
    if (std::find(byCreation.begin(), byCreation.end(), std::get<0>(f)) != byCreation.end()) continue;
    TIndexDef d;
    // A primary key constraint index is reported under the name PrimaryKey.
    d.name = std::get<2>(f) == "pk" ? "PrimaryKey" : std::get<0>(f);
    d.primaryKey = std::get<2>(f) == "pk";
    d.unique = std::get<1>(f);
    d.nullsAllowed = !d.primaryKey;
    TStmt cols = Prepare("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno");
    cols.Bind(1, std::get<0>(f));
    while (cols.Step()) d.columns.push_back({cols.Text(0), cols.Int(1) != 0});
    out.push_back(std::move(d));
  }
  return out;
}

void TSqliteEngine::CreateTable(const TTableDef& def) {
  // Stored index names join table and index with '~', so a table name containing one could make
  // SplitIndexName parse another table's indexes.
  if (def.name.empty() || def.name.find('~') != std::string::npos)
    throw EDatabaseError(Format("Chybný název tabulky \"%s\"", def.name.c_str()));
  if (def.columns.empty()) throw EDatabaseError(Format("Tabulka [%s] nemá žádný sloupec", def.name.c_str()));
  if (FindTable(def.name)) throw EDatabaseError(Format("Tabulka [%s] již existuje", def.name.c_str()));
  int autoinc = 0;
  std::string sql = "CREATE TABLE " + Quote(def.name) + " (";
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const TColumnDef& c = def.columns[i];
    if (c.name.empty()) throw EDatabaseError("Nebyl zadán název sloupce");
    // Duplicate names are checked regardless of case, so Kod and KOD clash.
    for (size_t j = 0; j < i; ++j)
      if (SameText(c.name, def.columns[j].name))
        throw EDatabaseError(Format("Sloupec [%s] je v tabulce dvakrát", c.name.c_str()));
    if (c.autoIncrement && ++autoinc > 1)
      throw EDatabaseError(Format("Tabulka [%s] smí mít jen jeden sloupec s automatickým číslováním", def.name.c_str()));
    sql += (i ? ", " : "") + Quote(c.name) + " " + DeclaredType(c);
  }
  // The table and all its indexes are created under one TTransaction, committed only after the
  // last index.
  TTransaction tx(*this);
  Exec(sql + ")");
  for (const auto& idx : def.indexes) CreateIndex(def.name, idx);
  tx.Commit();
}

void TSqliteEngine::DropTable(const std::string& table) {
  TTransaction tx(*this);
  // SQLite removes the table's indexes and triggers together with it.
  Exec("DROP TABLE " + Quote(table));
  tx.Commit();
}

void TSqliteEngine::RenameTable(const std::string& from, const std::string& to) {
  std::string src = RequireTable(from);
  if (to.empty() || to.find('~') != std::string::npos)
    throw EDatabaseError(Format("Chybný název tabulky \"%s\"", to.c_str()));
  // Renaming to a case variant of the table's own name is allowed; any other existing table is
  // refused.
  if (auto existing = FindTable(to); existing && *existing != src)
    throw EDatabaseError(Format("Tabulka [%s] již existuje", to.c_str()));
  // Read before anything is dropped, because stored index names carry the old table name and must
  // be rebuilt under the new one.
  auto indexes = Indexes(src);
  TTransaction tx(*this);
  std::vector<TIndexDef> ours;
  for (const auto& stored : [&] {
         // sql IS NOT NULL skips automatic indexes, which SQLite renames together with the table.
         TStmt s = Prepare("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL");
         s.Bind(1, src);
         std::vector<std::string> names;
         while (s.Step()) names.push_back(s.Text(0));
         return names;
       }()) {
    std::string flags, name;
    if (SplitIndexName(stored, src, flags, name)) {
      Exec("DROP INDEX " + Quote(stored));
      for (const char* when : {"INSERT", "UPDATE"}) Exec("DROP TRIGGER IF EXISTS " + Quote(stored + "~" + when));
    }
  }
  for (const auto& d : indexes)
    if (d.name != "PrimaryKey" || !d.primaryKey) ours.push_back(d);
  // A rename that changes only case goes through a temporary name: osoby becomes osoby~rename,
  // then Osoby. No user table can have that name, since table names may not contain '~'.
  if (src != to && SameText(src, to)) {
    Exec("ALTER TABLE " + Quote(src) + " RENAME TO " + Quote(src + "~rename"));
    Exec("ALTER TABLE " + Quote(src + "~rename") + " RENAME TO " + Quote(to));
  } else if (src != to) {
    Exec("ALTER TABLE " + Quote(src) + " RENAME TO " + Quote(to));
  }
  for (const auto& d : ours) CreateIndex(to, d);
  tx.Commit();
}

// The drop and the rename open their own transactions; these nest as savepoints inside the outer
// one, and all of it is committed together at the end.
void TSqliteEngine::ReplaceTable(const std::string& from, const std::string& to) {
  std::string src = RequireTable(from);
  TTransaction tx(*this);
  if (auto old = FindTable(to); old && *old != src) {
    DropTable(*old);
    PassStep("replace-dropped");
  }
  RenameTable(src, to);
  PassStep("replace-renamed");
  tx.Commit();
}

void TSqliteEngine::AddColumns(const std::string& table, const std::vector<TColumnDef>& columns) {
  TTransaction tx(*this);
  // c is a copy, so the nullability change below never reaches the caller's definitions.
  for (TColumnDef c : columns) {
    // SQLite's ADD COLUMN cannot add a primary key column, which an autoincrement column would
    // have to be.
    if (c.autoIncrement)
      throw EDatabaseError(Format("Sloupec [%s] s automatickým číslováním nelze do tabulky přidat", c.name.c_str()));
    c.nullable = true;  // SQLite adds a NOT NULL column only with a default
    Exec("ALTER TABLE " + Quote(table) + " ADD COLUMN " + Quote(c.name) + " " + DeclaredType(c));
  }
  tx.Commit();
}

void TSqliteEngine::DropColumns(const std::string& table, const std::vector<std::string>& columns) {
  // Read before any change, so every requested name resolves against the columns as they were.
  auto cols = Columns(table);
  TTransaction tx(*this);
  // Indexes on any column being dropped, matched case-insensitively, are removed first, because
  // SQLite refuses to drop an indexed column.
  for (const auto& d : Indexes(table)) {
    bool uses = std::any_of(d.columns.begin(), d.columns.end(), [&](const TIndexColumn& ic) {
      return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, ic.name); });
    });
    if (uses) DropIndex(table, d.name);
  }
  for (const auto& c : columns)
    Exec("ALTER TABLE " + Quote(table) + " DROP COLUMN " + Quote(cols[RequireColumn(cols, c)].name));
  tx.Commit();
}

void TSqliteEngine::CreateIndex(const std::string& table, const TIndexDef& index) {
  if (index.name.empty()) throw EDatabaseError("Nebyl zadán název indexu");
  if (index.columns.empty()) throw EDatabaseError(Format("Index [%s] nemá žádný sloupec", index.name.c_str()));
  auto cols = Columns(table);
  std::string flags;
  // A primary key gives flags "pn"; a unique index without nulls gives "n"; a plain index gives
  // "", e.g. "Osoby~~Jmeno".
  if (index.primaryKey) flags += 'p';
  if (!index.nullsAllowed || index.primaryKey) flags += 'n';
  std::string stored = table + "~" + flags + "~" + index.name;
  std::string list, nullTest;
  for (size_t i = 0; i < index.columns.size(); ++i) {
    // Columns are written in their stored spelling. nullTest collects e.g. NEW."A" IS NULL OR
    // NEW."B" IS NULL.
    std::string c = Quote(cols[RequireColumn(cols, index.columns[i].name)].name);
    list += (i ? ", " : "") + c + (index.columns[i].descending ? " DESC" : "");
    nullTest += (i ? " OR NEW." : "NEW.") + c + " IS NULL";
  }
  TTransaction tx(*this);
  Exec(std::string("CREATE ") + (index.unique || index.primaryKey ? "UNIQUE " : "") + "INDEX " + Quote(stored) +
       " ON " + Quote(table) + " (" + list + ")");
  // The triggers are named <stored>~INSERT and <stored>~UPDATE, so DropIndex and RenameTable can
  // find them. The message is made a SQL literal by doubling single quotes. None of Fail's
  // specific constraint tests matches a RAISE(ABORT), so the error reaches its general message
  // carrying this text.
  if (!flags.empty() && flags.find('n') != std::string::npos) {
    // the index disallows nulls: refuse rows that would put one into it
    for (const char* when : {"INSERT", "UPDATE"}) {
      std::string msg = Format("Sloupec indexu %s tabulky %s musí mít hodnotu", index.name.c_str(), table.c_str());
      std::string quotedMsg = "'";
      for (char ch : msg) quotedMsg += ch == '\'' ? std::string("''") : std::string(1, ch);
      quotedMsg += "'";
      Exec("CREATE TRIGGER " + Quote(stored + "~" + when) + " BEFORE " + when + " ON " + Quote(table) +
           " WHEN " + nullTest + " BEGIN SELECT RAISE(ABORT, " + quotedMsg + "); END");
    }
  }
  tx.Commit();
}

// Matches our indexes by their part after the second '~' and foreign ones by stored name, both
// case-insensitively. If several match, the last one listed wins.
void TSqliteEngine::DropIndex(const std::string& table, const std::string& index) {
  TStmt s = Prepare("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?");
  s.Bind(1, table);
  std::string target;
  while (s.Step()) {
    std::string stored = s.Text(0), flags, name;
    if (SplitIndexName(stored, table, flags, name) ? SameText(name, index) : SameText(stored, index)) target = stored;
  }
  s.Reset();
  if (target.empty())
    throw EDatabaseError(Format("Index [%s] v tabulce [%s] neexistuje", index.c_str(), table.c_str()));
  TTransaction tx(*this);
  Exec("DROP INDEX " + Quote(target));
  // IF EXISTS covers indexes that never had null triggers.
  for (const char* when : {"INSERT", "UPDATE"}) Exec("DROP TRIGGER IF EXISTS " + Quote(target + "~" + when));
  tx.Commit();
}

// Column operands use the columnIndex that BindExpr set. Text columns compare under PAZ_NOCASE. A
// literal compared with a column is first coerced to that column's type, and if coercion raises it
// is kept as it was. Each literal becomes a "?" whose value is appended to binds in text order.
std::string TSqliteEngine::WhereSql(const TExpr& e, const std::vector<TColumnDef>& cols, std::vector<TValue>& binds) {
  auto operand = [&](const TExpr& x, const TExpr* other) -> std::string {
    if (x.kind == TExpr::Kind::Column) {
      const TColumnDef& c = cols[x.columnIndex];
      std::string q = Quote(c.name);
      if (IsTextType(c.type)) q += " COLLATE " + std::string(kNoCase);
      return q;
    }
    TValue v = x.value;
    if (other && other->kind == TExpr::Kind::Column) {
      try {
        v = CoerceTo(cols[other->columnIndex], v);
      } catch (const EDatabaseError&) {
      }
    }
    // Dates are compared as ISO text, the form Bind stores.
    if (auto t = std::get_if<TDateTime>(&v)) v = FormatIsoDate(*t);
    binds.push_back(v);
    return "?";
  };
  switch (e.kind) {
    case TExpr::Kind::And:
    case TExpr::Kind::Or: {
      // binds follow the text: build left before right
      std::string left = WhereSql(e.args[0], cols, binds);
      std::string right = WhereSql(e.args[1], cols, binds);
      return "(" + left + (e.kind == TExpr::Kind::And ? " AND " : " OR ") + right + ")";
    }
    case TExpr::Kind::Not:
      return "(NOT " + WhereSql(e.args[0], cols, binds) + ")";
    case TExpr::Kind::IsNull:
      return "(" + operand(e.args[0], nullptr) + " IS NULL)";
    case TExpr::Kind::IsNotNull:
      return "(" + operand(e.args[0], nullptr) + " IS NOT NULL)";
    case TExpr::Kind::Compare: {
      // Entries follow the order of TExpr::Op, which indexes this array.
      static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
      std::string a = operand(e.args[0], &e.args[1]);
      std::string b = operand(e.args[1], &e.args[0]);
      return "(" + a + " " + kOps[static_cast<int>(e.op)] + " " + b + ")";
    }
    case TExpr::Kind::Column:
    case TExpr::Kind::Literal:
      return "(" + operand(e, nullptr) + ")";
  }
  // Reached by no listed kind; "1" is always true.
  return "1";
}

// Runs the whole filter and ordering at once and collects only the rowids. The cursor then reads
// each row by key through TSqliteRows, so its key list is fixed at query time, and a row deleted
// later raises on Read.
std::unique_ptr<TCursor> TSqliteEngine::Query(const TSelectStmt& select) {
  std::string table = RequireTable(select.table);
  auto cols = Columns(table);
  std::vector<int> sel;
  std::vector<TColumnDef> selDefs;
  if (select.star) {
    for (size_t i = 0; i < cols.size(); ++i) sel.push_back(static_cast<int>(i));
  } else {
    for (const auto& c : select.columns) sel.push_back(RequireColumn(cols, c));
  }
  for (int i : sel) selDefs.push_back(cols[i]);
  std::string sql = "SELECT rowid FROM " + Quote(table);
  std::vector<TValue> binds;
  if (select.where) {
    // A copy, so BindExpr can set columnIndex without touching the caller's statement.
    TExpr w = *select.where;
    BindExpr(w, cols);
    sql += " WHERE " + WhereSql(w, cols, binds);
  }
  sql += " ORDER BY ";
  for (const auto& o : select.orderBy) {
    const TColumnDef& c = cols[RequireColumn(cols, o.column)];
    sql += Quote(c.name) + (IsTextType(c.type) ? " COLLATE " + std::string(kNoCase) : "") +
           (o.descending ? " DESC" : "") + ", ";
  }
  // rowid always ends the ordering. Equal keys keep insertion order, and without orderBy the text
  // is just "ORDER BY rowid". With orderBy [Jmeno desc] on a text column it reads ORDER BY "Jmeno"
  // COLLATE PAZ_NOCASE DESC, rowid.
  sql += "rowid";
  TStmt s = Prepare(sql);
  for (size_t i = 0; i < binds.size(); ++i) s.Bind(static_cast<int>(i + 1), binds[i]);
  std::vector<int64_t> keys;
  while (s.Step()) keys.push_back(s.Int(0));
  // The cursor is told when no filter or ordering was applied.
  bool natural = !select.where && select.orderBy.empty();
  return std::make_unique<TCursor>(std::move(selDefs), std::move(keys),
                                   std::make_unique<TSqliteRows>(shared_from_this(), table, cols, sel), natural);
}

// Every table column is selected, in table order.
std::unique_ptr<TTableRows> TSqliteEngine::Rows(const std::string& table) {
  auto cols = Columns(table);
  std::vector<int> sel(cols.size());
  for (size_t i = 0; i < sel.size(); ++i) sel[i] = static_cast<int>(i);
  return std::make_unique<TSqliteRows>(shared_from_this(), table, cols, sel);
}

// Copies in one statement when every value goes to a column of the same type
// that holds at least as much, so nothing would be converted row by row; a
// text too long for its column still fails on the column's check.
std::optional<int64_t> TSqliteEngine::InsertSelect(const TInsertStmt& s) {
  // nullopt sends the caller down its general path; an external source, a where clause or an into
  // target always does.
  if (!s.select || s.select->in || s.select->where || !s.select->into.empty()) return std::nullopt;
  auto targetTable = FindTable(s.table);
  auto sourceTable = FindTable(s.select->table);
  if (!targetTable || !sourceTable || *targetTable == *sourceTable) return std::nullopt;
  auto target = Columns(*targetTable);
  auto source = Columns(*sourceTable);
  const auto pairs = PairInsertColumns(s, target, source);
  if (!pairs) return std::nullopt;
  const std::vector<int>& ti = pairs->target;
  const std::vector<int>& si = pairs->source;
  std::string names, values;
  for (size_t i = 0; i < ti.size(); ++i) {
    const TColumnDef& t = target[ti[i]];
    const TColumnDef& f = source[si[i]];
    // Requires the same type, a target size and precision at least the source's, and equal scale.
    // VarWChar(40) into VarWChar(50) passes; 50 into 40 declines.
    if (t.type != f.type || t.definedSize < f.definedSize || t.precision < f.precision ||
        t.numericScale != f.numericScale)
      return std::nullopt;
    names += (i ? "," : "") + Quote(t.name);
    values += (i ? "," : "") + Quote(f.name);
  }
  // whole holds only when every column maps to the same position on both sides and all columns of
  // both tables take part.
  bool whole = ti.size() == target.size() && si.size() == source.size();
  for (size_t i = 0; whole && i < ti.size(); ++i) whole = ti[i] == static_cast<int>(i) && si[i] == static_cast<int>(i);
  TTransaction tx(*this);
  // every column to its own: the form SQLite copies record by record as stored
  if (whole)
    Exec("INSERT INTO " + Quote(*targetTable) + " SELECT * FROM " + Quote(*sourceTable));
  else
    Exec("INSERT INTO " + Quote(*targetTable) + " (" + names + ") SELECT " + values + " FROM " +
         Quote(*sourceTable) + " ORDER BY rowid");
  // Number of rows this insert added.
  int64_t n = sqlite3_changes64(db_);
  tx.Commit();
  return n;
}

int64_t TSqliteEngine::DeleteWhere(const std::string& table, const std::optional<TExpr>& where) {
  // Without a where clause every row is deleted, and the columns are never read.
  std::string sql = "DELETE FROM " + Quote(table);
  std::vector<TValue> binds;
  if (where) {
    auto cols = Columns(table);
    TExpr w = *where;
    BindExpr(w, cols);
    sql += " WHERE " + WhereSql(w, cols, binds);
  }
  TStmt s = Prepare(sql);
  for (size_t i = 0; i < binds.size(); ++i) s.Bind(static_cast<int>(i + 1), binds[i]);
  s.Step();
  // Rows removed by this statement alone.
  return sqlite3_changes(db_);
}

// A bulk run writes its pages once, straight into the file, under a rollback
// journal instead of the write-ahead log (which would write them twice); a
// process killed inside the run leaves a journal that the next open rolls
// back. Another process holding the file keeps the log in use.
void TSqliteEngine::BeginBulk() {
  if (depth_ == 0 && !bulkJournal_) {
    TStmt s = Prepare("PRAGMA journal_mode=DELETE");
    bulkJournal_ = s.Step() && SameText(s.Text(0), "delete");
    s.Reset();
    // FULL makes the rollback journal reach the disk before the file is overwritten.
    if (bulkJournal_) Exec("PRAGMA synchronous=FULL");
  }
  Begin();
}

void TSqliteEngine::EndBulk() {
  // Runs only once the outermost transaction has ended, because the journal mode cannot change
  // inside one.
  if (depth_ != 0 || !bulkJournal_) return;
  bulkJournal_ = false;
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
}

void TSqliteEngine::Begin() {
  // Savepoint names follow depth: the first Begin opens paz0, which starts the transaction, and a
  // nested one opens paz1.
  Exec(Format("SAVEPOINT paz%d", depth_));
  ++depth_;
}

// Calling it with nothing open does nothing. Releasing paz0 commits the transaction.
void TSqliteEngine::Commit() {
  if (depth_ == 0) return;
  Exec(Format("RELEASE paz%d", depth_ - 1));
  --depth_;
  EndBulk();
}

void TSqliteEngine::Rollback() {
  if (depth_ == 0) return;
  // depth_ is decremented first so the name matches the innermost savepoint. ROLLBACK TO undoes
  // its changes but keeps it open, so RELEASE follows to remove it.
  --depth_;
  Exec(Format("ROLLBACK TO paz%d", depth_));
  Exec(Format("RELEASE paz%d", depth_));
  EndBulk();
}

}  // namespace

std::shared_ptr<TEngine> OpenSqliteEngine(const std::string& path) {
  // Made through make_shared so that shared_from_this works in Query and Rows.
  return std::make_shared<TSqliteEngine>(path, false);
}

void CreateSqliteDatabase(const std::string& path) {
  // Any engine open on this path is retired first. The engine built next creates and sets up the
  // file, then closes it when it goes out of scope.
  RetireEngine(TConnectionTarget{TEngineKind::Sqlite, path, {}});
  TSqliteEngine engine(path, true);
}

}  // namespace paz::db
