// The nine commands the module offers the host, and their registration in
// the order that fixes the host's command indexes.
#pragma once

#include <string_view>

#include "plugin/Modeless.h"
#include "plugin/PlugDef.h"

namespace paz {

// Opens the module's help page.
class TJevyHelpCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TJevyHelpCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// Opens the catalogue editor.
class TCiselnikCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TCiselnikCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// A menu separator: it describes itself and cannot be executed.
class TSeparatorItem : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TSeparatorItem";
  static bool Describe(TCommandInfo& info);
};

// Inserts a phenomenon from a click in the map: the map tool whose first
// point opens the phenomenon dialog and becomes the new object's first vertex.
class TJevyNewCmd : public TPluginModelessCmd3 {
 public:
  static constexpr std::string_view kClassName = "TJevyNewCmd";
  static constexpr uint8_t kToolKind = 3;
  static bool Describe(TCommandInfo& info);

  TJevyNewCmd();
  // The view always shows the cross.
  void UpdateCursor(IUnknown* sender, IQMapView* view, HostHandle& cursor) override;
  void PointInput(IQMapView& view, int32_t button, int32_t shift, double x, double y, double z,
                  TMapViewRec& record) override;

  const TCursorPtr CrossCursor;
};

// Edits the phenomenon row of the current map object.
class TJevyModifyCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TJevyModifyCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// Exports the selected objects to shapefiles.
class TJevyExportCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TJevyExportCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// Imports shapefiles as map objects and phenomenon rows.
class TJevyImportCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TJevyImportCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// The phenomenon manager: delete, copy, synchronise.
class TJevyDeleteCmd : public TPluginCmd {
 public:
  static constexpr std::string_view kClassName = "TJevyDeleteCmd";
  static bool Describe(TCommandInfo& info);
  bool Execute(IQMapView* view) override;
};

// Registers the nine commands; their order is the host's command index.
void RegisterCommands(TPluginCmds& registry);

}  // namespace paz
