/*
 * Reads and writes dBase III/IV tables: a `.dbf` of fixed-length records, with an optional `.dbt`
 * for memo texts, a `.cpg` naming the code page and a `.pzx` listing index definitions. Open
 * parses and checks the header, picks the code page, opens the memo file and loads the index list.
 * Create checks a structure with CheckedStructure and writes the sidecars before the `.dbf`. All
 * state lives in TImpl. Reads go through Record(), which serves unflushed appends from `pending`
 * and on-disk records from a run cache. Appends collect in `pending` until Flush writes them,
 * followed by the header count and date. Per-field lookups are built on demand and kept in step by
 * every write to a live record. Restructure copies a table into a temporary file and renames it
 * over the old one.
 */
#include "db/dbase/DbfFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "base/Codepage.h"
#include "base/Endian.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "db/dbase/DbfIndex.h"
#include "db/dbase/DbfValues.h"
#include "db/dbase/DbtMemo.h"
#include "platform/FileNames.h"

namespace paz::db {
namespace {

// .dbf table header (dBase III/IV), little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     1  version: 0x03 no memo, 0x83 dBase III memo, 0x8B dBase IV memo
//                 (the low three bits are 3 for every dBase III/IV variant)
//        1     3  date of last update: year - 1900, month, day
//        4     4  number of records
//        8     2  header length = position of the first record
//       10     2  record length, the deletion flag included
//       12     2  reserved
//       14     1  incomplete transaction flag
//       15     1  encryption flag
//       16    12  reserved for multi-user use
//       28     1  production .mdx flag; we write 0 because we write no .mdx
//       29     1  language driver id (0xC8 = code page 1250)
//       30     2  reserved
//       32  32*n  field descriptors
//   32+32n     1  terminator 0x0D (0x0A seen in old files)
//
// Field descriptor:
//
//   OFFSET  SIZE  DESCRIPTION
//        0    11  name, NUL-padded (some writers fill all 11 bytes)
//       11     1  type C N F D L M
//       12     4  in-memory address (ignored)
//       16     1  length
//       17     1  decimal count
//       18    14  reserved / work area / .mdx flag (written 0)
//
// Records follow the header: one flag byte (' ' live, '*' deleted) and the
// fields packed without separators; the last record is followed by 0x1A.
constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kVersionOfs = 0;
constexpr size_t kDateOfs = 1;
constexpr size_t kCountOfs = 4;
constexpr size_t kHeaderLenOfs = 8;
constexpr size_t kRecordLenOfs = 10;
constexpr size_t kEncryptedOfs = 15;
constexpr size_t kLdidOfs = 29;
constexpr size_t kNameOfs = 0;
constexpr size_t kNameSize = 11;
constexpr size_t kTypeOfs = 11;
constexpr size_t kLengthOfs = 16;
constexpr size_t kDecimalsOfs = 17;
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kOldTerminator = 0x0A;
constexpr char kEofByte = 0x1A;
constexpr char kLiveFlag = ' ';
constexpr char kDeletedFlag = '*';
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionDb3Memo = 0x83;
constexpr uint8_t kVersionDb4Memo = 0x8B;

// These limits apply only to tables made by Create and Restructure, through CheckedStructure; Open
// accepts whatever the header describes.
constexpr int kMaxFieldsCreate = 255;
constexpr int kMaxRecordCreate = 4000;
// Size of one forward read run: with 100-byte records a read fetches 262144 / 100 = 2621 records
// at once.
constexpr size_t kReadChunkBytes = 256 * 1024;
// Appends collect in memory until adding one more record would pass this size, and only then is
// `pending` flushed.
constexpr size_t kAppendFlushBytes = 1024 * 1024;

// Field and index names compare without regard to case.
bool SameName(std::string_view a, std::string_view b) {
  // Both strings are walked one code point at a time and each pair is compared after
  // AnsiLowerChar. They match only when both run out together.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (AnsiLowerChar(NextCodePoint(a, i)) != AnsiLowerChar(NextCodePoint(b, j))) return false;
  return i == a.size() && j == b.size();
}

// "<dir>/<stem>" of a table path, without a ".dbf" extension.
std::string StemOf(const std::string& path) {
  // The dot must follow the last slash, so a dot in a directory name is not taken for the
  // extension: "/d/a.b/T.DBF" gives "/d/a.b/T", while "/d/T" comes back unchanged.
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      AnsiSameText(std::string_view(path).substr(dot), ".dbf"))
    return path.substr(0, dot);
  return path;
}

// A file beside the table with extension `ext` (".dbt", ".cpg", ".pzx"):
// the existing one matched ignoring case, else one cased like the table's
// own extension.
std::string Sidecar(TFileSystem& fs, const std::string& path, std::string_view ext) {
  std::string stem = StemOf(path);
  std::string wanted = stem + std::string(ext);
  std::string resolved = ResolveFileCase(fs, wanted);
  // A file that already exists under the resolved name is used as found.
  if (fs.EntryExists(resolved)) return resolved;
  // Otherwise, a table whose path ends in upper-case ".DBF" gets an upper-cased extension, so
  // "T.DBF" with ".dbt" gives "T.DBT". Only the characters after the stem are touched.
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".DBF") == 0) {
    for (size_t i = stem.size(); i < wanted.size(); ++i)
      if (wanted[i] >= 'a' && wanted[i] <= 'z') wanted[i] = char(wanted[i] - 'a' + 'A');
  }
  return wanted;
}

// The local calendar date, with the time fields left at zero, as dBase dates have no time.
TDateTime Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  return d;
}

