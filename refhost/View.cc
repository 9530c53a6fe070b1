/*
 * Implements the host's map view. It converts between window pixels and map coordinates from a
 * scale and an origin at the window's top left. It finds objects and snap points near a position
 * in the visible layers, and keeps the selection, the registered tools, the event sinks and
 * counters of redraws and tool calls. Mouse calls record the cursor, then Raise passes the event
 * to every sink. DetectAt and Snap turn the locate zone, a pixel count read from the settings,
 * into map units before searching.
 */
#include "refhost/View.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "refhost/Text.h"

namespace paz::refhost {

namespace {

// At scale 1000 one pixel spans 0.0254 / 96 * 1000, about 0.2646 map units; UnitsPerPixel
// multiplies by the current scale.
constexpr double kMetresPerPixelAtScale1 = 0.0254 / 96;
constexpr int32_t kDefaultLocateZone = 4;

// Each Update counts one redraw on the view; the held reference keeps the view alive while an
// updater exists.
class TUpdater : public TComObject<IUpdater> {
 public:
  explicit TUpdater(THostMapView* view) : view_(view) {}
  HResult PAZ_STDCALL Update() override {
    ++view_->redraw_count;
    return kOk;
  }

 private:
  ComPtr<THostMapView> view_;
};

// Calls visit(object) for every object of the visible layers, group members
// instead of their group, hidden objects left out.
template <class F>
void ForEachVisibleObject(const std::vector<ComPtr<THostMap>>& maps, double scale, F&& visit) {
  // A hidden group hides all its members, and nested groups are walked down to their members.
  // Members are kept or dropped by the top object's layer alone.
  auto walk = [&](auto& self, const THostObject& o) -> void {
    if (o.status() & kObjStatusHidden) return;
    if (o.kind() == 'G') {
      for (const auto& m : o.members()) self(self, *m);
    } else {
      visit(o);
    }
  };
  for (const auto& map : maps) {
    for (const auto& [number, layer] : map->layers()) {
      if (!layer->VisibleAt(scale)) continue;
      for (const auto& o : layer->objects()) walk(walk, *o);
    }
  }
}

// Values beyond the int32 range clamp to its ends and NaN gives the minimum; others round half
// away from zero, so -2.5 gives -3.
int32_t ClampToInt(double v) {
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(v));
}

}  // namespace

// ---------------------------------------------------------------------------
// THostSelection

void THostSelection::Select(THostObject* object) {
  // Selecting an object twice keeps one entry; the selected status bit is set only for a new
  // entry.
  for (const auto& o : items_) {
    if (o.get() == object) return;
  }
  items_.push_back(ComPtr<THostObject>(object));
  object->set_status(object->status() | kObjStatusSelected);
}

void THostSelection::Unselect() {
  for (const auto& o : items_) o->set_status(o->status() & ~kObjStatusSelected);
  items_.clear();
}

HResult THostSelection::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(items_.size()), out);
}

// Counts only objects whose layer lies in a map this view shows. Unlike Count, it leaves out
// objects without a layer or map, and every object once the view has detached.
HResult THostSelection::GetSelCount(int32_t* out) {
  int32_t n = 0;
  for (const auto& o : items_) {
    const THostLayer* layer = o->layer();
    if (!layer || !layer->map() || !view_) continue;
    const auto& maps = view_->maps();
    if (std::any_of(maps.begin(), maps.end(),
                    [&](const ComPtr<THostMap>& m) { return m.get() == layer->map(); })) {
      ++n;
    }
  }
  return ReturnValue(n, out);
}

HResult THostSelection::Item(int32_t index, Obj** out) {
  return Guarded([&] {
    CheckIndex(index, items_.size());
    return ReturnObject<Obj>(items_[static_cast<size_t>(index)]->AsObj(), out);
  });
}

HResult THostSelection::GetExtent(double* x1, double* y1, double* x2, double* y2,
                                  WordBool* invalid) {
  if (!x1 || !y1 || !x2 || !y2 || !invalid) return kPointer;
  TBox box;
  // When no valid extent is gathered, the corners come back as zeros and invalid is set.
  for (const auto& o : items_) box.Add(o->Extent());
  *x1 = box.valid ? box.x1 : 0;
  *y1 = box.valid ? box.y1 : 0;
  *x2 = box.valid ? box.x2 : 0;
  *y2 = box.valid ? box.y2 : 0;
  *invalid = ToWordBool(!box.valid);
  return kOk;
}

