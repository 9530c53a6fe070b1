// In-memory lookup of records by one field's value, and the .pzx file that
// remembers the indexes created on a table. Internal to the dBase engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

  // Room for `records` entries without growing.
  void Reserve(size_t records) { table_.Reserve(records); }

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

  // Open addressing with linear probing over (code, record) pairs: two
  // words per slot and no allocation per record, which matters when a
  // million records are filed at once.
  class TCodeTable {
   public:
    void Reserve(size_t entries);
    void Insert(uint64_t code, uint32_t r);
    void Erase(uint64_t code, uint32_t r);
    template <class F>
    void ForEach(uint64_t code, F&& f) const {
      if (slots_.empty()) return;
      for (size_t i = Home(code);; i = (i + 1) & mask_) {
        const TSlot& s = slots_[i];
        if (s.record == kEmpty) return;
        if (s.record != kErased && s.code == code) f(s.record);
      }
    }
    template <class F>
    void ForAll(F&& f) const {
      for (const TSlot& s : slots_)
        if (s.record != kEmpty && s.record != kErased) f(s.code, s.record);
    }

   private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static constexpr uint32_t kErased = UINT32_MAX - 1;
    struct TSlot {
      uint64_t code;
      uint32_t record;
    };
    size_t Home(uint64_t code) const;
    void Rehash(size_t capacity);

    std::vector<TSlot> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;  // live and erased slots
  };

  TDbfFieldView view_;
  bool text_;
  TCodeTable table_;
};

// The .pzx text file: a first line "PZX 1", then one line per index:
// name, tab, "U" (unique) or "-", tab, columns separated by ';'.
std::vector<TDbfIndexDef> ReadIndexDefs(TFileSystem& fs, const std::string& path);
// Written beside under a temporary name and renamed over the old file.
void WriteIndexDefs(TFileSystem& fs, const std::string& path,
                    const std::vector<TDbfIndexDef>& defs);

}  // namespace paz::db
