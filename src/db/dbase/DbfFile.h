// dBase IV tables: a `.dbf` with its optional dBase IV `.dbt` memo file, the
// `.cpg` that names the code page, and a `.pzx` of our own that remembers the
// indexes statements created on the table (no dBase reader takes a .pzx for
// an index, so other programs still open the table as plain dBase IV).
//
// Values pass as TValue in UTF-8; text is converted from and to the table's
// code page. Every file read is treated as hostile: a bad file raises
// EDatabaseError with a Czech message naming it, never reads out of bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Value.h"
#include "db/dbase/DbfCodepage.h"
#include "platform/FileSystem.h"

namespace paz::db {

enum class TDbfType : char {
  Char = 'C',     // text, 1..254 bytes; blank reads as null
  Numeric = 'N',  // decimal text, right-aligned; width 1..20, decimals 0..18
  Float = 'F',    // as Numeric
  Date = 'D',     // YYYYMMDD, always 8; blank or zeros read as null
  Logical = 'L',  // T/F (Y/N read), '?' or blank is null; always 1
  Memo = 'M',     // .dbt block number, always 10; the text lives in the .dbt
};

struct TDbfField {
  // 1..10 bytes in the table's code page: letters, digits and '_'
  // ("Číslo_parc" fits); looked up ignoring case.
  std::string name;
  TDbfType type = TDbfType::Char;
  int length = 0;
  int decimals = 0;

  static TDbfField Char(std::string name, int length) {
    return {std::move(name), TDbfType::Char, length, 0};
  }
  static TDbfField Numeric(std::string name, int length, int decimals = 0) {
    return {std::move(name), TDbfType::Numeric, length, decimals};
  }
  static TDbfField Float(std::string name, int length, int decimals) {
    return {std::move(name), TDbfType::Float, length, decimals};
  }
  static TDbfField Date(std::string name) { return {std::move(name), TDbfType::Date, 8, 0}; }
  static TDbfField Logical(std::string name) { return {std::move(name), TDbfType::Logical, 1, 0}; }
  static TDbfField Memo(std::string name) { return {std::move(name), TDbfType::Memo, 10, 0}; }
  friend bool operator==(const TDbfField&, const TDbfField&) = default;
};

// An index remembered for a table ("create index ID on [T] (ID)").
struct TDbfIndexDef {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  friend bool operator==(const TDbfIndexDef&, const TDbfIndexDef&) = default;
};

enum class TDbfAccess { ReadOnly, ReadWrite };

struct TDbfCreateOptions {
  TDbfCodePage codePage = TDbfCodePage::Cp1250;
  bool writeCpg = true;       // also write <name>.cpg naming the code page
  TFileSystem* fs = nullptr;  // null: the real file system
};

// One open table. Record numbers count from 0 over every physical record,
// deleted ones included (IsDeleted tells them apart); RecordCount() includes
// records appended but not yet flushed.
//
// Values read: C → string (trailing blanks cut; all blank → null); N/F with 0
// decimals → int64 (a stored fraction → double), with decimals → double;
// blank, '*'-filled, NUL-filled or unparsable numbers → null; D → TDateTime
// (blank, zeros or an impossible date → null); L → bool or null; M → string.
//
// Values written: null → the field's empty form; C takes text (numbers are
// written as text); N/F take int64, double, bool or a number as text; D takes
// TDateTime or text "YYYYMMDD", "YYYY-MM-DD" or "D.M.YYYY"; L takes bool,
// 0/1, or text T/F/Y/N/1/0; M takes text (or TBlob bytes, stored as they are). A value that does
// not fit its field (too long, too many digits, a character outside the code page, text that is no
// number or date) raises EDatabaseError naming the field and value; nothing
// is ever cut.
//
// Durability: Append collects records in a buffer; Flush() writes them, then
// the end-of-file byte, then the header's record count and date, so a process
// killed at any point leaves a file whose header never counts more records
// than it holds. Updates and deletions are written through at once. Once
// Flush() returns, everything written survives the end of the process; Sync()
// additionally asks the operating system to put it on the disk. Close() and
// the destructor flush (the destructor swallows a failure; call Close() to
// see it). A unique one-column index refuses repeated values on every write.
// One writer per table at a time; there is no locking.
class TDbfFile {
 public:
  // Opens an existing table. `path` is the .dbf path, looked up ignoring
  // letter case. The .dbt is opened when the table has memo fields.
  static std::unique_ptr<TDbfFile> Open(const std::string& path, TDbfAccess access,
                                        TFileSystem* fs = nullptr);
  // Creates a new table (replacing any old one with its .dbt/.cpg/.pzx):
  // version 0x03, or 0x8B with a dBase IV .dbt when there are memo fields.
  // Raises EDatabaseError on an invalid structure (bad names or widths,
  // duplicate names, no fields, record longer than 4000 bytes).
  static std::unique_ptr<TDbfFile> Create(const std::string& path,
                                          const std::vector<TDbfField>& fields,
                                          const TDbfCreateOptions& options = {});
  // Deletes the table's .dbf, .dbt, .cpg and .pzx; missing files are no error.
  static void Drop(const std::string& path, TFileSystem* fs = nullptr);
  static bool Exists(const std::string& path, TFileSystem* fs = nullptr);
  // Path of the table `table` in directory `dir` ("<dir>/<table>.dbf",
  // matched ignoring case when the file exists).
  static std::string TablePath(const std::string& dir, std::string_view table,
                               TFileSystem* fs = nullptr);