HResult THostSelection::Clear() {
  Unselect();
  return kOk;
}

HResult THostSelection::Add(Obj* object) {
  THostObject* o = THostObject::From(object);
  if (!o) return kInvalidArg;
  return Guarded([&] {
    Select(o);
    return kOk;
  });
}

HResult THostSelection::EndChange() {
  ++changes_;
  return kOk;
}

// ---------------------------------------------------------------------------
// THostMapView

THostMapView::THostMapView(ComPtr<IHostSettings> settings)
    : settings_(std::move(settings)),
      selection_(MakeCom<THostSelection>(this)),
      snap_(MakeCom<THostSnapSymbol>()) {}

// The selection may outlive the view through references callers hold; once detached it stops
// counting objects in GetSelCount.
THostMapView::~THostMapView() { selection_->DetachFromView(); }

void THostMapView::AddMap(THostMap* map) {
  for (const auto& m : maps_) {
    if (m.get() == map) return;
  }
  maps_.push_back(ComPtr<THostMap>(map));
}

// Null while no map has been added or while the index is out of range.
THostMap* THostMapView::active_map() const {
  return active_ < maps_.size() ? maps_[active_].get() : nullptr;
}

// With coordinate system 1, map x grows toward the window's left and map y downward; otherwise x
// grows to the right and y upward.
bool THostMapView::AxisFlipped() const {
  const THostMap* map = active_map();
  return map && map->coord_system == 1;
}

double THostMapView::UnitsPerPixel() const { return scale_ * kMetresPerPixelAtScale1; }

// The origin is the map point at window (0, 0). Example: scale 1000 (u ≈ 0.2646), origin (500,
// 800) and window (100, 50) give (526.46, 786.77).
TVertex THostMapView::ToMap(double wx, double wy) const {
  const double u = UnitsPerPixel();
  if (AxisFlipped()) return {originX_ - wx * u, originY_ + wy * u, 0};
  return {originX_ + wx * u, originY_ - wy * u, 0};
}

void THostMapView::ToWindow(double x, double y, double& wx, double& wy) const {
  const double u = UnitsPerPixel();
  if (AxisFlipped()) {
    wx = (originX_ - x) / u;
    wy = (y - originY_) / u;
  } else {
    wx = (x - originX_) / u;
    wy = (originY_ - y) / u;
  }
}

// Fits the box by its tighter side and centres it. Example: a box of 1000 × 500 in an 800 × 600
// window gives u = max(1.25, 0.83) = 1.25, a scale of about 4724. A box of no size keeps the
// scale.
void THostMapView::ZoomTo(const TBox& box) {
  if (!box.valid || width_ <= 0 || height_ <= 0) return;
  const double w = box.x2 - box.x1, h = box.y2 - box.y1;
  if (w > 0 || h > 0) {
    const double u = std::max(w / width_, h / height_);
    scale_ = u / kMetresPerPixelAtScale1;
  }
  const double u = UnitsPerPixel();
  const double cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
  const double halfW = width_ / 2.0 * u, halfH = height_ / 2.0 * u;
  if (AxisFlipped()) {
    SetOrigin(cx + halfW, cy - halfH);
  } else {
    SetOrigin(cx - halfW, cy + halfH);
  }
}

// Only a whole non-negative decimal number is taken; a missing or empty value, "4px", " 4" or "-1"
// gives the default of 4.
int32_t THostMapView::LocateZone() const {
  if (!settings_) return kDefaultLocateZone;
  BstrHolder value;
  if (!Succeeded(settings_->ReadValue(u"LocateZone", nullptr, value.out()))) {
    return kDefaultLocateZone;
  }
  const std::string text = value.Utf8();
  int32_t zone = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), zone);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || zone < 0) {
    return kDefaultLocateZone;
  }
  return zone;
}

// Only vertices within distance count, and later ties never replace a hit. With distance 5, a
// vertex at 5 is taken, a second at 5 is ignored, and a later one at 3 replaces it.
TSnapHit THostMapView::NearestVertex(double x, double y, double distance) const {
  TSnapHit hit;
  double best = distance;
  ForEachVisibleObject(maps_, scale_, [&](const THostObject& o) {
    for (const auto& e : o.elements()) {
      for (const TVertex& v : e->points) {
        const double d = Distance(x, y, v.x, v.y);
        if (d <= best && (!hit.found || d < best)) {
          best = d;
          hit = {true, v};
        }
      }
    }
  });
  return hit;
}