// Letters (of any alphabet the code page holds), digits and '_'.
bool IsNameByte(unsigned char c) {
  // Every byte at or above 0x80 passes, so letters that encode above ASCII are accepted without a
  // per-code-page check.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

bool KnownType(char t) {
  return t == 'C' || t == 'N' || t == 'F' || t == 'D' || t == 'L' || t == 'M';
}

// Brings fixed-width types to their width and checks what a new table may
// hold; raises with a message naming the field. `storedNames` receives the
// names as the header stores them, in the table's code page.
std::vector<TDbfField> CheckedStructure(const std::vector<TDbfField>& fields,
                                        const std::string& path, TDbfCodePage cp,
                                        std::vector<std::string>& storedNames) {
  // The structure is checked on a copy, so the caller's vector is never changed.
  if (fields.empty())
    throw EDatabaseError(Format("Tabulka '%s' musí mít alespoň jednu položku", path.c_str()));
  if (fields.size() > size_t(kMaxFieldsCreate))
    throw EDatabaseError(
        Format("Tabulka '%s' má více než %d položek", path.c_str(), kMaxFieldsCreate));
  std::vector<TDbfField> out = fields;
  storedNames.clear();
  // Starts at 1 for the deletion flag byte in front of every record.
  int recordLength = 1;
  for (size_t i = 0; i < out.size(); ++i) {
    TDbfField& f = out[i];
    const char* name = f.name.c_str();
    std::string stored, bad;
    // The name is checked in its stored form. It must encode in the table's code page, fit in 10
    // bytes so the 11-byte slot keeps a NUL, and contain only name bytes. A two-byte UTF-8 letter
    // counts as one byte in 1250 but as two in a UTF-8 table.
    bool ok = !f.name.empty() && EncodeText(cp, f.name, stored, bad) && stored.size() <= 10 &&
              std::all_of(stored.begin(), stored.end(),
                          [](char c) { return IsNameByte(static_cast<unsigned char>(c)); });
    if (!ok)
      throw EDatabaseError(Format(
          "Chybný název položky '%s' (nejvýše 10 znaků, jen písmena, číslice a podtržítko)", name));
    storedNames.push_back(std::move(stored));
    // Each name is compared only with the names before it, ignoring case, so "Name" after "NAME"
    // is rejected.
    for (size_t j = 0; j < i; ++j)
      if (SameName(out[j].name, f.name))
        throw EDatabaseError(Format("Položka '%s' je v tabulce dvakrát", name));
    switch (f.type) {
      case TDbfType::Char:
        if (f.length < 1 || f.length > 254)
          throw EDatabaseError(Format(
              "Chybná velikost textové položky '%s': %d (povoleno 1 až 254)", name, f.length));
        f.decimals = 0;
        break;
      case TDbfType::Numeric:
      case TDbfType::Float:
        if (f.length < 1 || f.length > 20)
          throw EDatabaseError(Format("Chybná velikost číselné položky '%s': %d (povoleno 1 až 20)",
                                      name, f.length));
        // Decimals must leave room for at least one digit and the point. With length 5 at most 3
        // decimals fit, and 0 decimals is allowed at any length.
        if (f.decimals < 0 || f.decimals > 18 || (f.decimals > 0 && f.decimals > f.length - 2))
          throw EDatabaseError(
              Format("Chybný počet desetinných míst položky '%s': %d při velikosti %d", name,
                     f.decimals, f.length));
        break;
      case TDbfType::Date:
        // Fixed-width types get their width here, whatever the caller passed.
        f.length = 8;
        f.decimals = 0;
        break;
      case TDbfType::Logical:
        f.length = 1;
        f.decimals = 0;
        break;
      case TDbfType::Memo:
        f.length = 10;
        f.decimals = 0;
        break;
      default:
        throw EDatabaseError(Format("Nepodporovaný typ položky '%s'", name));
    }
    recordLength += f.length;
  }
  // Three Char fields of 254 give 1 + 762 = 763, which fits. Sixteen such fields give 4065, which
  // is rejected.
  if (recordLength > kMaxRecordCreate)
    throw EDatabaseError(Format("Záznam tabulky '%s' je delší než %d bajtů (%d)", path.c_str(),
                                kMaxRecordCreate, recordLength));
  return out;
}

}  // namespace

// The state of one open table, shared by every TDbfFile method.
struct TDbfFile::TImpl {
  TFileSystem* fs = nullptr;
  std::string path;
  std::unique_ptr<TFile> dbf;
  std::unique_ptr<TDbtMemo> memo;
  // Open may switch this to true for a damaged table, even when write access was asked for.
  bool readOnly = true;
  bool closed = false;
  uint8_t version = 0;
  uint8_t ldid = 0;
  TDbfCodePage codePage = TDbfCodePage::Cp1250;
  TDateTime lastUpdate;
  std::string warning;
  std::vector<TDbfField> fields;
  std::vector<uint32_t> offsets;  // of each field inside a record
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  uint32_t flushedCount = 0;  // records on disk and counted by the header
  std::string pending;        // appended records not yet written
  bool headerDirty = false;   // date (and count) still to write
  // Set only when Open finds bytes past the data in a writable table. Flush clears it after
  // cutting the file.
  bool truncateTail = false;  // junk after the data to drop at the next flush
  // Read cache: a run of consecutive records.
  std::vector<char> cache;
  // The cache holds cacheCount whole records starting at cacheFirst. A count of 0 means it holds
  // nothing.
  uint32_t cacheFirst = 0;
  uint32_t cacheCount = 0;
  std::vector<TDbfIndexDef> indexes;
  // Lookups keyed by field number, built on demand by Lookup. They are cleared by Close and
  // RestoreRawRecord.
  std::unordered_map<int, std::unique_ptr<TDbfFieldIndex>> lookups;
  // Raw memo bytes, reused by DecodeInto for each memo read.
  std::string scratch;
  // Reused by Append and Restructure as the per-field memo texts EncodeFields produces.
  std::vector<std::string> memoTexts;

  // `pending` always holds whole records, so the division is exact: 10 flushed records plus 150
  // pending bytes of 50-byte records gives 13.
  uint32_t Count() const { return flushedCount + uint32_t(pending.size() / recordLength); }

  [[noreturn]] void Corrupt(const char* what) const {
    throw EDatabaseError(Format("Soubor '%s' není platná tabulka dBase: %s", path.c_str(), what));
  }

  void CheckOpen() const {
    if (closed) throw EDatabaseError(Format("Tabulka '%s' je zavřená", path.c_str()));
  }
  void CheckWritable() const {
    CheckOpen();
    if (readOnly)
      throw EDatabaseError(Format("Tabulka '%s' je otevřena jen pro čtení", path.c_str()));
  }
  void CheckRecord(uint32_t record) const {
    CheckOpen();
    // Records still in `pending` count as existing, so they can be read and updated before any
    // flush.
    if (record >= Count())
      throw EDatabaseError(
          Format("Záznam %u v tabulce '%s' neexistuje", unsigned(record), path.c_str()));
  }
  void CheckField(int field) const {
    // Does not check that the table is open; callers pair it with CheckRecord or CheckOpen.
    if (field < 0 || size_t(field) >= fields.size())
      throw EDatabaseError(Format("Položka %d v tabulce '%s' neexistuje", field, path.c_str()));
  }

  uint64_t RecordOffset(uint32_t record) const {
    // Computed in 64 bits so the product cannot wrap at 32. With a 97-byte header and 50-byte
    // records, record 3 starts at 97 + 150 = 247.
    return uint64_t(headerLength) + uint64_t(record) * recordLength;
  }

  // The bytes of a record; valid until the next call that reads or writes.
  const char* Record(uint32_t record) {
    // Unflushed records are read from `pending` directly, with no file access.
    if (record >= flushedCount)
      return pending.data() + size_t(record - flushedCount) * recordLength;
    if (record >= cacheFirst && record < cacheFirst + cacheCount)
      return cache.data() + size_t(record - cacheFirst) * recordLength;
    // A run of records when reading on from the cached run, a single one
    // for random access (locates), which would otherwise copy a whole run
    // per record.
    bool onward = cacheCount == 0 || record == cacheFirst + cacheCount;
    // Reading onward fetches a whole run, for example min(262144 / 300, remaining) = 873 records
    // of 300 bytes. A jump elsewhere fetches only one record.
    uint32_t n = onward ? uint32_t(std::max<size_t>(1, kReadChunkBytes / recordLength)) : 1;
    // `record` is below flushedCount here, so the subtraction cannot wrap.
    n = std::min(n, flushedCount - record);
    cacheCount = 0;  // stays empty if the read below fails
    cache.resize(size_t(n) * recordLength);
    size_t got = dbf->ReadAt(RecordOffset(record), cache.data(), cache.size());
    // A short read is accepted as long as it covers the requested record. cacheCount then counts
    // only the whole records that arrived.
    if (got < size_t(recordLength)) {
      throw EDatabaseError(
          Format("Soubor '%s' byl zkrácen: záznam %u chybí", path.c_str(), unsigned(record)));
    }
    cacheFirst = record;
    cacheCount = uint32_t(got / recordLength);
    return cache.data();
  }

