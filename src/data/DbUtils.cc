#include "data/DbUtils.h"

#include "data/Aliases.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/FileNames.h"
#include "platform/FileSystem.h"

namespace paz {

std::string SqlTableName(std::string_view spec, std::string_view table) {
  if (DatabaseKindOf(spec) != TDatabaseKind::dkDBase) return std::string(table);
  const std::string path = AddBackslash(DataSourceOf(spec)) + std::string(table) + ".dbf";
  const std::string real = ResolveFileCase(path);
  if (!FileSystem().Stat(real).IsFile())
    throw EDatabaseError(Format("Soubor '%s' nebyl nalezen", path.c_str()));
  // The engine knows a table under its file's short name too; where the
  // system keeps none, the file's own name serves.
  return FileTitle(FileSystem().ShortPath(real));
}

std::string SqlText(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string SqlName(std::string_view name) {
  if (name.find_first_of("[]") != std::string_view::npos)
    throw EDatabaseError(Format("Neplatný název '%s'", std::string(name).c_str()));
  return "[" + std::string(name) + "]";
}

}  // namespace paz
