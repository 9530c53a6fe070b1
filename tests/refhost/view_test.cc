/*
 * Exercises the reference host's map view through its host-interface methods: window/map
 * conversion, zooming and the cursor, snapping, selection, maps and the current object, tool
 * registration, event sinks, update brackets and hit detection. Every test builds a ViewFixture,
 * which holds one settings object, one map and a view showing that map at one map unit per pixel.
 * Objects come from Make and are put into layers the map creates. Calls go through HostCheck,
 * which checks their result codes, and the test then reads the view's own accessors or checks the
 * codes the calls return.
 */
#include "refhost/View.h"

#include <gtest/gtest.h>

#include <vector>

#include "refhost/App.h"

namespace paz::refhost {
namespace {

// SetScale(1 / kPixel) gives one map unit per pixel, and SetScale(1000) gives 1000 * kPixel ≈
// 0.264583 units per pixel, the step used when TransformTests shifts by part of a pixel.
constexpr double kPixel = 0.0254 / 96;  // map units per pixel at scale 1

// Builds a host object of the given kind with exactly one element of the points; the element kind
// is empty unless given.
ComPtr<THostObject> Make(char kind, std::vector<TVertex> points, const char* elementKind = "") {
  auto o = THostObject::Create(kind);
  o->AddElement(elementKind, std::move(points));
  return o;
}

// The view gets the fixture's settings object, so a test that changes settings, such as LocateZone
// in the snap test, changes what the view reads.
struct ViewFixture {
  ComPtr<THostSettings> settings = MakeCom<THostSettings>();
  ComPtr<THostMap> map = MakeCom<THostMap>("/tmp/v.map");
  ComPtr<THostMapView> view = MakeCom<THostMapView>(ComPtr<IHostSettings>(settings.get()));

