// Map views of the reference host: the maps shown, the active map, the
// current object and the selection, the window <-> map transform from a
// display scale and an origin, the host's snap, tools, event sinks and the
// update bracket.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/ComImpl.h"
#include "host/HostIntf.h"
#include "refhost/Map.h"

namespace paz::refhost {

class THostMapView;

class THostSelection : public TComObject<SelectedObjects> {
 public:
  explicit THostSelection(THostMapView* view) : view_(view) {}
  void DetachFromView() { view_ = nullptr; }

  const std::vector<ComPtr<THostObject>>& items() const { return items_; }
  void Select(THostObject* object);
  void Unselect();
  int32_t change_count() const { return changes_; }

  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL GetSelCount(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, Obj** object) override;
  HResult PAZ_STDCALL GetExtent(double* x1, double* y1, double* x2, double* y2,
                                WordBool* invalid) override;
  HResult PAZ_STDCALL Clear() override;
  HResult PAZ_STDCALL Add(Obj* object) override;
  HResult PAZ_STDCALL EndChange() override;

 private:
  THostMapView* view_;
  std::vector<ComPtr<THostObject>> items_;
  int32_t changes_ = 0;
};

class THostSnapSymbol : public TComObject<SnapSymbol> {
 public:
  int32_t kind = 0;
  bool visible = false;
  double x = 0, y = 0;

  HResult PAZ_STDCALL SetKind(int32_t k) override { return kind = k, kOk; }
  HResult PAZ_STDCALL SetVisible(WordBool v) override { return visible = FromWordBool(v), kOk; }
  HResult PAZ_STDCALL SetX(double v) override { return x = v, kOk; }
  HResult PAZ_STDCALL SetY(double v) override { return y = v, kOk; }
  HResult PAZ_STDCALL GetKind(int32_t* k) override { return ReturnValue(kind, k); }
  HResult PAZ_STDCALL GetVisible(WordBool* v) override {
    return ReturnValue(ToWordBool(visible), v);
  }
  HResult PAZ_STDCALL GetX(double* v) override { return ReturnValue(x, v); }
  HResult PAZ_STDCALL GetY(double* v) override { return ReturnValue(y, v); }
};

// A point found by the view's searches.
struct TSnapHit {
  bool found = false;
  TVertex point;
};

// A map view. The window has its origin top left with Y down; one pixel is
// scale * 0.0254 / 96 map units (a 96 dpi screen, map units in metres). Map
// axes follow the coordinate-system kind of the active map: kind 1 grows X to
// the left and Y downwards, every other kind X to the right and Y upwards.
class THostMapView : public TComObject<IQMapView, IMaps> {
 public:
  explicit THostMapView(ComPtr<IHostSettings> settings);
  ~THostMapView() override;

  // Set-up by the host program and tests.
  void AddMap(THostMap* map);  // the first map added becomes the active one
  const std::vector<ComPtr<THostMap>>& maps() const { return maps_; }
  THostMap* active_map() const;
  void SetScale(double scale) { scale_ = scale; }
  double scale() const { return scale_; }
  void SetOrigin(double x, double y) {
    originX_ = x;
    originY_ = y;
  }
  // Scale and origin so that box fills the client area (kept in proportion).
  void ZoomTo(const TBox& box);
  void SetClientSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  void SetCursor(int32_t wx, int32_t wy) {
    cursorX_ = wx;
    cursorY_ = wy;
  }
  double UnitsPerPixel() const;
  TVertex ToMap(double wx, double wy) const;
  void ToWindow(double x, double y, double& wx, double& wy) const;
  THostObject* actual_object() const { return actual_.get(); }
  THostSelection& selection() { return *selection_; }
  THostSnapSymbol& snap_symbol() { return *snap_; }
  int32_t LocateZone() const;

  // Searches over the visible objects of all maps (status "hidden" skipped):
  // the nearest vertex / point on a line or boundary within distance.
  TSnapHit NearestVertex(double x, double y, double distance) const;
  TSnapHit NearestOnLine(double x, double y, double distance) const;

  // The object nearest to (x, y) within distance among the visible objects
  // of all maps (a group as a whole); among equally near ones the one drawn
  // last. Null when none is that near.
  THostObject* ObjectAt(double x, double y, double distance) const;
  // What the host's detection tool does with a click: the object under the
  // window point (within "LocateZone" pixels) becomes the current object, or
  // there is none. True when an object was found.
  bool DetectAt(int32_t wx, int32_t wy);

  // Tools.
  const std::string& active_tool() const { return activeTool_; }
  void SetActiveTool(std::string name) { activeTool_ = std::move(name); }
  bool HasToolNamed(const std::string& name) const;
  int32_t tool_started_count = 0;
  int32_t tool_suspended_count = 0;

  // Raise the view's events on every sink, as a user's input would: the
  // cursor moves to (wx, wy) first. Returns the first failure of a sink, else kOk.
  HResult MouseDown(int32_t button, int32_t shift, int32_t wx, int32_t wy);
  HResult MouseMove(int32_t shift, int32_t wx, int32_t wy);
  HResult MouseUp(int32_t button, int32_t shift, int32_t wx, int32_t wy);
  HResult KeyDown(int32_t key, int32_t shift);
  HResult KeyUp(int32_t key, int32_t shift);
  HResult UpdateCursor(HostHandle& cursor);
  size_t sink_count() const { return sinks_.size(); }
  // The cursor the view shows: what the sinks left at the last cursor query.
  HostHandle cursor = 0;

