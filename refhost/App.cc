#include "refhost/App.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "data/Format.h"
#include "refhost/Text.h"

namespace paz::refhost {

namespace fs = std::filesystem;

namespace {

// Handles of the host's windows: distinct, never 0, far from small integers.
constexpr HostHandle kFirstHandle = 0x10000;

std::optional<std::string> OptionalText(const char16_t* text) {
  if (!text) return std::nullopt;
  return InText(text);
}

}  // namespace

THostApp::THostApp(std::string settingsPath, std::string workDir)
    : settings_(MakeCom<THostSettings>(std::move(settingsPath))),
      aliases_(std::make_shared<TAliasTable>()),
      workDir_(workDir.empty() ? fs::temp_directory_path().string() : std::move(workDir)),
      mainWindow_(kFirstHandle),
      nextHandle_(kFirstHandle + 0x10) {}

THostApp::~THostApp() {
  UnregisterHostClassesOf(this);
  windows_.clear();
}

ComPtr<THostMap> THostApp::NewMap() {
  // A number not used by a file of this or an earlier run.
  std::string path;
  do {
    path = (fs::path(workDir_) / Format("~BD%d.map", ++newMaps_)).string();
  } while (fs::exists(path) || fs::exists(fs::path(path).replace_extension(".ini")));
  return MakeCom<THostMap>(path, aliases_);
}

ComPtr<THostMap> THostApp::OpenMap(const std::string& path) {
  return THostMap::Load(path, aliases_);
}

THostMapWindow& THostApp::OpenWindow(THostMap* map) {
  auto view = MakeCom<THostMapView>(ComPtr<IHostSettings>(settings_.get()));
  if (map) {
    view->AddMap(map);
    view->ZoomTo(map->Extent());
  }
  auto window = MakeCom<THostMapWindow>(nextHandle_, view);
  nextHandle_ += 0x10;
  windows_.push_back(window);
  activeWindow_ = window.get();
  return *window;
}

void THostApp::CloseWindow(THostMapWindow& window) {
  std::erase_if(windows_, [&](const ComPtr<THostMapWindow>& w) { return w.get() == &window; });
  if (activeWindow_ == &window) activeWindow_ = windows_.empty() ? nullptr : windows_.back().get();
}

void THostApp::ActivateWindow(THostMapWindow& window) { activeWindow_ = &window; }

THostMapWindow* THostApp::active_window() const { return activeWindow_; }

THostMapView* THostApp::active_view() const {
  return activeWindow_ ? &activeWindow_->view() : nullptr;
}

HResult THostApp::ExecuteCommand(const char16_t* name, const char16_t* param1,
                                 const char16_t* param2) {
  return Guarded([&] {
    TCommandRun run{InText(name), OptionalText(param1), OptionalText(param2), kOk};
    run.result = RunCommand(run.name, run.param1);
    commandRuns_.push_back(run);
    return run.result;
  });
}

HResult THostApp::RunCommand(const std::string& name, const std::optional<std::string>& param1) {
  THostMapView* view = active_view();
  if (SameText(name, "Commands.DetectObjCmd")) {
    if (!view) return FailWith(kFail, "Není otevřeno žádné mapové okno");
    view->SetActiveTool("Commands.DetectObjCmd");
    modifiedObject_.reset();
    drawing_ = false;
    return kOk;
  }
  if (SameText(name, "Modify.ModifyObjectCmd")) {
    // The modification tool continues the view's current object.
    if (!view) return FailWith(kFail, "Není otevřeno žádné mapové okno");
    if (!view->actual_object()) return FailWith(kFail, "Není vybrán žádný objekt k úpravě");
    view->SetActiveTool("Modify.ModifyObjectCmd");
    modifiedObject_ = ComPtr<THostObject>(view->actual_object());
    drawing_ = false;
    return kOk;
  }
  if (SameText(name, "Databaze.ShowDbCmd")) {
    return param1 ? ShowDatabaseView(*param1)
                  : FailWith(kInvalidArg, "Chybí jméno databázového pohledu");
  }
  return FailWith(kInvalidArg, Format("Příkaz \"%s\" neexistuje", name.c_str()));
}

// Shows the database view the active map's settings file describes: the view
// must be listed in section "Dbf6" and described in "Dbf6_<name>".
HResult THostApp::ShowDatabaseView(const std::string& name) {
  THostMapView* view = active_view();
  THostMap* map = view ? view->active_map() : nullptr;
  if (!map) return FailWith(kFail, "Není otevřena žádná mapa");
  const std::string ini = map->SettingsFileName();
  const auto list = ReadIniSection(ini, "Dbf6");
  const bool listed = std::any_of(list.begin(), list.end(),
                                  [&](const auto& kv) { return SameText(kv.second, name); });
  if (!listed)
    return FailWith(kFail, Format("Databázový pohled \"%s\" není v nastavení mapy", name.c_str()));
  TDbView shown{name, "", {}, ""};
  for (const auto& [key, value] : ReadIniSection(ini, "Dbf6_" + name)) {
    if (SameText(key, "Dbf1"))
      shown.table = value;
    else if (SameText(key, "Connect"))
      shown.connect = value;
    else if (key.size() > 5 && SameText(key.substr(0, 5), "Field"))
      shown.fields.push_back(value);
  }
  if (shown.table.empty())
    return FailWith(kFail, Format("Databázový pohled \"%s\" nemá tabulku", name.c_str()));
  dbView_ = std::move(shown);
  return kOk;
}

void THostApp::ToolClick(THostMapView& view, int32_t button, int32_t wx, int32_t wy) {
  if (view.active_tool() == "Commands.DetectObjCmd") {
    if (button == 0) view.DetectAt(wx, wy);
    return;
  }
  if (view.active_tool() != "Modify.ModifyObjectCmd" || !modifiedObject_) return;
  THostObject& o = *modifiedObject_;
  if (button == 1) {
    drawing_ = o.kind() != 'B' && o.kind() != 'G';
    return;
  }
  if (button != 0 || !drawing_) return;
  const TVertex p = view.ToMap(wx, wy);
  if (o.elements().empty()) o.AddElement(o.kind() == 'A' ? "P" : "", {});
  o.elements().back()->points.push_back({p.x, p.y, 0});
  o.Update();
}

void THostApp::DeliverPostedMessages(THostMapView& view) {
  constexpr uint32_t kRightButtonDown = 0x0204;
  const auto messages = std::exchange(view.posted_messages, {});
  for (const auto& m : messages) {
    if (m.message != kRightButtonDown) continue;
    // Window coordinates travel as signed 16-bit halves.
    const auto x = static_cast<int16_t>(static_cast<uint32_t>(m.lParam) & 0xFFFF);
    const auto y = static_cast<int16_t>((static_cast<uint32_t>(m.lParam) >> 16) & 0xFFFF);
    ToolClick(view, 1, x, y);
  }
}

HResult THostApp::GetActiveMapWindow(IMapWindow** out) {
  return ReturnObject<IMapWindow>(activeWindow_, out);
}

HResult THostApp::GetSettings(IHostSettings** out) {
  return ReturnObject<IHostSettings>(settings_, out);
}

HResult THostApp::ShowDetailAt(IQMapView* view, int32_t x, int32_t y) {
  if (!view) return kPointer;
  detail_shown = true;
  detail_x = x;
  detail_y = y;
  ++detail_show_count;
  return kOk;
}

HResult THostApp::HideDetail() {
  detail_shown = false;
  return kOk;
}

HResult THostApp::ParametersChanged() {
  ++parameters_changed_count;
  return kOk;
}

HResult THostApp::RestoreTool(int32_t) {
  ++restore_tool_count;
  if (THostMapView* view = active_view()) view->SetActiveTool("");
  return kOk;
}

HResult THostApp::Refresh() {
  ++refresh_count;
  return kOk;
}

HResult THostApp::GetMainWindow(HostHandle* out) { return ReturnValue(mainWindow_, out); }

HResult THostApp::GetErrorDescription(Bstr* description) {
  const std::string text = TakeCallError();
  const HResult hr = ReturnText(text, description);
  return Succeeded(hr) && text.empty() ? kFalseResult : hr;
}

}  // namespace paz::refhost
