#include "plugin/Commands.h"

#include <string>

#include "data/Aliases.h"
#include "data/Format.h"
#include "platform/Shell.h"
#include "plugin/Plugin.h"

namespace paz {

namespace {

constexpr const char* kHelpCaption = "PAZ|Nápověda...";
constexpr const char* kCiselnikCaption = "PAZ|Číselník...";
constexpr const char* kSeparatorCaption = "PAZ|-";
constexpr const char* kNewCaption = "PAZ|Vložit...";
constexpr const char* kModifyCaption = "PAZ|Upravit...";
constexpr const char* kExportCaption = "PAZ|Export...";
constexpr const char* kImportCaption = "PAZ|Import...";
constexpr const char* kDeleteCaption = "PAZ|Správce jevů...";
constexpr const char* kToolbar = "PAZ";
constexpr const char* kHelpPage = "Modules/PAZ.htm";

// A command whose working body arrives with its dialog says so plainly
// instead of pretending to have run.
[[noreturn]] void RaiseNotAvailable(std::string_view menuPath) {
  const size_t bar = menuPath.find_last_of('|');
  const std::string caption(bar == std::string_view::npos ? menuPath : menuPath.substr(bar + 1));
  throw EPazError(Format("Funkce \"%s\" zatím není k dispozici", caption.c_str()));
}

void DescribeButton(TCommandInfo& info, uint32_t flags, const char* menuPath, const char* hint,
                    const char* bitmap) {
  info.SetFlags(flags);
  info.SetMenuPath(menuPath);
  info.SetHint(hint);
  info.SetToolbarName(kToolbar);
  info.SetBitmapName(bitmap);
}

}  // namespace

bool TJevyHelpCmd::Execute(IQMapView*) {
  std::string page = HostDataDir;
  if (page.empty() || page.back() != '/') page += '/';
  page += kHelpPage;
  // What the opener makes of a missing page is its own affair.
  ShellOpen(page);
  return true;
}

bool TJevyHelpCmd::Describe(TCommandInfo& info) {
  info.SetMenuPath(kHelpCaption);
  return true;
}

bool TCiselnikCmd::Describe(TCommandInfo& info) {
  info.SetMenuPath(kCiselnikCaption);
  return true;
}

bool TCiselnikCmd::Execute(IQMapView*) { RaiseNotAvailable(kCiselnikCaption); }

bool TSeparatorItem::Describe(TCommandInfo& info) {
  info.SetMenuPath(kSeparatorCaption);
  return true;
}

bool TJevyNewCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 1, kNewCaption, "Vložení jevu|", "NEW");
  info.SetToolKind(kToolKind);
  return true;
}

TJevyNewCmd::TJevyNewCmd() : CrossCursor(LoadCursorResource("CROSS")) {}

void TJevyNewCmd::UpdateCursor(IUnknown*, IQMapView*, HostHandle& cursor) {
  cursor = CursorHandle(CrossCursor);
}

void TJevyNewCmd::PointInput(IQMapView&, int32_t button, int32_t, double, double, double,
                             TMapViewRec&) {
  if (button != 0) {
    Finished = true;
    if (IApp* app = HostApp()) {
      HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "IApp.ExecuteCommand");
    }
    return;
  }
  RaiseNotAvailable(kNewCaption);
}

bool TJevyModifyCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 3, kModifyCaption, "Úprava jevu|", "EDIT");
  return true;
}

bool TJevyModifyCmd::Execute(IQMapView*) { RaiseNotAvailable(kModifyCaption); }

bool TJevyExportCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 9, kExportCaption, "Export jevů|", "EXPORT");
  return true;
}

bool TJevyExportCmd::Execute(IQMapView*) { RaiseNotAvailable(kExportCaption); }

bool TJevyImportCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 1, kImportCaption, "Import jevů|", "IMPORT");
  return true;
}

bool TJevyImportCmd::Execute(IQMapView*) { RaiseNotAvailable(kImportCaption); }

bool TJevyDeleteCmd::Describe(TCommandInfo& info) {
  info.SetFlags(1);
  info.SetMenuPath(kDeleteCaption);
  return true;
}

bool TJevyDeleteCmd::Execute(IQMapView*) { RaiseNotAvailable(kDeleteCaption); }

void RegisterCommands(TPluginCmds& registry) {
  registry.Register(CommandClassOf<TJevyHelpCmd>());
  registry.Register(CommandClassOf<TCiselnikCmd>());
  registry.Register(CommandClassOf<TSeparatorItem>());
  registry.Register(CommandClassOf<TJevyNewCmd>());
  registry.Register(CommandClassOf<TJevyModifyCmd>());
  registry.Register(CommandClassOf<TJevyExportCmd>());
  registry.Register(CommandClassOf<TJevyImportCmd>());
  registry.Register(CommandClassOf<TSeparatorItem>());
  registry.Register(CommandClassOf<TJevyDeleteCmd>());
}

}  // namespace paz
