/*
 * Implements the modeless map tools. Execute registers the command as a tool in a view, attaches
 * the one shared event control the first time, and calls the per-view hook; Stop undoes this and
 * keeps ViewCount and Finished in step. THandler is the COM object the control calls: it forwards
 * each event to the command and turns exceptions into a failure code. TPluginModelessCmd3 keeps
 * one TMapViewRec per view, found through the view's Maps object. Each mouse or key event looks up
 * that record, reads the cursor position, snaps or searches according to the record's SnapMode
 * parameter and passes the point to PointInput, PointerMoved or PointerReleased.
 */
#include "plugin/Modeless.h"

#include <algorithm>
#include <array>

#include "base/Errors.h"
#include "base/Strings.h"
#include "host/ComImpl.h"
#include "host/Creators.h"
#include "plugin/ModuleFile.h"
#include "plugin/Plugin.h"
#include "plugin/PointSearch.h"
#include "ui/Dlg.h"
#include "ui/Forms.h"

namespace paz {

namespace {

// Folds only ASCII A–Z, so any other byte must match exactly; strings of different length never
// match.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Turns a missing view into an EPazError for commands that cannot work without one.
IQMapView& Need(IQMapView* view) {
  if (!view) throw EPazError("Příkaz potřebuje mapový pohled");
  return *view;
}

struct TCursorPosition {
  int32_t wx = 0, wy = 0;
  double x = 0, y = 0, z = 0;
};

// A single host call fills both the window position (wx, wy) and the map coordinates (x, y, z).
TCursorPosition CursorPosition(IQMapView& view) {
  TCursorPosition p;
  HostCheck(view.GetCursorPosition(&p.wx, &p.wy, &p.x, &p.y, &p.z), "IQMapView.GetCursorPosition");
  return p;
}

// Does nothing when HostApp gives no application, and the same holds for HideDetail.
void ShowDetail(IQMapView& view, int32_t wx, int32_t wy) {
  if (IApp* app = HostApp()) HostCheck(app->ShowDetailAt(&view, wx, wy), "IApp.ShowDetailAt");
}

void HideDetail() {
  if (IApp* app = HostApp()) HostCheck(app->HideDetail(), "IApp.HideDetail");
}

// x and y are replaced in place by the snapped coordinates; onLine is passed as the second flag,
// and the callers here ignore the returned kind.
int32_t SnapKind(IQMapView& view, bool onLine, double& x, double& y) {
  int32_t kind = 0;
  HostCheck(view.Snap(kTrue, ToWordBool(onLine), &x, &y, &kind), "IQMapView.Snap");
  return kind;
}

}  // namespace

// ---------------------------------------------------------------------------
// TValueList

std::vector<std::pair<std::string, std::string>>::iterator TValueList::Find(const std::string& name) {
  // Returns the first case-insensitive match. It is non-const because Set and Remove erase through
  // it.
  return std::find_if(items_.begin(), items_.end(),
                      [&](const auto& item) { return SameName(item.first, name); });
}

// Set never stores an empty value, so an empty result here means the name is absent.
std::string TValueList::Get(const std::string& name) const {
  for (const auto& [n, v] : items_) {
    if (SameName(n, name)) return v;
  }
  return {};
}

bool TValueList::Has(const std::string& name) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& item) { return SameName(item.first, name); });
}

// With [SnapMode=1], Set("snapmode", "2") overwrites the value but keeps the stored spelling
// "SnapMode", Set("SnapMode", "") erases the item, and an unknown name is appended at the end.
void TValueList::Set(const std::string& name, const std::string& value) {
  auto it = Find(name);
  if (value.empty()) {
    if (it != items_.end()) items_.erase(it);
  } else if (it != items_.end()) {
    it->second = value;
  } else {
    items_.emplace_back(name, value);
  }
}

void TValueList::Remove(const std::string& name) {
  auto it = Find(name);
  if (it != items_.end()) items_.erase(it);
}

// For items a=1 and b=2 with ";", the result is "a=1;b=2", or "a=1;b=2;" when lastToo is set. An
// empty list gives "".
std::string TValueList::Joined(const char* after, bool lastToo) const {
  std::string text;
  for (size_t i = 0; i < items_.size(); ++i) {
    text += items_[i].first + "=" + items_[i].second;
    if (lastToo || i + 1 < items_.size()) text += after;
  }
  return text;
}

