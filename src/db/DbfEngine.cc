// A directory of dBase IV tables as one database. A table is addressed by its
// file title. Column types as the schema reports them:
//
//   dBase field     ADO type                  and back
//   C(n)            VarWChar, size n          text of size n (at most 254)
//   N(11,0)         Integer                   Integer, autoinc refused
//   N(6,0)          SmallInt                  SmallInt
//   N(3,0)          UnsignedTinyInt           Byte, TinyInt
//   N(20,0)         BigInt                    BigInt
//   N(w,0) other    Numeric(w, 0)             Numeric(p, s) as N(p, s)
//   N/F(w,d>0)      Double                    Double, Single, Currency as N(20,6)
//   D               Date                      Date
//   L               Boolean                   Boolean
//   M               LongVarWChar              memo
//
// Transactions: writes inside a transaction are logged (appended records,
// old values of updated records, deleted records, created tables) and undone
// on rollback; appends reach the file when the outermost transaction commits.
// Structural changes (drop, rename, added columns) are not undone.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "base/Errors.h"
#include "base/Format.h"
#include "db/Convert.h"
#include "db/Engine.h"
#include "db/dbase/DbfFile.h"

namespace paz::db {
namespace {

TColumnDef FieldToColumn(const TDbfField& f) {
  TColumnDef c;
  c.name = f.name;
  switch (f.type) {
    case TDbfType::Char:
      c.type = TAdoType::VarWChar;
      c.definedSize = f.length;
      break;
    case TDbfType::Numeric:
    case TDbfType::Float:
      if (f.decimals > 0) {
        c.type = TAdoType::Double;
        c.precision = f.length;
        c.numericScale = f.decimals;
      } else if (f.length == 11) {
        c.type = TAdoType::Integer;
      } else if (f.length == 6) {
        c.type = TAdoType::SmallInt;
      } else if (f.length == 3) {
        c.type = TAdoType::UnsignedTinyInt;
      } else if (f.length == 20) {
        c.type = TAdoType::BigInt;
      } else {
        c.type = TAdoType::Numeric;
        c.precision = f.length;
      }
      break;
    case TDbfType::Date: c.type = TAdoType::Date; break;
    case TDbfType::Logical: c.type = TAdoType::Boolean; break;
    case TDbfType::Memo: c.type = TAdoType::LongVarWChar; break;
  }
  return c;
}

TDbfField ColumnToField(const TColumnDef& c) {
  if (c.autoIncrement)
    throw EDatabaseError(
        Format("Sloupec [%s]: automatické číslování nelze v tabulce dBase použít", c.name.c_str()));
  switch (c.type) {
    case TAdoType::Char:
    case TAdoType::WChar:
    case TAdoType::VarChar:
    case TAdoType::VarWChar: {
      int n = c.definedSize > 0 ? c.definedSize : 254;
      if (n > 254)
        throw EDatabaseError(
            Format("Sloupec [%s]: text v tabulce dBase má nejvýše 254 znaků (zadáno %d)", c.name.c_str(), n));
      return TDbfField::Char(c.name, n);
    }
    case TAdoType::LongVarChar:
    case TAdoType::LongVarWChar: return TDbfField::Memo(c.name);
    case TAdoType::Integer: return TDbfField::Numeric(c.name, 11);
    case TAdoType::SmallInt: return TDbfField::Numeric(c.name, 6);
    case TAdoType::TinyInt:
    case TAdoType::UnsignedTinyInt: return TDbfField::Numeric(c.name, 3);
    case TAdoType::BigInt: return TDbfField::Numeric(c.name, 20);
    case TAdoType::Double:
    case TAdoType::Single:
    case TAdoType::Currency: return TDbfField::Numeric(c.name, 20, 6);
    case TAdoType::Numeric: {
      int p = std::clamp(c.precision > 0 ? c.precision : 18, 1, 20);
      int s = std::clamp(c.numericScale, 0, std::max(0, p - 2));
      return TDbfField::Numeric(c.name, p, s);
    }
    case TAdoType::Date:
    case TAdoType::DBDate: return TDbfField::Date(c.name);
    case TAdoType::Boolean: return TDbfField::Logical(c.name);
    case TAdoType::GUID: return TDbfField::Char(c.name, 38);
    default:
      throw EDatabaseError(Format("Typ sloupce [%s] nelze v tabulce dBase použít", c.name.c_str()));
  }
}

bool EndsWithDbf(const std::string& name) {
  return name.size() > 4 && SameText(name.substr(name.size() - 4), ".dbf");
}

class TDbfEngine : public TEngine, public std::enable_shared_from_this<TDbfEngine> {
 public:
  explicit TDbfEngine(std::string dir) : dir_(std::move(dir)) {
    auto& fs = TFileSystem::Default();
    if (!fs.Exists(dir_)) throw EDatabaseError(Format("Adresář \"%s\" nebyl nalezen", dir_.c_str()));
    RecoverBulkRun();
  }
  ~TDbfEngine() override {
    try {
      if (depth_ > 0) {
        depth_ = 1;
        Rollback();
      }
    } catch (...) {
    }
    for (auto& [name, f] : files_) {
      try {
        f->Close();
      } catch (...) {
      }
    }
  }

