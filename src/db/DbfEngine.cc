// A directory of dBase IV tables as one database. A table is addressed by its
// file title. Column types as the schema reports them:
//
//   dBase field     ADO type                  and back
//   C(n)            VarWChar, size n          text of size n (at most 254)
//   N(11,0)         Integer                   Integer, autoinc refused
//   N(6,0)          SmallInt                  SmallInt
//   N(3,0)          UnsignedTinyInt           Byte, TinyInt
//   N(20,0)         BigInt                    BigInt
//   N(w,0) other    Numeric(w - 1, 0)         Numeric(p, s) as N(p + 1 [+ 1 with
//                   (w - 2 for 4, 7, 12)      decimals or for widths 3, 6, 11], s)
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
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/Convert.h"
#include "db/Engine.h"
#include "db/dbase/DbfFile.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"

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
      // A number's precision is the declared one, which round-trips through
      // ColumnToField; what bounds its values is the width, which holds one
      // more digit of a positive number (a year in four places of a table
      // made elsewhere), so the column carries it.
      if (f.decimals > 0) {
        c.type = TAdoType::Double;
        // The width counts the sign and the point as well.
        c.precision = std::max(1, f.length - 2);
        c.numericScale = f.decimals;
        c.definedSize = f.length;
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
        // One place is the sign's; 4, 7 and 12 are the widened widths.
        c.precision = std::max(1, f.length - (f.length == 4 || f.length == 7 || f.length == 12 ? 2 : 1));
        c.definedSize = f.length;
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
      // The field's width counts the sign and the point as well: p digits
      // take p + 1 places, p + 2 with decimals. Widths that read back as the
      // integer types are widened by one, so that the column stays Numeric.
      int p = std::clamp(c.precision > 0 ? c.precision : 18, 1, 18);
      int s = std::clamp(c.numericScale, 0, p);
      int width = p + 1 + (s > 0 ? 1 : 0);
      if (s == 0 && (width == 3 || width == 6 || width == 11)) ++width;
      return TDbfField::Numeric(c.name, width, s);
    }
    case TAdoType::Date:
    case TAdoType::DBDate: return TDbfField::Date(c.name);
    case TAdoType::Boolean: return TDbfField::Logical(c.name);
    case TAdoType::GUID: return TDbfField::Char(c.name, 38);
    default:
      throw EDatabaseError(Format("Typ sloupce [%s] nelze v tabulce dBase použít", c.name.c_str()));
  }
}

// A table is a file named after it: no path separator, no extension, and no
// control character (which the bulk-run marker and listings cannot show).
void CheckTableName(const std::string& name) {
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (name.empty() || control || name.find_first_of(kPathDelims) != std::string::npos ||
      name.find('.') != std::string::npos) {
    std::string shown;
    for (char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    throw EDatabaseError(Format("Chybný název tabulky \"%s\"", shown.c_str()));
  }
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::string> Unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (char c : text.substr(i, 2)) {
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return std::nullopt;
    }
    out += static_cast<char>(v);
  }
  return out;
}

// Fields of a marker line split at tabs.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

bool EndsWithDbf(const std::string& name) {
  return name.size() > 4 && SameText(name.substr(name.size() - 4), ".dbf");
}

class TDbfEngine : public TEngine, public std::enable_shared_from_this<TDbfEngine> {
 public:
  explicit TDbfEngine(std::string dir) : dir_(std::move(dir)) {
    auto& fs = FileSystem();
    if (!fs.EntryExists(dir_)) throw EDatabaseError(Format("Adresář \"%s\" nebyl nalezen", dir_.c_str()));
    RemoveRestructureLeftovers();
    RecoverReplace();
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
    // A table name holds no dot: "x.pzt.dbf" is no table but a restructure's work file.
    for (const auto& name : ListDirectory(dir_, "*", TListKind::All))
      if (EndsWithDbf(name) && name.find('.') == name.size() - 4)
        out.push_back(name.substr(0, name.size() - 4));
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return out;
  }