// ---------------------------------------------------------------------------
// The event handler: what the event control calls. An exception ends the
// handling of that one event; the user sees it in the module's error box.

class TPluginModelessCmd2::THandler : public TComObject<IQMEventHandler> {
 public:
  // Holds a non-owning back pointer; the command's destructor clears it through Detach.
  explicit THandler(TPluginModelessCmd2* cmd) : cmd_(cmd) {}
  void Detach() { cmd_ = nullptr; }

  HResult PAZ_STDCALL OnMouseDown(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                                  int32_t x, int32_t y) override {
    return Run([&](TPluginModelessCmd2& c) { c.MouseDown(sender, view, button, shift, x, y); });
  }
  HResult PAZ_STDCALL OnMouseMove(IUnknown* sender, IQMapView* view, int32_t shift, int32_t x,
                                  int32_t y) override {
    return Run([&](TPluginModelessCmd2& c) { c.MouseMove(sender, view, shift, x, y); });
  }
  HResult PAZ_STDCALL OnMouseUp(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                                int32_t x, int32_t y) override {
    return Run([&](TPluginModelessCmd2& c) { c.MouseUp(sender, view, button, shift, x, y); });
  }
  HResult PAZ_STDCALL OnKeyDown(IUnknown* sender, IQMapView* view, int32_t key,
                                int32_t shift) override {
    return Run([&](TPluginModelessCmd2& c) { c.KeyDown(sender, view, key, shift); });
  }
  HResult PAZ_STDCALL OnKeyUp(IUnknown* sender, IQMapView* view, int32_t key,
                              int32_t shift) override {
    return Run([&](TPluginModelessCmd2& c) { c.KeyUp(sender, view, key, shift); });
  }
  HResult PAZ_STDCALL OnUpdateCursor(IUnknown* sender, IQMapView* view,
                                     HostHandle* cursor) override {
    // With no cursor out-parameter the command is not called and kPointer is returned.
    if (!cursor) return kPointer;
    return Run([&](TPluginModelessCmd2& c) { c.UpdateCursor(sender, view, *cursor); });
  }

 private:
  // Once the handler is detached, every event is answered kOk without doing anything. An exception
  // is reported and answered kFail, so it never reaches the host's caller.
  template <class F>
  HResult Run(F&& f) noexcept {
    if (!cmd_) return kOk;
    try {
      f(*cmd_);
      return kOk;
    } catch (...) {
      ReportCurrentException();
      return kFail;
    }
  }

  TPluginModelessCmd2* cmd_;
};

// ---------------------------------------------------------------------------
// TPluginModelessCmd2

TPluginModelessCmd2::TPluginModelessCmd2() : handler_(MakeCom<THandler>(this)) { Finished = true; }

TPluginModelessCmd2::~TPluginModelessCmd2() {
  // The control holds the handler and the handler points back here: both
  // links go before the command does.
  handler_->Detach();
  // sink_ exists only once EventControl has run, so a command that never needed a control makes no
  // host call here.
  if (sink_) sink_->SetHandler(nullptr);
}

// The event control is made when a view first needs it, so that the command
// answers the host's other messages even where the host cannot make one.
IQMEventControl& TPluginModelessCmd2::EventControl() {
  if (!sink_) {
    ComPtr<IQMEventControl> control = CoEventControl();
    // The control is stored only after the handler has been attached to it.
    HostCheck(control->SetHandler(handler_.get()), "IQMEventControl.SetHandler");
    sink_ = std::move(control);
  }
  return *sink_;
}

ComPtr<IQMEvent> TPluginModelessCmd2::SinkEvents() {
  // Add and remove calls both pass the IQMEvent interface of the single sink_ control, which keeps
  // AddEventSink and RemoveEventSink paired.
  ComPtr<IQMEvent> events = ComPtr<IQMEventControl>(&EventControl()).As<IQMEvent>();
  if (!events) HostFailed(kNoInterface, "IQMEvent");
  return events;
}

