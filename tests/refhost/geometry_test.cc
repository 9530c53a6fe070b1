/*
 * Checks the geometry helpers and the measures host objects derive from their elements: signed
 * ring area, the nearest point on a segment with interpolated z, and area, length and extent by
 * object kind. It also checks that groups sum their members and refuse cycles, which interfaces
 * each kind exposes, and editing geometry through Elements and Points. Rings are plain vectors of
 * TVertex, and Make turns a list of element kinds and rings into a host object.
 */
#include "refhost/Geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "refhost/Objects.h"

namespace paz::refhost {
namespace {

using Ring = std::vector<TVertex>;

// A clockwise 10 x 10 square and a clockwise 2 x 3 hole inside it.
const Ring kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
// Its area of 2 x 3 = 6 is what a hole element subtracts from the square.
const Ring kHole = {{2, 2}, {2, 5}, {4, 5}, {4, 2}, {2, 2}};

// Adds each pair as one element: the string is the element kind and the ring its vertices.
ComPtr<THostObject> Make(char kind, std::vector<std::pair<std::string, Ring>> elements) {
  auto o = THostObject::Create(kind);
  for (auto& [k, pts] : elements) o->AddElement(k, pts);
  return o;
}

// Calls a measuring method through a member pointer; v starts at -1, so a method that writes
// nothing shows up as a wrong value.
double Measure(Obj* o, HResult (Obj::*op)(double*)) {
  double v = -1;
  HostCheck((o->*op)(&v), "measure");
  return v;
}

TEST(Geometry, RingAreaSignAndClosure) {
  // Clockwise rings come out negative.
  EXPECT_DOUBLE_EQ(RingSignedArea(kSquare), -100);  // clockwise
  const Ring ccw(kSquare.rbegin(), kSquare.rend());
  EXPECT_DOUBLE_EQ(RingSignedArea(ccw), 100);
  const Ring open(kSquare.begin(), kSquare.end() - 1);  // last vertex not repeated
  // An open ring, whose last vertex does not repeat the first, gives the same area, so the ring is
  // closed implicitly.
  EXPECT_DOUBLE_EQ(RingSignedArea(open), -100);
  // Two vertices enclose nothing.
  EXPECT_DOUBLE_EQ(RingSignedArea(Ring{{0, 0}, {5, 5}}), 0);
  // Far from the origin the sum keeps its precision.
  Ring far;
  // Moving every vertex by the same large offset must still give exactly -100.
  for (const TVertex& v : kSquare) far.push_back({v.x + 3512345.6, v.y - 1100000.25});
  EXPECT_DOUBLE_EQ(RingSignedArea(far), -100);
}

TEST(Geometry, NearestOnSegmentClampsAndInterpolatesZ) {
  // Along a to b, z runs from 10 to 20, so the foot at x 5, halfway along, gets z 15, and x 2.5
  // gets 12.5.
  const TVertex a{0, 0, 10}, b{10, 0, 20};
  struct Case {
    double x, y, ex, ey, ez;
  } cases[] = {
      {5, 3, 5, 0, 15},     // inside: foot of the perpendicular
      {-4, 1, 0, 0, 10},    // before a: a
      {13, -2, 10, 0, 20},  // after b: b
      {2.5, 0, 2.5, 0, 12.5},
  };
  for (const Case& c : cases) {
    const TVertex p = NearestOnSegment(a, b, c.x, c.y);
    EXPECT_DOUBLE_EQ(p.x, c.ex) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(p.y, c.ey) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(p.z, c.ez) << c.x << "," << c.y;
  }
  // With a equal to b the result is a itself.
  const TVertex same = NearestOnSegment(a, a, 3, 4);  // degenerate segment
  EXPECT_DOUBLE_EQ(same.x, 0);
  EXPECT_DOUBLE_EQ(Distance(0, 0, 3, 4), 5);
}

TEST(ObjectMeasures, AreaLengthAndExtentByKind) {
  // A hole element 'L' subtracts its area (100 - 6) and a second 'P' adds it (100 + 6); lengths
  // add up every ring's perimeter. A line sums its segments (5 + 2 + 1) and is never closed, so
  // three sides of the square give 30.
  struct Case {
    const char* what;
    ComPtr<THostObject> object;
    double area, length;
    TBox extent;
  } cases[] = {
      {"area with a hole",
       Make('A', {{"P", kSquare}, {"L", kHole}}),
       100 - 6,
       40 + 10,
       {0, 0, 10, 10, true}},
      // Orientation does not decide: a counter-clockwise outer ring counts the same.
      {"area, ring open and anticlockwise",
       Make('A', {{"P", Ring{{10, 0}, {10, 10}, {0, 10}, {0, 0}}}}),
       100,
       40,
       {0, 0, 10, 10, true}},
      {"two islands", Make('A', {{"P", kSquare}, {"P", kHole}}), 106, 50, {0, 0, 10, 10, true}},
      {"multi-part line",
       Make('L', {{"", Ring{{0, 0}, {3, 4}}}, {"", Ring{{10, 10}, {10, 12}, {11, 12}}}}),
       0,
       5 + 2 + 1,
       {0, 0, 11, 12, true}},
      {"line along a square is not closed",
       Make('L', {{"", Ring(kSquare.begin(), kSquare.end() - 1)}}),
       0,
       30,
       {0, 0, 10, 10, true}},
      {"point", Make('B', {{"", Ring{{7, -3, 2}}}}), 0, 0, {7, -3, 7, -3, true}},
  };
  for (const Case& c : cases) {
    Obj* o = c.object->AsObj();
    EXPECT_DOUBLE_EQ(Measure(o, &Obj::GetArea), c.area) << c.what;
    EXPECT_DOUBLE_EQ(Measure(o, &Obj::GetLength), c.length) << c.what;
    double x1, y1, x2, y2;
    HostCheck(o->GetExtent(&x1, &y1, &x2, &y2), "Obj.GetExtent");
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}),
              (std::vector<double>{c.extent.x1, c.extent.y1, c.extent.x2, c.extent.y2}))
        << c.what;
  }
}