  // Rebuilds the table with a new structure, keeping its live rows (deleted
  // ones are not copied). `sourceOf[i]` is the index of the old field whose
  // values fill new field i, or -1 for an empty field; a value that does not
  // fit its new field raises. The new table is written and synced beside
  // under a temporary name, then renamed over the old one: a failure at any
  // point leaves the old table or the new one whole (the new .dbt extends the
  // old one, so the old .dbf reads right with either). The table must not be
  // open. Index definitions whose columns all survive are kept.
  static void Restructure(const std::string& path, const std::vector<TDbfField>& fields,
                          const std::vector<int>& sourceOf, TFileSystem* fs = nullptr);

  ~TDbfFile();
  TDbfFile(const TDbfFile&) = delete;
  TDbfFile& operator=(const TDbfFile&) = delete;

  // Flushes and closes the files; raises when the flush fails. Later calls do nothing.
  void Close();

  const std::string& Path() const;
  const std::vector<TDbfField>& Fields() const;
  // Index of the field named `name` (case ignored), -1 when there is none.
  int FieldIndex(std::string_view name) const;
  bool ReadOnly() const;
  TDbfCodePage CodePage() const;
  uint8_t LanguageDriver() const;
  uint8_t Version() const;
  // The header's date of last update (time fields 0).
  TDateTime LastUpdate() const;
  // A note about how the file was read (unknown language driver, junk after
  // the data, ...), empty when there is nothing to say.
  const std::string& Warning() const;

  uint32_t RecordCount() const;
  bool IsDeleted(uint32_t record);
  TValue GetValue(uint32_t record, int field);
  // All values of a record in field order.
  void ReadRecord(uint32_t record, std::vector<TValue>& values);

  // Appends a live record; `values` in field order, missing trailing ones
  // null. Returns its record number. Validates every value first: on error
  // nothing is appended.
  uint32_t Append(const std::vector<TValue>& values);
  // Whether field `field` of this table stores its values exactly as field
  // `fromField` of `from` does (type, width, decimals, and the code page for
  // text), so that its bytes can be copied as they are; never for memos.
  bool StoresAlike(int field, const TDbfFile& from, int fromField) const;
  // Appends every live record of `from`, field i holding the stored bytes of
  // field sourceOf[i], or empty where sourceOf[i] is -1: a copy between
  // tables that decodes nothing, so it also keeps bytes no value reads from
  // (a stray character in a number). Every copied field must store alike
  // (see above); unique indexes are checked as by Append. Returns how many
  // records were appended; on an error those appended before it stay.
  uint32_t AppendCopies(TDbfFile& from, const std::vector<int>& sourceOf);
  // Replaces all values of a record, or one value; written at once.
  void Update(uint32_t record, const std::vector<TValue>& values);
  void UpdateField(uint32_t record, int field, const TValue& value);
  void Delete(uint32_t record);
  void Undelete(uint32_t record);

  // A record's stored bytes, and putting such bytes back: how a killed bulk
  // run's changes are undone.
  std::string RawRecord(uint32_t record);
  void RestoreRawRecord(uint32_t record, std::string_view bytes);

  // See the class comment.
  void Flush();
  void Sync();

  // The first live record whose field equals `value` (compared as the field
  // stores it: text exactly, numbers by value), or none. Uses an in-memory
  // index built on first use and kept up to date by this object's writes.
  std::optional<uint32_t> Locate(int field, const TValue& value);

  // Index definitions kept in the .pzx; CreateIndex raises when the name is
  // taken or a column is missing, and for a unique index when values repeat.
  const std::vector<TDbfIndexDef>& Indexes() const;
  void CreateIndex(const TDbfIndexDef& index);
  void DropIndex(std::string_view name);

 private:
  struct TImpl;
  explicit TDbfFile(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

}  // namespace paz::db