  // Writes a record's bytes where it lives: the pending buffer or the file
  // (and the cache copy).
  void StoreRecord(uint32_t record, const char* bytes) {
    // Records still in `pending` are patched in memory and reach the disk with the next Flush.
    // Flushed records are written at once, and headerDirty is set so the update date is rewritten.
    if (record >= flushedCount) {
      std::memcpy(pending.data() + size_t(record - flushedCount) * recordLength, bytes,
                  recordLength);
      return;
    }
    dbf->WriteAt(RecordOffset(record), bytes, recordLength);
    if (record >= cacheFirst && record < cacheFirst + cacheCount)
      std::memcpy(cache.data() + size_t(record - cacheFirst) * recordLength, bytes, recordLength);
    headerDirty = true;
  }

  TDbfFieldView View(int field) const {
    // Bundles a field's descriptor, offset and the table's code page for a TDbfFieldIndex.
    return TDbfFieldView{&fields[size_t(field)], offsets[size_t(field)], codePage};
  }

  // Memo fields hold a block number. A blank or unparsable one, or a table with no memo file,
  // gives null. Otherwise the block is read and decoded with the table's code page, like field
  // text.
  void DecodeInto(const char* record, int field, TValue& out) {
    const TDbfField& f = fields[size_t(field)];
    std::string_view raw(record + offsets[size_t(field)], size_t(f.length));
    if (f.type != TDbfType::Memo) {
      DecodeFieldInto(f, codePage, raw, out);
      return;
    }
    std::optional<uint32_t> block = ParseMemoBlock(raw);
    if (!block || !memo) {
      out = TValue{};
      return;
    }
    memo->Read(*block, scratch);
    std::string text;
    DecodeText(codePage, scratch, text);
    out = std::move(text);
  }

  TValue Decode(const char* record, int field) {
    TValue v;
    DecodeInto(record, field, v);
    return v;
  }

  // Encodes `values` into `record` (whose flag byte is set by the caller),
  // leaving memo fields blank and their stored texts in `memoTexts`; raises
  // before anything is written when a value does not fit.
  void EncodeFields(const std::vector<TValue>& values, char* record,
                    std::vector<std::string>& memoTexts) {
    // Fewer values than fields is allowed; the missing ones are encoded as null.
    if (values.size() > fields.size())
      throw EDatabaseError(Format("Příliš mnoho hodnot pro tabulku '%s': %u (položek je %u)",
                                  path.c_str(), unsigned(values.size()), unsigned(fields.size())));
    static const TValue kNull;
    memoTexts.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      const TValue& v = i < values.size() ? values[i] : kNull;
      char* dst = record + offsets[i];
      if (fields[i].type == TDbfType::Memo) {
        // Resized only when a memo field exists, so for tables without memos the vector stays
        // empty and WriteMemos does nothing.
        memoTexts.resize(fields.size());
        EncodeMemoText(fields[i], codePage, v, memoTexts[i]);
        // The field stays blank until WriteMemos puts the new block number into it.
        std::memset(dst, ' ', size_t(fields[i].length));
      } else {
        EncodeFieldValue(fields[i], codePage, v, dst);
      }
    }
  }

  // Memo texts go to the .dbt before the record that points at them
  // reaches the disk.
  void WriteMemos(char* record, const std::vector<std::string>& memoTexts) {
    // Empty texts leave the field blank, which DecodeInto reads back as null. Each non-empty text
    // is appended to the `.dbt` as a new block.
    for (size_t i = 0; i < memoTexts.size(); ++i) {
      if (memoTexts[i].empty()) continue;
      RequireMemo();
      WriteMemoBlock(memo->Append(memoTexts[i]), record + offsets[i], fields[i].length);
    }
  }

  // Raises when `record` would repeat a value of a unique one-column index
  // held by a live record other than `self`.
  void CheckUnique(const char* record, uint32_t self) {
    for (const TDbfIndexDef& def : indexes) {
      // Only unique indexes on one non-memo column are enforced; multi-column unique indexes are
      // not checked here.
      if (!def.unique || def.columns.size() != 1) continue;
      int field = FieldOf(def.columns[0]);
      if (field < 0 || fields[size_t(field)].type == TDbfType::Memo) continue;
      std::optional<uint32_t> other =
          Lookup(field).FindOther(record, self, [this](uint32_t r) { return Record(r); });
      if (other) {
        // The value shown in the message is decoded from the candidate record, not from the record
        // that holds it already.
        std::string shown =
            ValueText(DecodeFieldValue(fields[size_t(field)], codePage,
                                       std::string_view(record + offsets[size_t(field)],
                                                        size_t(fields[size_t(field)].length))));
        throw EDatabaseError(Format(
            "Hodnota '%s' položky '%s' se opakuje, tabulka '%s' má na ní jedinečný index '%s'",
            shown.c_str(), fields[size_t(field)].name.c_str(), path.c_str(), def.name.c_str()));
      }
    }
  }

  int FieldOf(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
      if (SameName(fields[i].name, name)) return int(i);
    return -1;
  }

  // Unlike EncodeFields, a memo value goes to the `.dbt` at once. An empty text blanks the field
  // and writes no block.
  void EncodeOne(const TValue& value, int field, char* record) {
    const TDbfField& f = fields[size_t(field)];
    char* dst = record + offsets[size_t(field)];
    if (f.type != TDbfType::Memo) {
      EncodeFieldValue(f, codePage, value, dst);
      return;
    }
    std::string text;
    EncodeMemoText(f, codePage, value, text);
    if (text.empty()) {
      std::memset(dst, ' ', size_t(f.length));
      return;
    }
    RequireMemo();
    WriteMemoBlock(memo->Append(text), dst, f.length);
  }

  void RequireMemo() {
    if (!memo) throw EDatabaseError(Format("Tabulka '%s' nemá soubor memo položek", path.c_str()));
  }

  // Does nothing for closed or read-only tables. Records are written first, then the header. If
  // the header write fails, the records are on disk but not counted, which Open accepts as a table
  // cut short.
  void Flush() {
    if (closed || readOnly) return;
    if (!pending.empty()) {
      // One write for the records and the end byte that follows them.
      pending.push_back(kEofByte);
      // On failure the end byte is removed again, so `pending` holds only whole records and a
      // later Flush can retry the same write.
      try {
        dbf->WriteAt(RecordOffset(flushedCount), pending.data(), pending.size());
      } catch (...) {
        pending.pop_back();
        throw;
      }
      pending.pop_back();
      flushedCount += uint32_t(pending.size() / recordLength);
      pending.clear();
      headerDirty = true;
    }
    if (!headerDirty) return;
    // The count goes to disk only after the records it counts.
    uint8_t h[7];
    TDateTime today = Today();
    // The year is stored as its offset from 1900 in one byte, clamped to 0..255.
    h[0] = uint8_t(std::clamp(today.year - 1900, 0, 255));
    h[1] = uint8_t(today.month);
    h[2] = uint8_t(today.day);
    StoreLE32(h + 3, flushedCount);
    dbf->WriteAt(kDateOfs, h, sizeof h);
    lastUpdate = today;
    headerDirty = false;
    if (truncateTail) {
      // Once the header is current, an end byte is written right after the last counted record and
      // anything beyond it is cut off.
      const uint64_t end = RecordOffset(flushedCount);
      dbf->WriteAt(end, &kEofByte, 1);
      if (dbf->Size() > end + 1) dbf->Truncate(end + 1);
      truncateTail = false;
    }
  }

  std::string PzxPath() { return Sidecar(*fs, path, ".pzx"); }

  void LoadIndexes() {
    std::string p = PzxPath();
    if (!fs->EntryExists(p)) return;
    // The table itself is fine without its index list; a damaged list must
    // not make it unreadable.
    try {
      indexes = ReadIndexDefs(*fs, p);
    } catch (const EPazError& e) {
      // Warnings from several checks build up in one string, each ending in ". ".
      warning += std::string(e.what()) + ". ";
    }
  }

  void SaveIndexes() { WriteIndexDefs(*fs, PzxPath(), indexes); }

  // The first call for a field scans every record and adds the live ones, so it costs a full table
  // read; later calls reuse the built lookup.
  TDbfFieldIndex& Lookup(int field) {
    auto it = lookups.find(field);
    if (it != lookups.end()) return *it->second;
    auto index = std::make_unique<TDbfFieldIndex>(View(field));
    uint32_t n = Count();
    index->Reserve(n);
    for (uint32_t r = 0; r < n; ++r) {
      const char* rec = Record(r);
      if (rec[0] != kDeletedFlag) index->Add(rec, r);
    }
    return *lookups.emplace(field, std::move(index)).first->second;
  }

  void IndexRemove(const char* record, uint32_t r) {
    // Applies to every lookup built so far. Callers pass the record bytes as they were before the
    // change for removal and as they are after it for adding.
    for (auto& [field, index] : lookups) index->Remove(record, r);
  }
  void IndexAdd(const char* record, uint32_t r) {
    for (auto& [field, index] : lookups) index->Add(record, r);
  }
};

