/*
 * Keeps each registry hive in its own text file in the registry export format, under a per-user
 * directory. Parse turns a file into THiveData: preamble lines before the first key, then keys in
 * file order. Each key holds value entries and, verbatim, every other line. Serialize writes the
 * data back under the version 5 header. LoadHive only reads. UpdateHive locks a separate lock
 * file, clears stale temporaries, loads, lets the caller change the data and writes a temporary
 * file that Commit puts in place; the test hook is called after each half of the write.
 */
#include "platform/RegStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/CaseFold.h"
#include "base/Codepage.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/AtomicFile.h"

namespace paz {

namespace {
// Null means no hook; atomic so a test may set it while writers run.
std::atomic<testing::TStoreWriteHook> gWriteHook{nullptr};
}  // namespace

void testing::SetStoreWriteHook(TStoreWriteHook hook) { gWriteHook.store(hook); }

// Any hive other than CurrentUser gets the local machine name.
const char* HiveName(THive hive) {
  return hive == THive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// PAZ_REGISTRY_DIR wins when set and non-empty. Next comes XDG_CONFIG_HOME, but only when
// absolute. Otherwise .config/paz-registry goes under HOME, or under the password database's home
// directory when HOME is empty.
std::string RegistryDirectory() {
  if (const char* dir = std::getenv("PAZ_REGISTRY_DIR"); dir != nullptr && *dir != '\0')
    return DelBackslash(dir);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
    return AddBackslash(xdg) + "paz-registry";
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  return AddBackslash(home) + ".config/paz-registry";
}

std::string RegistryStoreFile(THive hive) {
  return RegistryDirectory() + "/" + HiveName(hive) + ".reg";
}

namespace regstore {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

// Trailing carriage returns count as blanks, so CRLF leftovers never affect comparisons.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsBlankRest(std::string_view s, size_t pos) {
  return TrimRight(s.substr(std::min(pos, s.size()))).empty();
}

void SkipSpaces(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
}

// A "..." string at s[pos] with \\ and \" escapes; pos ends behind the closing
// quote. Any other backslash stands for itself.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[++i];
      continue;
    }
    out += c;
  }
  // An unterminated string fails and leaves pos where it was.
  return false;
}

// The inverse of ParseQuoted: only backslash and quote get a backslash, e.g. a"b becomes "a\"b".
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// Data that is no quoted string is accepted only when it starts with one of these type prefixes,
// case ignored.
bool IsOtherTypeData(std::string_view data) {
  return StartsWithNoCase(data, "dword:") || StartsWithNoCase(data, "hex:") ||
         StartsWithNoCase(data, "hex(");
}

// Text with a control character such as a newline cannot be written as one quoted line, so
// Serialize writes it as hex(1) instead.
bool HasControl(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// hex(1): the text as UTF-16LE with its terminating zero, lines wrapped as the
// system's export wraps them.
std::string EncodeHexText(std::string_view text, size_t column) {
  std::string bytes = Utf8ToUtf16Le(text);
  bytes.append(2, '\0');
  std::string out = "hex(1):";
  column += out.size();
  bool first = true;
  for (unsigned char byte : bytes) {
    if (!first) {
      out += ',';
      ++column;
      if (column > 76) {
        out += "\\\n  ";
        column = 2;
      }
    }
    out += Format("%02x", unsigned{byte});
    column += 2;
    first = false;
  }
  return out;
}

struct TParsedValue {
  std::string name;
  bool isDelete = false;
  bool isText = false;
  std::string data;
};

// One value line at lines[i], with its continuation lines; i ends on the last
// line used. False when the line is no value line.
bool ParseValue(const std::vector<std::string_view>& lines, size_t& i, TParsedValue& v) {
  const std::string_view s = lines[i];
  size_t pos = 0;
  if (!s.empty() && s[0] == '@') {
    v.name.clear();
    pos = 1;
  } else if (!ParseQuoted(s, pos, v.name)) {
    return false;
  }
  SkipSpaces(s, pos);
  if (pos >= s.size() || s[pos] != '=') return false;
  ++pos;
  SkipSpaces(s, pos);
  if (pos < s.size() && s[pos] == '"') {
    if (!ParseQuoted(s, pos, v.data) || !IsBlankRest(s, pos)) return false;
    v.isText = true;
    return true;
  }
  if (pos < s.size() && s[pos] == '-' && IsBlankRest(s, pos + 1)) {
    v.isDelete = true;
    return true;
  }
  std::string data(TrimRight(s.substr(pos)));
  if (!IsOtherTypeData(data)) return false;
  size_t last = i;
  // A backslash on the last line of the file simply ends the data.
  while (!data.empty() && data.back() == '\\' && last + 1 < lines.size()) {
    ++last;
    data += '\n';
    data += TrimRight(lines[last]);
  }
  i = last;
  v.data = std::move(data);
  return true;
}

std::string Upper(std::string_view s) { return AnsiUpperCase(s); }

}  // namespace