  TEngineKind Kind() const override { return TEngineKind::DBase; }
  const std::string& Path() const override { return dir_; }

  std::vector<std::string> Tables() override {
    std::vector<std::string> out;
    for (const auto& name : TFileSystem::Default().List(dir_))
      if (EndsWithDbf(name)) out.push_back(name.substr(0, name.size() - 4));
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return out;
  }

  std::optional<std::string> FindTable(const std::string& name) override {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string path = TDbfFile::TablePath(dir_, name);
    if (!TDbfFile::Exists(path)) return std::nullopt;
    std::string file = path.substr(path.find_last_of('/') + 1);
    return EndsWithDbf(file) ? file.substr(0, file.size() - 4) : file;
  }

  TDbfFile& File(const std::string& table, bool write = false) {
    std::string key = FoldCase(table);
    auto it = files_.find(key);
    // reopen when the file was replaced or deleted behind the engine's back
    // (a template copied over it), or when a read-only table is to be written
    if (it != files_.end() && ((write && it->second->ReadOnly()) || !SameFile(it->second->Path(), ids_[key]))) {
      auto old = std::move(it->second);
      files_.erase(it);
      ++generation_;
      try {
        old->Close();
      } catch (const EDatabaseError&) {
      }
      it = files_.end();
    }
    if (it == files_.end()) {
      std::string path = TDbfFile::TablePath(dir_, table);
      std::unique_ptr<TDbfFile> f;
      try {
        f = TDbfFile::Open(path, TDbfAccess::ReadWrite);
      } catch (const EDatabaseError&) {
        if (write) throw;
        f = TDbfFile::Open(path, TDbfAccess::ReadOnly);
      }
      ids_[key] = FileId(f->Path());
      it = files_.emplace(key, std::move(f)).first;
      ++generation_;
    }
    return *it->second;
  }
  static std::pair<ino_t, dev_t> FileId(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, st.st_dev};
  }
  static bool SameFile(const std::string& path, const std::pair<ino_t, dev_t>& id) {
    auto now = FileId(path);
    return now.first != 0 && now == id;
  }
  void CloseFile(const std::string& table) {
    auto it = files_.find(FoldCase(table));
    if (it == files_.end()) return;
    auto f = std::move(it->second);
    files_.erase(it);
    ++generation_;
    f->Close();
  }
  uint64_t Generation() const { return generation_; }

  std::vector<TColumnDef> Columns(const std::string& table) override {
    std::vector<TColumnDef> out;
    for (const auto& f : File(RequireTable(table)).Fields()) out.push_back(FieldToColumn(f));
    return out;
  }

  std::vector<TIndexDef> Indexes(const std::string& table) override {
    std::vector<TIndexDef> out;
    for (const auto& i : File(RequireTable(table)).Indexes()) {
      TIndexDef d;
      d.name = i.name;
      d.unique = i.unique;
      for (const auto& c : i.columns) d.columns.push_back({c, false});
      out.push_back(std::move(d));
    }
    return out;
  }