// HasTool is read before RegisterTool. Only the first registration in a view adds the event sink
// and counts the view, so running the command again in the same view neither duplicates the sink
// nor inflates ViewCount.
bool TPluginModelessCmd2::Execute(IQMapView* viewParam) {
  IQMapView& view = Need(viewParam);
  // A zeroed buffer of TCommandInfo::kSize bytes that Describe fills through info.
  std::array<uint8_t, TCommandInfo::kSize> buffer{};
  TCommandInfo info(buffer.data());
  Describe(info);
  const BstrHolder name = BstrHolder::FromUtf8(CommandName());

  WordBool had = kFalse;
  HostCheck(view.HasTool(name.get(), &had), "IQMapView.HasTool");
  HostCheck(view.RegisterTool(ModuleInstance(), name.get(), info.ToolKind()),
            "IQMapView.RegisterTool");
  if (!FromWordBool(had)) {
    HostCheck(view.AddEventSink(SinkEvents().get()), "IQMapView.AddEventSink");
    ++ViewCount;
  }
  // Cleared before ActivateInView, because the base DeactivateInView only lets Stop proceed while
  // Finished is false.
  Finished = false;
  ActivateInView(view);
  HostCheck(view.ToolStarted(0), "IQMapView.ToolStarted");
  return true;
}

void TPluginModelessCmd2::ActivateInView(IQMapView&) {}

// Cmd3 replaces this with the existence of a view record.
bool TPluginModelessCmd2::DeactivateInView(IQMapView* view) { return view && !Finished; }

// A command stopped in a view lets go of it entirely, also after it declared
// its work done itself: otherwise the view would keep raising its events on
// the command and the count of views would never come down.
void TPluginModelessCmd2::Stop(IQMapView* view) {
  if (!DeactivateInView(view)) return;
  const BstrHolder name = BstrHolder::FromUtf8(CommandName());
  HostCheck(view->RemoveEventSink(SinkEvents().get()), "IQMapView.RemoveEventSink");
  HostCheck(view->UnregisterTool(name.get()), "IQMapView.UnregisterTool");
  // For example, with two views: the first Stop leaves the count at 1 with Finished false, and the
  // second leaves 0 with Finished true. The clamp keeps a surplus Stop from driving the count
  // negative.
  --ViewCount;
  Finished = ViewCount <= 0;
  if (ViewCount < 0) ViewCount = 0;
}

bool TPluginModelessCmd2::CanStop(IQMapView*) { return true; }

// Returns true only when the active window's view has this tool registered but not active, after
// asking the host to restore it with ToolOption. Any missing window, view or registration returns
// false.
bool TPluginModelessCmd2::CheckActiveView() {
  IApp* app = HostApp();
  if (!app) return false;
  ComPtr<IMapWindow> window;
  HostCheck(app->GetActiveMapWindow(window.out()), "IApp.GetActiveMapWindow");
  if (!window) return false;
  ComPtr<IQMapView> view;
  HostCheck(window->GetMapView(view.out()), "IMapWindow.GetMapView");
  if (!view) return false;
  const BstrHolder name = BstrHolder::FromUtf8(CommandName());
  WordBool has = kFalse, active = kFalse;
  HostCheck(view->HasTool(name.get(), &has), "IQMapView.HasTool");
  if (!FromWordBool(has)) return false;
  HostCheck(view->IsToolActive(name.get(), &active), "IQMapView.IsToolActive");
  if (FromWordBool(active)) return false;
  HostCheck(app->RestoreTool(ToolOption), "IApp.RestoreTool");
  return true;
}

// Unhooks the events and hides the snap symbol so no stale marker remains. The tool stays
// registered and ViewCount is unchanged, so Resume only has to add the sink again.
void TPluginModelessCmd2::Suspend(IQMapView* viewParam) {
  IQMapView& view = Need(viewParam);
  HostCheck(view.RemoveEventSink(SinkEvents().get()), "IQMapView.RemoveEventSink");
  HostCheck(view.ToolSuspended(0), "IQMapView.ToolSuspended");
  ComPtr<SnapSymbol> symbol;
  HostCheck(view.GetSnapSymbol(symbol.out()), "IQMapView.GetSnapSymbol");
  if (symbol) HostCheck(symbol->SetVisible(kFalse), "SnapSymbol.SetVisible");
}

void TPluginModelessCmd2::Resume(IQMapView* viewParam) {
  IQMapView& view = Need(viewParam);
  HostCheck(view.AddEventSink(SinkEvents().get()), "IQMapView.AddEventSink");
}