// Considers segments of lines and areas only, group members included; point objects never count.
TSnapHit THostMapView::NearestOnLine(double x, double y, double distance) const {
  TSnapHit hit;
  double best = distance;
  auto consider = [&](const TVertex& a, const TVertex& b) {
    const TVertex p = NearestOnSegment(a, b, x, y);
    const double d = Distance(x, y, p.x, p.y);
    if (d <= best && (!hit.found || d < best)) {
      best = d;
      hit = {true, p};
    }
  };
  ForEachVisibleObject(maps_, scale_, [&](const THostObject& o) {
    if (o.kind() != 'L' && o.kind() != 'A') return;
    for (const auto& e : o.elements()) {
      const auto& pts = e->points;
      for (size_t i = 1; i < pts.size(); ++i) consider(pts[i - 1], pts[i]);
      // An area is closed back to its first vertex only when it has three or more vertices; with
      // two, the closing segment would repeat the one already tried.
      if (o.kind() == 'A' && pts.size() > 2) consider(pts.back(), pts.front());
      // A lone vertex is tried as a segment of zero length, so it can still be snapped to.
      if (pts.size() == 1) consider(pts[0], pts[0]);
    }
  });
  return hit;
}

// Unlike snapping, a group is measured whole through DistanceTo and returned itself. Because d <=
// best, the last object in layer order wins ties.
THostObject* THostMapView::ObjectAt(double x, double y, double distance) const {
  THostObject* found = nullptr;
  double best = distance;
  for (const auto& map : maps_) {
    for (const auto& [number, layer] : map->layers()) {
      if (!layer->VisibleAt(scale_)) continue;
      for (const auto& o : layer->objects()) {
        if (o->status() & kObjStatusHidden) continue;
        const double d = o->DistanceTo(x, y);
        if (d <= best) {
          best = d;
          found = o.get();
        }
      }
    }
  }
  return found;
}

bool THostMapView::DetectAt(int32_t wx, int32_t wy) {
  SetCursor(wx, wy);
  const TVertex p = ToMap(wx, wy);
  // The zone in pixels becomes map units: 4 pixels at scale 1000 are about 1.06 units.
  THostObject* o = ObjectAt(p.x, p.y, LocateZone() * UnitsPerPixel());
  actual_ = ComPtr<THostObject>(o);
  return o != nullptr;
}

bool THostMapView::HasToolNamed(const std::string& name) const {
  return tools_.count(FoldCase(name)) != 0;
}

template <class F>
HResult THostMapView::Raise(F&& call) {
  // A handler may add or remove sinks while the event runs.
  const std::vector<ComPtr<IQMEvent>> sinks = sinks_;
  HResult first = kOk;
  // Keeps the view alive even if a handler releases the last outside reference.
  ComPtr<IQMapView> self(static_cast<IQMapView*>(this));
  for (const auto& sink : sinks) {
    const HResult hr = call(sink.get(), self.get());
    if (!Succeeded(hr) && Succeeded(first)) first = hr;
  }
  return first;
}

HResult THostMapView::MouseDown(int32_t button, int32_t shift, int32_t wx, int32_t wy) {
  // The cursor is stored before the sinks run, so GetCursorPosition inside a handler sees the new
  // position; key events leave it unchanged.
  SetCursor(wx, wy);
  return Raise([&](IQMEvent* s, IQMapView* v) {
    return s->OnMouseDown(Identity(), v, button, shift, wx, wy);
  });
}
HResult THostMapView::MouseMove(int32_t shift, int32_t wx, int32_t wy) {
  SetCursor(wx, wy);
  return Raise(
      [&](IQMEvent* s, IQMapView* v) { return s->OnMouseMove(Identity(), v, shift, wx, wy); });
}
HResult THostMapView::MouseUp(int32_t button, int32_t shift, int32_t wx, int32_t wy) {
  SetCursor(wx, wy);
  return Raise([&](IQMEvent* s, IQMapView* v) {
    return s->OnMouseUp(Identity(), v, button, shift, wx, wy);
  });
}
HResult THostMapView::KeyDown(int32_t key, int32_t shift) {
  return Raise([&](IQMEvent* s, IQMapView* v) { return s->OnKeyDown(Identity(), v, key, shift); });
}
HResult THostMapView::KeyUp(int32_t key, int32_t shift) {
  return Raise([&](IQMEvent* s, IQMapView* v) { return s->OnKeyUp(Identity(), v, key, shift); });
}
HResult THostMapView::UpdateCursor(HostHandle& cursor) {
  return Raise(
      [&](IQMEvent* s, IQMapView* v) { return s->OnUpdateCursor(Identity(), v, &cursor); });
}