  void CreateTable(const TTableDef& def) override {
    if (def.name.empty() || def.name.find('/') != std::string::npos || def.name.find('.') != std::string::npos)
      throw EDatabaseError(Format("Chybný název tabulky \"%s\"", def.name.c_str()));
    if (FindTable(def.name)) throw EDatabaseError(Format("Tabulka [%s] již existuje", def.name.c_str()));
    std::vector<TDbfField> fields;
    for (const auto& c : def.columns) fields.push_back(ColumnToField(c));
    std::string path = dir_ + "/" + def.name + ".dbf";
    auto f = TDbfFile::Create(path, fields);
    TDbfFile* raw = f.get();
    ids_[FoldCase(def.name)] = FileId(raw->Path());
    files_[FoldCase(def.name)] = std::move(f);
    ++generation_;
    if (depth_ > 0) log_.push_back({TUndo::Create, def.name, 0, {}});
    NoteBulkTable(def.name, -1);
    try {
      for (const auto& idx : def.indexes) CreateIndexOn(*raw, idx);
      raw->Flush();
    } catch (...) {
      CloseFile(def.name);
      TDbfFile::Drop(path);
      throw;
    }
  }

  void DropTable(const std::string& table) override {
    std::string t = RequireTable(table);
    std::string path = TDbfFile::TablePath(dir_, t);
    CloseFile(t);
    ForgetLog(t);
    TDbfFile::Drop(path);
  }

  void RenameTable(const std::string& from, const std::string& to) override {
    std::string src = RequireTable(from);
    if (to.empty() || to.find('/') != std::string::npos || to.find('.') != std::string::npos)
      throw EDatabaseError(Format("Chybný název tabulky \"%s\"", to.c_str()));
    if (auto e = FindTable(to); e && !SameText(*e, src))
      throw EDatabaseError(Format("Tabulka [%s] již existuje", to.c_str()));
    const std::string dbf = TDbfFile::TablePath(dir_, src);
    const std::string base = dbf.substr(0, dbf.size() - 4);
    CloseFile(src);
    ForgetLog(src);
    auto& fs = TFileSystem::Default();
    std::string target = dir_ + "/" + to;
    for (const char* ext : {".dbt", ".cpg", ".pzx"}) {
      const std::string upper = UpperCase(ext);
      if (fs.Exists(base + ext))
        fs.Rename(base + ext, target + ext);
      else if (fs.Exists(base + upper))
        fs.Rename(base + upper, target + ext);
    }
    fs.Rename(dbf, target + ".dbf");
  }

  void AddColumns(const std::string& table, const std::vector<TColumnDef>& columns) override {
    std::string t = RequireTable(table);
    auto fields = File(t).Fields();
    std::vector<int> source;
    for (size_t i = 0; i < fields.size(); ++i) source.push_back(static_cast<int>(i));
    for (const auto& c : columns) {
      fields.push_back(ColumnToField(c));
      source.push_back(-1);
    }
    Restructure(t, fields, source);
  }

