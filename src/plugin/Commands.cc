/*
 * Describes the nine commands to the host and carries out each one. Describe fills a command's
 * menu path and, for toolbar commands, flags, hint, toolbar and bitmap; Execute gets the map view
 * from the host, builds a phenomenon dialog or the catalogue editor on it and shows it modally.
 * Execute returns true even when the dialog declines to start. RegisterCommands fixes the host's
 * command indexes by registration order, registering the separator twice.
 */
#include "plugin/Commands.h"

#include <string>

#include "catalogue/CisEdit.h"
#include "data/Aliases.h"
#include "base/Format.h"
#include "phenomena/JevCommands.h"
#include "phenomena/JevMain.h"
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
// Relative to the host's data directory.
constexpr const char* kHelpPage = "Modules/PAZ.htm";

// The dialog commands work on the map view the host sends with them.
void RequireView(IQMapView* view) {
  // Thrown before any dialog is built, so a command run without a view changes nothing.
  if (!view) throw EHostError("Příkaz potřebuje mapový pohled");
}

// Every toolbar command goes on the one toolbar kToolbar; flags come from each caller.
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
  // With HostDataDir "C:/Host" the page is "C:/Host/Modules/PAZ.htm"; a trailing slash is not
  // doubled, and an empty directory leaves the page relative.
  std::string page = HostDataDir;
  if (!page.empty() && page.back() != '/') page += '/';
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

namespace {

// The phenomenon dialog, never shown, defining catalogue phenomena's layers
// in the legend of one map view's active map.
class TJevLegendDefiner : public TLegendDefiner {
 public:
  // The dialog is built but never shown; only its view is set so it can define layers in that
  // view's active map.
  TJevLegendDefiner(IApp* app, IQMapView* view) : dialog_(nullptr, app) {
    dialog_.View = ComPtr<IQMapView>(view);
  }
  void DefineLayer(std::string_view descriptor) override {
    ComPtr<ILayer> layer;
    // Called for its effect on the legend; the layer it returns is dropped.
    dialog_.GetJevLayer(descriptor, layer);
  }

 private:
  TJevyDlg dialog_;
};

}  // namespace

bool TCiselnikCmd::Execute(IQMapView*) {
  IApp* app = HostApp();
  TForm1 editor;
  {
    // The phenomenon dialog knows where the catalogue is; it is asked, not shown.
    TJevyDlg settings(nullptr, app);
    // The settings dialog lives only inside this block, so it is gone before the editor is shown.
    const std::string connection = settings.TableCis.ConnectionString();
    // Without a connection the column name is the fixed "Vrstva" rather than asked of the dialog.
    const std::string layerColumn = connection.empty() ? "Vrstva" : settings.GetVrstvaName();
    editor.Setup(layerColumn, connection, app, settings.AliasDir);
  }
  editor.EditStructure = &OpenTableStructureEditor;
  // Each call makes a new definer with its own hidden dialog for the view given.
  editor.MakeLegendDefiner = [app](IQMapView* view) -> std::unique_ptr<TLegendDefiner> {
    return std::make_unique<TJevLegendDefiner>(app, view);
  };
  editor.ShowModal();
  return true;
}

bool TSeparatorItem::Describe(TCommandInfo& info) {
  info.SetMenuPath(kSeparatorCaption);
  return true;
}

bool TJevyNewCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 1, kNewCaption, "Vložení jevu|", "NEW");
  info.SetToolKind(kToolKind);
  return true;
}

// The cross cursor is loaded once per command object and reused on every cursor update.
TJevyNewCmd::TJevyNewCmd() : CrossCursor(LoadCursorResource("CROSS")) {}

void TJevyNewCmd::UpdateCursor(IUnknown*, IQMapView*, HostHandle& cursor) {
  cursor = CursorHandle(CrossCursor);
}

