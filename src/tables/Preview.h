// The host's database view of a phenomenon table: the module describes the
// table as the view "PAZ" in the active map's settings file and asks the
// host to show it with its command "Databaze.ShowDbCmd".
#pragma once

#include <string>

#include "db/DataSet.h"
#include "host/HostIntf.h"
#include "platform/Ini.h"

namespace paz {

// Writes the test key "ReadWrite"=1 of section "Main"; false when it cannot.
bool IniWritable(TIniFile& Ini);

// Describes Dataset (a phenomenon table of the map database MdbPath, named
// in brackets in its statement) as the view "PAZ" in the settings file
// MapFileName (alias notation) and runs the host's "Databaze.ShowDbCmd". A
// settings file that cannot be written shows an error and calls nothing; a
// failing host command raises.
void ShowInHostDatabaseView(IApp* app, const std::string& MapFileName, const std::string& MdbPath,
                            db::TDataSet& Dataset);

}  // namespace paz
