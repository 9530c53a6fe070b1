/*
 * Turns connection specs into OLE DB connection strings, and keeps the module's alias list and two
 * installation settings, all read from the registry's host settings key. DatabaseKindOf classifies
 * a spec by its first element, and DataSourceOf and ConnectionStringOf choose their output from
 * that kind and from RestOf. TAliases::Load fills the list, FindByName looks up an alias, and
 * ResolvePath and SplitTableAddress replace an alias prefix with that alias's directory or spec.
 * Aliases() reloads the one static list on every call, so a TAlias pointer from an earlier call is
 * destroyed by the next one.
 */
#include "data/Aliases.h"

#include "base/CaseFold.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "platform/Registry.h"

namespace paz {

std::string HostDataDir;
std::string HostCompany;

namespace {

// Returns everything after the first ';'. A spec with no ';' comes back whole, so "dBase;/d/x"
// gives "/d/x" and "Firebird" gives "Firebird".
std::string RestOf(std::string_view spec) {
  const size_t semi = spec.find(';');
  return std::string(semi == std::string_view::npos ? spec : spec.substr(semi + 1));
}

// Both pieces are pasted in as they stand, with no quoting. An empty extended value, as in the
// Access case, leaves "Extended Properties=" with nothing after it.
std::string JetConnection(std::string_view dataSource, std::string_view extended) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(dataSource) +
         ";Extended Properties=" + std::string(extended);
}

}  // namespace

TDatabaseKind DatabaseKindOf(std::string_view spec) {
  // Access, Firebird and ODBC must match the whole upper-cased element. Excel, dBase and Paradox
  // match by prefix, so "PARADOX7" also counts as dkParadox.
  const std::string first = UpperCase(TokenAt(spec, 1));
  if (first == "ACCESS") return TDatabaseKind::dkAccess;
  if (first.starts_with("EXCEL")) return TDatabaseKind::dkExcel;
  if (first.starts_with("DBASE")) return TDatabaseKind::dkDBase;
  if (first.starts_with("PARADOX")) return TDatabaseKind::dkParadox;
  if (first == "FIREBIRD") return TDatabaseKind::dkFirebird;
  if (first == "ODBC") return TDatabaseKind::dkOdbc;
  return TDatabaseKind::dkOther;
}

std::string DataSourceOf(std::string_view spec) {
  switch (DatabaseKindOf(spec)) {
    case TDatabaseKind::dkOdbc:
    case TDatabaseKind::dkOther:
      return std::string();
    default:
      return RestOf(spec);
  }
}

// Every known kind builds on RestOf. For example "Excel;/d/a.xls" gives Data Source=/d/a.xls with
// Extended Properties=Excel 8.0. Firebird passes the rest through as the finished string, and ODBC
// wraps it in double quotes.
std::string ConnectionStringOf(std::string_view spec) {
  const std::string rest = RestOf(spec);
  switch (DatabaseKindOf(spec)) {
    case TDatabaseKind::dkAccess:
      return JetConnection(rest, "") + ";Jet OLEDB:Database Password=" +
             std::string(kDatabasePassword);
    case TDatabaseKind::dkExcel:
      return JetConnection(rest, "Excel 8.0");
    case TDatabaseKind::dkDBase:
      return JetConnection(rest, "dBase IV");
    case TDatabaseKind::dkParadox:
      return JetConnection(rest, "Paradox 7.X");
    case TDatabaseKind::dkFirebird:
      return rest;
    case TDatabaseKind::dkOdbc:
      return "Provider=MSDASQL.1;Extended Properties=\"" + rest + "\"";
    case TDatabaseKind::dkOther:
      break;
  }
  // dkOther leaves the switch: the whole spec is returned unchanged as the connection string.
  return std::string(spec);
}

std::string TAlias::Name() const { return NamePart(text_); }

std::string TAlias::Directory() const { return DelBackslash(TokenAt(ValuePart(text_), 1)); }

// NextToken moves the 1-based pos past the first element, so pos - 1 is the 0-based start of what
// follows. A first element that fills the whole value gives an empty spec.
std::string TAlias::Spec() const {
  const std::string data = ValuePart(text_);
  int pos = 1;
  NextToken(data, pos);
  const size_t start = static_cast<size_t>(pos) - 1;
  return start < data.size() ? data.substr(start) : std::string();
}