// Button 2 shows the detail at the cursor's window position; any other button hides it.
void TPluginModelessCmd2::MouseDown(IUnknown*, IQMapView* view, int32_t button, int32_t, int32_t,
                                    int32_t) {
  if (!view) return;
  if (button == 2) {
    const TCursorPosition p = CursorPosition(*view);
    ShowDetail(*view, p.wx, p.wy);
  } else {
    HideDetail();
  }
}

void TPluginModelessCmd2::MouseMove(IUnknown*, IQMapView*, int32_t, int32_t, int32_t) {}
void TPluginModelessCmd2::MouseUp(IUnknown*, IQMapView*, int32_t, int32_t, int32_t, int32_t) {}
void TPluginModelessCmd2::KeyDown(IUnknown*, IQMapView*, int32_t, int32_t) {}
void TPluginModelessCmd2::KeyUp(IUnknown*, IQMapView*, int32_t, int32_t) {}
void TPluginModelessCmd2::UpdateCursor(IUnknown*, IQMapView*, HostHandle&) {}

// ---------------------------------------------------------------------------
// TPluginModelessCmd3

TPluginModelessCmd3::TPluginModelessCmd3() = default;
TPluginModelessCmd3::~TPluginModelessCmd3() = default;

// Matches the identity of the view's Maps object rather than the view pointer, and the first
// matching record wins. Each lookup costs a GetMaps call to the host.
TMapViewRec* TPluginModelessCmd3::FindViewRecord(IQMapView* view) {
  if (!view) return nullptr;
  ComPtr<IMaps> maps;
  HostCheck(view->GetMaps(maps.out()), "IQMapView.GetMaps");
  for (const auto& record : views_) {
    if (SameObject(record->Key.get(), maps.get())) return record.get();
  }
  return nullptr;
}

// "SnapMode=abc" gives 0. A missing SnapMode gives `missing`, which UpdateCursor sets to -1 to
// tell "absent" apart from 0.
int TPluginModelessCmd3::SnapModeOf(const TMapViewRec& record, int missing) {
  if (!record.Parameters.Has("SnapMode")) return missing;
  return StrToIntDef(record.Parameters.Get("SnapMode"), 0);
}

// Subclasses may return a derived record. If that record already carries a CursorName,
// ActivateInView leaves its cursor settings alone.
std::unique_ptr<TMapViewRec> TPluginModelessCmd3::CreateViewRecord(IQMapView&) {
  return std::make_unique<TMapViewRec>();
}

void TPluginModelessCmd3::ActivateInView(IQMapView& view) {
  // For a view that already has a record, a synthetic MouseMove, with the event control as sender,
  // refreshes the snap symbol and PointerMoved.
  if (FindViewRecord(&view)) {
    const TCursorPosition p = CursorPosition(view);
    MouseMove(&EventControl(), &view, 0, p.wx, p.wy);
    return;
  }
  std::unique_ptr<TMapViewRec> record = CreateViewRecord(view);
  ComPtr<IMaps> maps;
  HostCheck(view.GetMaps(maps.out()), "IQMapView.GetMaps");
  record->Key = maps.As<IUnknown>();
  if (record->CursorName.empty()) {
    record->CursorName = CursorName;
    record->ZoneCursor = ZoneCursor;
  }
  // The record must be stored first, because SetViewParameters returns early for a view without
  // one. The parameters last set in any view are then replayed into this one.
  views_.push_back(std::move(record));
  SetViewParameters(&view, LastParameters);
}

bool TPluginModelessCmd3::DeactivateInView(IQMapView* view) {
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return false;
  // The hook still sees the record in the list. A false result, for a view without a record, makes
  // Stop do nothing.
  ViewRecordRemoved(view, *record);
  std::erase_if(views_, [&](const std::unique_ptr<TMapViewRec>& r) { return r.get() == record; });
  return true;
}

std::string TPluginModelessCmd3::GetViewParameters(IQMapView* view) {
  TMapViewRec* record = FindViewRecord(view);
  // Returns Parameters, not Pending, with no trailing ";", or "" for a view without a record.
  return record ? record->Parameters.Joined(";", false) : std::string();
}

std::string TPluginModelessCmd3::GetLastParameters(IQMapView*) { return LastParameters; }