  ViewFixture() {
    view->AddMap(map.get());
    // With one unit per pixel, distances in the other tests can be read the same in pixels and in
    // map units.
    view->SetScale(1 / kPixel);  // one map unit per pixel
  }
};

TEST(ViewTransform, WindowToMapAndBackFollowTheAxesOfTheCoordinateKind) {
  struct Case {
    int32_t coordSystem;
    double x, y;  // map point of window (96, 48)
  } cases[] = {{0, 1025.4, 1987.3}, {5, 1025.4, 1987.3}, {1, 974.6, 2012.7}};
  // A fresh fixture for each case, so the coordinate kind set on the map applies from the start.
  for (const Case& c : cases) {
    ViewFixture f;
    f.map->coord_system = c.coordSystem;
    f.view->SetScale(1000);
    f.view->SetOrigin(1000, 2000);
    double x = 0, y = 0;
    HostCheck(f.view->WindowToMap(96, 48, &x, &y), "IQMapView.WindowToMap");
    EXPECT_NEAR(x, c.x, 1e-9) << c.coordSystem;
    EXPECT_NEAR(y, c.y, 1e-9) << c.coordSystem;
    int32_t wx = 0, wy = 0;
    HostCheck(f.view->MapToWindow(x, y, &wx, &wy), "IQMapView.MapToWindow");
    EXPECT_EQ(wx, 96) << c.coordSystem;
    EXPECT_EQ(wy, 48) << c.coordSystem;
    // Map points between pixels round to the nearest one.
    HostCheck(f.view->MapToWindow(x + 0.6 * 0.26458333333, y, &wx, &wy), "MapToWindow");
    // Shifting x by 0.6 pixel rounds to the next pixel: rightwards (97) for kinds 0 and 5, but
    // leftwards (95) for kind 1, whose x axis runs the other way.
    EXPECT_EQ(wx, c.coordSystem == 1 ? 95 : 97);
  }
}

TEST(ViewTransform, ZoomToFitsTheBoxAndCursorReadsTheMapPoint) {
  ViewFixture f;
  // ZoomTo fits the box to this client size: 1000 / 200 = 5 units per pixel across, and 200 / 100
  // = 2 down, and the larger of the two is kept.
  f.view->SetClientSize(200, 100);
  f.view->ZoomTo({0, 0, 1000, 200, true});  // width decides: 5 units per pixel
  EXPECT_NEAR(f.view->UnitsPerPixel(), 5, 1e-12);
  double scale = 0;
  HostCheck(f.view->GetDisplayScale(&scale), "GetDisplayScale");
  // The display scale is units per pixel divided by kPixel, the inverse of what SetScale took.
  EXPECT_NEAR(scale, 5 / kPixel, 1e-6);
  // The client centre shows the centre of the zoomed box, (500, 100).
  f.view->SetCursor(100, 50);  // the centre of the client area
  int32_t wx = 0, wy = 0;
  double x = 0, y = 0, z = 1;
  HostCheck(f.view->GetCursorPosition(&wx, &wy, &x, &y, &z), "GetCursorPosition");
  EXPECT_EQ(wx, 100);
  EXPECT_EQ(wy, 50);
  EXPECT_NEAR(x, 500, 1e-9);
  EXPECT_NEAR(y, 100, 1e-9);
  // The view has no height, so z comes back 0 even though it went in as 1.
  EXPECT_EQ(z, 0);
  int32_t w = 0, h = 0;
  HostCheck(f.view->GetClientWidth(&w), "GetClientWidth");
  HostCheck(f.view->GetClientHeight(&h), "GetClientHeight");
  // Width and height packed into one number: 200 * 1000 + 100.
  EXPECT_EQ(w * 1000 + h, 200100);
}

TEST(ViewSnap, VertexFirstThenLineWithinTheZone) {
  ViewFixture f;
  THostLayer& layer = f.map->AddLayer(10);
  layer.Insert(Make('L', {{0, 0, 0}, {100, 0, 10}}).get());
  layer.Insert(Make('B', {{50, 10, 0}}).get());
  struct Case {
    const char* what;
    bool enabled, onLine;
    double x, y;
    int32_t kind;
    double ex, ey;
  } cases[] = {
      {"vertex within the zone", true, false, 50, 7, 1, 50, 10},
      {"vertex wins over a nearer line", true, true, 50, 6.5, 1, 50, 10},
      {"line point when no vertex is near", true, true, 30, 3, 2, 30, 0},
      {"line not asked for", true, false, 30, 3, 0, 30, 3},
      {"line beyond the zone", true, true, 30, 4.5, 0, 30, 4.5},
      {"zone edge included", true, true, 30, 4, 2, 30, 0},
      {"snap switched off", false, true, 50, 10, 0, 50, 10},
  };
  for (const Case& c : cases) {
    double x = c.x, y = c.y;
    int32_t kind = -1;
    // The point is read and written in place through x and y.
    HostCheck(f.view->Snap(ToWordBool(c.enabled), ToWordBool(c.onLine), &x, &y, &kind), "Snap");
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_NEAR(x, c.ex, 1e-9) << c.what;
    EXPECT_NEAR(y, c.ey, 1e-9) << c.what;
  }

  // The zone is the host setting in pixels.
  f.settings->Set("LocateZone", "10");
  // (30, 9) is 9 units from the line, beyond the default zone of 4 but within the new zone of 10,
  // so it snaps to the line.
  double x = 30, y = 9;
  int32_t kind = 0;
  HostCheck(f.view->Snap(kTrue, kTrue, &x, &y, &kind), "Snap");
  EXPECT_EQ(kind, 2);
}

// SnapNear takes the zone as its first argument. On a hit it moves the point onto the nearest line
// or boundary and sets z from it; on a miss x, y and z keep their input, which is why z stays 7.
TEST(ViewSnap, SnapNearFindsLinesAndBoundariesOfVisibleShownObjectsOnly) {
  ViewFixture f;
  THostLayer& lines = f.map->AddLayer(1);
  lines.Insert(Make('L', {{0, 0, 0}, {100, 0, 10}}).get());
  // An area's closing side counts, even without a repeated first vertex.
  lines.Insert(Make('A', {{200, 0, 0}, {300, 0, 0}, {300, 100, 0}}, "P").get());
  f.map->AddLayer(2).Insert(Make('B', {{0, 50, 0}}).get());
  auto hidden = Make('L', {{0, 200, 0}, {100, 200, 0}});
  hidden->set_status(kObjStatusHidden);
  lines.Insert(hidden.get());
  THostLayer& small = f.map->AddLayer(3);
  // The view's scale, 1 / kPixel (about 3780), lies outside 0..100, so this layer's line is not
  // found.
  small.SetRange(0, 100);  // not drawn at the view's scale
  small.Insert(Make('L', {{0, 300, 0}, {100, 300, 0}}).get());

  struct Case {
    const char* what;
    double x, y;
    bool found;
    double ex, ey, ez;
  } cases[] = {
      {"on a line, Z interpolated", 25, 3, true, 25, 0, 2.5},
      {"closing side of an area", 251, 52, true, 251.5, 51.5, 0},
      {"point objects are not lines", 0, 51, false, 0, 51, 7},
      {"hidden object", 50, 201, false, 50, 201, 7},
      {"layer not visible at the scale", 50, 301, false, 50, 301, 7},
  };
  for (const Case& c : cases) {
    double x = c.x, y = c.y, z = 7;
    WordBool found = 0;
    HostCheck(f.view->SnapNear(4, &x, &y, &z, &found), "SnapNear");
    EXPECT_EQ(FromWordBool(found), c.found) << c.what;
    EXPECT_NEAR(x, c.ex, 1e-9) << c.what;
    EXPECT_NEAR(y, c.ey, 1e-9) << c.what;
    EXPECT_NEAR(z, c.ez, 1e-9) << c.what;
  }
  double x = 25, y = 3, z = 0;
  WordBool found = kTrue;
  // (25, 3) is 3 units off the line, so a zone of 0 finds nothing.
  HostCheck(f.view->SnapNear(0, &x, &y, &z, &found), "SnapNear");  // zone 0: exact hits only
  EXPECT_FALSE(FromWordBool(found));
}

// Adding an object sets its selected status flag, and Clear removes it. The extent is the box
// around all items; for a at (10, 20) and b from (-5, 0) to (0, 40) it is (-5, 0, 10, 40). With no
// items the extent is reported invalid.
TEST(ViewSelection, CountsExtentAndChanges) {
  ViewFixture f;
  THostLayer& layer = f.map->AddLayer(1);
  auto a = Make('B', {{10, 20, 0}});
  auto b = Make('L', {{-5, 0, 0}, {0, 40, 0}});
  layer.Insert(a.get());
  layer.Insert(b.get());
  ComPtr<SelectedObjects> sel;
  HostCheck(f.view->GetSelectedObjects(sel.out()), "GetSelectedObjects");

  double x1, y1, x2, y2;
  WordBool invalid = 0;
  HostCheck(sel->GetExtent(&x1, &y1, &x2, &y2, &invalid), "GetExtent");
  EXPECT_TRUE(FromWordBool(invalid));

  HostCheck(sel->Add(a->AsObj()), "Add");
  HostCheck(sel->Add(b->AsObj()), "Add");
  HostCheck(sel->Add(a->AsObj()), "Add");  // once only
  HostCheck(sel->EndChange(), "EndChange");
  int32_t count = 0, selCount = 0;
  HostCheck(sel->Count(&count), "Count");
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(a->status() & kObjStatusSelected);
  HostCheck(sel->GetExtent(&x1, &y1, &x2, &y2, &invalid), "GetExtent");
  EXPECT_FALSE(FromWordBool(invalid));
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-5, 0, 10, 40}));
  ComPtr<Obj> item;
  // Items are indexed from 0 in the order added, so 1 is b and 2 is past the end.
  HostCheck(sel->Item(1, item.out()), "Item");
  EXPECT_TRUE(SameObject(item.get(), b->AsObj()));
  EXPECT_EQ(sel->Item(2, item.out()), kInvalidArg);

  // An object taken out of its layer stays an item but is no longer counted.
  layer.Erase(b.get());
  // GetSelCount counts only items still in a layer, while Count counts all items.
  HostCheck(sel->GetSelCount(&selCount), "GetSelCount");
  HostCheck(sel->Count(&count), "Count");
  EXPECT_EQ(selCount, 1);
  EXPECT_EQ(count, 2);

  HostCheck(sel->Clear(), "Clear");
  HostCheck(sel->Count(&count), "Count");
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(a->status() & kObjStatusSelected);
  // Three Adds, one EndChange and a Clear leave the change count at 1.
  EXPECT_EQ(f.view->selection().change_count(), 1);
}