  void DropColumns(const std::string& table, const std::vector<std::string>& columns) override {
    std::string t = RequireTable(table);
    auto old = File(t).Fields();
    std::vector<TDbfField> fields;
    std::vector<int> source;
    for (size_t i = 0; i < old.size(); ++i) {
      bool drop = std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, old[i].name); });
      if (!drop) {
        fields.push_back(old[i]);
        source.push_back(static_cast<int>(i));
      }
    }
    if (fields.empty()) throw EDatabaseError(Format("Tabulka [%s] musí mít alespoň jeden sloupec", t.c_str()));
    Restructure(t, fields, source);
  }

  void CreateIndex(const std::string& table, const TIndexDef& index) override {
    TDbfFile& f = File(RequireTable(table), true);
    CreateIndexOn(f, index);
  }

  void DropIndex(const std::string& table, const std::string& index) override {
    TDbfFile& f = File(RequireTable(table), true);
    for (const auto& i : f.Indexes())
      if (SameText(i.name, index)) {
        f.DropIndex(i.name);
        return;
      }
    throw EDatabaseError(Format("Index [%s] v tabulce [%s] neexistuje", index.c_str(), table.c_str()));
  }

  std::unique_ptr<TCursor> Query(const TSelectStmt& select) override;
  std::unique_ptr<TTableRows> Rows(const std::string& table) override;

  int64_t DeleteWhere(const std::string& table, const std::optional<TExpr>& where) override {
    std::string t = RequireTable(table);
    TDbfFile& f = File(t, true);
    auto cols = Columns(t);
    std::optional<TExpr> w = where;
    if (w) BindExpr(*w, cols);
    std::vector<uint32_t> doomed;
    std::vector<TValue> row;
    for (uint32_t r = 0; r < f.RecordCount(); ++r) {
      if (f.IsDeleted(r)) continue;
      if (w) {
        f.ReadRecord(r, row);
        if (!EvalWhere(*w, row, cols)) continue;
      }
      doomed.push_back(r);
    }
    for (uint32_t r : doomed) DeleteRecord(t, r);
    return static_cast<int64_t>(doomed.size());
  }

  // Logged record writes, shared by statements and datasets.
  uint32_t AppendRecord(const std::string& table, const std::vector<TValue>& values) {
    TDbfFile& f = File(table, true);
    NoteBulkTable(table, f.RecordCount());
    uint32_t r = f.Append(values);
    if (depth_ > 0) log_.push_back({TUndo::Append, table, r, {}});
    return r;
  }
  void UpdateRecord(const std::string& table, uint32_t r, const std::vector<TValue>& values) {
    TDbfFile& f = File(table, true);
    NoteBulkTable(table, f.RecordCount());
    if (depth_ > 0) {
      std::vector<TValue> old;
      f.ReadRecord(r, old);
      f.Update(r, values);
      log_.push_back({TUndo::Update, table, r, std::move(old)});
    } else {
      f.Update(r, values);
    }
  }
  void DeleteRecord(const std::string& table, uint32_t r) {
    TDbfFile& f = File(table, true);
    NoteBulkTable(table, f.RecordCount());
    f.Delete(r);
    if (depth_ > 0) log_.push_back({TUndo::Delete, table, r, {}});
  }

  void BeginBulk() override {
    if (depth_ == 0) bulk_ = true;
    Begin();
  }

  void Begin() override {
    marks_.push_back(log_.size());
    ++depth_;
  }
  void Commit() override {
    if (depth_ == 0) return;
    --depth_;
    marks_.pop_back();
    if (depth_ == 0) {
      log_.clear();
      FlushAll();
      EndBulk();
    }
  }
  void Rollback() override {
    if (depth_ == 0) return;
    size_t mark = marks_.back();
    marks_.pop_back();
    --depth_;
    std::exception_ptr first;
    while (log_.size() > mark) {
      TUndo u = std::move(log_.back());
      log_.pop_back();
      try {
        switch (u.kind) {
          case TUndo::Append: File(u.table, true).Delete(u.record); break;
          case TUndo::Update: File(u.table, true).Update(u.record, u.old); break;
          case TUndo::Delete: File(u.table, true).Undelete(u.record); break;
          case TUndo::Create: {
            std::string path = TDbfFile::TablePath(dir_, u.table);
            CloseFile(u.table);
            TDbfFile::Drop(path);
            break;
          }
        }
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (depth_ == 0) {
      FlushAll();
      EndBulk();
    }
    if (first) std::rethrow_exception(first);
  }
  void Durable() override {
    if (depth_ == 0) FlushAll();
  }

 private:
  struct TUndo {
    enum Kind { Append, Update, Delete, Create } kind;
    std::string table;
    uint32_t record;
    std::vector<TValue> old;
  };

  void CreateIndexOn(TDbfFile& f, const TIndexDef& index) {
    TDbfIndexDef d;
    d.name = index.name;
    d.unique = index.unique || index.primaryKey;
    for (const auto& c : index.columns) {
      int i = f.FieldIndex(c.name);
      if (i < 0) throw EDatabaseError(Format("Sloupec [%s] neexistuje", c.name.c_str()));
      d.columns.push_back(f.Fields()[i].name);
    }
    f.CreateIndex(d);
  }

  void Restructure(const std::string& table, const std::vector<TDbfField>& fields, const std::vector<int>& source) {
    std::string path = TDbfFile::TablePath(dir_, table);
    CloseFile(table);
    ForgetLog(table);
    TDbfFile::Restructure(path, fields, source);
  }

  // A table rebuilt or removed cannot be undone record by record any more.
  void ForgetLog(const std::string& table) {
    std::erase_if(log_, [&](const TUndo& u) { return SameText(u.table, table) && u.kind != TUndo::Create; });
  }

  void FlushAll() {
    for (auto& [name, f] : files_)
      if (!f->ReadOnly()) f->Flush();
  }

  // A bulk run notes, before it first writes a table, how many records the
  // table had (or that the run created it) in a marker file beside the
  // tables. A process killed inside the run leaves the marker; the next
  // engine on the directory then marks the run's appended records deleted
  // and drops the tables it created. Records the run changed or deleted in
  // place keep what the run did to them.
  std::string MarkerPath() const { return dir_ + "/" + kBulkMarker; }

  void NoteBulkTable(const std::string& table, int64_t records) {
    if (!bulk_ || !bulkTables_.insert(FoldCase(table)).second) return;
    auto& fs = TFileSystem::Default();
    if (!marker_) {
      marker_ = fs.Open(MarkerPath(), TOpenMode::Create);
      std::string owner = "pid\t" + std::to_string(static_cast<long long>(getpid())) + "\n";
      marker_->WriteAt(0, owner.data(), owner.size());
      markerSize_ = owner.size();
    }
    std::string line = table + "\t" + std::to_string(records) + "\n";
    marker_->WriteAt(markerSize_, line.data(), line.size());
    markerSize_ += line.size();
    marker_->Sync();
  }

  void EndBulk() {
    if (!bulk_) return;
    bulk_ = false;
    bulkTables_.clear();
    if (marker_) {
      marker_.reset();
      TFileSystem::Default().Remove(MarkerPath());
    }
  }

  void RecoverBulkRun() {
    auto& fs = TFileSystem::Default();
    if (!fs.Exists(MarkerPath())) return;
    std::string text;
    {
      auto f = fs.Open(MarkerPath(), TOpenMode::Read);
      uint64_t size = std::min<uint64_t>(f->Size(), 1 << 20);
      text.resize(size);
      text.resize(f->ReadAt(0, text.data(), size));
    }
    // a run of a process that is still alive is not ours to undo
    if (text.rfind("pid\t", 0) == 0) {
      long long pid = std::atoll(text.c_str() + 4);
      if (pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return;
    }
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) break;  // a line cut by the crash: its table was never written
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      std::string table = line.substr(0, tab);
      if (table == "pid") continue;
      long long records = std::atoll(line.c_str() + tab + 1);
      std::string path = TDbfFile::TablePath(dir_, table);
      if (!TDbfFile::Exists(path)) continue;
      if (records < 0) {
        TDbfFile::Drop(path);
        continue;
      }
      auto f = TDbfFile::Open(path, TDbfAccess::ReadWrite);
      for (uint32_t r = static_cast<uint32_t>(records); r < f->RecordCount(); ++r)
        if (!f->IsDeleted(r)) f->Delete(r);
      f->Close();
    }
    fs.Remove(MarkerPath());
  }

  static constexpr const char* kBulkMarker = "~paz_bulk.tmp";

  bool bulk_ = false;
  std::set<std::string> bulkTables_;
  std::unique_ptr<TFile> marker_;
  uint64_t markerSize_ = 0;

  std::string dir_;
  std::map<std::string, std::unique_ptr<TDbfFile>> files_;
  std::map<std::string, std::pair<ino_t, dev_t>> ids_;
  uint64_t generation_ = 0;
  int depth_ = 0;
  std::vector<size_t> marks_;
  std::vector<TUndo> log_;
};

