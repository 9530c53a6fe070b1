/*
 * Checks RenderSvg and RenderSvgFile against small maps built in memory. Each drawn element
 * carries a data-id and a class for its object's kind and is styled from its layer's legend
 * definition. A line with a second width and color also gets a casing element, an area with a hole
 * becomes one even-odd path, and the axes flip with the map's coordinate system. Maps with no
 * extent must still yield finite numbers and a closed document.
 */
#include "refhost/zandor/Svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "TestDir.h"

namespace paz::zandor {
namespace {

using refhost::THostMap;
using refhost::THostObject;

// Overlapping matches count too, since the search restarts one character after each hit, so
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Window position of the circle drawn for object id.
std::pair<double, double> CircleOf(const std::string& svg, int id) {
  // Relies on data-id being written directly before cx and cy with single spaces; a missing circle
  // gives (-1, -1), which the callers' ASSERT_GE checks catch.
  const std::regex re("data-id=\"" + std::to_string(id) + "\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
  std::smatch m;
  if (!std::regex_search(svg, m, re)) return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

// Layer 10: two points; layer 20: a line with a casing; layer 30: an area
// with a hole.
ComPtr<THostMap> SmallMap(int32_t coordSystem) {
  auto map = MakeCom<THostMap>("/tmp/small.map");
  map->coord_system = coordSystem;
  auto& points = map->AddLayer(10);
  for (int i = 0; i < 2; ++i) {
    auto o = THostObject::Create('B');
    o->set_id(i + 1);
    o->AddElement("", {{i * 100.0, i * 50.0, 0}});
    points.Insert(o.get());
  }
  auto& def10 = map->legend().AddDef(10);
  def10.name = "Body <a & b>";
  def10.Style('B').color = 0xFF0000FF;
  def10.Style('B').color2 = 0xFF0000FF;

  auto line = THostObject::Create('L');
  line->set_id(3);
  line->AddElement("", {{0, 0, 0}, {50, 25, 0}, {100, 0, 0}});
  map->AddLayer(20).Insert(line.get());
  auto& s20 = map->legend().AddDef(20).Style('L');
  s20.color = 0xFFFF0000;
  s20.on = true;
  // The color 0xFFFF0000 with width 3 gives the line's stroke #ff0000 of width 3.0, and width2 5
  // with color2 0xFF000000 gives the casing's stroke #000000 of width 5.0.
  s20.width = 3;
  s20.width2 = 5;
  s20.color2 = 0xFF000000;

  auto area = THostObject::Create('A');
  area->set_id(4);
  area->AddElement("P", {{10, 10, 0}, {90, 10, 0}, {90, 40, 0}, {10, 40, 0}, {10, 10, 0}});
  // This second ring lies inside the first, and both rings end on their first vertex.
  area->AddElement("L", {{40, 20, 0}, {60, 20, 0}, {60, 30, 0}, {40, 20, 0}});
  map->AddLayer(30).Insert(area.get());
  auto& s30 = map->legend().AddDef(30).Style('A');
  s30.color = 0xFF008000;
  // The first test expects this area's fill as #008000 with fill-opacity 0.502, that is 128 / 255
  // from the top byte 0x80.
  s30.color2 = 0x80008000;
  return map;
}

TEST(RenderSvg, EveryObjectInItsLayerStyle) {
  const std::string svg = RenderSvg(*SmallMap(0));
  // rfind from position 0 only matches at the start, so this checks that the output begins with
  // <svg.
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_EQ(Count(svg, "<circle class=\"B\""), 2u);
  EXPECT_EQ(Count(svg, "class=\"L casing\""), 1u);
  EXPECT_EQ(Count(svg, "<polyline class=\"L\""), 1u);
  // Outer ring and hole in one path under the even-odd rule.
  const std::regex area(
      "<path class=\"A\" data-id=\"4\" fill-rule=\"evenodd\" d=\"M[^\"]*ZM[^\"]*Z\"");
  // Two M...Z runs inside a single d attribute show that both rings are in the same path.
  EXPECT_TRUE(std::regex_search(svg, area)) << svg;
  EXPECT_NE(svg.find("fill=\"#008000\" fill-opacity=\"0.502\" stroke=\"#008000\""),
            std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#000000\" stroke-width=\"5.0\""), std::string::npos);  // the casing
  EXPECT_NE(svg.find("stroke=\"#ff0000\" stroke-width=\"3.0\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#0000ff\""), std::string::npos);
  // Legend texts are escaped.
  EXPECT_NE(svg.find("Body &lt;a &amp; b&gt;"), std::string::npos);
  // The raw text must be absent everywhere, not merely escaped in one place.
  EXPECT_EQ(svg.find("<a & b>"), std::string::npos);
}

// Kind 1 grows X to the left and Y downwards; every other kind X to the
// right and Y upwards. Object 2 lies east and north of object 1 in map units.
TEST(RenderSvg, AxesFollowTheCoordinateSystem) {
  const struct {
    int32_t kind;
    bool secondRight, secondLower;
  } cases[] = {{0, true, false}, {3, true, false}, {1, false, true}};
  // Object 1 sits at (0, 0) and object 2 at (100, 50), so one render checks both axes; under kind
  // 1 both comparisons flip.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string svg = RenderSvg(*SmallMap(c.kind));
    const auto [x1, y1] = CircleOf(svg, 1);
    const auto [x2, y2] = CircleOf(svg, 2);
    // A negative x means CircleOf found no circle, which would make the comparisons below
    // meaningless.
    ASSERT_GE(x1, 0);
    ASSERT_GE(x2, 0);
    EXPECT_EQ(x2 > x1, c.secondRight);
    EXPECT_EQ(y2 > y1, c.secondLower);
  }
}

TEST(RenderSvg, EmptyAndSinglePointMapsStayDrawable) {
  auto empty = MakeCom<THostMap>("/tmp/empty.map");
  auto single = MakeCom<THostMap>("/tmp/single.map");
  auto o = THostObject::Create('B');
  o->set_id(1);
  o->AddElement("", {{5, 5, 0}});
  single->AddLayer(1).Insert(o.get());
  // The empty map has no extent, and the single point has an extent of zero width and height;
  // neither may put nan or inf into the coordinates.
  for (THostMap* map : {empty.get(), single.get()}) {
    const std::string svg = RenderSvg(*map);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
  }
}

TEST(RenderSvg, GroupMembersAreDrawnInTheGroupsLayerStyle) {
  auto map = MakeCom<THostMap>("/tmp/group.map");
  auto group = THostObject::Create('G');
  group->set_id(1);
  auto point = THostObject::Create('B');
  point->set_id(2);
  point->AddElement("", {{0, 0, 0}});
  auto line = THostObject::Create('L');
  line->set_id(3);
  line->AddElement("", {{0, 0, 0}, {10, 10, 0}});
  group->AddMember(point);
  group->AddMember(line);
  // Only the group is inserted into layer 7, and its members must still take layer 7's line color.
  map->AddLayer(7).Insert(group.get());
  map->legend().AddDef(7).Style('L').color = 0xFF123456;
  const std::string svg = RenderSvg(*map);
  EXPECT_EQ(Count(svg, "<circle class=\"B\" data-id=\"2\""), 1u);
  EXPECT_EQ(Count(svg, "<polyline class=\"L\" data-id=\"3\""), 1u);
  EXPECT_NE(svg.find("stroke=\"#123456\""), std::string::npos);
}

TEST(RenderSvgFile, WritesTheDrawingOfASavedMap) {
  test::TTestDir dir;
  auto map = SmallMap(1);
  map->SaveAs(dir / "small.map");
  RenderSvgFile(dir / "small.map", dir / "small.svg");
  const std::string svg = test::ReadFile(dir / "small.svg");
  // The map is drawn from the saved file, not from memory; kind 1 is used here only to build it.
  EXPECT_EQ(Count(svg, "data-id="), 5u);  // two points, casing and line, area
  // A map file that does not exist must make RenderSvgFile throw.
  EXPECT_THROW(RenderSvgFile(dir / "missing.map", dir / "x.svg"), std::exception);
}

}  // namespace
}  // namespace paz::zandor