// The first map added becomes the active map. SetActiveMap and SetActualObject both reject, with
// kInvalidArg, a map or an object that no map of this view holds, even if some other map holds it.
// A null object clears the current object.
TEST(ViewMaps, ActiveMapAndCurrentObjectBelongToTheView) {
  ViewFixture f;
  auto second = MakeCom<THostMap>("/tmp/w.map");
  f.view->AddMap(second.get());
  ComPtr<IMaps> maps, again;
  HostCheck(f.view->GetMaps(maps.out()), "GetMaps");
  HostCheck(f.view->GetMaps(again.out()), "GetMaps");
  // GetMaps gives back the same collection object on every call.
  EXPECT_EQ(maps.get(), again.get());  // the key of the view
  int32_t n = 0;
  HostCheck(maps->Count(&n), "IMaps.Count");
  EXPECT_EQ(n, 2);

  ComPtr<IMap> active;
  HostCheck(f.view->GetActiveMap(active.out()), "GetActiveMap");
  EXPECT_TRUE(SameObject(active.get(), f.map->Identity()));
  HostCheck(f.view->SetActiveMap(second.get()), "SetActiveMap");
  EXPECT_EQ(f.view->active_map(), second.get());
  auto stranger = MakeCom<THostMap>("/tmp/x.map");
  EXPECT_EQ(f.view->SetActiveMap(stranger.get()), kInvalidArg);

  auto o = Make('B', {{1, 1, 0}});
  EXPECT_EQ(f.view->SetActualObject(o->AsObj()), kInvalidArg);  // in no map of the view
  stranger->AddLayer(1).Insert(o.get());
  EXPECT_EQ(f.view->SetActualObject(o->AsObj()), kInvalidArg);
  second->AddLayer(1).Insert(o.get());
  HostCheck(f.view->SetActualObject(o->AsObj()), "SetActualObject");
  ComPtr<Obj> actual;
  HostCheck(f.view->GetActualObject(actual.out()), "GetActualObject");
  EXPECT_TRUE(SameObject(actual.get(), o->AsObj()));
  HostCheck(f.view->SetActualObject(nullptr), "SetActualObject");
  HostCheck(f.view->GetActualObject(actual.out()), "GetActualObject");
  EXPECT_FALSE(actual);
}