// Any button other than 0 ends the tool and starts the host's object detection command; button 0
// inserts a phenomenon at the point and lets InsertJevAt decide whether the tool is finished.
void TJevyNewCmd::PointInput(IQMapView& view, int32_t button, int32_t, double x, double y,
                             double z, TMapViewRec&) {
  if (button != 0) {
    Finished = true;
    IApp* app = HostApp();
    if (!app) throw EHostError("Hostitel není znám, jeho příkaz nelze spustit");
    HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "IApp.ExecuteCommand");
    return;
  }
  InsertJevAt(view, HostApp(), x, y, z, Finished);
}

bool TJevyModifyCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 3, kModifyCaption, "Úprava jevu|", "EDIT");
  return true;
}

// Edits the current object of the view given; throws without one.
bool TJevyModifyCmd::Execute(IQMapView* view) {
  RequireView(view);
  EditCurrentJev(*view, HostApp());
  return true;
}

bool TJevyExportCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 9, kExportCaption, "Export jevů|", "EXPORT");
  return true;
}

bool TJevyExportCmd::Execute(IQMapView* view) {
  RequireView(view);
  TJevyDlg dialog(nullptr, HostApp());
  // If Init declines, the command still reports success and shows nothing; the role is set only
  // after Init succeeds and before the dialog is shown.
  if (!dialog.Init(view, "Export jevů (SHP)", true)) return true;
  dialog.PrepareRole(TJevyRole::Export);
  dialog.ShowModal();
  return true;
}

bool TJevyImportCmd::Describe(TCommandInfo& info) {
  DescribeButton(info, 1, kImportCaption, "Import jevů|", "IMPORT");
  return true;
}

bool TJevyImportCmd::Execute(IQMapView* view) {
  RequireView(view);
  TJevyDlg dialog(nullptr, HostApp());
  if (!dialog.Init(view, "Import jevů (SHP)", true)) return true;
  dialog.PrepareRole(TJevyRole::Import);
  dialog.ShowModal();
  return true;
}

bool TJevyDeleteCmd::Describe(TCommandInfo& info) {
  info.SetFlags(1);
  info.SetMenuPath(kDeleteCaption);
  return true;
}

bool TJevyDeleteCmd::Execute(IQMapView* view) {
  RequireView(view);
  ComPtr<Obj> current;
  HostCheck(view->GetActualObject(current.out()), "IQMapView.GetActualObject");
  // With a current object the manager opens on that object's map, so the view's active map is
  // switched to it first; without one the active map stays.
  if (current) {
    // The manager works on the map of the current object.
    ComPtr<IUnknown> layerObject;
    HostCheck(current->GetLayer(layerObject.out()), "Obj.GetLayer");
    ComPtr<ILayer> layer = layerObject.As<ILayer>();
    ComPtr<IMap> objectMap, activeMap;
    if (layer) HostCheck(layer->GetMap(objectMap.out()), "ILayer.GetMap");
    HostCheck(view->GetActiveMap(activeMap.out()), "IQMapView.GetActiveMap");
    // The maps are compared with SameObject rather than by raw pointer, and the active map is set
    // only when they differ.
    if (objectMap && !SameObject(objectMap.get(), activeMap.get()))
      HostCheck(view->SetActiveMap(objectMap.get()), "IQMapView.SetActiveMap");
  }
  TJevyDlg dialog(nullptr, HostApp());
  if (!dialog.Init(view, "Správce jevů", false)) return true;
  if (current) {
    int32_t number = 0;
    HostCheck(current->GetLayerNumber(&number), "Obj.GetLayerNumber");
    // When the object's layer number matches a phenomenon, the template path of that phenomenon is
    // preset in the name field.
    if (dialog.FindJevByLayer(number)) dialog.NameDbf.SetText(dialog.TemplatePath());
  }
  dialog.PrepareRole(TJevyRole::Manager);
  dialog.ShowModal();
  return true;
}

// The separator is registered twice, between the catalogue commands and the phenomenon commands
// and before the manager; reordering these calls changes the host's command indexes.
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