HResult THostMapView::GetMaps(IMaps** out) { return ReturnObject<IMaps>(this, out); }

HResult THostMapView::GetActiveMap(IMap** out) { return ReturnObject<IMap>(active_map(), out); }

HResult THostMapView::SetActiveMap(IMap* map) {
  for (size_t i = 0; i < maps_.size(); ++i) {
    // Compared by identity, so any interface of a shown map is accepted; an unknown map leaves the
    // active one unchanged.
    if (SameObject(maps_[i]->Identity(), map)) {
      active_ = i;
      return kOk;
    }
  }
  return kInvalidArg;
}

HResult THostMapView::GetActualObject(Obj** out) {
  return ReturnObject<Obj>(actual_ ? actual_->AsObj() : nullptr, out);
}

HResult THostMapView::SetActualObject(Obj* object) {
  if (!object) {
    actual_.reset();
    return kOk;
  }
  // Only objects of this host that lie in a map the view shows are accepted.
  THostObject* o = THostObject::From(object);
  const bool shown = o && std::any_of(maps_.begin(), maps_.end(),
                                      [&](const ComPtr<THostMap>& m) { return m->Contains(o); });
  if (!shown) return kInvalidArg;
  actual_ = ComPtr<THostObject>(o);
  return kOk;
}

HResult THostMapView::GetSelectedObjects(SelectedObjects** out) {
  return ReturnObject<SelectedObjects>(selection_, out);
}

HResult THostMapView::WindowToMap(int32_t wx, int32_t wy, double* x, double* y) {
  if (!x || !y) return kPointer;
  const TVertex p = ToMap(wx, wy);
  *x = p.x;
  *y = p.y;
  return kOk;
}

HResult THostMapView::MapToWindow(double x, double y, int32_t* wx, int32_t* wy) {
  if (!wx || !wy) return kPointer;
  double fx = 0, fy = 0;
  ToWindow(x, y, fx, fy);
  *wx = ClampToInt(fx);
  *wy = ClampToInt(fy);
  return kOk;
}

HResult THostMapView::GetClientWidth(int32_t* out) { return ReturnValue(width_, out); }
HResult THostMapView::GetClientHeight(int32_t* out) { return ReturnValue(height_, out); }

HResult THostMapView::GetCursorPosition(int32_t* wx, int32_t* wy, double* x, double* y, double* z) {
  if (!wx || !wy || !x || !y || !z) return kPointer;
  const TVertex p = ToMap(cursorX_, cursorY_);
  *wx = cursorX_;
  *wy = cursorY_;
  *x = p.x;
  *y = p.y;
  *z = 0;
  return kOk;
}

HResult THostMapView::GetDisplayScale(double* out) { return ReturnValue(scale_, out); }

HResult THostMapView::Snap(WordBool enabled, WordBool onLine, double* x, double* y, int32_t* kind) {
  if (!x || !y || !kind) return kPointer;
  *kind = 0;
  // With snapping disabled, the call returns kind 0 and leaves x and y as given.
  if (!FromWordBool(enabled)) return kOk;
  const double zone = LocateZone() * UnitsPerPixel();
  // Kind 1 is a vertex within the zone, which wins even over a nearer point on a segment. Kind 2
  // is tried only when no vertex is near and onLine is set.
  TSnapHit hit = NearestVertex(*x, *y, zone);
  if (hit.found) {
    *kind = 1;
  } else if (FromWordBool(onLine)) {
    hit = NearestOnLine(*x, *y, zone);
    if (hit.found) *kind = 2;
  }
  if (hit.found) {
    *x = hit.point.x;
    *y = hit.point.y;
  }
  return kOk;
}