// Tool names match without regard to letter case. ToolStarted makes the registered tool active,
// ToolSuspended makes it inactive, and unregistering the active tool empties active_tool. An
// unknown name unregisters without error, but an empty name cannot be registered.
TEST(ViewTools, RegistrationAndActivity) {
  ViewFixture f;
  WordBool has = kTrue, active = kTrue;
  HostCheck(f.view->HasTool(u"PAZ.JevyNewCmd", &has), "HasTool");
  EXPECT_FALSE(FromWordBool(has));
  // Fails with kFail while no tool is registered.
  EXPECT_EQ(f.view->ToolStarted(0), kFail);  // nothing registered to start
  HostCheck(f.view->RegisterTool(0x400000, u"PAZ.JevyNewCmd", 3), "RegisterTool");
  HostCheck(f.view->HasTool(u"paz.jevynewcmd", &has), "HasTool");
  EXPECT_TRUE(FromWordBool(has));
  HostCheck(f.view->IsToolActive(u"PAZ.JevyNewCmd", &active), "IsToolActive");
  EXPECT_FALSE(FromWordBool(active));
  HostCheck(f.view->ToolStarted(0), "ToolStarted");
  HostCheck(f.view->IsToolActive(u"PAZ.JevyNewCmd", &active), "IsToolActive");
  EXPECT_TRUE(FromWordBool(active));
  HostCheck(f.view->ToolSuspended(0), "ToolSuspended");
  HostCheck(f.view->IsToolActive(u"PAZ.JevyNewCmd", &active), "IsToolActive");
  EXPECT_FALSE(FromWordBool(active));
  HostCheck(f.view->ToolStarted(0), "ToolStarted");
  HostCheck(f.view->UnregisterTool(u"PAZ.JevyNewCmd"), "UnregisterTool");
  EXPECT_EQ(f.view->active_tool(), "");
  HostCheck(f.view->UnregisterTool(u"PAZ.Other"), "UnregisterTool");  // harmless
  EXPECT_EQ(f.view->RegisterTool(0, u"", 0), kInvalidArg);
}

// Records the events it receives; may remove itself from the view on the first.
class TRecordingSink : public TComObject<IQMEvent> {
 public:
  // One entry per event received: the event name, then two numbers and x, y, with 0 where the
  // event has no such value.
  std::vector<std::string> log;
  // When set, Note takes this sink out of that view right after logging.
  THostMapView* removeFrom = nullptr;

