// The reader hands a part's vertices to a host in one PointsBulk.AddMany call
// when the host's points collection offers it, and one Points.Add per vertex
// otherwise. Both ways must give the host the same objects: the same element
// kinds, vertices in the same order, the same rounded X, Y and Z. The
// reference host offers the bulk interface, the minimal host does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MiniHost.h"
#include "ShpBytes.h"
#include "data/BStream.h"
#include "host/Creators.h"
#include "phenomena/ShpGeometry.h"
#include "refhost/App.h"

namespace paz {
namespace {

using mini::TElementData;
using mini::TObjData;
using mini::TVertex;
using testing_shp::TBytes;

// One record as the file holds it, and the object the host should get.
struct TRecordCase {
  const char* name;
  int32_t type;
  std::vector<std::vector<TVertex>> parts;  // file coordinates; z unused for 2-D types
  TObjData expected;
};

bool IsZ(int32_t type) {
  return type == kShpPointZ || type == kShpPolylineZ || type == kShpPolygonZ;
}

void AppendRecord(TBytes& shp, int32_t number, const TRecordCase& c) {
  const bool z = IsZ(c.type);
  TBytes body;
  body.LE(static_cast<uint32_t>(c.type));
  if (c.type == kShpPoint || c.type == kShpPointZ) {
    const TVertex& v = c.parts.at(0).at(0);
    body.D(v.x).D(v.y);
    if (z) body.D(v.z);
  } else {
    uint32_t count = 0;
    std::vector<uint32_t> starts;
    for (const auto& part : c.parts) {
      starts.push_back(count);
      count += static_cast<uint32_t>(part.size());
    }
    // The box is not checked by the reader; zeros keep it out of the way.
    body.Zeros(32).LE(static_cast<uint32_t>(c.parts.size())).LE(count);
    for (uint32_t s : starts) body.LE(s);
    for (const auto& part : c.parts)
      for (const TVertex& v : part) body.D(v.x).D(v.y);
    if (z) {
      body.D(0).D(0);
      for (const auto& part : c.parts)
        for (const TVertex& v : part) body.D(v.z);
    }
  }
  shp.BE(static_cast<uint32_t>(number)).BE(static_cast<uint32_t>(body.size() / 2)).Raw(body.str());
}

std::string FileOf(const std::vector<TRecordCase>& cases) {
  TBytes shp;
  shp.Header(0, kShpPolygonZ, 0, 0, 0, 0);
  int32_t number = 0;
  for (const TRecordCase& c : cases) AppendRecord(shp, ++number, c);
  std::string bytes = shp.str();
  StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, static_cast<uint32_t>(bytes.size() / 2));
  return bytes;
}

std::vector<TObjData> ReadObjects(std::string bytes) {
  TBufStream shp(std::make_unique<TMemFile>(&bytes), "t.shp");
  TShpReader reader(shp, nullptr, 0);
  reader.ReadHeaders();
  std::vector<TObjData> out;
  TShpRecord rec;
  while (reader.Next(rec)) {
    ComPtr<Obj> obj = reader.ReadObject(rec);
    if (!obj) throw EShpError("no object");
    out.push_back(mini::Dump(obj.get()));
  }
  return out;
}

// Whether the registered host's points collection offers PointsBulk.
bool HostOffersBulk() {
  ComPtr<ILineObj> line = CoLineObj();
  ComPtr<Elements> elements;
  HostCheck(line->GetElements(elements.out()), "Obj.GetElements");
  ComPtr<Element> element;
  HostCheck(elements->Add(element.out()), "Elements.Add");
  ComPtr<Points> points;
  HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
  return static_cast<bool>(points.As<PointsBulk>());
}

std::vector<TRecordCase> Cases() {
  // A long Z line: X needs rounding back down, Z tells every vertex apart.
  TRecordCase longLine{"long Z line", kShpPolylineZ, {{}}, {'L', {{"", {}}}}};
  for (int i = 0; i < 40; ++i) {
    longLine.parts[0].push_back({1000 + 0.25 * i + 0.00003, 2000 - 0.5 * i, 0.125 * i});
    longLine.expected.elements[0].points.push_back({1000 + 0.25 * i, 2000 - 0.5 * i, 0.125 * i});
  }
  return {
      {"point", kShpPoint, {{{3400000.123456, 5200000.987654, 0}}},
       {'B', {{"", {{3400000.1235, 5200000.9877, 0}}}}}},
      {"point Z", kShpPointZ, {{{10.00004, -20.00006, 12.345678}}},
       {'B', {{"", {{10, -20.0001, 12.3457}}}}}},
      {"polyline of three parts, one of a single vertex",
       kShpPolyline,
       {{{0, 0, 0}, {1.00006, 2, 0}, {2, 0.99994, 0}},
        {{5, 5, 0}},
        {{7, 7, 0}, {8, 8.5, 0}, {9, 7, 0}, {10, 8.5, 0}}},
       {'L',
        {{"", {{0, 0, 0}, {1.0001, 2, 0}, {2, 0.9999, 0}}},
         {"", {{5, 5, 0}}},
         {"", {{7, 7, 0}, {8, 8.5, 0}, {9, 7, 0}, {10, 8.5, 0}}}}}},
      {"polyline Z of two parts",
       kShpPolylineZ,
       {{{0, 0, 1.5}, {10, 0, 2.00004}, {10, 10, -3.00006}}, {{20, 20, 100}, {21, 21, 101}}},
       {'L',
        {{"", {{0, 0, 1.5}, {10, 0, 2}, {10, 10, -3.0001}}},
         {"", {{20, 20, 100}, {21, 21, 101}}}}}},
      // Clockwise boundary kept as it is; the counter-clockwise hole turned.
      {"polygon with a hole",
       kShpPolygon,
       {{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}},
        {{2, 2, 0}, {4.00004, 2, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0}}},
       {'A',
        {{"P", {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}},
         {"L", {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}, {2, 2, 0}}}}}},
      // Z goes with its vertex when a ring is turned.
      {"polygon Z with a hole",
       kShpPolygonZ,
       {{{0, 0, 1}, {0, 10, 2}, {10, 10, 3}, {10, 0, 4}, {0, 0, 5}},
        {{2, 2, 11}, {4, 2, 12.00006}, {4, 4, 13}, {2, 4, 14}, {2, 2, 15}}},
       {'A',
        {{"P", {{0, 0, 1}, {0, 10, 2}, {10, 10, 3}, {10, 0, 4}, {0, 0, 5}}},
         {"L", {{2, 2, 15}, {2, 4, 14}, {4, 4, 13}, {4, 2, 12.0001}, {2, 2, 11}}}}}},
      {"lone counter-clockwise ring",
       kShpPolygon,
       {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}},
       {'A', {{"P", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}}}}},
      longLine,
  };
}