TDbfFile::TDbfFile(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

// Close flushes pending appends and the header, so dropping a writable table without calling Close
// may lose an error that this destructor swallows.
TDbfFile::~TDbfFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; callers that care call Close() themselves.
  }
}

std::unique_ptr<TDbfFile> TDbfFile::Open(const std::string& pathIn, TDbfAccess access,
                                         TFileSystem* fsIn) {
  // With no file system given, the program-wide one is used, as in the other static methods.
  TFileSystem& fs = fsIn ? *fsIn : FileSystem();
  auto impl = std::make_unique<TImpl>();
  impl->fs = &fs;
  impl->path = ResolveFileCase(fs, pathIn);
  impl->readOnly = access == TDbfAccess::ReadOnly;
  const std::string& path = impl->path;
  if (!fs.EntryExists(path)) throw EDatabaseError(Format("Tabulka '%s' neexistuje", path.c_str()));
  impl->dbf = fs.Open(path, impl->readOnly ? TOpenMode::Read : TOpenMode::ReadWrite);
  TFile& file = *impl->dbf;

  const uint64_t size = file.Size();
  uint8_t head[kHeaderSize];
  // A table needs at least its 32-byte header plus one more byte.
  if (size < kHeaderSize + 1 || file.ReadAt(0, head, kHeaderSize) != kHeaderSize)
    impl->Corrupt("soubor je příliš krátký");
  impl->version = head[kVersionOfs];
  // Only the low three bits are checked, so 0x03, 0x83 and 0x8B all pass, while 0x30 gives 0 and
  // is refused.
  if ((impl->version & 0x07) != 0x03)
    impl->Corrupt(Format("neznámá verze 0x%02X", impl->version).c_str());
  if (head[kEncryptedOfs] != 0) impl->Corrupt("tabulka je zašifrovaná");
  impl->lastUpdate.year = 1900 + head[kDateOfs];
  impl->lastUpdate.month = head[kDateOfs + 1];
  impl->lastUpdate.day = head[kDateOfs + 2];
  uint32_t count = LoadLE32(head + kCountOfs);
  impl->headerLength = LoadLE16(head + kHeaderLenOfs);
  impl->recordLength = LoadLE16(head + kRecordLenOfs);
  impl->ldid = head[kLdidOfs];
  // The smallest valid header is 32 + 32 + 1 = 65 bytes: one descriptor and the terminator.
  if (impl->headerLength < kHeaderSize + kDescriptorSize + 1)
    impl->Corrupt("chybná délka hlavičky");
  if (impl->headerLength > size) impl->Corrupt("hlavička je delší než soubor");
  // A record needs at least the flag byte and one byte of data.
  if (impl->recordLength < 2) impl->Corrupt("chybná délka záznamu");

  std::vector<uint8_t> header(impl->headerLength);
  if (file.ReadAt(0, header.data(), header.size()) != header.size())
    impl->Corrupt("soubor je příliš krátký");

  // Field descriptors run up to the terminator; some writers leave it out or
  // pad the header, so the header length bounds the walk.
  uint32_t offset = 1;
  bool terminated = false;
  for (size_t pos = kHeaderSize; pos < header.size(); pos += kDescriptorSize) {
    if (header[pos] == kTerminator || header[pos] == kOldTerminator) {
      terminated = true;
      break;
    }
    if (pos + kDescriptorSize > header.size()) impl->Corrupt("neúplný popis položky");
    const uint8_t* d = header.data() + pos;
    size_t nameLen = 0;
    while (nameLen < kNameSize && d[kNameOfs + nameLen] != 0) ++nameLen;
    std::string rawName(reinterpret_cast<const char*>(d + kNameOfs), nameLen);
    while (!rawName.empty() && rawName.back() == ' ') rawName.pop_back();
    if (rawName.empty()) impl->Corrupt("položka bez názvu");
    TDbfField f;
    f.name = std::move(rawName);  // decoded once the code page is known
    std::string shown;
    // The code page is not known yet, so names in error messages are shown as if they were 1250.
    DecodeText(TDbfCodePage::Cp1250, f.name, shown);
    char type = char(d[kTypeOfs]);
    if (!KnownType(type))
      impl->Corrupt(Format("položka '%s' má nepodporovaný typ '%c'", shown.c_str(),
                           (type >= 32 && type < 127) ? type : '?')
                        .c_str());
    f.type = TDbfType(type);
    f.length = d[kLengthOfs];
    // Decimals are read only for numeric types; other types get 0 whatever the byte holds.
    f.decimals = (f.type == TDbfType::Numeric || f.type == TDbfType::Float) ? d[kDecimalsOfs] : 0;
    if (f.length == 0)
      impl->Corrupt(Format("položka '%s' má nulovou délku", shown.c_str()).c_str());
    if (f.type == TDbfType::Date && f.length != 8)
      impl->Corrupt(Format("datová položka '%s' nemá délku 8", shown.c_str()).c_str());
    // Offsets start at 1, after the deletion flag.
    impl->offsets.push_back(offset);
    offset += uint32_t(f.length);
    impl->fields.push_back(std::move(f));
  }
  if (impl->fields.empty()) impl->Corrupt("tabulka nemá žádnou položku");
  // Extra bytes after the fields are tolerated with a warning; fields that run past the record
  // length are not.
  if (offset > impl->recordLength) impl->Corrupt("položky jsou delší než záznam");
  if (!terminated) impl->warning += "Hlavička nemá ukončovací znak. ";
  if (offset < impl->recordLength) impl->warning += "Záznam je delší než součet položek. ";

  // Never trust the count beyond what the file holds: a header that claims
  // more records than there are bytes would send readers past the end.
  const uint64_t room = (size - impl->headerLength) / impl->recordLength;
  // Such a table is damaged, not merely cut short by a killed writer (whose
  // header never counts records it has not written): it is shown as it is and
  // never written, so nothing more of it is lost.
  if (count > room) {
    impl->warning += Format("Hlavička uvádí %u záznamů, soubor jich obsahuje %u. ", unsigned(count),
                            unsigned(room));
    count = uint32_t(room);
    if (!impl->readOnly) {
      impl->warning += "Poškozená tabulka je otevřena jen pro čtení. ";
      impl->readOnly = true;
      // The writable handle is replaced by a read-only one, so nothing can be written through it
      // afterwards.
      impl->dbf = fs.Open(path, TOpenMode::Read);
    }
  }
  impl->flushedCount = count;
  const uint64_t dataEnd = impl->RecordOffset(count);
  // One byte after the data, the end marker, is expected. For example, 18 records ending at 997 in
  // a 999-byte file leave one extra byte and a warning.
  if (size > dataEnd + 1) {
    impl->warning += "Za posledním záznamem jsou nadbytečná data. ";
    impl->truncateTail = !impl->readOnly;
  }

  // Code page: the .cpg first, then the language driver byte.
  std::string cpgPath = Sidecar(fs, path, ".cpg");
  bool fromCpg = false;
  if (fs.EntryExists(cpgPath)) {
    auto cpg = fs.Open(cpgPath, TOpenMode::Read);
    char buf[128];
    // Only the first 128 bytes are read; the name must be on the first line.
    size_t n = cpg->ReadAt(0, buf, sizeof buf);
    std::string_view text(buf, n);
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // An empty or blank `.cpg` falls back to the driver byte. A name that is not recognized makes
    // Open fail, whereas an unknown driver byte only warns.
    bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    if (!blank) {
      std::optional<TDbfCodePage> cp = CodePageFromCpg(line);
      if (!cp)
        throw EDatabaseError(Format("Neznámá znaková sada '%s' v souboru '%s'",
                                    std::string(line.substr(0, 40)).c_str(), cpgPath.c_str()));
      impl->codePage = *cp;
      fromCpg = true;
    }
  }
  if (!fromCpg) {
    std::optional<TDbfCodePage> cp = CodePageFromLdid(impl->ldid);
    if (!cp)
      impl->warning +=
          Format("Neznámý jazykový ovladač 0x%02X, text se čte ve znakové sadě 1250. ", impl->ldid);
    impl->codePage = cp.value_or(TDbfCodePage::Cp1250);
  }

  // Names kept raw from the descriptors are decoded now that the code page is known.
  for (TDbfField& f : impl->fields) {
    std::string raw = std::move(f.name);
    DecodeText(impl->codePage, raw, f.name);
  }

  bool hasMemo = std::any_of(impl->fields.begin(), impl->fields.end(),
                             [](const TDbfField& f) { return f.type == TDbfType::Memo; });
  if (hasMemo) {
    std::string dbtPath = Sidecar(fs, path, ".dbt");
    if (!fs.EntryExists(dbtPath))
      throw EDatabaseError(
          Format("Chybí soubor memo položek '%s' tabulky '%s'", dbtPath.c_str(), path.c_str()));
    // The last argument tells the memo reader that the table has the dBase III memo version byte.
    impl->memo = TDbtMemo::Open(fs, dbtPath, impl->readOnly, impl->version == kVersionDb3Memo);
  }
  impl->LoadIndexes();
  return std::unique_ptr<TDbfFile>(new TDbfFile(std::move(impl)));
}