std::string TAlias::ConnectionString() const { return ConnectionStringOf(Spec()); }

// Clearing first means a failed open leaves an empty list, not a stale one. The user key is opened
// without being created. The machine key is read only when the user key is missing. The unnamed
// default value is skipped, and each entry is stored as "name=data" so that Name() and ValuePart
// can split it back.
void TAliases::Load() {
  items_.clear();
  const std::string path = std::string(kHostSettingsKey) + std::string(kAliasesSubkey);
  TRegistry reg(THive::CurrentUser);
  if (!reg.OpenKey(path, false)) {
    reg.SetRootKey(THive::LocalMachine);
    if (!reg.OpenKeyReadOnly(path)) return;
  }
  for (const std::string& name : reg.GetValueNames()) {
    if (name.empty()) continue;
    items_.push_back(std::make_unique<TAlias>(name + "=" + reg.ReadString(name)));
  }
}

// This is a linear scan that returns the first match in registry enumeration order.
const TAlias* TAliases::FindByName(std::string_view name) const {
  for (const auto& alias : items_)
    if (AnsiSameText(alias->Name(), name)) return alias.get();
  return nullptr;
}

// For example, "PAZ:/Sablony/A/" with PAZ's directory "/data/PAZ" gives the prefix "PAZ" and the
// tail "/Sablony/A/", trimmed to "/Sablony/A", so the result is "/data/PAZ/Sablony/A". "PAZ:" with
// no delimiter gives the directory alone.
std::string TAliases::ResolvePath(std::string_view path) const {
  const size_t colon = path.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : path.substr(0, colon);
  std::string result = DelBackslash(path);
  if (!prefix.empty()) {
    if (const TAlias* alias = FindByName(prefix)) {
      result = alias->Directory();
      const size_t slash = path.find_first_of(kPathDelims);
      if (slash != std::string_view::npos) result += DelBackslash(path.substr(slash));
    }
  }
  return result;
}

namespace {
// The function-local static is built on first use and shared by Aliases() and FreeAliases().
TAliases& AliasList() {
  static TAliases aliases;
  return aliases;
}
}  // namespace

TAliases& Aliases() {
  TAliases& aliases = AliasList();
  aliases.Load();
  return aliases;
}

void FreeAliases() { AliasList().Clear(); }

// Without an alias of that name, ResolvePath returns the text "Pracovní:" itself, and the
// delimiter is appended to that.
std::string WorkDirectory() { return Aliases().ResolvePath("Pracovní:") + kPathDelim; }

// Only "<alias>:/" with a known alias takes the alias branch. Then "PAZ:/Jevy/obce.dbf" gives
// PAZ's spec and the table "obce.dbf", and the middle path elements are ignored. Any other address
// is split by NextToken into the table and the rest. Aliases() rereads the registry on each call.
TTableAddress SplitTableAddress(std::string_view address) {
  const size_t sep = address.find(":/");
  const std::string_view prefix =
      sep == std::string_view::npos ? std::string_view() : address.substr(0, sep);
  const TAlias* alias = prefix.empty() ? nullptr : Aliases().FindByName(prefix);
  if (alias != nullptr) {
    const size_t last = address.find_last_of(kPathDelims);
    return {alias->Spec(), std::string(address.substr(last + 1))};
  }
  int pos = 1;
  TTableAddress out;
  out.table = NextToken(address, pos);
  const size_t rest = static_cast<size_t>(pos) - 1;
  if (rest < address.size()) out.spec = std::string(address.substr(rest));
  return out;
}

// Both settings are cleared first, so a missing key leaves them empty. Each value is read in its
// own try block, so a failed DataDir read does not block Company.
void LoadHostSettings() {
  HostDataDir.clear();
  HostCompany.clear();
  TRegistry reg(THive::LocalMachine);
  if (!reg.OpenKeyReadOnly(kHostSettingsKey)) return;
  try {
    HostDataDir = AddBackslash(reg.ReadString("DataDir"));
  } catch (const ERegistryError&) {
  }
  try {
    HostCompany = reg.ReadString("Company");
  } catch (const ERegistryError&) {
  }
}

void ClearHostSettings() {
  HostDataDir.clear();
  HostCompany.clear();
}

}  // namespace paz