TEST(ObjectMeasures, GroupSumsItsMembersAndRefusesCycles) {
  auto group = THostObject::Create('G');
  auto area = Make('A', {{"P", kSquare}, {"L", kHole}});
  auto line = Make('L', {{"", Ring{{20, 20}, {20, 25}}}});
  ComPtr<IGroupObj> g = ComPtr<Obj>(group->AsObj()).As<IGroupObj>();
  ASSERT_TRUE(g);
  HostCheck(g->Add(area->AsObj()), "IGroupObj.Add");
  HostCheck(g->Add(line->AsObj()), "IGroupObj.Add");
  // Area 94 comes from the area object alone, length 55 from its 50 plus the line's 5, and the
  // extent spans both members.
  EXPECT_DOUBLE_EQ(group->Area(), 94);
  EXPECT_DOUBLE_EQ(group->Length(), 55);
  const TBox box = group->Extent();
  EXPECT_EQ((std::vector<double>{box.x1, box.y1, box.x2, box.y2}),
            (std::vector<double>{0, 0, 20, 25}));

  auto outer = THostObject::Create('G');
  // outer now contains group, so adding outer to group would form a cycle.
  HostCheck(outer->Add(group->AsObj()), "IGroupObj.Add");
  EXPECT_EQ(g->Add(group->AsObj()), kInvalidArg);  // itself
  EXPECT_EQ(g->Add(outer->AsObj()), kInvalidArg);  // its own parent
  int32_t n = 0;
  HostCheck(g->Count(&n), "IGroupObj.Count");
  // Both refused adds leave the group with its two members.
  EXPECT_EQ(n, 2);
}

