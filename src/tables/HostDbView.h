// The host's database view of a phenomenon table: the module describes the
// table as the view "PAZ" in the active map's settings file and asks the
// host to show it.
#pragma once

#include <string>

#include "db/DataSet.h"
#include "host/HostIntf.h"
#include "platform/Ini.h"

namespace paz {

// True when the key "ReadWrite" = "1" could be written into section "Main".
bool IniWritable(TIniFile& ini);

// mapFileName: the map's settings file in alias notation
// (IMap.GetAliasFileName); mdbPath: the map database; dataset: the open
// phenomenon table, named in brackets in its statement. A settings file that
// cannot be written shows "Nelze otevřít soubor … pro zápis" and ends there;
// a failing host command raises.
void ShowInHostDatabaseView(IApp& app, const std::string& mapFileName, const std::string& mdbPath,
                            db::TDataSet& dataset);

}  // namespace paz
