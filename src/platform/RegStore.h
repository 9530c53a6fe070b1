// The registry store behind TRegistry: one hive held in memory, its text form
// (the registry's export format, UTF-8 here), and the locked, atomic update
// of its file.
//
// Text form, line by line:
//   Windows Registry Editor Version 5.00       header (REGEDIT4 also read)
//   [HKEY_CURRENT_USER\Software\VELMO]          a key, full path from the hive
//   "Name"="text"                               text value; \\ and \" escaped
//   @="text"                                    the key's default value
//   "N"=dword:0000000a                          any other type: kept verbatim,
//   "B"=hex(2):41,00,\                          continuation lines included
//     00,00
//   "Gone"=-   [-HKEY_...\Key]                  deletions, applied on reading
// Comments and lines that cannot be read are kept verbatim where they stood.
// A text with control characters is written as hex(1) (UTF-16LE), which is
// read back as text, as is hex(2). Files starting with a UTF-16LE byte-order
// mark (as exported on Windows) are read too.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace paz::regstore {

struct TEntry {
  bool isValue = false;  // false: a line kept verbatim (comment, unreadable)
  std::string name;      // value name; "" is the default value
  bool isText = false;   // a text value: `data` holds the text itself
  std::string data;      // text, or the raw data after "=" of another type;
                         // for a verbatim line, the line
};

struct TKey {
  std::string path;  // full path, hive name first: HKEY_CURRENT_USER\Software
  std::vector<TEntry> entries;
};

class THiveData {
 public:
  static THiveData Parse(std::string_view fileText);
  std::string Serialize() const;

  // Keys by full path, compared without regard to case.
  TKey* FindKey(std::string_view fullPath);
  const TKey* FindKey(std::string_view fullPath) const;
  // True when the key has a section of its own or any key below it has one.
  bool KeyExists(std::string_view fullPath) const;
  TKey& CreateKey(std::string_view fullPath);
  void DeleteKey(std::string_view fullPath);  // with every key below it

  std::vector<std::string> preamble;  // verbatim lines before the first key
  std::vector<TKey> keys;             // in file order

 private:
  // Positions in `keys` by folded path, so that a store of many keys parses
  // in linear time. Rebuilt when `keys` changed behind it.
  size_t Position(const std::string& folded);
  std::unordered_map<std::string, size_t> index_;
  size_t indexedCount_ = 0;
};

TEntry* FindValue(TKey& key, std::string_view name);
void SetText(TKey& key, std::string_view name, std::string_view text);
bool RemoveValue(TKey& key, std::string_view name);
// The text of a value of another type that the system reads as text
// (hex(1), hex(2)); false when it is no text.
bool DecodeTextData(std::string_view rawData, std::string& text);

// The hive's file as it is now; an empty hive when there is no file. Raises
// ERegistryError when the file exists but cannot be read.
THiveData LoadHive(THive hive);
// Under an exclusive lock: reads the file, applies change, and replaces the
// file atomically (temporary file, fsync, rename). Raises ERegistryError when
// the store cannot be written; the old file then stays as it was.
THiveData UpdateHive(THive hive, const std::function<void(THiveData&)>& change);

}  // namespace paz::regstore
