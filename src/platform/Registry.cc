/*
 * Implements TRegistry on the text-file store. Each call turns a key path into a full path with
 * the hive name first, then reads the hive with LoadHive or changes it with UpdateHive. Open
 * copies the key's values into the values_ snapshot. WriteString and DeleteValue write through the
 * locked update, then make the same change in the snapshot, so later reads agree without
 * reloading.
 */
#include "platform/Registry.h"

#include "base/Format.h"
#include "base/Strings.h"
#include "platform/RegStore.h"

namespace paz {

namespace {

// Trims every leading and trailing backslash, so "\Software\X\" becomes "Software\X"; backslashes
// inside the path stay.
std::string StripBackslashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

// The store's text form has no way to carry a line break in a key path or a
// value name; refusing such a name keeps the file readable.
bool HasControl(std::string_view text) {
  // Bytes 0x80 and above pass, so UTF-8 names are accepted; only bytes below 0x20 such as tab, CR
  // and LF are refused.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// An empty path is the hive root itself: CurrentUser with "" gives "HKEY_CURRENT_USER", and with
// "Software" gives "HKEY_CURRENT_USER\Software".
std::string FullPath(THive hive, const std::string& path) {
  return path.empty() ? std::string(HiveName(hive)) : std::string(HiveName(hive)) + "\\" + path;
}

}  // namespace

void TRegistry::SetRootKey(THive root) {
  CloseKey();
  root_ = root;
}

std::string TRegistry::Absolute(std::string_view path) const {
  // A leading backslash ignores the open key. With "Software\VELMO" open, "\Other" gives "Other",
  // while "Sub\" gives "Software\VELMO\Sub".
  if (!path.empty() && path.front() == '\\') return StripBackslashes(path);
  const std::string relative = StripBackslashes(path);
  if (!open_ || path_.empty()) return relative;
  return relative.empty() ? path_ : path_ + "\\" + relative;
}

bool TRegistry::KeyExists(std::string_view path) const {
  const std::string absolute = Absolute(path);
  // An empty path is the hive root, which counts as existing even with no store file. The hive is
  // loaded anew on every call.
  return absolute.empty() || regstore::LoadHive(root_).KeyExists(FullPath(root_, absolute));
}

bool TRegistry::OpenKey(std::string_view path, bool canCreate) {
  return Open(path, canCreate, false);
}

bool TRegistry::OpenKeyReadOnly(std::string_view path) { return Open(path, false, true); }

bool TRegistry::Open(std::string_view path, bool canCreate, bool readOnly) {
  const std::string absolute = Absolute(path);
  const std::string full = FullPath(root_, absolute);
  regstore::THiveData hive = regstore::LoadHive(root_);
  if (!absolute.empty() && !hive.KeyExists(full)) {
    // Control characters are refused only when a key must be created.
    if (!canCreate || HasControl(absolute)) return false;
    // The hive returned is the one written, so the snapshot below includes the new key.
    hive = regstore::UpdateHive(root_, [&](regstore::THiveData& h) { h.CreateKey(full); });
  }
  // Closed only after the key is known to be usable, so a failed Open leaves the previous key
  // open; Absolute above still used the old path_.
  CloseKey();
  open_ = true;
  readOnly_ = readOnly;
  path_ = absolute;
  // A key that exists only through keys below it has no section, so values_ stays empty.
  if (const regstore::TKey* key = hive.FindKey(full)) {
    for (const regstore::TEntry& e : key->entries) {
      if (!e.isValue) continue;
      Entry entry{e.name, e.isText, e.isText ? e.data : std::string()};
      // hex(1) and hex(2) data becomes text; any other type stays non-text, so ReadString raises
      // on it.
      if (!e.isText) entry.isText = regstore::DecodeTextData(e.data, entry.text);
      values_.push_back(std::move(entry));
    }
  }
  return true;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  if (!open_ || readOnly_ || HasControl(name))
    throw ERegistryError(
        Format("Nelze zapsat hodnotu '%s' do registru", std::string(name).c_str()));
  const std::string full = FullPath(root_, path_);
  regstore::UpdateHive(root_, [&](regstore::THiveData& h) {
    regstore::SetText(h.CreateKey(full), name, value);
  });
  // The snapshot is matched without regard to case, so a non-text value of the same name becomes
  // text.
  for (Entry& e : values_) {
    if (AnsiSameText(e.name, name)) {
      e.isText = true;
      e.text = std::string(value);
      return;
    }
  }
  values_.push_back(Entry{std::string(name), true, std::string(value)});
}

bool TRegistry::DeleteValue(std::string_view name) {
  if (!open_ || readOnly_)
    throw ERegistryError(
        Format("Nelze smazat hodnotu '%s' z registru", std::string(name).c_str()));
  const std::string full = FullPath(root_, path_);
  bool removed = false;
  regstore::UpdateHive(root_, [&](regstore::THiveData& h) {
    // Without a section of its own the key has no values, and removed stays false.
    if (regstore::TKey* key = h.FindKey(full)) removed = regstore::RemoveValue(*key, name);
  });
  std::erase_if(values_, [&](const Entry& e) { return AnsiSameText(e.name, name); });
  return removed;
}

}  // namespace paz
