/*
 * Finds where the cursor snaps in a map view, within a zone given in window pixels: a vertex of a
 * visible object, a point from the host's line snap, or a grid crossing. FindPoint converts the
 * zone to map units and walks the maps, layers and objects whose widened extent holds the cursor.
 * TVertexSearch counts the distinct nearby vertices and keeps the last one. FindPoint returns the
 * candidate count; with two or more, x, y and z are given back unchanged.
 */
#include "plugin/PointSearch.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Strings.h"

namespace paz {

namespace {

constexpr int kDefaultZone = 4;
// Vertices this close on both axes to the recorded one count as the same vertex and are not
// counted again.
constexpr double kSameVertex = 0.001;

struct TBox {
  double x1, y1, x2, y2;
};

// The box grown by dx and dy on every side. Boxes come from the host in
// either corner order; the tolerance always widens them.
TBox Widened(TBox b, double dx, double dy) {
  return {std::min(b.x1, b.x2) - dx, std::min(b.y1, b.y2) - dy, std::max(b.x1, b.x2) + dx,
          std::max(b.y1, b.y2) + dy};
}

bool Inside(const TBox& b, double x, double y) {
  return x >= std::min(b.x1, b.x2) && x <= std::max(b.x1, b.x2) && y >= std::min(b.y1, b.y2) &&
         y <= std::max(b.y1, b.y2);
}

// rx, ry and rz hold the last distinct vertex found within the zone; recorded tells whether there
// is one yet.
struct TVertexSearch {
  double x, y;    // the cursor
  double dx, dy;  // the zone in map units
  bool recorded = false;
  double rx = 0, ry = 0, rz = 0;

