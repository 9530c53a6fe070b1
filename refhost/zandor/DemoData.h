// The demo workspace: everything the module needs to work in a host, made up
// by code from a fixed seed so that every run writes the same files.
//
//   <dir>/registry/           registry store (PAZ_REGISTRY_DIR): aliases
//                             "PAZ" and "Pracovní", DataDir and Company
//   <dir>/Zandor/             the host's data directory (Modules/PAZ.htm) and
//                             its settings file nastaveni.txt
//   <dir>/PAZ/PAZCis.mdb      catalogue: _CiselnikJevu, _CiselnikHodnot
//   <dir>/PAZ/<Adresar>/      template tables <Jev>.dbf of each theme
//   <dir>/Mapy/Brezina.map    a saved map with objects in the phenomena's
//                             layers and their legend
//   map-database layout:  <dir>/PAZ/Brezina.mdb holds the phenomenon tables
//                         (<Kod>_<Jev>), alias PAZ = <dir>/PAZ/;Access;<catalogue>
//   dBase layout:         <dir>/Data/Jevy/<Jev>.dbf, alias PAZ =
//                         <dir>/PAZ/;dBase;<dir>/Data/Jevy
//   <dir>/Pracovni/           the work directory (alias "Pracovní")
#pragma once

#include <cstdint>
#include <string>

namespace paz::zandor {

enum class TDemoLayout { MapDatabase, DBase };

struct TDemoOptions {
  TDemoLayout layout = TDemoLayout::MapDatabase;
  uint32_t seed = 2026;
};

struct TDemoWorkspace {
  std::string root;
  std::string registryDir;
  std::string hostDataDir;  // ends in "/"
  std::string aliasDir;     // ends in "/"
  std::string dataDir;      // ends in "/"
  std::string workDir;      // ends in "/"
  std::string catalogue;
  std::string mapFile;
  std::string settingsFile;  // the host's settings (zandor --settings)
  std::string aliasPaz;      // the value data of alias "PAZ"
  std::string company;
  int phenomena = 0;
  int values = 0;  // rows of _CiselnikHodnot
  int objects = 0;
};

// Writes the workspace into dir (created; a workspace written there before
// is replaced; a directory that holds anything else is refused with
// EFileError and left as it is). Raises EPazError subclasses with a
// Czech message when a file cannot be written. Sets PAZ_REGISTRY_DIR of this
// process to the workspace's store while it writes and restores it after.
TDemoWorkspace WriteDemoWorkspace(const std::string& dir, const TDemoOptions& options = {});

}  // namespace paz::zandor