TEST(ShpFallback, BulkAndOneByOneGiveTheSameObjects) {
  // The app takes its classes back when it goes, so it lives no longer than
  // the test (the registry itself may be gone by the time statics end).
  const ComPtr<refhost::THostApp> app = MakeCom<refhost::THostApp>();
  struct THost {
    const char* name;
    std::function<void()> registerClasses;
    bool bulk;
  };
  const THost hosts[] = {
      {"reference host", [&] { refhost::RegisterHostClasses(*app); }, true},
      {"minimal host", &mini::Register, false},
  };
  const std::vector<TRecordCase> cases = Cases();
  const std::string file = FileOf(cases);
  std::vector<std::vector<TObjData>> results;
  for (const THost& host : hosts) {
    SCOPED_TRACE(host.name);
    host.registerClasses();
    // Otherwise both runs could take the same path and prove nothing.
    ASSERT_EQ(HostOffersBulk(), host.bulk);
    results.push_back(ReadObjects(file));
    const std::vector<TObjData>& got = results.back();
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(mini::ToString(got[i]), mini::ToString(cases[i].expected));
    }
  }
  // The property itself, object by object, whatever the table says. The
  // texts hold every double to 17 digits, so equal texts are equal values.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(mini::ToString(results[0][i]), mini::ToString(results[1][i]));
  }
}

}  // namespace
}  // namespace paz
