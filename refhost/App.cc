/*
 * Implements the reference host's application: window handles, the active window, commands run by
 * name, the host's own tools, and the IApp callbacks a module calls. ExecuteCommand converts the
 * texts, runs RunCommand and records every run in commandRuns_ with a Czech error text. The tool
 * commands switch the active view's tool and reset modifiedObject_ and drawing_, which ToolClick
 * then reads when a click arrives. The User* methods replay input in a fixed order: cursor query,
 * the view's sink event, the host tool, then messages posted to any window. Most IApp callbacks
 * only record counters and flags for a caller to inspect.
 */
#include "refhost/App.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "base/Errors.h"
#include "base/Format.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/DataSet.h"
#include "refhost/Text.h"

namespace paz::refhost {

namespace fs = std::filesystem;

namespace {

// Handles of the host's windows: distinct, never 0, far from small integers.
constexpr HostHandle kFirstHandle = 0x10000;

// A null pointer means an absent parameter, which is distinct from an empty text.
std::optional<std::string> OptionalText(const char16_t* text) {
  if (!text) return std::nullopt;
  return InText(text);
}

}  // namespace

// The main window takes kFirstHandle and windows start 0x10 above it: the first window gets
// 0x10010 and the next 0x10020.
THostApp::THostApp(std::string settingsPath, std::string workDir)
    : settings_(MakeCom<THostSettings>(std::move(settingsPath))),
      aliases_(std::make_shared<TAliasTable>()),
      workDir_(workDir.empty() ? fs::temp_directory_path().string() : std::move(workDir)),
      mainWindow_(kFirstHandle),
      nextHandle_(kFirstHandle + 0x10) {}

// The registrations are taken back only when they belong to this app.
THostApp::~THostApp() {
  UnregisterHostClassesOf(this);
  windows_.clear();
}

// newMaps_ keeps counting across calls, and numbers whose .map or .ini already exists are skipped;
// for example, with ~BD1.map present, the first call yields ~BD2.map. No file is created here.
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

// With a null map the view starts empty; otherwise it holds the map and is zoomed to its extent.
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

// Closing the active window activates the most recently opened remaining window, or none.
void THostApp::CloseWindow(THostMapWindow& window) {
  std::erase_if(windows_, [&](const ComPtr<THostMapWindow>& w) { return w.get() == &window; });
  if (activeWindow_ == &window) activeWindow_ = windows_.empty() ? nullptr : windows_.back().get();
}

void THostApp::ActivateWindow(THostMapWindow& window) { activeWindow_ = &window; }

THostMapWindow* THostApp::active_window() const { return activeWindow_; }

THostMapView* THostApp::active_view() const {
  return activeWindow_ ? &activeWindow_->view() : nullptr;
}

// Every call is logged, failures included. EPazError becomes kFail with its text, and a failure
// without text (unknown command, missing parameter) gets a generic Czech message; any other
// exception is left to Guarded.
HResult THostApp::ExecuteCommand(const char16_t* name, const char16_t* param1,
                                 const char16_t* param2) {
  return Guarded([&] {
    TCommandRun run{InText(name), OptionalText(param1), OptionalText(param2), kOk, ""};
    try {
      run.result = RunCommand(run.name, run.param1);
    } catch (const EPazError& e) {
      run.result = kFail;
      run.error = e.what();
    }
    if (!Succeeded(run.result) && run.error.empty())
      run.error = Format("Příkaz hostitele %s nelze provést", run.name.c_str());
    commandRuns_.push_back(run);
    return run.result;
  });
}

// Names are compared with SameText and only param1 is passed. An unknown name returns kInvalidArg
// instead of throwing, and the two tool commands need an open view.
HResult THostApp::RunCommand(const std::string& name, const std::optional<std::string>& param1) {
  THostMapView* view = active_view();
  if ((SameText(name, "Commands.DetectObjCmd") || SameText(name, "Modify.ModifyObjectCmd")) &&
      !view) {
    throw EHostError("Příkaz " + name + ": není otevřeno žádné mapové okno");
  }
  if (SameText(name, "Commands.DetectObjCmd")) {
    view->SetActiveTool("Commands.DetectObjCmd");
    // Clearing these stops later left clicks from extending an object chosen earlier.
    modifiedObject_.reset();
    drawing_ = false;
    return kOk;
  }
  if (SameText(name, "Modify.ModifyObjectCmd")) {
    // The modification tool continues the view's current object.
    if (!view->actual_object())
      throw EHostError("Příkaz " + name + ": v mapovém okně není aktuální objekt");
    view->SetActiveTool("Modify.ModifyObjectCmd");
    // Drawing stays off until a right-button press in ToolClick.
    modifiedObject_ = ComPtr<THostObject>(view->actual_object());
    drawing_ = false;
    return kOk;
  }
  if (SameText(name, "Databaze.ShowDbCmd")) {
    if (!param1) return kInvalidArg;
    ShowDatabaseView(*param1);
    return kOk;
  }
  return kInvalidArg;
}

// Shows the database view the active map's settings file describes: the view
// must be listed in section "Dbf6" and described in "Dbf6_<name>". Its table
// is opened through the database layer and read.
void THostApp::ShowDatabaseView(const std::string& name) {
  THostMapView* view = active_view();
  THostMap* map = view ? view->active_map() : nullptr;
  if (!map) throw EHostError("Databázový pohled " + name + ": není otevřena žádná mapa");
  const std::string ini = map->SettingsFileName();
  // A view counts as listed when any value in Dbf6 matches its name; keys are not compared.
  const auto list = ReadIniSection(ini, "Dbf6");
  const bool listed = std::any_of(list.begin(), list.end(),
                                  [&](const auto& kv) { return SameText(kv.second, name); });
  if (!listed) {
    throw EHostError(Format("Databázový pohled %s není v souboru %s uveden (sekce Dbf6)",
                            name.c_str(), ini.c_str()));
  }
  TDbView shown;
  shown.name = name;
  // Dbf1, Connect and Field<n> are read, and a later duplicate overwrites an earlier one; a bare
  // "Field" key is ignored.
  for (const auto& [key, value] : ReadIniSection(ini, "Dbf6_" + name)) {
    if (SameText(key, "Dbf1"))
      shown.table = value;
    else if (SameText(key, "Connect"))
      shown.connect = value;
    else if (key.size() > 5 && SameText(key.substr(0, 5), "Field"))
      shown.fields.push_back(value);
  }
  // "<view>,<table>;<kind>;<path>"
  const size_t comma = shown.table.find(',');
  // For example, Dbf1 "Obce,OBCE;dBase;DATA" gives table "OBCE" and spec "dBase;DATA". Without a
  // comma or a semicolon the table is empty and an error is raised.
  const std::string rest = comma == std::string::npos ? "" : shown.table.substr(comma + 1);
  const size_t semi = rest.find(';');
  const std::string table = semi == std::string::npos ? "" : Trim(rest.substr(0, semi));
  const std::string spec = semi == std::string::npos ? "" : rest.substr(semi + 1);
  const size_t kindEnd = spec.find(';');
  if (table.empty() || kindEnd == std::string::npos) {
    throw EHostError(Format("Databázový pohled %s v souboru %s nemá platnou tabulku (Dbf1=%s)",
                            name.c_str(), ini.c_str(), shown.table.c_str()));
  }
  // The kind and its semicolon are kept verbatim, and only the path after them is trimmed and
  // resolved through the aliases.
  const std::string source =
      spec.substr(0, kindEnd + 1) + aliases_->Resolve(Trim(spec.substr(kindEnd + 1)));
  // Errors from opening or reading are rethrown naming the view and table; dbView_ changes only on
  // success, so a failure keeps the previous view.
  try {
    shown.connection_string = ConnectionStringOf(source);
    shown.sql = "select * from " + SqlName(SqlTableName(source, table));
    db::TDataSet data;
    data.SetConnectionString(shown.connection_string);
    data.SetCommandText(shown.sql);
    data.Open();
    std::vector<int> shownFields;
    if (shown.fields.empty()) {
      for (int i = 0; i < data.FieldCount(); ++i) shownFields.push_back(i);
    }
    const std::string prefix = name + ".";
    for (const std::string& f : shown.fields) {
      // The "<view>." prefix is stripped ignoring case, so "Obce.NAZEV" in view Obce becomes
      // NAZEV; other entries are used as written.
      const std::string column =
          f.size() > prefix.size() && SameText(f.substr(0, prefix.size()), prefix)
              ? f.substr(prefix.size())
              : f;
      const db::TField* field = data.FindField(column);
      if (!field) {
        throw EDatabaseError(Format("Tabulka %s nemá sloupec %s", table.c_str(), column.c_str()));
      }
      shownFields.push_back(field->Index());
    }
    for (int i : shownFields) shown.columns.push_back(data.Fields(i).FieldName());
    // Every row is counted but only kKeptRows are stored; for example, 2500 rows give row_count
    // 2500 and 1000 kept rows.
    for (data.First(); !data.Eof(); data.Next()) {
      ++shown.row_count;
      if (shown.rows.size() >= TDbView::kKeptRows) continue;
      auto& row = shown.rows.emplace_back();
      for (int i : shownFields) row.push_back(data.Fields(i).AsString());
    }
  } catch (const EPazError& e) {
    throw EHostError(Format("Databázový pohled %s (tabulka %s) nelze zobrazit: %s", name.c_str(),
                            table.c_str(), e.what()));
  }
  dbView_ = std::move(shown);
}

// Detection reacts only to button 0. Modification needs its tool and an object: button 1 enables
// drawing except for kinds 'B' and 'G', and a later button-0 click appends a vertex with z 0,
// creating an element (named "P" for kind 'A') when there is none.
void THostApp::ToolClick(THostMapView& view, int32_t button, int32_t wx, int32_t wy) {
  if (view.active_tool() == "Commands.DetectObjCmd") {
    if (button != 0) return;
    if (view.DetectAt(wx, wy)) {
      const THostObject& o = *view.actual_object();
      tool_log.push_back(
          Format("Commands.DetectObjCmd: aktuální objekt %d (%c)", o.id(), o.kind()));
    } else {
      tool_log.push_back("Commands.DetectObjCmd: pod bodem není žádný objekt");
    }
    return;
  }
  if (view.active_tool() != "Modify.ModifyObjectCmd" || !modifiedObject_) return;
  THostObject& o = *modifiedObject_;
  if (button == 1) {
    drawing_ = o.kind() != 'B' && o.kind() != 'G';
    tool_log.push_back(drawing_ ? Format("Modify.ModifyObjectCmd: objekt %d pokračuje", o.id())
                                : Format("Modify.ModifyObjectCmd: objekt %d (%c) nelze kreslit",
                                         o.id(), o.kind()));
    return;
  }
  if (button != 0 || !drawing_) return;
  const TVertex p = view.ToMap(wx, wy);
  if (o.elements().empty()) o.AddElement(o.kind() == 'A' ? "P" : "", {});
  o.elements().back()->points.push_back({p.x, p.y, 0});
  o.Update();
  tool_log.push_back(Format("Modify.ModifyObjectCmd: objekt %d, vrchol %zu (%.2f, %.2f)", o.id(),
                            o.elements().back()->points.size(), p.x, p.y));
}

void THostApp::DeliverPostedMessages(THostMapView& view) {
  constexpr uint32_t kRightButtonDown = 0x0204;
  // The list is emptied before dispatch, so messages posted by ToolClick wait for the next
  // delivery; messages other than 0x0204 are dropped.
  const auto messages = std::exchange(view.posted_messages, {});
  for (const auto& m : messages) {
    if (m.message != kRightButtonDown) continue;
    // Window coordinates travel as signed 16-bit halves.
    const auto x = static_cast<int16_t>(static_cast<uint32_t>(m.lParam) & 0xFFFF);
    // For example, lParam 0xFFF60032 gives x 50 and y -10.
    const auto y = static_cast<int16_t>((static_cast<uint32_t>(m.lParam) >> 16) & 0xFFFF);
    ToolClick(view, 1, x, y);
  }
}

void THostApp::DeliverPostedMessages() {
  // A tool may open or close windows; walk a copy.
  const auto windows = windows_;
  for (const auto& w : windows) DeliverPostedMessages(w->view());
}

namespace {

// The cursor query that precedes a mouse message: from the default cursor.
HResult QueryCursor(THostMapView& view) {
  // Each query starts from cursor 0, and view.cursor keeps whatever UpdateCursor left.
  HostHandle cursor = 0;
  const HResult hr = view.UpdateCursor(cursor);
  view.cursor = cursor;
  return hr;
}

// Results are checked in list order; for example, {kOk, A, B} with A and B failing returns A.
HResult FirstFailure(std::initializer_list<HResult> results) {
  for (HResult hr : results) {
    if (!Succeeded(hr)) return hr;
  }
  return kOk;
}

}  // namespace

HResult THostApp::UserClick(THostMapView& view, int32_t button, int32_t shift, int32_t wx,
                            int32_t wy) {
  // All four sink calls run even after a failure; the host tool sees the press after MouseDown,
  // and every window's posted messages are delivered after MouseUp.
  view.SetCursor(wx, wy);
  const HResult c1 = QueryCursor(view);
  const HResult down = view.MouseDown(button, shift, wx, wy);
  ToolClick(view, button, wx, wy);
  const HResult c2 = QueryCursor(view);
  const HResult up = view.MouseUp(button, shift, wx, wy);
  DeliverPostedMessages();
  return FirstFailure({c1, down, c2, up});
}

HResult THostApp::UserMove(THostMapView& view, int32_t shift, int32_t wx, int32_t wy) {
  view.SetCursor(wx, wy);
  const HResult c = QueryCursor(view);
  const HResult move = view.MouseMove(shift, wx, wy);
  DeliverPostedMessages();
  return FirstFailure({c, move});
}

HResult THostApp::UserKey(THostMapView& view, int32_t key, int32_t shift) {
  const HResult down = view.KeyDown(key, shift);
  const HResult up = view.KeyUp(key, shift);
  DeliverPostedMessages();
  return FirstFailure({down, up});
}

HResult THostApp::GetActiveMapWindow(IMapWindow** out) {
  return ReturnObject<IMapWindow>(activeWindow_, out);
}

HResult THostApp::GetSettings(IHostSettings** out) {
  return ReturnObject<IHostSettings>(settings_, out);
}

HResult THostApp::ShowDetailAt(IQMapView* view, int32_t x, int32_t y) {
  // A null view returns kPointer and leaves the detail state unchanged.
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
  // The option is not read; the active view's tool is cleared.
  if (THostMapView* view = active_view()) view->SetActiveTool("");
  return kOk;
}

HResult THostApp::Refresh() {
  ++refresh_count;
  return kOk;
}

HResult THostApp::GetMainWindow(HostHandle* out) { return ReturnValue(mainWindow_, out); }

}  // namespace paz::refhost
