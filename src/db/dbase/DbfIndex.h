// In-memory lookup of records by one field's value, and the .pzx file that
// remembers the indexes created on a table. Internal to the dBase engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/dbase/DbfFile.h"
#include "db/dbase/DbfValues.h"

namespace paz::db {

// Live records by the value of one field. Each record is filed under a
// 64-bit key: for numbers, dates and logicals the value itself (numbers by
// value, so " 1.0" and "1" meet), for text a hash of the stored bytes
// (trailing blanks cut), checked against the record on a hit. Memory stays
// at a few words per record whatever the field width.
class TDbfFieldIndex {
 public:
  using TFetch = std::function<const char*(uint32_t)>;

  struct TKey {
    uint64_t code = 0;
    std::string text;  // the stored text, for text fields only
  };

  explicit TDbfFieldIndex(TDbfFieldView view);

  void Add(const char* record, uint32_t r);
  void Remove(const char* record, uint32_t r);
  // The key `value` would have once stored; none when it could not be stored
  // in the field (and so matches nothing).
  std::optional<TKey> KeyOfValue(const TValue& value) const;
  // The lowest record with this key.
  std::optional<uint32_t> Find(const TKey& key, const TFetch& fetch) const;
  // A record other than `self` with the same non-null key as `record`.
  std::optional<uint32_t> FindOther(const char* record, uint32_t self, const TFetch& fetch) const;
  // A record whose non-null key an earlier record already has.
  std::optional<uint32_t> FirstDuplicate(const TFetch& fetch) const;

 private:
  TKey KeyOfRaw(std::string_view raw) const;
  TKey KeyOfRecord(const char* record) const;

  TDbfFieldView view_;
  bool text_;
  std::unordered_multimap<uint64_t, uint32_t> map_;
};

// The .pzx text file: a first line "PZX 1", then one line per index:
// name, tab, "U" (unique) or "-", tab, columns separated by ';'.
std::vector<TDbfIndexDef> ReadIndexDefs(TFileSystem& fs, const std::string& path);
// Written beside under a temporary name and renamed over the old file.
void WriteIndexDefs(TFileSystem& fs, const std::string& path, const std::vector<TDbfIndexDef>& defs);

}  // namespace paz::db
