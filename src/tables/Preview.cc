#include "tables/Preview.h"

#include "data/Aliases.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/Strings.h"
#include "ui/Dlg.h"

namespace paz {

namespace {

constexpr const char* kViewName = "PAZ";
constexpr const char* kViewSection = "Dbf6_PAZ";

// The table named between the first "[" and the next "]" of a statement.
std::string BracketedTable(const std::string& statement) {
  const size_t open = statement.find('[');
  if (open == std::string::npos) return {};
  const size_t close = statement.find(']', open + 1);
  if (close == std::string::npos) return {};
  return Trim(statement.substr(open + 1, close - open - 1));
}

}  // namespace

bool IniWritable(TIniFile& ini) {
  try {
    ini.WriteString("Main", "ReadWrite", "1");
    return true;
  } catch (const EPazError&) {
    return false;
  }
}

void ShowInHostDatabaseView(IApp* app, const std::string& mapFileName, const std::string& mdbPath,
                            db::TDataSet& dataset) {
  if (!app) throw EHostError("Hostitel není znám, databázi nelze zobrazit");
  const std::string iniPath = Aliases().ResolvePath(mapFileName);
  TIniFile ini(iniPath);
  if (!IniWritable(ini)) {
    ShowError(Format("Nelze otevřít soubor %s", iniPath.c_str()) + " pro zápis");
    return;
  }
  const std::string table = BracketedTable(dataset.CommandText());
  if (!ini.ReadString(kViewSection, "Dbf1", "").empty()) {
    ini.EraseSection(kViewSection);
  } else {
    const size_t count = ini.ReadSection("Dbf6").size();
    ini.WriteString("Dbf6", std::to_string(count + 1), kViewName);
  }
  ini.WriteString(kViewSection, "Dbf1", std::string(kViewName) + "," + table + ";Access;" + mdbPath);
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    ini.WriteString(kViewSection, "Field" + std::to_string(i + 1),
                    std::string(kViewName) + "." + dataset.Fields(i).DisplayName());
  }
  ini.WriteString(kViewSection, "Connect", "PAZ.ID,E,");
  HostCheck(app->ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr), "IApp.ExecuteCommand");
}

}  // namespace paz
