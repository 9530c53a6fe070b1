// The point search against the reference host's view: which vertices,
// line points and grid crossings near the cursor count as candidates.
#include <gtest/gtest.h>

#include <cmath>

#include "MapToolFixture.h"
#include "plugin/PointSearch.h"

namespace paz {
namespace {

using refhost::TVertex;
using test::MakeObject;

class PointSearchTest : public test::MapToolFixture {
 protected:
  struct TResult {
    int count;
    double x, y, z;
  };
  TResult Find(double x, double y, bool onLine = false, bool grid = false, int zone = 4) {
    double z = 0;
    const int c = FindPoint(view(), zone, x, y, z, onLine, grid);
    return {c, x, y, z};
  }
};

TEST_F(PointSearchTest, VerticesWithinTheZoneCountOnceAndMoveThePoint) {
  refhost::THostLayer& layer = Layer(1);
  layer.Insert(MakeObject('L', {{100, 100, 0}, {200, 100, 0}}).get());
  layer.Insert(MakeObject('B', {{300, 300, 0}}).get());
  layer.Insert(MakeObject('B', {{300.0005, 300, 5}}).get());  // the same place, with a height
  layer.Insert(MakeObject('B', {{500, 500, 0}}).get());
  layer.Insert(MakeObject('B', {{500.002, 500, 0}}).get());  // a distinct second vertex

  struct Case {
    const char* what;
    double x, y;
    int count;
    double ex, ey, ez;
  } cases[] = {
      {"vertex inside the zone", 103, 102, 1, 100, 100, 0},
      {"zone edge included", 204, 100, 1, 200, 100, 0},
      {"just beyond the zone", 204.5, 100, 0, 204.5, 100, 0},
      {"two vertices within 0.001 are one, the height taken", 301, 301, 1, 300, 300, 5},
      {"two vertices 0.002 apart leave the point", 501, 499, 2, 501, 499, 0},
      {"nothing near", 700, 50, 0, 700, 50, 0},
  };
  for (const Case& c : cases) {
    const TResult r = Find(c.x, c.y);
    EXPECT_EQ(r.count, c.count) << c.what;
    EXPECT_DOUBLE_EQ(r.x, c.ex) << c.what;
    EXPECT_DOUBLE_EQ(r.y, c.ey) << c.what;
    EXPECT_DOUBLE_EQ(r.z, c.ez) << c.what;
  }
}

TEST_F(PointSearchTest, HiddenObjectsInvisibleLayersAndGroups) {
  auto hidden = MakeObject('B', {{100, 100, 0}});
  hidden->set_status(kObjStatusHidden | kObjStatusSelected);
  Layer(1).Insert(hidden.get());
  refhost::THostLayer& small = Layer(2);
  small.SetRange(0, 100);  // not drawn at the view's scale
  small.Insert(MakeObject('B', {{200, 200, 0}}).get());
  auto group = refhost::THostObject::Create('G');
  group->AddMember(MakeObject('B', {{300, 300, 0}}));
  group->AddMember(MakeObject('B', {{302, 300, 0}}));
  group->AddMember(MakeObject('B', {{400, 400, 0}}));
  Layer(3).Insert(group.get());

  EXPECT_EQ(Find(100, 100).count, 0) << "hidden object";
  EXPECT_EQ(Find(200, 200).count, 0) << "layer not drawn at this scale";
  EXPECT_EQ(Find(301, 300).count, 2) << "two members of a group";
  const TResult member = Find(401, 401);
  EXPECT_EQ(member.count, 1) << "one member of a group";
  EXPECT_DOUBLE_EQ(member.x, 400);
}

TEST_F(PointSearchTest, ZoneZeroTakesOnlyTheExactPoint) {
  Layer(1).Insert(MakeObject('B', {{100, 100, 0}}).get());
  EXPECT_EQ(Find(100, 100, false, false, 0).count, 1);
  EXPECT_EQ(Find(100.5, 100, false, false, 0).count, 0);
}

TEST_F(PointSearchTest, LineAndGridCandidates) {
  Layer(1).Insert(MakeObject('L', {{0, 100, 0}, {400, 100, 0}}).get());
  map_->grid_rows = {300, 303};
  map_->grid_columns = {500, 497};

  // On the line, away from its vertices: only with the host's line search.
  EXPECT_EQ(Find(200, 102).count, 0);
  const TResult onLine = Find(200, 102, true);
  EXPECT_EQ(onLine.count, 1);
  EXPECT_DOUBLE_EQ(onLine.y, 100);

  // The grid counts only while it is shown.
  EXPECT_EQ(Find(499, 301, false, true).count, 0);
  map_->grid_shown = true;
  // Both crossings (500, 300) and (497, 300) are within the zone; the first in
  // row-then-column order is taken, not the nearer (497, 300).
  const TResult crossing = Find(497.5, 301, false, true);
  EXPECT_EQ(crossing.count, 1);
  EXPECT_DOUBLE_EQ(crossing.x, 500);
  EXPECT_DOUBLE_EQ(crossing.y, 300);

  // A vertex and a different crossing both near: two candidates, point kept.
  Layer(1).Insert(MakeObject('B', {{501, 302, 0}}).get());
  const TResult both = Find(500, 301, false, true);
  EXPECT_EQ(both.count, 2);
  EXPECT_DOUBLE_EQ(both.x, 500);
  EXPECT_DOUBLE_EQ(both.y, 301);
}

TEST_F(PointSearchTest, ZoneComesFromTheHostSettings) {
  EXPECT_EQ(LocateZone(nullptr), 4);
  EXPECT_EQ(LocateZone(app_.get()), 4);
  app_->settings().Set("LocateZone", "9");
  EXPECT_EQ(LocateZone(app_.get()), 9);
  app_->settings().Set("LocateZone", "dost");
  EXPECT_EQ(LocateZone(app_.get()), 4);
}

}  // namespace
}  // namespace paz
