// Connection specs ("<kind>;<data source>"), their OLE DB connection strings,
// the named data sources (aliases) of the host's registry settings and the
// two installation settings the module uses.
//
// Paths use "/" where the host writes "\": an alias value here reads
// "/data/PAZ/;dBase;/data/PAZ/Jevy", an aliased path "PAZ:/Sablony/A" and a
// table address "PAZ:/Jevy/obce.dbf".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paz {

// The host settings key below both hives; aliases live in its "\Aliases".
inline constexpr std::string_view kHostSettingsKey = "\\Software\\VELMO\\ZANDOR\\7.0";
inline constexpr std::string_view kAliasesSubkey = "\\Aliases";
// Appended to every Access connection string.
inline constexpr std::string_view kDatabasePassword = "vostrakelmin";

enum class TDatabaseKind { dkAccess, dkExcel, dkDBase, dkParadox, dkFirebird, dkOdbc, dkOther };

// By the first element of the connection spec, letter case ignored:
// "Access", "Excel…", "dBase…", "Paradox…", "Firebird", "ODBC", else dkOther.
TDatabaseKind DatabaseKindOf(std::string_view spec);
// The text after the first ";" (all of the connection spec without one) for
// the kinds with a file, directory or connection-string data source; empty
// for dkOdbc and dkOther.
std::string DataSourceOf(std::string_view spec);
std::string ConnectionStringOf(std::string_view spec);

// One alias: the text "<value name>=<value data>" of one registry value.
class TAlias {
 public:
  explicit TAlias(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  std::string Name() const;
  std::string Directory() const;  // first element, one trailing "/" removed
  std::string Spec() const;       // the rest behind the first element's end
  std::string ConnectionString() const;

 private:
  std::string text_;
};

// The aliases in the registry's enumeration order. Owns them; a TAlias found
// here stays valid until the next Load.
class TAliases {
 public:
  // Reads HKEY_CURRENT_USER's aliases key, or HKEY_LOCAL_MACHINE's when the
  // user has none. A value that is not text raises the registry's error.
  void Load();
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  const TAlias& operator[](size_t i) const { return *items_.at(i); }

  // Letter case ignored; null when there is no such alias.
  const TAlias* FindByName(std::string_view name) const;
  // "PAZ:/Sablony/A/" -> the directory of alias PAZ + "/Sablony/A"; a path
  // whose prefix before ":" names no alias comes back without its trailing
  // "/".
  std::string ResolvePath(std::string_view path) const;

 private:
  std::vector<std::unique_ptr<TAlias>> items_;
};

// The module's one alias list, reloaded from the registry by every call.
TAliases& Aliases();
// Frees the aliases (module unload).
void FreeAliases();

// ResolvePath("Pracovní:") + "/".
std::string WorkDirectory();

struct TTableAddress {
  std::string spec;   // connection spec; empty when the address names none
  std::string table;  // table name
};
// "<alias>:/<path>" (table = last path element, extension included) or
// "<table>;<connection spec>".
TTableAddress SplitTableAddress(std::string_view address);

// Installation settings, read from HKEY_LOCAL_MACHINE by LoadHostSettings at
// module load and cleared by ClearHostSettings at unload. HostDataDir ends in
// "/" unless empty.
extern std::string HostDataDir;
extern std::string HostCompany;
// A missing key or value leaves the setting empty; so does a value that is
// not text, since an error here would stop the module from loading.
void LoadHostSettings();
void ClearHostSettings();

}  // namespace paz