class TDbfRows : public TTableRows {
 public:
  TDbfRows(std::shared_ptr<TDbfEngine> e, std::string table, std::vector<int> selected, int width)
      : e_(std::move(e)), table_(std::move(table)), sel_(std::move(selected)), width_(width) {}

  void Read(int64_t key, std::vector<TValue>& row) override {
    TDbfFile& f = File();
    if (key < 0 || key >= f.RecordCount() || f.IsDeleted(static_cast<uint32_t>(key)))
      throw EDatabaseError(Format("Záznam tabulky [%s] již neexistuje", table_.c_str()));
    f.ReadRecord(static_cast<uint32_t>(key), full_);
    row.resize(sel_.size());
    for (size_t i = 0; i < sel_.size(); ++i) row[i] = full_[sel_[i]];
  }
  void Update(int64_t key, const std::vector<TValue>& row, const std::vector<bool>& touched) override {
    TDbfFile& f = File();
    f.ReadRecord(static_cast<uint32_t>(key), full_);
    for (size_t i = 0; i < touched.size(); ++i)
      if (touched[i]) full_[sel_[i]] = row[i];
    e_->UpdateRecord(table_, static_cast<uint32_t>(key), full_);
  }
  int64_t Insert(const std::vector<TValue>& row, const std::vector<bool>& touched) override {
    full_.assign(width_, TValue{});
    for (size_t i = 0; i < touched.size(); ++i)
      if (touched[i]) full_[sel_[i]] = row[i];
    return e_->AppendRecord(table_, full_);
  }
  void Remove(int64_t key) override { e_->DeleteRecord(table_, static_cast<uint32_t>(key)); }
  std::optional<std::vector<int64_t>> Find(int column, const TValue& v, bool firstOnly) override {
    if (!firstOnly) return std::nullopt;
    auto r = File().Locate(sel_[column], v);
    if (!r) return std::vector<int64_t>{};
    return std::vector<int64_t>{static_cast<int64_t>(*r)};
  }