HResult THostMapView::SnapNear(int32_t zone, double* x, double* y, double* z, WordBool* found) {
  if (!x || !y || !z || !found) return kPointer;
  if (zone < 0) return kInvalidArg;
  // Uses the caller's zone in pixels instead of the setting and seeks only points on segments; x,
  // y and z stay untouched when none is found.
  const TSnapHit hit = NearestOnLine(*x, *y, zone * UnitsPerPixel());
  *found = ToWordBool(hit.found);
  if (hit.found) {
    *x = hit.point.x;
    *y = hit.point.y;
    *z = hit.point.z;
  }
  return kOk;
}

HResult THostMapView::GetSnapSymbol(SnapSymbol** out) {
  return ReturnObject<SnapSymbol>(snap_, out);
}

HResult THostMapView::HasTool(const char16_t* name, WordBool* out) {
  return Guarded([&] { return ReturnValue(ToWordBool(HasToolNamed(InText(name))), out); });
}

HResult THostMapView::RegisterTool(HostHandle module, const char16_t* name, int32_t toolKind) {
  return Guarded([&]() -> HResult {
    const std::string n = InText(name);
    if (n.empty()) return kInvalidArg;
    // Keyed in folded case with the spelling kept; registering a name again replaces its module
    // and kind, and it becomes the tool ToolStarted activates.
    tools_[FoldCase(n)] = {n, module, toolKind};
    lastRegistered_ = n;
    return kOk;
  });
}

// Unregistering a tool the view does not have is harmless: a command stopped
// in a view where it never ran asks for it.
HResult THostMapView::UnregisterTool(const char16_t* name) {
  return Guarded([&] {
    const std::string n = FoldCase(InText(name));
    tools_.erase(n);
    // The active tool and the last registered one are both forgotten when they match; ToolStarted
    // then fails until another tool is registered.
    if (FoldCase(activeTool_) == n) activeTool_.clear();
    if (FoldCase(lastRegistered_) == n) lastRegistered_.clear();
    return kOk;
  });
}

HResult THostMapView::IsToolActive(const char16_t* name, WordBool* out) {
  return Guarded([&] {
    const std::string n = FoldCase(InText(name));
    return ReturnValue(ToWordBool(!activeTool_.empty() && FoldCase(activeTool_) == n), out);
  });
}

HResult THostMapView::ToolStarted(int32_t) {
  ++tool_started_count;
  if (lastRegistered_.empty()) return kFail;
  activeTool_ = lastRegistered_;
  return kOk;
}

HResult THostMapView::ToolSuspended(int32_t) {
  ++tool_suspended_count;
  activeTool_.clear();
  return kOk;
}

HResult THostMapView::AddEventSink(IQMEvent* sink) {
  if (!sink) return kPointer;
  for (const auto& s : sinks_) {
    // A sink already present by identity is not added twice, and the call still succeeds.
    if (SameObject(s.get(), sink)) return kOk;
  }
  return Guarded([&] {
    sinks_.push_back(ComPtr<IQMEvent>(sink));
    return kOk;
  });
}

HResult THostMapView::RemoveEventSink(IQMEvent* sink) {
  // Removes every entry of that identity; an unknown sink is no error.
  std::erase_if(sinks_, [&](const ComPtr<IQMEvent>& s) { return SameObject(s.get(), sink); });
  return kOk;
}

HResult THostMapView::BeginUpdate() {
  ++updateDepth_;
  return kOk;
}

HResult THostMapView::EndUpdate() {
  // Calls nest: Begin, Begin, End, End counts one redraw, at the outer End; an End without a Begin
  // fails.
  if (updateDepth_ == 0) return kFail;
  if (--updateDepth_ == 0) ++redraw_count;
  return kOk;
}

HResult THostMapView::GetUpdater(IUpdater** out) {
  return Guarded([&] { return ReturnObject<IUpdater>(MakeCom<TUpdater>(this), out); });
}

HResult THostMapView::Count(int32_t* out) {
  return ReturnValue(static_cast<int32_t>(maps_.size()), out);
}

HResult THostMapView::Item(int32_t index, IMap** out) {
  return Guarded([&] {
    CheckIndex(index, maps_.size());
    return ReturnObject<IMap>(maps_[static_cast<size_t>(index)], out);
  });
}

}  // namespace paz::refhost