  HResult PAZ_STDCALL OnMouseDown(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                                  int32_t x, int32_t y) override {
    return Note("down", sender, view, button, shift, x, y);
  }
  HResult PAZ_STDCALL OnMouseMove(IUnknown* sender, IQMapView* view, int32_t shift, int32_t x,
                                  int32_t y) override {
    return Note("move", sender, view, 0, shift, x, y);
  }
  HResult PAZ_STDCALL OnMouseUp(IUnknown* sender, IQMapView* view, int32_t button, int32_t shift,
                                int32_t x, int32_t y) override {
    return Note("up", sender, view, button, shift, x, y);
  }
  HResult PAZ_STDCALL OnKeyDown(IUnknown* sender, IQMapView* view, int32_t key,
                                int32_t shift) override {
    return Note("keydown", sender, view, key, shift, 0, 0);
  }
  HResult PAZ_STDCALL OnKeyUp(IUnknown* sender, IQMapView* view, int32_t key,
                              int32_t shift) override {
    return Note("keyup", sender, view, key, shift, 0, 0);
  }
  // Each sink adds one to the handle it is given, so the view's passing of the handle from one
  // sink to the next can be counted.
  HResult PAZ_STDCALL OnUpdateCursor(IUnknown* sender, IQMapView* view,
                                     HostHandle* cursor) override {
    *cursor += 1;
    return Note("cursor", sender, view, 0, 0, 0, 0);
  }

 private:
  // Events whose sender is not the view itself are refused with kFail and not logged.
  HResult Note(const char* what, IUnknown* sender, IQMapView* view, int32_t a, int32_t b, int32_t x,
               int32_t y) {
    if (!SameObject(sender, view)) return kFail;
    log.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                  std::to_string(x) + " " + std::to_string(y));
    // Removal happens inside the view's dispatch, which the view has to survive without skipping
    // or repeating the other sinks.
    if (removeFrom) removeFrom->RemoveEventSink(this);
    return kOk;
  }
};

// Adding the same sink twice keeps it once, so each event reaches each sink exactly once. Two
// sinks each add one to the cursor, taking 100 to 102.
TEST(ViewEvents, EverySinkHearsTheSixEventsOnce) {
  ViewFixture f;
  auto first = MakeCom<TRecordingSink>();
  auto second = MakeCom<TRecordingSink>();
  HostCheck(f.view->AddEventSink(first.get()), "AddEventSink");
  HostCheck(f.view->AddEventSink(first.get()), "AddEventSink");  // kept once
  HostCheck(f.view->AddEventSink(second.get()), "AddEventSink");
  EXPECT_EQ(f.view->sink_count(), 2u);

  // The arguments are button, shift, x, y, in the order the log entries show them.
  HostCheck(f.view->MouseDown(1, 1, 10, 20), "down");
  HostCheck(f.view->MouseMove(0, 11, 21), "move");
  HostCheck(f.view->MouseUp(1, 0, 12, 22), "up");
  HostCheck(f.view->KeyDown(75, 0), "keydown");
  HostCheck(f.view->KeyUp(16, 1), "keyup");
  HostHandle cursor = 100;
  HostCheck(f.view->UpdateCursor(cursor), "cursor");
  EXPECT_EQ(cursor, 102u);  // each sink may change the cursor in turn

  const std::vector<std::string> expected = {"down 1 1 10 20", "move 0 0 11 21",
                                             "up 1 0 12 22",   "keydown 75 0 0 0",
                                             "keyup 16 1 0 0", "cursor 0 0 0 0"};
  EXPECT_EQ(first->log, expected);
  EXPECT_EQ(second->log, expected);
  int32_t wx = 0, wy = 0;
  double x, y, z;
  HostCheck(f.view->GetCursorPosition(&wx, &wy, &x, &y, &z), "GetCursorPosition");
  // The last mouse event, MouseUp at (12, 22), packed as 12 * 1000 + 22.
  EXPECT_EQ(wx * 1000 + wy, 12022);  // the mouse is where the last mouse event was

  // A sink removing itself during an event does not disturb the others.
  first->removeFrom = f.view.get();
  // The first sink logs this key and removes itself; the second still gets it, bringing its log to
  // 7 entries.
  HostCheck(f.view->KeyDown(27, 0), "keydown");
  EXPECT_EQ(f.view->sink_count(), 1u);
  EXPECT_EQ(second->log.size(), 7u);
  HostCheck(f.view->RemoveEventSink(second.get()), "RemoveEventSink");
  // After its removal the second sink hears nothing more, and its log stays at 7.
  HostCheck(f.view->KeyDown(27, 0), "keydown");
  EXPECT_EQ(second->log.size(), 7u);
}