std::unique_ptr<TDbfFile> TDbfFile::Create(const std::string& pathIn,
                                           const std::vector<TDbfField>& fieldsIn,
                                           const TDbfCreateOptions& options) {
  // Any existing table and its sidecars at this path are removed below, so Create overwrites them.
  TFileSystem& fs = options.fs ? *options.fs : FileSystem();
  std::string path = ResolveFileCase(fs, pathIn);
  std::vector<std::string> storedNames;
  // The structure is checked before anything on disk is touched, so a rejected structure leaves
  // any existing table in place.
  std::vector<TDbfField> fields = CheckedStructure(fieldsIn, path, options.codePage, storedNames);
  bool hasMemo = std::any_of(fields.begin(), fields.end(),
                             [](const TDbfField& f) { return f.type == TDbfType::Memo; });
  Drop(path, &fs);

  auto impl = std::make_unique<TImpl>();
  impl->fs = &fs;
  impl->path = path;
  impl->readOnly = false;
  impl->version = hasMemo ? kVersionDb4Memo : kVersionPlain;
  impl->ldid = LdidOfCodePage(options.codePage);
  impl->codePage = options.codePage;
  impl->lastUpdate = Today();
  // Three fields give 32 + 96 + 1 = 129 bytes.
  impl->headerLength = uint32_t(kHeaderSize + kDescriptorSize * fields.size() + 1);
  uint32_t offset = 1;
  for (const TDbfField& f : fields) {
    impl->offsets.push_back(offset);
    offset += uint32_t(f.length);
  }
  impl->recordLength = offset;
  impl->fields = fields;

  // One byte past the header holds the end marker that follows zero records.
  std::vector<uint8_t> header(impl->headerLength + 1, 0);
  header[kVersionOfs] = impl->version;
  header[kDateOfs] = uint8_t(impl->lastUpdate.year - 1900);
  header[kDateOfs + 1] = uint8_t(impl->lastUpdate.month);
  header[kDateOfs + 2] = uint8_t(impl->lastUpdate.day);
  StoreLE32(&header[kCountOfs], 0);
  StoreLE16(&header[kHeaderLenOfs], uint16_t(impl->headerLength));
  StoreLE16(&header[kRecordLenOfs], uint16_t(impl->recordLength));
  header[kLdidOfs] = impl->ldid;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &header[kHeaderSize + i * kDescriptorSize];
    std::memcpy(d + kNameOfs, storedNames[i].data(), storedNames[i].size());
    d[kTypeOfs] = uint8_t(fields[i].type);
    d[kLengthOfs] = uint8_t(fields[i].length);
    d[kDecimalsOfs] = uint8_t(fields[i].decimals);
  }
  header[impl->headerLength - 1] = kTerminator;
  header[impl->headerLength] = uint8_t(kEofByte);

  // The .dbt and .cpg come first: a .dbf that exists is a complete table.
  // Whatever a failure leaves half-made is removed again.
  try {
    if (hasMemo) impl->memo = TDbtMemo::Create(fs, Sidecar(fs, path, ".dbt"), StemOf(path));
    if (options.writeCpg) {
      auto cpg = fs.Open(Sidecar(fs, path, ".cpg"), TOpenMode::Create);
      std::string text = CpgTextOf(options.codePage);
      cpg->WriteAt(0, text.data(), text.size());
    }
    impl->dbf = fs.Open(path, TOpenMode::Create);
    impl->dbf->WriteAt(0, header.data(), header.size());
  } catch (const EPazError&) {
    // Resetting impl closes any handles opened so far before Drop removes their files.
    impl.reset();
    try {
      Drop(path, &fs);
    } catch (const EPazError&) {
      // The first error is the one to report.
    }
    throw;
  }
  return std::unique_ptr<TDbfFile>(new TDbfFile(std::move(impl)));
}

