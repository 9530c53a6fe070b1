// The per-user and per-machine settings registry, with the key paths and value
// names of the Windows registry ("\Software\VELMO\ZANDOR\7.0\Aliases").
//
// On this platform each hive is one file in the registry's own text export
// format ("Windows Registry Editor Version 5.00", [key] sections, "Name"="text"
// lines), written as UTF-8 so a person can read and edit it. The files live in
// the directory named by PAZ_REGISTRY_DIR, by default
// $XDG_CONFIG_HOME/paz-registry or ~/.config/paz-registry. A Windows build puts
// the system registry behind the same class.
//
// Key paths use "\" as on Windows; a path beginning with "\" is taken from the
// hive's root, any other path from the open key. Key and value names compare
// without regard to letter case. Values of types other than text (dword:...,
// hex(...):...) are kept as they are; reading one as text raises ERegistryError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"

namespace paz {

enum class THive { CurrentUser, LocalMachine };

// A registry call that failed: a write to a read-only key, a value of another
// type than the one asked for, a store that cannot be written.
class ERegistryError : public EPazError {
 public:
  using EPazError::EPazError;
};

// "HKEY_CURRENT_USER" / "HKEY_LOCAL_MACHINE".
const char* HiveName(THive hive);

// The directory of the store files and the file of one hive in it.
std::string RegistryDirectory();
std::string RegistryStoreFile(THive hive);

// One open key at a time, like the Windows registry object it stands for.
// Reads see the hive as it was when the key was opened; every write re-reads
// the store under a lock, applies the one change and replaces the file
// atomically, so writers in other processes lose nothing.
class TRegistry {
 public:
  explicit TRegistry(THive root = THive::CurrentUser) : root_(root) {}

  THive RootKey() const { return root_; }
  void SetRootKey(THive root);  // closes the open key

  // Opens the key for reading and writing; with canCreate a missing key (and
  // its missing parents) is created. False when the key does not exist and
  // may not be created.
  bool OpenKey(std::string_view path, bool canCreate);
  // Opens an existing key for reading only; false when it does not exist.
  bool OpenKeyReadOnly(std::string_view path);
  void CloseKey();
  bool HasOpenKey() const { return open_; }
  // The open key's path from the hive root, without a leading "\".
  const std::string& CurrentPath() const { return path_; }

  bool KeyExists(std::string_view path) const;

  // Value names of the open key in the order of the store file; the key's
  // default value has the empty name.
  std::vector<std::string> GetValueNames() const;
  bool ValueExists(std::string_view name) const;
  // The text of a value; empty when the value is missing. Raises
  // ERegistryError when the value is of another type than text.
  std::string ReadString(std::string_view name) const;
  // Creates or replaces the value as text. Raises ERegistryError when no key
  // is open, the key was opened read-only, or the store cannot be written.
  void WriteString(std::string_view name, std::string_view value);
  // True when a value existed and was removed.
  bool DeleteValue(std::string_view name);

 private:
  bool Open(std::string_view path, bool canCreate, bool readOnly);
  std::string Absolute(std::string_view path) const;

  THive root_;
  bool open_ = false;
  bool readOnly_ = false;
  std::string path_;
  struct Entry {
    std::string name;
    bool isText;
    std::string text;
  };
  std::vector<Entry> values_;  // snapshot taken when the key was opened
};

namespace testing {
// Called while a store file is written, after `written` of `total` bytes of
// the new content reached the temporary file. Lets tests stop a writer
// half-way. Null (the default) for no hook.
using TStoreWriteHook = void (*)(size_t written, size_t total);
void SetStoreWriteHook(TStoreWriteHook hook);
}  // namespace testing

}  // namespace paz