  std::optional<std::string> FindTable(const std::string& name) override {
    if (name.empty() || name.find_first_of(kPathDelims) != std::string::npos) return std::nullopt;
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
      } catch (const EPazError&) {
      }
      it = files_.end();
    }
    if (it == files_.end()) {
      std::string path = TDbfFile::TablePath(dir_, table);
      std::unique_ptr<TDbfFile> f;
      try {
        f = TDbfFile::Open(path, TDbfAccess::ReadWrite);
      } catch (const EPazError&) {
        if (write) throw;
        f = TDbfFile::Open(path, TDbfAccess::ReadOnly);
      }
      ids_[key] = FileId(f->Path());
      it = files_.emplace(key, std::move(f)).first;
      ++generation_;
    }
    return *it->second;
  }
  static TFileInfo FileId(const std::string& path) { return FileSystem().Stat(path); }
  static bool SameFile(const std::string& path, const TFileInfo& id) {
    return FileId(path).SameFile(id);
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
    CheckTableName(def.name);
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
    CheckTableName(to);
    if (auto e = FindTable(to); e && !SameText(*e, src))
      throw EDatabaseError(Format("Tabulka [%s] již existuje", to.c_str()));
    const std::string dbf = TDbfFile::TablePath(dir_, src);
    const std::string base = dbf.substr(0, dbf.size() - 4);
    CloseFile(src);
    ForgetLog(src);
    auto& fs = FileSystem();
    std::string target = dir_ + "/" + to;
    for (const char* ext : {".dbt", ".cpg", ".pzx"}) {
      const std::string upper = UpperCase(ext);
      if (fs.EntryExists(base + ext))
        fs.Rename(base + ext, target + ext);
      else if (fs.EntryExists(base + upper))
        fs.Rename(base + upper, target + ext);
    }
    fs.Rename(dbf, target + ".dbf");
  }

  // Replacing a table is a journal of file operations, written whole before
  // the first of them runs:
  //   1. every table written so far is flushed and the source's files synced,
  //      so the source is complete on disk;
  //   2. the journal "~paz_replace.tmp" is written beside as
  //      "~paz_replace.new" and renamed into place: its appearance is the
  //      moment of the replacement. It lists the old table's files to remove
  //      (all of them but those the new files are renamed over) and the
  //      renames of the source's files to the target's names, the .dbf last;
  //   3. a bulk run in progress has nothing left to undo: its marker goes;
  //   4. the operations run, then the journal is removed.
  // Every operation can run again without harm (a file removed or renamed
  // already is skipped), so the next engine on the directory that finds the
  // journal runs it to its end, whatever moment the process died at. Before
  // step 2 nothing of the old table has been touched.
  void ReplaceTable(const std::string& from, const std::string& to) override {
    std::string src = RequireTable(from);
    if (to.empty() || to.find_first_of(kPathDelims) != std::string::npos || to.find('.') != std::string::npos)
      throw EDatabaseError(Format("Chybný název tabulky \"%s\"", to.c_str()));
    auto& fs = FileSystem();
    std::optional<std::string> old = FindTable(to);
    if (old && SameText(*old, src)) return;
    const std::string target = old ? *old : to;
    File(src).Sync();
    FlushAll();
    const std::string srcDbf = TDbfFile::TablePath(dir_, src);
    const std::string srcBase = srcDbf.substr(0, srcDbf.size() - 4);
    const std::string dstBase = dir_ + "/" + target;
    std::vector<std::pair<std::string, std::string>> renames;
    for (const char* ext : {".dbt", ".cpg", ".pzx", ".dbf"}) {
      std::string from = ResolveFileCase(fs, srcBase + ext);
      if (fs.EntryExists(from)) renames.push_back({from, dstBase + ext});
    }
    std::vector<std::string> removes;
    if (old) {
      const std::string oldDbf = TDbfFile::TablePath(dir_, *old);
      const std::string oldBase = oldDbf.substr(0, oldDbf.size() - 4);
      for (const char* ext : {".dbt", ".cpg", ".pzx", ".dbf"}) {
        for (const std::string& p : {oldBase + ext, oldBase + Upper(ext)}) {
          std::string f = ResolveFileCase(fs, p);
          bool overwritten = std::any_of(renames.begin(), renames.end(),
                                         [&](const auto& r) { return r.second == f; });
          if (fs.EntryExists(f) && !overwritten && std::find(removes.begin(), removes.end(), f) == removes.end())
            removes.push_back(f);
        }
      }
      CloseFile(*old);
      ForgetLog(*old);
    }
    CloseFile(src);
    std::erase_if(log_, [&](const TUndo& u) { return SameText(u.table, src); });
    std::string text = "PZR 1\n";
    for (const auto& f : removes) text += "remove\t" + f + "\n";
    for (const auto& [a, b] : renames) text += "rename\t" + a + "\t" + b + "\n";
    text += "end\n";
    {
      auto j = fs.Open(ReplaceJournal() + ".new", TOpenMode::Create);
      j->WriteAt(0, text.data(), text.size());
      j->Sync();
    }
    PassStep("replace-journal-written");
    fs.Rename(ReplaceJournal() + ".new", ReplaceJournal());
    PassStep("replace-journal-committed");
    if (bulk_) {
      // everything the run wrote is on disk: nothing is left to undo
      marker_.reset();
      fs.Remove(MarkerPath());
      bulkTables_.clear();
      bulkRecords_.clear();
    }
    RunReplaceJournal(text);
    fs.Remove(ReplaceJournal());
    ++generation_;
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

  // Into a table the open transaction created, rows stream from record to
  // record without an undo entry each: the rollback takes the whole table
  // away. A value that does not fit marks the rows appended so far deleted
  // before the error goes on, so the statement leaves nothing either way.
  std::optional<int64_t> InsertSelect(const TInsertStmt& s) override {
    if (!s.select || s.select->in || s.select->where || !s.select->orderBy.empty() || !s.select->into.empty())
      return std::nullopt;
    auto targetTable = FindTable(s.table);
    auto sourceTable = FindTable(s.select->table);
    if (!targetTable || !sourceTable || SameText(*targetTable, *sourceTable) || depth_ == 0) return std::nullopt;
    if (std::none_of(log_.begin(), log_.end(),
                     [&](const TUndo& u) { return u.kind == TUndo::Create && SameText(u.table, *targetTable); }))
      return std::nullopt;
    auto target = Columns(*targetTable);
    auto source = Columns(*sourceTable);
    const auto pairs = PairInsertColumns(s, target, source);
    if (!pairs) return std::nullopt;
    const std::vector<int>& ti = pairs->target;
    const std::vector<int>& si = pairs->source;
    TDbfFile& dst = File(*targetTable, true);
    TDbfFile& src = File(*sourceTable);
    NoteBulkTable(*targetTable, dst.RecordCount());
    const uint32_t start = dst.RecordCount();
    // Fields stored alike on both sides (a rebuild's unchanged columns) are
    // copied byte for byte; any other column is read and converted.
    std::vector<int> sourceOf(target.size(), -1);
    bool alike = true;
    for (size_t i = 0; i < ti.size(); ++i) {
      sourceOf[size_t(ti[i])] = si[i];
      alike = alike && dst.StoresAlike(ti[i], src, si[i]);
    }
    std::vector<TValue> in, out(target.size());
    int64_t n = 0;
    try {
      if (alike) {
        n = dst.AppendCopies(src, sourceOf);
      } else {
        for (uint32_t r = 0; r < src.RecordCount(); ++r) {
          if (src.IsDeleted(r)) continue;
          src.ReadRecord(r, in);
          for (size_t i = 0; i < ti.size(); ++i) out[ti[i]] = CoerceTo(target[ti[i]], in[si[i]]);
          dst.Append(out);
          ++n;
        }
      }
    } catch (...) {
      for (uint32_t r = start; r < dst.RecordCount(); ++r) dst.Delete(r);
      throw;
    }
    return n;
  }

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
    NoteBulkRecords(t, f, doomed);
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
    NoteBulkRecord(table, f, r);
    if (depth_ > 0) {
      std::vector<TValue> old;
      f.ReadRecord(r, old);
      f.Update(r, values);
      log_.push_back({TUndo::Update, table, r, std::move(old)});
    } else {
      f.Update(r, values);
    }
  }
  // Records about to be deleted one by one: noted for the bulk run's undo
  // with one write to the disk instead of one each.
  void NoteRemovals(const std::string& table, const std::vector<uint32_t>& records) {
    TDbfFile& f = File(table, true);
    NoteBulkTable(table, f.RecordCount());
    NoteBulkRecords(table, f, records);
  }
  void DeleteRecord(const std::string& table, uint32_t r) {
    TDbfFile& f = File(table, true);
    NoteBulkTable(table, f.RecordCount());
    NoteBulkRecord(table, f, r);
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

  // A bulk run notes in a marker file beside the tables, before it first
  // writes a table, how many records the table had (or that the run created
  // it), and before it first changes or deletes one of those records, the
  // record's bytes. A process killed inside the run leaves the marker; the
  // next engine on the directory puts the noted records back, marks the run's
  // appended records deleted and drops the tables it created, so the tables
  // are as they were before the run. Table names are written in hex, so no
  // name can be read as another. Each line is on the disk before the change
  // it undoes; a line cut by the crash belongs to a change never made.
  //   pid<TAB>process id
  //   T<TAB>hex(table)<TAB>records before the run, -1 for a new table
  //   R<TAB>hex(table)<TAB>record<TAB>hex(record bytes)
  std::string MarkerPath() const { return dir_ + "/" + kBulkMarker; }

  // Appends whole lines to the marker and puts them on the disk.
  void WriteMarkerLine(const std::string& line) {
    auto& fs = FileSystem();
    if (!marker_) {
      marker_ = fs.Open(MarkerPath(), TOpenMode::Create);
      std::string owner = "pid\t" + std::to_string(static_cast<long long>(getpid())) + "\n";
      marker_->WriteAt(0, owner.data(), owner.size());
      markerSize_ = owner.size();
    }
    marker_->WriteAt(markerSize_, line.data(), line.size());
    markerSize_ += line.size();
    marker_->Sync();
  }

  void NoteBulkTable(const std::string& table, int64_t records) {
    if (!bulk_ || !bulkTables_.emplace(FoldCase(table), records).second) return;
    WriteMarkerLine("T\t" + Hex(table) + "\t" + std::to_string(records) + "\n");
  }

  // Before a bulk run first changes or deletes records it did not append.
  void NoteBulkRecords(const std::string& table, TDbfFile& f, const std::vector<uint32_t>& records) {
    if (!bulk_) return;
    auto it = bulkTables_.find(FoldCase(table));
    if (it == bulkTables_.end() || it->second < 0) return;
    std::string lines;
    for (uint32_t r : records) {
      if (int64_t(r) >= it->second || r >= f.RecordCount() || !bulkRecords_.emplace(it->first, r).second) continue;
      lines += "R\t" + Hex(table) + "\t" + std::to_string(r) + "\t" + Hex(f.RawRecord(r)) + "\n";
    }
    if (!lines.empty()) WriteMarkerLine(lines);
  }
  void NoteBulkRecord(const std::string& table, TDbfFile& f, uint32_t r) { NoteBulkRecords(table, f, {r}); }

  void EndBulk() {
    if (!bulk_) return;
    bulk_ = false;
    bulkTables_.clear();
    bulkRecords_.clear();
    if (marker_) {
      marker_.reset();
      FileSystem().Remove(MarkerPath());
    }
  }

  // A restructure builds the new table as "<table>.pzt.dbf" (.dbt, .cpg) and
  // renames it over the old one last; files of that name left by a killed
  // process belong to a restructure that never happened, the old table being
  // whole, and go.
  void RemoveRestructureLeftovers() {
    for (const auto& name : ListDirectory(dir_, "*.pzt.*", TListKind::Files)) {
      const std::string ext = name.size() >= 8 ? name.substr(name.size() - 8) : "";
      if (SameText(ext, ".pzt.dbf") || SameText(ext, ".pzt.dbt") || SameText(ext, ".pzt.cpg"))
        FileSystem().Remove(dir_ + "/" + name);
    }
  }

  void RecoverBulkRun() {
    auto& fs = FileSystem();
    if (!fs.EntryExists(MarkerPath())) return;
    std::string text;
    {
      auto f = fs.Open(MarkerPath(), TOpenMode::Read);
      uint64_t size = std::min<uint64_t>(f->Size(), uint64_t(1) << 30);
      text.resize(size);
      text.resize(f->ReadAt(0, text.data(), size));
    }
    // a run of a process that is still alive is not ours to undo
    if (text.rfind("pid\t", 0) == 0) {
      long long pid = std::atoll(text.c_str() + 4);
      if (pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return;
    }
    struct TNoted {
      long long records = 0;
      std::vector<std::pair<uint32_t, std::string>> images;
    };
    std::map<std::string, TNoted> tables;  // by the name as written
    std::vector<std::string> order;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) break;  // a line cut by the crash: its change was never made
      const std::vector<std::string_view> parts =
          SplitTabs(std::string_view(text).substr(pos, end - pos));
      pos = end + 1;
      if (parts.size() < 3) continue;
      const std::optional<std::string> table = Unhex(parts[1]);
      if (!table || table->empty()) continue;
      if (parts[0] == "T" && parts.size() == 3) {
        if (tables.emplace(*table, TNoted{std::atoll(std::string(parts[2]).c_str()), {}}).second)
          order.push_back(*table);
      } else if (parts[0] == "R" && parts.size() == 4) {
        auto it = tables.find(*table);
        std::optional<std::string> bytes = Unhex(parts[3]);
        if (it == tables.end() || !bytes) continue;
        it->second.images.emplace_back(uint32_t(std::strtoul(std::string(parts[2]).c_str(), nullptr, 10)),
                                       std::move(*bytes));
      }
    }
    for (const std::string& table : order) {
      const TNoted& noted = tables[table];
      std::string path = TDbfFile::TablePath(dir_, table);
      if (!TDbfFile::Exists(path)) continue;
      if (noted.records < 0) {
        TDbfFile::Drop(path);
        continue;
      }
      auto f = TDbfFile::Open(path, TDbfAccess::ReadWrite);
      for (const auto& [r, bytes] : noted.images)
        if (r < f->RecordCount()) f->RestoreRawRecord(r, bytes);
      for (uint32_t r = static_cast<uint32_t>(noted.records); r < f->RecordCount(); ++r)
        if (!f->IsDeleted(r)) f->Delete(r);
      f->Close();
    }
    fs.Remove(MarkerPath());
  }

  static constexpr const char* kBulkMarker = "~paz_bulk.tmp";

  static std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  }
  std::string ReplaceJournal() const { return dir_ + "/~paz_replace.tmp"; }

  // Runs the operations of a replacement journal; each one that is done
  // already is skipped. A journal without its end line was never committed.
  static bool RunReplaceJournal(const std::string& text) {
    if (text.rfind("PZR 1\n", 0) != 0 || text.find("\nend\n") == std::string::npos) return false;
    auto& fs = FileSystem();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) break;
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      size_t t1 = line.find('\t');
      if (t1 == std::string::npos) continue;
      std::string op = line.substr(0, t1);
      std::string rest = line.substr(t1 + 1);
      if (op == "remove") {
        fs.Remove(rest);
      } else if (op == "rename") {
        size_t t2 = rest.find('\t');
        if (t2 == std::string::npos) continue;
        std::string a = rest.substr(0, t2), b = rest.substr(t2 + 1);
        if (fs.EntryExists(a)) {
          fs.Rename(a, b);
          PassStep("replace-renamed-file");
        }
      }
    }
    return true;
  }

  void RecoverReplace() {
    auto& fs = FileSystem();
    fs.Remove(ReplaceJournal() + ".new");  // never committed: the old table is whole
    if (!fs.EntryExists(ReplaceJournal())) return;
    std::string text;
    {
      auto f = fs.Open(ReplaceJournal(), TOpenMode::Read);
      uint64_t size = std::min<uint64_t>(f->Size(), 1 << 20);
      text.resize(size);
      text.resize(f->ReadAt(0, text.data(), size));
    }
    if (!RunReplaceJournal(text))
      throw EDatabaseError(Format("Záznam o výměně tabulky \"%s\" je poškozen", ReplaceJournal().c_str()));
    // the bulk run that built the new table had written it whole
    fs.Remove(MarkerPath());
    fs.Remove(ReplaceJournal());
  }

  bool bulk_ = false;
  std::map<std::string, int64_t> bulkTables_;            // folded name -> records before
  std::set<std::pair<std::string, uint32_t>> bulkRecords_;  // records whose bytes are noted
  std::unique_ptr<TFile> marker_;
  uint64_t markerSize_ = 0;

  std::string dir_;
  std::map<std::string, std::unique_ptr<TDbfFile>> files_;
  std::map<std::string, TFileInfo> ids_;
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
  void PrepareRemove(const std::vector<int64_t>& keys) override {
    std::vector<uint32_t> records;
    records.reserve(keys.size());
    for (int64_t k : keys) records.push_back(static_cast<uint32_t>(k));
    e_->NoteRemovals(table_, records);
  }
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
