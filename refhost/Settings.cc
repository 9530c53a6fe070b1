// The host's settings file: one "name=value" line per setting, in name order;
// "\\", "\n" and "\r" in values are escaped.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Format.h"
#include "platform/AtomicFile.h"
#include "refhost/App.h"
#include "refhost/Text.h"

namespace paz::refhost {

// The store is filled from the file at once; with an empty path nothing is read and Store never
// writes.
THostSettings::THostSettings(std::string path) : path_(std::move(path)) { Load(); }

void THostSettings::Load() {
  if (path_.empty()) return;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  // A missing or unreadable file yields no lines and so an empty store. Keys are folded, so a
  // later line naming the same setting in other letter case replaces the earlier one; the spelling
  // as written is kept for Store.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' splits, so "Zone=a=b" gives the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;  // not a setting: ignored
    const std::string name = line.substr(0, eq);
    values_[FoldCase(name)] = {name, UnescapeLine(std::string_view(line).substr(eq + 1))};
  }
}

void THostSettings::Store() const {
  if (path_.empty()) return;
  std::ostringstream out;
  for (const auto& [key, entry] : values_)
    out << entry.first << '=' << EscapeLine(entry.second) << '\n';
  TAtomicFile file(path_);
  // The whole store is written each time, and a failure at opening, setting the mode, writing or
  // committing throws EFileError.
  if (!file.IsOpen() || !file.SetMode(0644) || !file.Write(out.str()) || !file.Commit())
    throw EFileError(Format("Soubor nastavení %s nelze zapsat", path_.c_str()));
}

std::optional<std::string> THostSettings::Get(const std::string& name) const {
  auto it = values_.find(FoldCase(name));
  if (it == values_.end()) return std::nullopt;
  return it->second.second;
}

void THostSettings::Set(const std::string& name, const std::string& value) {
  // A name with '=', CR or LF could not be read back as one "name=value" line.
  if (name.empty() || name.find_first_of("=\r\n") != std::string::npos) {
    throw EListError(Format("Neplatný název nastavení \"%s\"", name.c_str()));
  }
  auto previous = values_.find(FoldCase(name));
  // The old entry is kept so that a failed Store can put it back.
  std::optional<std::pair<std::string, std::string>> old;
  if (previous != values_.end()) old = previous->second;
  // Set("zone") after "Zone" replaces the entry, and the file then spells it "zone".
  values_[FoldCase(name)] = {name, value};
  try {
    Store();
  } catch (...) {
    // The store and the file stay alike when the file cannot be written.
    if (old)
      values_[FoldCase(name)] = *old;
    else
      values_.erase(FoldCase(name));
    throw;
  }
}

HResult THostSettings::ReadValue(const char16_t* name, const char16_t* defaultValue, Bstr* value) {
  return Guarded([&] {
    const auto stored = Get(InText(name));
    return ReturnText(stored ? *stored : InText(defaultValue), value);
  });
}

HResult THostSettings::WriteValue(const char16_t* name, const char16_t* value) {
  return Guarded([&] {
    Set(InText(name), InText(value));
    return kOk;
  });
}

// Returns keys of every section whose name matches in folded case, in file order with duplicates
// kept; a missing file gives none.
std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& path,
                                                                const std::string& section) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool inside = false;
  const std::string wanted = FoldCase(section);
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      // A header without ']' closes the section, so "[Tools" ends it.
      inside = close != std::string::npos && FoldCase(Trim(t.substr(1, close - 1))) == wanted;
      continue;
    }
    if (!inside) continue;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    keys.emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  return keys;
}

}  // namespace paz::refhost