// Accepts only hex(1) and hex(2) data. Commas, backslashes and blanks end a byte, and a byte has
// one or two hex digits. Any other character, or a third digit, fails. The bytes are read as
// UTF-16LE and cut at the first zero, e.g. hex(1):41,00,00,00 gives A.
bool DecodeTextData(std::string_view rawData, std::string& text) {
  if (!StartsWithNoCase(rawData, "hex(1):") && !StartsWithNoCase(rawData, "hex(2):")) return false;
  std::string bytes;
  unsigned value = 0;
  int digits = 0;
  for (char c : rawData.substr(7)) {
    if (c == ',' || c == '\\' || c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      if (digits > 0) bytes += static_cast<char>(value);
      value = 0;
      digits = 0;
      continue;
    }
    const int d = std::isxdigit(static_cast<unsigned char>(c))
                      ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10))
                      : -1;
    if (d < 0 || ++digits > 2) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  if (digits > 0) bytes += static_cast<char>(value);
  text = Utf16LeToUtf8(bytes);
  text.erase(std::min(text.find('\0'), text.size()));  // the terminating zero and what follows
  return true;
}

THiveData THiveData::Parse(std::string_view fileText) {
  std::vector<std::string_view> lines;
  // The loop runs while start <= size, so a trailing newline yields a final empty line and an
  // empty text yields one empty line.
  for (size_t start = 0; start <= fileText.size();) {
    size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = fileText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }

  THiveData hive;
  bool headerSeen = false;
  TKey* current = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::string_view t = TrimRight(line);
    if (t.empty()) continue;
    // The header is skipped only as the first non-blank line; after any other line it is kept like
    // ordinary text.
    if (!headerSeen && (t == kHeader || t == kHeader4)) {
      headerSeen = true;
      continue;
    }
    headerSeen = true;
    if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
      const std::string_view inner = t.substr(1, t.size() - 2);
      // [-path] deletes the key and everything below it. Lines up to the next key header then
      // belong to no key and go to the preamble.
      if (!inner.empty() && inner.front() == '-') {
        hive.DeleteKey(inner.substr(1));
        current = nullptr;
      } else {
        // A repeated key header reopens the existing key, so the entries of both headers merge.
        current = &hive.CreateKey(inner);
      }
      continue;
    }
    if (current == nullptr) {
      hive.preamble.emplace_back(line);
      continue;
    }
    TParsedValue v;
    size_t next = i;
    // A value for a name already present overwrites it in place, keeping its position; a delete
    // line removes every value of that name.
    if ((t.front() == '"' || t.front() == '@') && ParseValue(lines, next, v)) {
      i = next;
      if (v.isDelete) {
        RemoveValue(*current, v.name);
      } else if (TEntry* e = FindValue(*current, v.name)) {
        e->isText = v.isText;
        e->data = std::move(v.data);
      } else {
        current->entries.push_back(TEntry{true, std::move(v.name), v.isText, std::move(v.data)});
      }
      continue;
    }
    // Anything else, comments or unparsable lines, is kept verbatim as a non-value entry.
    current->entries.push_back(TEntry{false, {}, false, std::string(line)});
  }
  return hive;
}