void TDbfFile::Drop(const std::string& pathIn, TFileSystem* fsIn) {
  TFileSystem& fs = fsIn ? *fsIn : FileSystem();
  std::string path = ResolveFileCase(fs, pathIn);
  // The sidecars go first and the `.dbf` last, matching the rule in Create that an existing `.dbf`
  // is a complete table.
  for (const char* ext : {".dbt", ".cpg", ".pzx"}) {
    std::string side = Sidecar(fs, path, ext);
    fs.Remove(side);
  }
  fs.Remove(path);
}

bool TDbfFile::Exists(const std::string& path, TFileSystem* fsIn) {
  TFileSystem& fs = fsIn ? *fsIn : FileSystem();
  return fs.EntryExists(ResolveFileCase(fs, path));
}

std::string TDbfFile::TablePath(const std::string& dir, std::string_view table, TFileSystem* fsIn) {
  TFileSystem& fs = fsIn ? *fsIn : FileSystem();
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path += table;
  // ".dbf" is added only when the name has no `.dbf` extension already: "T" gives "dir/T.dbf",
  // "T.DBF" is kept, and "T.txt" gives "T.txt.dbf".
  if (StemOf(path) == path) path += ".dbf";
  return ResolveFileCase(fs, path);
}

void TDbfFile::Restructure(const std::string& pathIn, const std::vector<TDbfField>& fieldsIn,
                           const std::vector<int>& sourceOf, TFileSystem* fsIn) {
  TFileSystem& fs = fsIn ? *fsIn : FileSystem();
  std::string path = ResolveFileCase(fs, pathIn);
  if (sourceOf.size() != fieldsIn.size())
    throw EDatabaseError(
        Format("Chybné přiřazení položek při změně struktury tabulky '%s'", path.c_str()));

  auto old = Open(path, TDbfAccess::ReadOnly, &fs);
  std::vector<std::string> storedNames;
  // New names are checked against the old table's code page, which the rebuilt table keeps.
  const std::vector<TDbfField> fields =
      CheckedStructure(fieldsIn, path, old->CodePage(), storedNames);
  for (int s : sourceOf)
    if (s >= int(old->Fields().size()))
      throw EDatabaseError(
          Format("Chybné přiřazení položek při změně struktury tabulky '%s'", path.c_str()));

  const std::string stem = StemOf(path);
  // The temporary table sits beside the original, so the renames below stay within one directory.
  const std::string tmpPath = stem + ".pzt.dbf";
  TDbfCreateOptions options;
  options.codePage = old->CodePage();
  options.fs = &fs;
  try {
    auto fresh = Create(tmpPath, fields, options);
    TImpl& o = *old->impl_;
    TImpl& n = *fresh->impl_;
    // The new .dbt starts as a copy of the old one, and memo columns that
    // stay memo columns keep their block numbers. The old .dbf therefore
    // reads right with the new .dbt too, which closes the gap between the
    // two renames below.
    const bool reuseMemo = o.memo && n.memo && o.version != kVersionDb3Memo;
    if (reuseMemo) o.memo->CopyTo(*n.memo);
    // A memo column mapped from a memo column when the `.dbt` is reused: its block number is
    // copied and its text is not rewritten.
    auto kept = [&](size_t i) {
      return reuseMemo && sourceOf[i] >= 0 && fields[i].type == TDbfType::Memo &&
             o.fields[size_t(sourceOf[i])].type == TDbfType::Memo;
    };
    std::vector<TValue> in, out(fields.size());
    std::string record(n.recordLength, ' ');
    for (uint32_t r = 0; r < old->RecordCount(); ++r) {
      // Deleted records are dropped, so record numbers after the first deleted one change.
      if (old->IsDeleted(r)) continue;
      old->ReadRecord(r, in);
      for (size_t i = 0; i < fields.size(); ++i)
        out[i] = (sourceOf[i] < 0 || kept(i)) ? TValue{} : in[size_t(sourceOf[i])];
      n.EncodeFields(out, record.data(), n.memoTexts);
      const char* from = o.Record(r);
      for (size_t i = 0; i < fields.size(); ++i) {
        if (!kept(i)) continue;
        const size_t j = size_t(sourceOf[i]);
        std::optional<uint32_t> block =
            ParseMemoBlock(std::string_view(from + o.offsets[j], size_t(o.fields[j].length)));
        // A blank or unparsable old block number leaves the new field blank.
        if (block) WriteMemoBlock(*block, record.data() + n.offsets[i], fields[i].length);
      }
      n.WriteMemos(record.data(), n.memoTexts);
      if (n.pending.size() + record.size() > kAppendFlushBytes) n.Flush();
      // Records go straight into `pending`, bypassing Append, so no uniqueness checks or lookups
      // are involved while copying.
      n.pending += record;
    }
    fresh->Sync();
    fresh->Close();
  } catch (...) {
    // On any failure only the temporary table is removed; the original has not been touched yet.
    Drop(tmpPath, &fs);
    throw;
  }

  // Index definitions whose columns all survive stay with the table.
  std::vector<TDbfIndexDef> kept;
  for (const TDbfIndexDef& def : old->Indexes()) {
    bool ok = std::all_of(def.columns.begin(), def.columns.end(), [&](const std::string& c) {
      return std::any_of(fields.begin(), fields.end(),
                         [&](const TDbfField& f) { return SameName(f.name, c); });
    });
    if (ok) kept.push_back(def);
  }
  // The old table must be closed before its files are renamed over.
  old.reset();

  // The .dbf is renamed last: until then the old table is whole; the
  // sidecars that change with it go just before.
  bool hasMemo = std::any_of(fields.begin(), fields.end(),
                             [](const TDbfField& f) { return f.type == TDbfType::Memo; });
  std::string dbt = Sidecar(fs, path, ".dbt");
  if (hasMemo) fs.Rename(Sidecar(fs, tmpPath, ".dbt"), dbt);
  std::string tmpCpg = Sidecar(fs, tmpPath, ".cpg");
  if (fs.EntryExists(tmpCpg)) fs.Rename(tmpCpg, Sidecar(fs, path, ".cpg"));
  fs.Rename(tmpPath, path);
  // A `.dbt` left from an old memo column is removed when no memo column remains.
  if (!hasMemo) fs.Remove(dbt);
  std::string pzx = Sidecar(fs, path, ".pzx");
  // An empty list removes the `.pzx`, so a table with no indexes has no `.pzx` file.
  if (kept.empty())
    fs.Remove(pzx);
  else
    WriteIndexDefs(fs, pzx, kept);
}