void TPluginModelessCmd3::SetViewParameters(IQMapView* view, const std::string& text) {
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t semicolon = rest.find(';');
    const std::string item = Trim(rest.substr(0, semicolon));
    // An empty item ends the whole parse. So ";;A=1" sets nothing, while "SnapMode=1; X=10" sets
    // SnapMode and X after trimming.
    if (item.empty()) break;
    const size_t eq = item.find('=');
    // An item without "=" names nothing to set.
    if (eq != std::string::npos && eq > 0) {
      const std::string name = item.substr(0, eq);
      const std::string value = item.substr(eq + 1);
      // An item like "A=" has an empty value, so it removes A from both lists; "=5" was already
      // skipped because its name is empty.
      record->Pending.Set(name, value);
      record->Parameters.Set(name, value);
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  // The point a parameter enters may stop the command in this view, so the
  // parameters for later views are taken before it is entered.
  TValueList pending = record->Pending;
  pending.Remove("X");
  LastParameters = pending.Joined(";", true);
  ApplyParameters(*view, *record);
  // PointInput may have stopped the command and deleted the record, so the view is looked up
  // again. If the record remains, ApplyParameters has already taken X out of Pending.
  if (TMapViewRec* still = FindViewRecord(view)) LastParameters = still->Pending.Joined(";", true);
}

// Acts only when X is pending. X is consumed, so each parameter text enters at most one point,
// while Y and Z stay pending and count as 0 when missing or unparsable. For example, X=10;Y=20
// gives PointInput(view, 0, kShiftNotClicked, 10, 20, 0).
void TPluginModelessCmd3::ApplyParameters(IQMapView& view, TMapViewRec& record) {
  if (record.Pending.Get("X").empty()) return;
  const std::string xs = record.Pending.Get("X");
  record.Pending.Remove("X");
  const std::string ys = record.Pending.Get("Y");
  const std::string zs = record.Pending.Get("Z");
  PointInput(view, 0, kShiftNotClicked, TextToFloatDef(xs, 0), TextToFloatDef(ys, 0),
             TextToFloatDef(zs, 0), record);
}

void TPluginModelessCmd3::MouseDown(IUnknown* sender, IQMapView* view, int32_t button,
                                    int32_t shift, int32_t x, int32_t y) {
  TPluginModelessCmd2::MouseDown(sender, view, button, shift, x, y);
  // The base call has already shown or hidden the detail; buttons 2 and above enter no point.
  if (button >= 2) return;
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return;
  TCursorPosition p = CursorPosition(*view);
  int m = SnapModeOf(*record);
  int c = 0;
  const int zone = LocateZone(HostApp());
  // Mode 4 always searches. A result of 0 snaps onto a line and enters that position, 1 enters the
  // point found, and more than 1 only shows the detail.
  if (m == 4) {
    c = FindPoint(*view, zone, p.x, p.y, p.z, true, true);
    if (c > 1) ShowDetail(*view, p.wx, p.wy);
    if (c == 0) SnapKind(*view, true, p.x, p.y);
  } else {
    // Shift forces mode 2, snapping onto lines. In mode 1, button 0 searches instead: a result of
    // 0 enters nothing and more than 1 shows the detail, while button 1 in mode 1 enters the plain
    // snapped position.
    if (shift & kShiftKey) m = 2;
    SnapKind(*view, m == 2, p.x, p.y);
    if (button == 0 && m == 1) {
      c = FindPoint(*view, zone, p.x, p.y, p.z, true, true);
      if (c == 0) return;
      if (c > 1) ShowDetail(*view, p.wx, p.wy);
    }
  }
  // Snapped records whether the search returned exactly one point; a mode without a search leaves
  // c at 0 and so marks the point unsnapped.
  if (c < 2) {
    record->Snapped = c == 1;
    PointInput(*view, button, shift, p.x, p.y, p.z, *record);
    HideDetail();
  }
}

void TPluginModelessCmd3::MouseMove(IUnknown*, IQMapView* view, int32_t shift, int32_t, int32_t) {
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return;
  TCursorPosition p = CursorPosition(*view);
  int m = SnapModeOf(*record);
  int32_t k = 0;
  const int zone = LocateZone(HostApp());
  // k becomes 1 whenever the search returned a point. The symbol is always hidden first and shown
  // again, with kind 0, only in that case.
  if (m == 4) {
    const int c = FindPoint(*view, zone, p.x, p.y, p.z, true, false);
    if (c == 0) SnapKind(*view, true, p.x, p.y);
    if (c > 0) k = 1;
  } else {
    if (shift & kShiftKey) m = 2;
    // Only mode 1, after the Shift override, searches on a move; other modes just snap.
    const int c = m == 1 ? FindPoint(*view, zone, p.x, p.y, p.z, true, true) : 0;
    if (c == 0) SnapKind(*view, m == 2, p.x, p.y);
    if (c > 0) k = 1;
  }
  ComPtr<SnapSymbol> symbol;
  HostCheck(view->GetSnapSymbol(symbol.out()), "IQMapView.GetSnapSymbol");
  if (symbol) {
    HostCheck(symbol->SetVisible(kFalse), "SnapSymbol.SetVisible");
    if (k > 0) {
      HostCheck(symbol->SetX(p.x), "SnapSymbol.SetX");
      HostCheck(symbol->SetY(p.y), "SnapSymbol.SetY");
      HostCheck(symbol->SetKind(k - 1), "SnapSymbol.SetKind");
      HostCheck(symbol->SetVisible(kTrue), "SnapSymbol.SetVisible");
    }
  }
  PointerMoved(*view, shift, p.x, p.y, p.z, *record);
}

// Enters no point: it only snaps the release position, onto lines for Shift or mode 2, and hands
// it to PointerReleased.
void TPluginModelessCmd3::MouseUp(IUnknown*, IQMapView* view, int32_t button, int32_t shift,
                                  int32_t, int32_t) {
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return;
  TCursorPosition p = CursorPosition(*view);
  const int m = SnapModeOf(*record);
  if (m == 4) {
    if (FindPoint(*view, LocateZone(HostApp()), p.x, p.y, p.z, true, true) == 0) {
      SnapKind(*view, true, p.x, p.y);
    }
  } else {
    SnapKind(*view, (shift & kShiftKey) || m == 2, p.x, p.y);
  }
  PointerReleased(*view, button, shift, p.x, p.y, p.z, *record);
}

void TPluginModelessCmd3::KeyDown(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift) {
  TMapViewRec* record = FindViewRecord(view);
  if (!record) return;
  TCursorPosition p = CursorPosition(*view);
  // Esc stops the command in this view wherever the cursor is; every other key is ignored while
  // the cursor is outside the client area.
  if (key == vkEscape) {
    Stop(view);
    HideDetail();
    return;
  }
  int32_t width = 0, height = 0;
  HostCheck(view->GetClientWidth(&width), "IQMapView.GetClientWidth");
  HostCheck(view->GetClientHeight(&height), "IQMapView.GetClientHeight");
  // Bounds are half-open: with a width of 800, wx = 800 already counts as outside.
  if (p.wx < 0 || p.wy < 0 || p.wx >= width || p.wy >= height) return;

  const char* insertMode = key == vkO   ? "InsertMode=0"
                           : key == vkP ? "InsertMode=1"
                           : key == vkR ? "InsertMode=2"
                           : key == vkK ? "InsertMode=3"
                                        : nullptr;
  // Stores the insert mode like any other parameter, tells the host that parameters changed, and
  // refreshes through a synthetic MouseMove.
  if (insertMode) {
    SetViewParameters(view, insertMode);
    if (IApp* app = HostApp()) HostCheck(app->ParametersChanged(), "IApp.ParametersChanged");
    MouseMove(sender, view, shift, p.wx, p.wy);
    return;
  }
  // C searches at the cursor: exactly one point is entered as not clicked, several show the
  // detail, and none shows a message.
  if (key == vkC) {
    const int c = FindPoint(*view, LocateZone(HostApp()), p.x, p.y, p.z, true, true);
    record->Snapped = c == 1;
    if (c == 1) {
      PointInput(*view, 0, shift | kShiftNotClicked, p.x, p.y, p.z, *record);
      HideDetail();
    } else if (c > 1) {
      ShowDetail(*view, p.wx, p.wy);
    } else {
      ShowInfo("Žádný bod nebyl nalezen");
    }
    return;
  }
  if (key == vkI) {
    ComPtr<ICoordDialog> dialog = CoInputCoordDialog();
    HostCheck(dialog->SetParentWindow(static_cast<HostHandle>(Application().OwnerWindow)),
              "ICoordDialog.SetParentWindow");
    ComPtr<IMap> map;
    HostCheck(view->GetActiveMap(map.out()), "IQMapView.GetActiveMap");
    int32_t system = 0, zMode = 0;
    // Without an active map, the dialog gets coordinate system 0 and Z mode 0.
    if (map) {
      HostCheck(map->GetCoordSystem(&system), "IMap.GetCoordSystem");
      HostCheck(map->GetZMode(&zMode), "IMap.GetZMode");
    }
    HostCheck(dialog->SetCoordSystem(system), "ICoordDialog.SetCoordSystem");
    HostCheck(dialog->SetZMode(zMode), "ICoordDialog.SetZMode");
    HostCheck(dialog->SetReferencePoint(p.x, p.y, kFalse, kFalse), "ICoordDialog.SetReferencePoint");
    HostCheck(dialog->SetValues(0.0, p.x, p.y, 0.0), "ICoordDialog.SetValues");
    // Subclasses adjust the dialog here, after the defaults are set and before it runs.
    PrepareCoordinateDialog(*dialog, *view, *record);
    WordBool confirmed = kFalse;
    HostCheck(dialog->Execute(&confirmed), "ICoordDialog.Execute");
    if (!FromWordBool(confirmed)) return;
    double x = 0, y = 0, z = 0;
    HostCheck(dialog->GetX(&x), "ICoordDialog.GetX");
    HostCheck(dialog->GetY(&y), "ICoordDialog.GetY");
    HostCheck(dialog->GetZ(&z), "ICoordDialog.GetZ");
    // The dialog ran modally; the command may have been stopped meanwhile.
    TMapViewRec* still = FindViewRecord(view);
    if (!still) return;
    PointInput(*view, 0, shift | kShiftNotClicked, x, y, z, *still);
    HideDetail();
    return;
  }
  // A held Ctrl or Shift refreshes only on its first KeyDown; the flag stays false until KeyUp
  // re-arms it.
  if ((key == vkControl && CtrlArmed) || (key == vkShift && ShiftArmed)) {
    MouseMove(sender, view, shift, p.wx, p.wy);
    (key == vkControl ? CtrlArmed : ShiftArmed) = false;
  }
}

void TPluginModelessCmd3::KeyUp(IUnknown* sender, IQMapView* view, int32_t key, int32_t shift) {
  if (!view) return;
  // A release refreshes only when the matching press disarmed the flag, then re-arms it. MouseMove
  // itself ignores a view that has no record.
  if ((key == vkControl && !CtrlArmed) || (key == vkShift && !ShiftArmed)) {
    const TCursorPosition p = CursorPosition(*view);
    MouseMove(sender, view, shift, p.wx, p.wy);
    (key == vkControl ? CtrlArmed : ShiftArmed) = true;
  }
}

void TPluginModelessCmd3::UpdateCursor(IUnknown*, IQMapView* view, HostHandle& cursor) {
  TMapViewRec* record = FindViewRecord(view);
  // With no record or no cursor name, the host's cursor is left as it is.
  if (!record || record->CursorName.empty()) return;
  if (!record->Cursor || record->ZoneCursor) {
    const int zone = LocateZone(HostApp());
    const int m = SnapModeOf(*record, -1);
    // A non-zone cursor is built once. A zone cursor is rebuilt whenever the zone or snap mode
    // differs from the last build; for example, zone 5 in mode 1 draws an 11×11 square, and any
    // other mode draws none.
    if (!record->Cursor || zone != record->ZoneUsed || m != record->SnapModeUsed) {
      TCursorPtr built = LoadCursorResource(record->CursorName);
      if (record->ZoneCursor && m == 1) DrawZoneSquare(*built, zone);
      record->Cursor = std::move(built);
      record->ZoneUsed = zone;
      record->SnapModeUsed = m;
    }
  }
  // The handle is the address of the record's image. Replacing record->Cursor frees the previous
  // image, so handles given out earlier stop being valid.
  cursor = CursorHandle(record->Cursor);
}

// The remaining hooks do nothing by default; subclasses override the ones they need.
void TPluginModelessCmd3::PointerMoved(IQMapView&, int32_t, double, double, double, TMapViewRec&) {}
void TPluginModelessCmd3::PointerReleased(IQMapView&, int32_t, int32_t, double, double, double,
                                          TMapViewRec&) {}
void TPluginModelessCmd3::ViewRecordRemoved(IQMapView*, TMapViewRec&) {}
void TPluginModelessCmd3::PrepareCoordinateDialog(ICoordDialog&, IQMapView&, TMapViewRec&) {}

}  // namespace paz