// Always writes the version 5 header and LF line ends, whatever the file had, with a blank line
// after each key.
std::string THiveData::Serialize() const {
  std::string out(kHeader);
  out += "\n\n";
  for (const std::string& line : preamble) out += line + "\n";
  if (!preamble.empty()) out += '\n';
  for (const TKey& key : keys) {
    out += '[' + key.path + "]\n";
    for (const TEntry& e : key.entries) {
      if (!e.isValue) {
        out += e.data + '\n';
        continue;
      }
      const std::string name = e.name.empty() ? std::string("@") : Quote(e.name);
      out += name + '=';
      // Typed data is written as stored; text with control characters becomes hex(1), wrapped from
      // the column after name=.
      if (!e.isText)
        out += e.data;
      else if (HasControl(e.data))
        out += EncodeHexText(e.data, name.size() + 1);
      else
        out += Quote(e.data);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

// A linear search comparing upper-cased full paths.
TKey* THiveData::FindKey(std::string_view fullPath) {
  const std::string wanted = Upper(fullPath);
  for (TKey& key : keys)
    if (Upper(key.path) == wanted) return &key;
  return nullptr;
}

const TKey* THiveData::FindKey(std::string_view fullPath) const {
  return const_cast<THiveData*>(this)->FindKey(fullPath);
}

// A path exists when it is a stored key or a prefix of one, so a key never written itself still
// exists when A\B\C is stored and A\B is asked for. The trailing backslash keeps A\Bx from
// matching A\B.
bool THiveData::KeyExists(std::string_view fullPath) const {
  const std::string wanted = Upper(fullPath);
  const std::string below = wanted + "\\";
  for (const TKey& key : keys) {
    const std::string path = Upper(key.path);
    if (path == wanted || path.compare(0, below.size(), below) == 0) return true;
  }
  return false;
}

TKey& THiveData::CreateKey(std::string_view fullPath) {
  if (TKey* key = FindKey(fullPath)) return *key;
  // A new key keeps the caller's spelling and goes last.
  keys.push_back(TKey{std::string(fullPath), {}});
  return keys.back();
}

void THiveData::DeleteKey(std::string_view fullPath) {
  const std::string wanted = Upper(fullPath);
  const std::string below = wanted + "\\";
  // Removes the key and every key below it; the trailing backslash spares siblings that merely
  // share a prefix.
  std::erase_if(keys, [&](const TKey& key) {
    const std::string path = Upper(key.path);
    return path == wanted || path.compare(0, below.size(), below) == 0;
  });
}

// Only value entries match, case ignored; the empty name is the default value.
TEntry* FindValue(TKey& key, std::string_view name) {
  for (TEntry& e : key.entries)
    if (e.isValue && AnsiSameText(e.name, name)) return &e;
  return nullptr;
}

void SetText(TKey& key, std::string_view name, std::string_view text) {
  if (TEntry* e = FindValue(key, name)) {
    e->isText = true;
    e->data = std::string(text);
  } else {
    key.entries.push_back(TEntry{true, std::string(name), true, std::string(text)});
  }
}

bool RemoveValue(TKey& key, std::string_view name) {
  // Removes every value of that name and tells whether any was there.
  return std::erase_if(key.entries, [&](const TEntry& e) {
           return e.isValue && AnsiSameText(e.name, name);
         }) > 0;
}

namespace {

[[noreturn]] void WriteFailed(const std::string& file) {
  throw ERegistryError(Format("Nelze uložit registr do souboru '%s'", file.c_str()));
}

// Creates each prefix that ends before a slash, starting at index 1 so the leading / is skipped,
// then the whole path. Any error other than EEXIST stops quietly; the lock file's open afterwards
// then fails and raises.
void MakeDirectories(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

// A UTF-16LE file is converted from behind its mark, a UTF-8 mark is dropped, and any other bytes
// pass unchanged as UTF-8.
std::string ToUtf8(std::string&& raw) {
  if (HasUtf16LeBom(raw)) return Utf16LeToUtf8(std::string_view(raw).substr(kUtf16LeBom.size()));
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
  return std::move(raw);
}

// Temporary files of writers that died before their rename. Only a holder of
// the lock writes one, so while we hold it every one left is stale.
void RemoveStaleTemporaries(const std::string& dir, THive hive) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = std::string(".") + HiveName(hive) + ".reg.";
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    // Matches the prefix followed by exactly the six characters mkstemp substitutes.
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      ::unlink((dir + "/" + std::string(name)).c_str());
  }
  ::closedir(d);
}

}  // namespace

THiveData LoadHive(THive hive) {
  const std::string file = RegistryStoreFile(hive);
  std::string raw;
  // A missing file is an empty hive; a failed read raises ERegistryError.
  switch (ReadWholeFile(file, raw)) {
    case TFileReadResult::Read:
      return THiveData::Parse(ToUtf8(std::move(raw)));
    case TFileReadResult::Missing:
      return THiveData();
    case TFileReadResult::Failed:
      break;
  }
  throw ERegistryError(Format("Nelze číst registr ze souboru '%s'", file.c_str()));
}

THiveData UpdateHive(THive hive, const std::function<void(THiveData&)>& change) {
  const std::string dir = RegistryDirectory();
  const std::string file = RegistryStoreFile(hive);
  MakeDirectories(dir);

  // The lock lives in a file of its own: the store file is replaced by rename,
  // so a lock on it would be a lock on an inode nobody opens any more.
  const std::string lockName = file + ".lock";
  // The lock file is created for the owner only when missing.
  TFd lock(::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) WriteFailed(file);
  // Blocks until other writers finish; only EINTR retries.
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) WriteFailed(file);
  }

  // Runs under the lock, when no live writer can own a temporary.
  RemoveStaleTemporaries(dir, hive);
  // Loading only after locking makes the change build on everything that writers finishing earlier
  // stored.
  THiveData data = LoadHive(hive);
  change(data);
  const std::string text = data.Serialize();

  // The temporary file is ".<store file>.XXXXXX", the name RemoveStaleTemporaries looks for.
  TAtomicFile temp(file);
  if (!temp.IsOpen()) WriteFailed(file);
  struct stat old {};
  // The replacement keeps the old file's permission bits when that file exists.
  if (::stat(file.c_str(), &old) == 0) temp.SetMode(old.st_mode & 07777);
  const std::string_view all = text;
  // The text goes out in two halves so a test hook can act on a partly written temporary, e.g. 101
  // bytes gives hook calls with (50, 101) and then (101, 101).
  const size_t half = all.size() / 2;
  if (!temp.Write(all.substr(0, half))) WriteFailed(file);
  if (auto hook = gWriteHook.load()) hook(half, all.size());
  if (!temp.Write(all.substr(half)) || !temp.Sync()) WriteFailed(file);
  if (auto hook = gWriteHook.load()) hook(all.size(), all.size());
  if (!temp.Commit()) WriteFailed(file);
  // The caller gets the data as stored and need not load it again.
  return data;
}

}  // namespace regstore
}  // namespace paz
