// What TRegistry does with the values of its open key, read when the key was
// opened: the same whichever store is behind it.
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/Registry.h"

namespace paz {

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  path_.clear();
  values_.clear();
}

std::vector<std::string> TRegistry::GetValueNames() const {
  std::vector<std::string> names;
  names.reserve(values_.size());
  for (const Entry& e : values_) names.push_back(e.name);
  return names;
}

bool TRegistry::ValueExists(std::string_view name) const {
  for (const Entry& e : values_)
    if (AnsiSameText(e.name, name)) return true;
  return false;
}

std::string TRegistry::ReadString(std::string_view name) const {
  for (const Entry& e : values_) {
    if (!AnsiSameText(e.name, name)) continue;
    if (!e.isText)
      throw ERegistryError(
          Format("Neplatný datový typ hodnoty '%s' v registru", std::string(name).c_str()));
    return e.text;
  }
  return std::string();
}

}  // namespace paz
