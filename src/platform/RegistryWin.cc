// TRegistry on the Windows registry itself (HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE), through the wide-character API.
#include <windows.h>

#include <atomic>

#include "base/CaseFold.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/Registry.h"
#include "platform/win/WideText.h"

namespace paz {

namespace {

// Atomic so that a test thread can set the hook while other threads run.
std::atomic<testing::TStoreWriteHook> gWriteHook{nullptr};

// Trims every leading and trailing backslash; interior ones stay, so "\A\B\" becomes "A\B".
std::string StripBackslashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

// Any hive other than LocalMachine maps to HKEY_CURRENT_USER.
HKEY Root(THive hive) { return hive == THive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// An open key handle, closed when it goes.
class TKeyHandle {
 public:
  TKeyHandle() = default;
  ~TKeyHandle() {
    if (h_) RegCloseKey(h_);
  }
  // Copying is deleted so that one handle is never closed twice.
  TKeyHandle(const TKeyHandle&) = delete;
  TKeyHandle& operator=(const TKeyHandle&) = delete;
  // Lets RegOpenKeyExW or RegCreateKeyExW fill the handle. It should be used only while the handle
  // is empty, because a handle already held would be overwritten without being closed.
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

bool OpenExisting(THive hive, const std::string& path, REGSAM access, TKeyHandle& key) {
  // Any failure code, whether the key is missing or access is denied, gives false, so callers
  // cannot tell the two apart.
  return RegOpenKeyExW(Root(hive), win::Wide(path).c_str(), 0, access, key.out()) == ERROR_SUCCESS;
}

struct TValue {
  std::string name;
  DWORD type = REG_NONE;
  std::wstring text;  // REG_SZ / REG_EXPAND_SZ without the terminating zero
};

std::vector<TValue> ReadValues(HKEY key) {
  std::vector<TValue> values;
  DWORD count = 0, maxName = 0, maxData = 0;
  // Gets the value count, the longest name in characters and the largest data in bytes, so the
  // buffers are sized once. If the query fails, the result is an empty list.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                       &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return values;
  // One extra character for the zero written after the name. Two extra bytes leave room for a wide
  // zero after the data.
  std::wstring name(maxName + 1, L'\0');
  std::vector<BYTE> data(maxData + 2);
  for (DWORD i = 0; i < count; ++i) {
    // Reset on every pass, because RegEnumValueW overwrites them with the lengths it returned.
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = 0;
    // A value that fails to enumerate, for example one that grew after the query, is skipped
    // rather than ending the loop.
    if (RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen) !=
        ERROR_SUCCESS)
      continue;
    TValue v;
    v.name = win::Narrow(std::wstring_view(name.data(), nameLen));
    v.type = type;
    // Values of other types keep only their name and type; their text stays empty.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // The byte count is halved into characters. "ab" stored with its terminator is 6 bytes,
      // which gives 3 characters, and trailing zeros are then stripped to "ab".
      std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), dataLen / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
      v.text = std::wstring(text);
    }
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace

void testing::SetStoreWriteHook(TStoreWriteHook hook) { gWriteHook.store(hook); }

const char* HiveName(THive hive) {
  return hive == THive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The system keeps the hives; there are no store files of ours.
std::string RegistryDirectory() { return std::string(); }
// No file name exists here, because the system holds the hives.
std::string RegistryStoreFile(THive) { return std::string(); }

void TRegistry::SetRootKey(THive root) {
  CloseKey();
  root_ = root;
}

std::string TRegistry::Absolute(std::string_view path) const {
  if (!path.empty() && path.front() == '\\') return StripBackslashes(path);
  const std::string relative = StripBackslashes(path);
  if (!open_ || path_.empty()) return relative;
  return relative.empty() ? path_ : path_ + "\\" + relative;
}

bool TRegistry::KeyExists(std::string_view path) const {
  const std::string absolute = Absolute(path);
  TKeyHandle key;
  // The hive root always counts as existing. The handle is closed by TKeyHandle when the function
  // returns.
  return absolute.empty() || OpenExisting(root_, absolute, KEY_READ, key);
}

bool TRegistry::OpenKey(std::string_view path, bool canCreate) {
  return Open(path, canCreate, false);
}

bool TRegistry::OpenKeyReadOnly(std::string_view path) { return Open(path, false, true); }

bool TRegistry::Open(std::string_view path, bool canCreate, bool readOnly) {
  const std::string absolute = Absolute(path);
  TKeyHandle key;
  // Existence is probed with read access, so a key that cannot be read counts as missing and, with
  // canCreate, goes on to RegCreateKeyExW.
  if (!OpenExisting(root_, absolute, KEY_READ, key)) {
    if (!canCreate) return false;
    // RegCreateKeyExW also opens a key that already exists and creates missing parents.
    if (RegCreateKeyExW(Root(root_), win::Wide(absolute).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr) != ERROR_SUCCESS)
      return false;
  }
  // Reached only on success, so a failed Open keeps the previous key; path_ is replaced only after
  // absolute was computed from it.
  CloseKey();
  open_ = true;
  readOnly_ = readOnly;
  path_ = absolute;
  for (TValue& v : ReadValues(key.get())) {
    // REG_EXPAND_SZ is read as text without expanding its variables.
    const bool isText = v.type == REG_SZ || v.type == REG_EXPAND_SZ;
    values_.push_back(Entry{std::move(v.name), isText, isText ? win::Narrow(v.text) : std::string()});
  }
  return true;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  const auto fail = [&] {
    return ERegistryError(Format("Nelze zapsat hodnotu '%s' do registru", std::string(name).c_str()));
  };
  if (!open_ || readOnly_) throw fail();
  TKeyHandle key;
  // Each write reopens the key by path with only KEY_SET_VALUE. If the key was deleted after it
  // was opened, the write raises and the key is not recreated.
  if (!OpenExisting(root_, path_, KEY_SET_VALUE, key)) throw fail();
  const std::wstring text = win::Wide(value);
  // The size is in bytes and includes the terminating zero: "ab" gives (2 + 1) * 2 = 6.
  if (RegSetValueExW(key.get(), win::Wide(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw fail();
  // The snapshot is updated only after the system write succeeded; matching is without regard to
  // case.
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
  TKeyHandle key;
  bool removed = false;
  // If the key cannot be opened, removed stays false, but the snapshot entry is still dropped
  // below.
  if (OpenExisting(root_, path_, KEY_SET_VALUE, key))
    removed = RegDeleteValueW(key.get(), win::Wide(name).c_str()) == ERROR_SUCCESS;
  std::erase_if(values_, [&](const Entry& e) { return AnsiSameText(e.name, name); });
  return removed;
}

}  // namespace paz