  // Window messages posted to the view's client window, in order.
  struct TPostedMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  std::vector<TPostedMessage> posted_messages;

  int32_t update_depth() const { return updateDepth_; }
  int32_t redraw_count = 0;  // outer EndUpdate and updater runs

  // IQMapView
  HResult PAZ_STDCALL GetMaps(IMaps** maps) override;
  HResult PAZ_STDCALL GetActiveMap(IMap** map) override;
  HResult PAZ_STDCALL SetActiveMap(IMap* map) override;
  HResult PAZ_STDCALL GetActualObject(Obj** object) override;
  HResult PAZ_STDCALL SetActualObject(Obj* object) override;
  HResult PAZ_STDCALL GetSelectedObjects(SelectedObjects** selection) override;
  HResult PAZ_STDCALL WindowToMap(int32_t wx, int32_t wy, double* x, double* y) override;
  HResult PAZ_STDCALL MapToWindow(double x, double y, int32_t* wx, int32_t* wy) override;
  HResult PAZ_STDCALL GetClientWidth(int32_t* width) override;
  HResult PAZ_STDCALL GetClientHeight(int32_t* height) override;
  HResult PAZ_STDCALL GetCursorPosition(int32_t* wx, int32_t* wy, double* x, double* y,
                                        double* z) override;
  HResult PAZ_STDCALL GetDisplayScale(double* scale) override;
  HResult PAZ_STDCALL Snap(WordBool enabled, WordBool onLine, double* x, double* y,
                           int32_t* kind) override;
  HResult PAZ_STDCALL SnapNear(int32_t zone, double* x, double* y, double* z,
                               WordBool* found) override;
  HResult PAZ_STDCALL GetSnapSymbol(SnapSymbol** symbol) override;
  HResult PAZ_STDCALL HasTool(const char16_t* name, WordBool* has) override;
  HResult PAZ_STDCALL RegisterTool(HostHandle module, const char16_t* name,
                                   int32_t toolKind) override;
  HResult PAZ_STDCALL UnregisterTool(const char16_t* name) override;
  HResult PAZ_STDCALL IsToolActive(const char16_t* name, WordBool* active) override;
  HResult PAZ_STDCALL ToolStarted(int32_t option) override;
  HResult PAZ_STDCALL ToolSuspended(int32_t option) override;
  HResult PAZ_STDCALL AddEventSink(IQMEvent* sink) override;
  HResult PAZ_STDCALL RemoveEventSink(IQMEvent* sink) override;
  HResult PAZ_STDCALL BeginUpdate() override;
  HResult PAZ_STDCALL EndUpdate() override;
  HResult PAZ_STDCALL GetUpdater(IUpdater** updater) override;
  // IMaps
  HResult PAZ_STDCALL Count(int32_t* count) override;
  HResult PAZ_STDCALL Item(int32_t index, IMap** map) override;

 private:
  struct TTool {
    std::string name;
    HostHandle module = 0;
    int32_t kind = 0;
  };
  template <class F>
  HResult Raise(F&& call);
  bool AxisFlipped() const;

  ComPtr<IHostSettings> settings_;
  std::vector<ComPtr<THostMap>> maps_;
  size_t active_ = 0;
  ComPtr<THostObject> actual_;
  ComPtr<THostSelection> selection_;
  ComPtr<THostSnapSymbol> snap_;
  double scale_ = 1000;
  double originX_ = 0, originY_ = 1000;
  int32_t width_ = 800, height_ = 600;
  int32_t cursorX_ = 0, cursorY_ = 0;
  std::map<std::string, TTool> tools_;  // by lower-case name
  std::string lastRegistered_;
  std::string activeTool_;
  std::vector<ComPtr<IQMEvent>> sinks_;
  int32_t updateDepth_ = 0;
};

// A map window: the frame of one map view.
class THostMapWindow : public TComObject<IMapWindow> {
 public:
  THostMapWindow(HostHandle handle, ComPtr<THostMapView> view)
      : handle_(handle), view_(std::move(view)) {}
  HostHandle handle() const { return handle_; }
  THostMapView& view() const { return *view_; }

  HResult PAZ_STDCALL GetHandle(HostHandle* window) override {
    return ReturnValue(handle_, window);
  }
  HResult PAZ_STDCALL GetMapView(IQMapView** view) override {
    return ReturnObject<IQMapView>(view_, view);
  }
  // The host's current tool reads posted mouse messages in its own time;
  // the view keeps them for it.
  HResult PAZ_STDCALL PostViewMessage(uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) override {
    return Guarded([&] {
      view_->posted_messages.push_back({message, wParam, lParam});
      return kOk;
    });
  }

 private:
  HostHandle handle_;
  ComPtr<THostMapView> view_;
};

}  // namespace paz::refhost