TEST(ObjectMeasures, ObjectWithoutVerticesAnswersAZeroBox) {
  auto o = THostObject::Create('L');
  double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
  // With no vertices, GetExtent returns kFalseResult and sets the outputs to zero instead of
  // leaving them at 9.
  EXPECT_EQ(o->GetExtent(&x1, &y1, &x2, &y2), kFalseResult);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(o->Length(), 0);
}

TEST(ObjectInterfaces, KindDecidesTheObjectInterfaces) {
  struct Case {
    char kind;
    bool point, line, polygon, group;
  } cases[] = {
      {'B', true, false, false, false},
      {'L', false, true, false, false},
      {'A', false, false, true, false},
      {'G', false, false, false, true},
  };
  for (const Case& c : cases) {
    // Each kind answers exactly one of the four specific interfaces.
    ComPtr<Obj> o(THostObject::Create(c.kind)->AsObj());
    EXPECT_EQ(bool(o.As<IPointObj>()), c.point) << c.kind;
    EXPECT_EQ(bool(o.As<ILineObj>()), c.line) << c.kind;
    EXPECT_EQ(bool(o.As<IPolygonObj>()), c.polygon) << c.kind;
    EXPECT_EQ(bool(o.As<IGroupObj>()), c.group) << c.kind;
    BstrHolder kind;
    HostCheck(o->GetKind(kind.out()), "Obj.GetKind");
    EXPECT_EQ(kind.Utf8(), std::string(1, c.kind));
  }
}

TEST(ObjectInterfaces, ElementsAndPointsEditTheGeometry) {
  ComPtr<Obj> o(THostObject::Create('A')->AsObj());
  ComPtr<Elements> elements;
  HostCheck(o->GetElements(elements.out()), "Obj.GetElements");
  ComPtr<Element> last;
  HostCheck(elements->Last(last.out()), "Elements.Last");
  EXPECT_FALSE(last);

  ComPtr<Element> e;
  HostCheck(elements->Add(e.out()), "Elements.Add");
  HostCheck(e->SetKind(u"P"), "Element.SetKind");
  ComPtr<Points> pts;
  HostCheck(e->GetPoints(pts.out()), "Element.GetPoints");
  // Adds the five vertices of the closed clockwise square.
  for (const TVertex& v : kSquare) HostCheck(pts->Add(v.x, v.y, 0), "Points.Add");
  HostCheck(pts->SetZ(1, 7.5), "Points.SetZ");
  // Reversing five points moves index i to 4 - i, so the z set at 1 is now at 3, and index 1 holds
  // (10, 0).
  HostCheck(pts->Reverse(), "Points.Reverse");

  double z = 0, x = -1;
  HostCheck(pts->GetZ(3, &z), "Points.GetZ");  // index 1 before the reversal
  EXPECT_DOUBLE_EQ(z, 7.5);
  HostCheck(pts->GetX(1, &x), "Points.GetX");
  EXPECT_DOUBLE_EQ(x, 10);
  // Valid indices run from 0 to 4.
  EXPECT_EQ(pts->GetX(5, &x), kInvalidArg);
  EXPECT_EQ(pts->GetY(-1, &x), kInvalidArg);
  EXPECT_EQ(pts->SetZ(5, 1), kInvalidArg);

  HostCheck(elements->Last(last.out()), "Elements.Last");
  EXPECT_TRUE(SameObject(last.get(), e.get()));
  ComPtr<Element> missing;
  // With one element, only index 0 exists.
  EXPECT_EQ(elements->Item(1, missing.out()), kInvalidArg);
  double area = 0;
  HostCheck(o->GetArea(&area), "Obj.GetArea");
  // The reversed square still measures 100.
  EXPECT_DOUBLE_EQ(area, 100);

  // A group has members, not elements.
  ComPtr<Obj> g(THostObject::Create('G')->AsObj());
  HostCheck(g->GetElements(elements.out()), "Obj.GetElements");
  // Adding an element to a group's element list fails.
  EXPECT_FALSE(Succeeded(elements->Add(e.out())));
}

}  // namespace
}  // namespace paz::refhost
