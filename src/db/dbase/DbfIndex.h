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

// Live records by the key of one field: text as stored (trailing blanks
// cut), numbers by value, dates and logicals normalised. The map holds only
// hashes and record numbers; candidates are checked against the record, so
// memory stays at a few words per record whatever the field width.
class TDbfFieldIndex {
 public:
  using TFetch = std::function<const char*(uint32_t)>;

  explicit TDbfFieldIndex(TDbfFieldView view) : view_(view) {}

  void Add(const char* record, uint32_t r);
  void Remove(const char* record, uint32_t r);
  // The key `value` would have once stored; none when it could not be stored
  // in the field (and so matches nothing).
  std::optional<std::string> KeyOfValue(const TValue& value) const;
  // The lowest record with this key.
  std::optional<uint32_t> Find(const std::string& key, const TFetch& fetch) const;
  // A record whose non-null key an earlier record already has.
  std::optional<uint32_t> FirstDuplicate(const TFetch& fetch) const;

 private:
  std::string KeyOfRecord(const char* record) const;
  std::string KeyOfRaw(std::string_view raw) const;

  TDbfFieldView view_;
  std::unordered_multimap<size_t, uint32_t> map_;
};

// The .pzx text file: a first line "PZX 1", then one line per index:
// name, tab, "U" (unique) or "-", tab, columns separated by ';'.
std::vector<TDbfIndexDef> ReadIndexDefs(TFileSystem& fs, const std::string& path);
// Written beside under a temporary name and renamed over the old file.
void WriteIndexDefs(TFileSystem& fs, const std::string& path, const std::vector<TDbfIndexDef>& defs);

}  // namespace paz::db