void TDbfFile::Close() {
  // If Flush throws, `closed` stays false and the handles stay open, so Close can be called again.
  if (!impl_ || impl_->closed) return;
  impl_->Flush();
  impl_->closed = true;
  impl_->dbf.reset();
  impl_->memo.reset();
  impl_->lookups.clear();
}

const std::string& TDbfFile::Path() const { return impl_->path; }
const std::vector<TDbfField>& TDbfFile::Fields() const { return impl_->fields; }
bool TDbfFile::ReadOnly() const { return impl_->readOnly; }
TDbfCodePage TDbfFile::CodePage() const { return impl_->codePage; }
uint8_t TDbfFile::LanguageDriver() const { return impl_->ldid; }
uint8_t TDbfFile::Version() const { return impl_->version; }
TDateTime TDbfFile::LastUpdate() const { return impl_->lastUpdate; }
const std::string& TDbfFile::Warning() const { return impl_->warning; }
uint32_t TDbfFile::RecordCount() const { return impl_->Count(); }

int TDbfFile::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < impl_->fields.size(); ++i)
    if (SameName(impl_->fields[i].name, name)) return int(i);
  return -1;
}

bool TDbfFile::IsDeleted(uint32_t record) {
  impl_->CheckRecord(record);
  // Pending records are included; the flag byte alone decides.
  return impl_->Record(record)[0] == kDeletedFlag;
}

TValue TDbfFile::GetValue(uint32_t record, int field) {
  impl_->CheckRecord(record);
  impl_->CheckField(field);
  return impl_->Decode(impl_->Record(record), field);
}

void TDbfFile::ReadRecord(uint32_t record, std::vector<TValue>& values) {
  impl_->CheckRecord(record);
  values.resize(impl_->fields.size());
  for (size_t i = 0; i < impl_->fields.size(); ++i) {
    // Decode may read the .dbt but never the .dbf, so the pointer stays valid.
    impl_->DecodeInto(impl_->Record(record), int(i), values[i]);
  }
}

uint32_t TDbfFile::Append(const std::vector<TValue>& values) {
  TImpl& d = *impl_;
  d.CheckWritable();
  std::string record(d.recordLength, ' ');
  d.EncodeFields(values, record.data(), d.memoTexts);
  // The flag is set after EncodeFields, which writes only from the field offsets on.
  record[0] = kLiveFlag;
  uint32_t r = d.Count();
  // UINT32_MAX is refused because the returned record number and Count() could no longer both fit
  // in 32 bits.
  if (r == UINT32_MAX) throw EDatabaseError(Format("Tabulka '%s' je plná", d.path.c_str()));
  // The uniqueness check comes before any write, so a duplicate leaves the table, the `.dbt` and
  // the lookups unchanged.
  d.CheckUnique(record.data(), r);
  // A full buffer goes out before this record joins it, so a failed write
  // leaves this record unappended rather than half-reported.
  if (d.pending.size() + record.size() > kAppendFlushBytes) d.Flush();
  d.WriteMemos(record.data(), d.memoTexts);
  d.pending += record;
  d.IndexAdd(record.data(), r);
  return r;
}

bool TDbfFile::StoresAlike(int field, const TDbfFile& from, int fromField) const {
  // True when field bytes can be copied between the tables unchanged: same type, length and
  // decimals, not a memo, and for text the same code page.
  const TImpl& d = *impl_;
  const TImpl& s = *from.impl_;
  if (field < 0 || size_t(field) >= d.fields.size() || fromField < 0 || size_t(fromField) >= s.fields.size())
    return false;
  const TDbfField& a = d.fields[size_t(field)];
  const TDbfField& b = s.fields[size_t(fromField)];
  return a.type == b.type && a.length == b.length && a.decimals == b.decimals && a.type != TDbfType::Memo &&
         (a.type != TDbfType::Char || d.codePage == s.codePage);
}

uint32_t TDbfFile::AppendCopies(TDbfFile& from, const std::vector<int>& sourceOf) {
  TImpl& d = *impl_;
  TImpl& s = *from.impl_;
  d.CheckWritable();
  if (&from == this) throw EDatabaseError(Format("Tabulku '%s' nelze kopírovat do sebe", d.path.c_str()));
  if (sourceOf.size() != d.fields.size())
    throw EDatabaseError(Format("Záznam tabulky '%s' nelze zkopírovat do '%s': %u položek místo %u",
                                s.path.c_str(), d.path.c_str(), unsigned(sourceOf.size()),
                                unsigned(d.fields.size())));
  // Every mapped field is checked before the first record is copied, so a mismatch appends
  // nothing.
  for (size_t i = 0; i < sourceOf.size(); ++i)
    if (sourceOf[i] >= 0 && !StoresAlike(int(i), from, sourceOf[i]))
      throw EDatabaseError(Format("Položku '%s' tabulky '%s' nelze zkopírovat bez převodu",
                                  d.fields[i].name.c_str(), d.path.c_str()));
  // The fields not copied are the same empty bytes in every record.
  std::string empty(d.recordLength, ' ');
  empty[0] = kLiveFlag;
  for (size_t i = 0; i < sourceOf.size(); ++i)
    if (sourceOf[i] < 0) d.EncodeOne(TValue{}, int(i), empty.data());
  std::string copy;
  uint32_t appended = 0;
  for (uint32_t record = 0; record < s.Count(); ++record) {
    const char* src = s.Record(record);
    // Deleted source records are skipped; the return value counts only the records actually
    // appended.
    if (src[0] == kDeletedFlag) continue;
    copy = empty;
    for (size_t i = 0; i < sourceOf.size(); ++i)
      if (sourceOf[i] >= 0)
        std::memcpy(copy.data() + d.offsets[i], src + s.offsets[size_t(sourceOf[i])], size_t(d.fields[i].length));
    // Each copy goes through the same full check, flush and lookup steps as Append.
    const uint32_t r = d.Count();
    if (r == UINT32_MAX) throw EDatabaseError(Format("Tabulka '%s' je plná", d.path.c_str()));
    d.CheckUnique(copy.data(), r);
    if (d.pending.size() + copy.size() > kAppendFlushBytes) d.Flush();
    d.pending += copy;
    d.IndexAdd(copy.data(), r);
    ++appended;
  }
  return appended;
}