// EndUpdate without BeginUpdate fails. Brackets nest, and only the outermost EndUpdate redraws; an
// Update through the updater redraws once more. The snap symbol's setters write straight into the
// view's snap_symbol.
TEST(ViewUpdates, BracketNestsAndUpdaterRedraws) {
  ViewFixture f;
  EXPECT_EQ(f.view->EndUpdate(), kFail);
  HostCheck(f.view->BeginUpdate(), "BeginUpdate");
  HostCheck(f.view->BeginUpdate(), "BeginUpdate");
  HostCheck(f.view->EndUpdate(), "EndUpdate");
  EXPECT_EQ(f.view->redraw_count, 0);
  HostCheck(f.view->EndUpdate(), "EndUpdate");
  EXPECT_EQ(f.view->redraw_count, 1);
  ComPtr<IUpdater> updater;
  HostCheck(f.view->GetUpdater(updater.out()), "GetUpdater");
  HostCheck(updater->Update(), "Update");
  EXPECT_EQ(f.view->redraw_count, 2);

  ComPtr<SnapSymbol> symbol;
  HostCheck(f.view->GetSnapSymbol(symbol.out()), "GetSnapSymbol");
  HostCheck(symbol->SetX(5), "SetX");
  HostCheck(symbol->SetY(6), "SetY");
  HostCheck(symbol->SetKind(1), "SetKind");
  HostCheck(symbol->SetVisible(kTrue), "SetVisible");
  EXPECT_TRUE(f.view->snap_symbol().visible);
  EXPECT_EQ(f.view->snap_symbol().x + f.view->snap_symbol().y, 11);
}

}  // namespace
}  // namespace paz::refhost

namespace paz::refhost {
namespace {

// Window (wx, wy) is map (wx, 100 - wy), so DetectAt and ObjectAt look at the same spot. ObjectAt
// gives the object within a zone of 4 units. DetectAt says whether one was found, and it also sets
// the view's current object, or clears it when nothing is there. The area's second element is a
// hole: a point inside the hole and more than 4 from its edge finds nothing.
TEST(ViewDetect, ObjectUnderTheCursorBecomesCurrent) {
  ViewFixture f;
  f.view->SetOrigin(0, 100);  // window (wx, wy) is map (wx, 100 - wy)
  auto area = THostObject::Create('A');
  area->AddElement("P", {{0, 0, 0}, {0, 50, 0}, {50, 50, 0}, {50, 0, 0}});
  area->AddElement("L", {{20, 20, 0}, {20, 30, 0}, {30, 30, 0}, {30, 20, 0}});
  auto line = Make('L', {{60, 0, 0}, {60, 50, 0}});
  auto point = Make('B', {{80, 10, 0}});
  auto cover = Make('B', {{80, 10, 0}});  // drawn later over the same spot
  f.map->AddLayer(1).Insert(area.get());
  // A line at x 60: (63, 25) is 3 away.
  f.map->AddLayer(2).Insert(line.get());
  f.map->AddLayer(2).Insert(point.get());
  // Of the two points on the same spot, the one in the later layer is the one found.
  f.map->AddLayer(3).Insert(cover.get());
  struct Case {
    const char* what;
    double x, y;
    THostObject* expected;
  } cases[] = {
      {"inside the area", 10, 10, area.get()},
      {"in the hole, far from its edge", 25, 25, nullptr},
      {"in the hole, near its edge", 21, 25, area.get()},
      {"near the closing side of the area", 51, 20, area.get()},
      {"near the line", 63, 25, line.get()},
      {"same point drawn twice: the later", 81, 10, cover.get()},
      {"nothing within the zone", 70, 80, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.view->ObjectAt(c.x, c.y, 4), c.expected) << c.what;
    // All the case points are whole numbers, so the casts and 100 - y give exactly the window
    // pixel of the map point.
    EXPECT_EQ(f.view->DetectAt(static_cast<int32_t>(c.x), static_cast<int32_t>(100 - c.y)),
              c.expected != nullptr)
        << c.what;
    EXPECT_EQ(f.view->actual_object(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace paz::refhost