 private:
  TDbfFile& File() {
    if (!file_ || gen_ != e_->Generation()) {
      file_ = &e_->File(table_);
      gen_ = e_->Generation();
    }
    return *file_;
  }

  std::shared_ptr<TDbfEngine> e_;
  std::string table_;
  std::vector<int> sel_;
  size_t width_;
  TDbfFile* file_ = nullptr;
  uint64_t gen_ = 0;
  std::vector<TValue> full_;
};

std::unique_ptr<TCursor> TDbfEngine::Query(const TSelectStmt& select) {
  std::string t = RequireTable(select.table);
  TDbfFile& f = File(t);
  auto cols = Columns(t);
  std::vector<int> sel;
  if (select.star) {
    for (size_t i = 0; i < cols.size(); ++i) sel.push_back(static_cast<int>(i));
  } else {
    for (const auto& c : select.columns) sel.push_back(RequireColumn(cols, c));
  }
  std::vector<TColumnDef> selDefs;
  for (int i : sel) selDefs.push_back(cols[i]);
  std::optional<TExpr> w = select.where;
  if (w) BindExpr(*w, cols);
  std::vector<int> order;
  for (const auto& o : select.orderBy) order.push_back(RequireColumn(cols, o.column));

  std::vector<int64_t> keys;
  std::vector<std::vector<TValue>> sortKeys;
  std::vector<TValue> row;
  bool needRow = w || !order.empty();
  for (uint32_t r = 0; r < f.RecordCount(); ++r) {
    if (f.IsDeleted(r)) continue;
    if (needRow) {
      f.ReadRecord(r, row);
      if (w && !EvalWhere(*w, row, cols)) continue;
      if (!order.empty()) {
        std::vector<TValue> k;
        for (int i : order) k.push_back(row[i]);
        sortKeys.push_back(std::move(k));
      }
    }
    keys.push_back(r);
  }
  if (!order.empty()) {
    std::vector<size_t> idx(keys.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
      for (size_t k = 0; k < order.size(); ++k) {
        const TValue& x = sortKeys[a][k];
        const TValue& y = sortKeys[b][k];
        int c;
        if (IsNull(x) || IsNull(y))
          c = IsNull(x) == IsNull(y) ? 0 : (IsNull(x) ? -1 : 1);  // nulls sort first
        else
          c = CompareValues(x, y, IsTextType(cols[order[k]].type));
        if (select.orderBy[k].descending) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
    std::vector<int64_t> sorted;
    sorted.reserve(keys.size());
    for (size_t i : idx) sorted.push_back(keys[i]);
    keys = std::move(sorted);
  }
  bool natural = !w && order.empty();
  return std::make_unique<TCursor>(std::move(selDefs), std::move(keys),
                                   std::make_unique<TDbfRows>(shared_from_this(), t, sel, static_cast<int>(cols.size())),
                                   natural);
}

std::unique_ptr<TTableRows> TDbfEngine::Rows(const std::string& table) {
  std::string t = RequireTable(table);
  int width = static_cast<int>(File(t).Fields().size());
  std::vector<int> sel(width);
  for (int i = 0; i < width; ++i) sel[i] = i;
  return std::make_unique<TDbfRows>(shared_from_this(), t, sel, width);
}

}  // namespace

std::shared_ptr<TEngine> OpenDbfEngine(const std::string& dir) { return std::make_shared<TDbfEngine>(dir); }

}  // namespace paz::db