void TDbfFile::Update(uint32_t record, const std::vector<TValue>& values) {
  TImpl& d = *impl_;
  d.CheckWritable();
  d.CheckRecord(record);
  // The record is copied because Record() returns a pointer that CheckUnique or StoreRecord may
  // invalidate.
  std::string old(d.Record(record), d.recordLength);
  std::string fresh(d.recordLength, ' ');
  d.EncodeFields(values, fresh.data(), d.memoTexts);
  // The deletion flag is kept, so updating a deleted record does not bring it back.
  fresh[0] = old[0];
  // Deleted records are not in any lookup, so they are neither checked for uniqueness nor
  // re-indexed.
  if (old[0] != kDeletedFlag) d.CheckUnique(fresh.data(), record);
  d.WriteMemos(fresh.data(), d.memoTexts);
  d.StoreRecord(record, fresh.data());
  if (old[0] != kDeletedFlag) {
    d.IndexRemove(old.data(), record);
    d.IndexAdd(fresh.data(), record);
  }
}

void TDbfFile::UpdateField(uint32_t record, int field, const TValue& value) {
  TImpl& d = *impl_;
  d.CheckWritable();
  d.CheckRecord(record);
  d.CheckField(field);
  std::string old(d.Record(record), d.recordLength);
  std::string fresh = old;
  // For a memo field the new text goes to the `.dbt` here, before the uniqueness check runs.
  d.EncodeOne(value, field, fresh.data());
  if (old[0] != kDeletedFlag) d.CheckUnique(fresh.data(), record);
  d.StoreRecord(record, fresh.data());
  if (old[0] != kDeletedFlag) {
    d.IndexRemove(old.data(), record);
    d.IndexAdd(fresh.data(), record);
  }
}

void TDbfFile::Delete(uint32_t record) {
  TImpl& d = *impl_;
  d.CheckWritable();
  d.CheckRecord(record);
  std::string rec(d.Record(record), d.recordLength);
  // Deleting a deleted record does nothing.
  if (rec[0] == kDeletedFlag) return;
  std::string live = rec;
  rec[0] = kDeletedFlag;
  d.StoreRecord(record, rec.data());
  // The lookups are updated with the live copy, because the field bytes that key them are the same
  // in both copies.
  d.IndexRemove(live.data(), record);
}

void TDbfFile::Undelete(uint32_t record) {
  TImpl& d = *impl_;
  d.CheckWritable();
  d.CheckRecord(record);
  std::string rec(d.Record(record), d.recordLength);
  if (rec[0] != kDeletedFlag) return;
  rec[0] = kLiveFlag;
  // A record that comes back to life rejoins the unique indexes, so it is checked first.
  d.CheckUnique(rec.data(), record);
  d.StoreRecord(record, rec.data());
  d.IndexAdd(rec.data(), record);
}

std::string TDbfFile::RawRecord(uint32_t record) {
  TImpl& d = *impl_;
  d.CheckRecord(record);
  return std::string(d.Record(record), d.recordLength);
}

void TDbfFile::RestoreRawRecord(uint32_t record, std::string_view bytes) {
  TImpl& d = *impl_;
  d.CheckWritable();
  d.CheckRecord(record);
  if (bytes.size() != d.recordLength)
    throw EDatabaseError(Format("Záznam %u tabulky '%s' nelze obnovit: chybná délka",
                                unsigned(record), d.path.c_str()));
  // The bytes are stored unchecked, deletion flag included, so lookups can no longer be kept in
  // step record by record.
  d.StoreRecord(record, bytes.data());
  d.lookups.clear();  // rebuilt from the records on the next use
}

void TDbfFile::Flush() {
  impl_->CheckOpen();
  impl_->Flush();
}

void TDbfFile::Sync() {
  impl_->CheckOpen();
  impl_->Flush();
  // For read-only tables Flush did nothing and there is nothing to sync.
  if (impl_->readOnly) return;
  if (impl_->memo) impl_->memo->Sync();
  impl_->dbf->Sync();
}

std::optional<uint32_t> TDbfFile::Locate(int field, const TValue& value) {
  TImpl& d = *impl_;
  d.CheckOpen();
  d.CheckField(field);
  // Memo fields have no lookup: live records are decoded one by one and compared until the first
  // match.
  if (d.fields[size_t(field)].type == TDbfType::Memo) {
    uint32_t n = d.Count();
    for (uint32_t r = 0; r < n; ++r) {
      if (d.Record(r)[0] == kDeletedFlag) continue;
      if (d.Decode(d.Record(r), field) == value) return r;
    }
    return std::nullopt;
  }
  TDbfFieldIndex& index = d.Lookup(field);
  std::optional<TDbfFieldIndex::TKey> key = index.KeyOfValue(value);
  // A value that the field could not hold as a key cannot be in it, so none is returned.
  if (!key) return std::nullopt;
  return index.Find(*key, [&](uint32_t r) { return d.Record(r); });
}

const std::vector<TDbfIndexDef>& TDbfFile::Indexes() const { return impl_->indexes; }

void TDbfFile::CreateIndex(const TDbfIndexDef& def) {
  TImpl& d = *impl_;
  d.CheckWritable();
  if (def.name.empty()) throw EDatabaseError("Index musí mít název");
  for (const TDbfIndexDef& e : d.indexes)
    if (SameName(e.name, def.name))
      throw EDatabaseError(
          Format("Index '%s' tabulky '%s' už existuje", def.name.c_str(), d.path.c_str()));
  if (def.columns.empty())
    throw EDatabaseError(Format("Index '%s' nemá žádnou položku", def.name.c_str()));
  std::vector<int> columns;
  for (const std::string& c : def.columns) {
    int f = FieldIndex(c);
    if (f < 0)
      throw EDatabaseError(Format("Položka '%s' indexu '%s' v tabulce '%s' neexistuje", c.c_str(),
                                  def.name.c_str(), d.path.c_str()));
    columns.push_back(f);
  }
  // Existing duplicates are checked only for the kind of index CheckUnique enforces. Other unique
  // indexes are stored without a check.
  if (def.unique && columns.size() == 1 && d.fields[size_t(columns[0])].type != TDbfType::Memo) {
    std::optional<uint32_t> dup =
        d.Lookup(columns[0]).FirstDuplicate([&](uint32_t r) { return d.Record(r); });
    if (dup)
      throw EDatabaseError(
          Format("Položka '%s' tabulky '%s' obsahuje opakované hodnoty, jedinečný index '%s' nelze "
                 "vytvořit",
                 def.columns[0].c_str(), d.path.c_str(), def.name.c_str()));
  }
  d.indexes.push_back(def);
  // The `.pzx` is rewritten with the new definition before the lookup is built.
  d.SaveIndexes();
  // The lookup for the first column is built now, so the full scan happens here rather than on the
  // next write.
  if (d.fields[size_t(columns[0])].type != TDbfType::Memo) d.Lookup(columns[0]);
}

void TDbfFile::DropIndex(std::string_view name) {
  TImpl& d = *impl_;
  d.CheckWritable();
  auto it = std::find_if(d.indexes.begin(), d.indexes.end(),
                         [&](const TDbfIndexDef& e) { return SameName(e.name, name); });
  if (it == d.indexes.end())
    throw EDatabaseError(
        Format("Index '%s' tabulky '%s' neexistuje", std::string(name).c_str(), d.path.c_str()));
  d.indexes.erase(it);
  // Removing the last index deletes the `.pzx`. Lookups already built stay in memory.
  if (d.indexes.empty())
    d.fs->Remove(d.PzxPath());
  else
    d.SaveIndexes();
}

}  // namespace paz::db