  // Returns how many new distinct vertices this object adds; a group object of kind "G" is counted
  // through its members, recursively.
  int CountObject(Obj& object) {
    BstrHolder kind;
    HostCheck(object.GetKind(kind.out()), "Obj.GetKind");
    if (kind.Utf8() == "G") {
      ComPtr<IGroupObj> group = ComPtr<Obj>(&object).As<IGroupObj>();
      if (!group) HostFailed(kNoInterface, "IGroupObj");
      int32_t n = 0;
      HostCheck(group->Count(&n), "IGroupObj.Count");
      int c = 0;
      for (int32_t i = 0; i < n; ++i) {
        ComPtr<Obj> member;
        HostCheck(group->Item(i, member.out()), "IGroupObj.Item");
        if (member) c += CountObject(*member);
      }
      return c;
    }
    ComPtr<Elements> elements;
    HostCheck(object.GetElements(elements.out()), "Obj.GetElements");
    if (!elements) return 0;
    int32_t n = 0;
    HostCheck(elements->Count(&n), "Elements.Count");
    int c = 0;
    for (int32_t i = 0; i < n; ++i) {
      ComPtr<Element> element;
      HostCheck(elements->Item(i, element.out()), "Elements.Item");
      ComPtr<Points> points;
      if (element) HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
      if (!points) continue;
      int32_t count = 0;
      HostCheck(points->Count(&count), "Points.Count");
      for (int32_t k = 0; k < count; ++k) {
        double px = 0, py = 0, pz = 0;
        HostCheck(points->GetX(k, &px), "Points.GetX");
        HostCheck(points->GetY(k, &py), "Points.GetY");
        HostCheck(points->GetZ(k, &pz), "Points.GetZ");
        // A vertex is near when |px−x| ≤ dx and |py−y| ≤ dy: with dx = dy = 2, a vertex at (10,10)
        // is near a cursor at (11.5,8).
        if (!Inside(Widened({px, py, px, py}, dx, dy), x, y)) continue;
        if (recorded && std::fabs(px - rx) <= kSameVertex && std::fabs(py - ry) <= kSameVertex) {
          // A repeated vertex only supplies z when the recorded z is exactly 0.
          if (rz == 0) rz = pz;
          continue;
        }
        recorded = true;
        rx = px;
        ry = py;
        rz = pz;
        ++c;
      }
    }
    return c;
  }
};

// A second candidate from the host's line snap or the grid counts only when
// it differs from the vertex already found in both coordinates.
int CountAnother(int c, const TVertexSearch& s, double x, double y) {
  if (c == 0) return 1;
  // Vertex (5,7) and a candidate (5,9) share x and still give 1; a candidate (6,9) gives 2.
  if (c == 1 && s.recorded && (x == s.rx || y == s.ry)) return 1;
  return c + 1;
}

}  // namespace

int LocateZone(IApp* app) {
  if (!app) return kDefaultZone;
  ComPtr<IHostSettings> settings;
  HostCheck(app->GetSettings(settings.out()), "IApp.GetSettings");
  if (!settings) return kDefaultZone;
  BstrHolder value;
  HostCheck(settings->ReadValue(u"LocateZone", u"4", value.out()), "IHostSettings.ReadValue");
  // A negative zone falls back to 4; zero is kept.
  const int zone = StrToIntDef(value.Utf8(), kDefaultZone);
  return zone < 0 ? kDefaultZone : zone;
}

int FindPoint(IQMapView& view, int zone, double& x, double& y, double& z, bool onLine, bool grid) {
  const double inX = x, inY = y, inZ = z;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Mapping the window points (0,0) and (zone,zone) gives the zone's size in map units: if they
  // map to (100,200) and (104,196), dx = dy = 4. fabs covers an axis that runs the other way.
  HostCheck(view.WindowToMap(0, 0, &x0, &y0), "IQMapView.WindowToMap");
  HostCheck(view.WindowToMap(zone, zone, &x1, &y1), "IQMapView.WindowToMap");
  TVertexSearch s{x, y, std::fabs(x1 - x0), std::fabs(y1 - y0)};

  ComPtr<IMap> active;
  HostCheck(view.GetActiveMap(active.out()), "IQMapView.GetActiveMap");
  double scale = 0;
  HostCheck(view.GetDisplayScale(&scale), "IQMapView.GetDisplayScale");

  ComPtr<IMaps> maps;
  HostCheck(view.GetMaps(maps.out()), "IQMapView.GetMaps");
  int32_t mapCount = 0;
  if (maps) HostCheck(maps->Count(&mapCount), "IMaps.Count");
  int c = 0;
  for (int32_t m = 0; m < mapCount; ++m) {
    ComPtr<IMap> map;
    HostCheck(maps->Item(m, map.out()), "IMaps.Item");
    if (!map) continue;
    TBox extent{};
    HostCheck(map->GetExtent(&extent.x1, &extent.y1, &extent.x2, &extent.y2), "IMap.GetExtent");
    if (!Inside(Widened(extent, s.dx, s.dy), x, y)) continue;
    ComPtr<Layers> layers;
    HostCheck(map->GetLayers(layers.out()), "IMap.GetLayers");
    int32_t layerCount = 0;
    if (layers) HostCheck(layers->Count(&layerCount), "Layers.Count");
    for (int32_t l = 0; l < layerCount; ++l) {
      ComPtr<ILayer> layer;
      HostCheck(layers->Item(l, layer.out()), "Layers.Item");
      if (!layer) continue;
      WordBool visible = kFalse;
      // Only layers shown at the current display scale take part, and within them only objects not
      // flagged hidden.
      HostCheck(layer->IsVisibleAt(scale, &visible), "ILayer.IsVisibleAt");
      if (!FromWordBool(visible)) continue;
      ComPtr<LayerObjects> objects;
      HostCheck(layer->GetObjects(objects.out()), "ILayer.GetObjects");
      int32_t objectCount = 0;
      if (objects) HostCheck(objects->Count(&objectCount), "LayerObjects.Count");
      for (int32_t o = 0; o < objectCount; ++o) {
        ComPtr<Obj> object;
        HostCheck(objects->Item(o, object.out()), "LayerObjects.Item");
        if (!object) continue;
        int32_t status = 0;
        HostCheck(object->GetStatus(&status), "Obj.GetStatus");
        if (status & kObjStatusHidden) continue;
        TBox box{};
        HostCheck(object->GetExtent(&box.x1, &box.y1, &box.x2, &box.y2), "Obj.GetExtent");
        if (!Inside(Widened(box, s.dx, s.dy), x, y)) continue;
        c += s.CountObject(*object);
        // A second distinct vertex makes the result ambiguous, so the search returns at once,
        // before x, y and z are touched.
        if (c > 1) return c;
      }
    }
  }
  // The point moves to the vertex, so the snap and grid steps below start from it.
  if (c > 0) {
    x = s.rx;
    y = s.ry;
    z = s.rz;
  }

  if (onLine && c < 2) {
    WordBool found = kFalse;
    HostCheck(view.SnapNear(zone, &x, &y, &z, &found), "IQMapView.SnapNear");
    if (FromWordBool(found)) c = CountAnother(c, s, x, y);
  }

  WordBool shown = kFalse;
  // The grid is read on the active map only, and only when the host shows it there.
  if (grid && c < 2 && active) HostCheck(active->IsGridShown(&shown), "IMap.IsGridShown");
  if (grid && c < 2 && FromWordBool(shown)) {
    // The tolerance is used as a radius: with dx = 4, a crossing 3 across and 2 up (distance about
    // 3.6) is taken.
    const double tolerance = s.dx;
    ComPtr<IGridLines> rows, columns;
    HostCheck(active->GetGridRows(rows.out()), "IMap.GetGridRows");
    HostCheck(active->GetGridColumns(columns.out()), "IMap.GetGridColumns");
    int32_t rowCount = 0, columnCount = 0;
    if (rows) HostCheck(rows->Count(&rowCount), "IGridLines.Count");
    if (columns) HostCheck(columns->Count(&columnCount), "IGridLines.Count");
    bool taken = false;
    // The first crossing within the radius, in row-then-column order, is taken, which is not
    // necessarily the nearest one.
    for (int32_t r = 0; r < rowCount && !taken; ++r) {
      double gy = 0;
      HostCheck(rows->Item(r, &gy), "IGridLines.Item");
      for (int32_t k = 0; k < columnCount; ++k) {
        double gx = 0;
        HostCheck(columns->Item(k, &gx), "IGridLines.Item");
        if (std::hypot(gx - x, gy - y) <= tolerance) {
          x = gx;
          y = gy;
          z = 0;
          taken = true;
          break;
        }
      }
    }
    if (taken) c = CountAnother(c, s, x, y);
  }

  // An ambiguous result restores the entry point, undoing any move made by the vertex, snap or
  // grid steps.
  if (c > 1) {
    x = inX;
    y = inY;
    z = inZ;
  }
  return c;
}

}  // namespace paz
