// Fuzz target of the shapefile record reader. The input is a .shp, optionally
// preceded by a .shx:
//   byte 0      bits 0-1 coordinate kind (0, 1, 3, 5), bit 2 with a .shx,
//               bit 3 records run to the file's end instead of the header's length
//   bytes 1-2   with a .shx: its length (little endian), then its bytes
//   rest        the .shp
// Whatever the bytes, reading ends normally or with the module's own error.
// For kind 0, every object read is written and read again and must come back
// the same (heights aside: the writer writes none).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MiniHost.h"
#include "phenomena/ShpGeometry.h"

namespace paz {
namespace {

std::vector<mini::TObjData> ReadAllObjects(const std::string& shpBytes, const std::string* shxBytes,
                                           int32_t kind, bool toFileEnd) {
  std::string shpCopy = shpBytes;
  std::string shxCopy = shxBytes ? *shxBytes : std::string();
  TBufStream shp(std::make_unique<TMemFile>(&shpCopy), "fuzz.shp");
  std::unique_ptr<TBufStream> shx;
  if (shxBytes)
    shx = std::make_unique<TBufStream>(std::make_unique<TMemFile>(&shxCopy), "fuzz.shx");
  TShpReader reader(shp, shx.get(), kind);
  std::vector<mini::TObjData> objects;
  reader.ReadHeaders();
  if (toFileEnd) reader.SetLimit(UINT64_MAX);
  TShpRecord rec;
  while (reader.Next(rec)) {
    ComPtr<Obj> obj = reader.ReadObject(rec);
    if (obj) objects.push_back(mini::Dump(obj.get()));
  }
  return objects;
}

void DropHeights(std::vector<mini::TObjData>& objects) {
  for (auto& o : objects)
    for (auto& e : o.elements)
      for (auto& v : e.points) v.z = 0;
}

// Twice the signed area of a closed ring as the reader computes it.
bool NearlyFlat(const mini::TElementData& e) {
  if (e.points.size() < 2) return false;
  double sum = 0, scale = 0;
  for (size_t i = 0; i + 1 < e.points.size(); ++i) {
    const auto& a = e.points[i];
    const auto& b = e.points[i + 1];
    sum += (a.y + b.y) * (b.x - a.x);
    scale += std::abs((a.y + b.y) * (b.x - a.x));
  }
  return std::abs(sum) <= 1e-9 * scale;
}

void CheckRoundTrip(std::vector<mini::TObjData> objects) {
  // A ring of (nearly) no area has no orientation that survives a second
  // reading in reversed order; such objects are left out of the comparison.
  std::erase_if(objects, [](const mini::TObjData& o) {
    if (o.kind != 'A') return false;
    for (const auto& e : o.elements)
      if (NearlyFlat(e)) return true;
    return false;
  });
  std::string shp, shx;
  {
    TShpWriter w(std::make_unique<TBufStream>(std::make_unique<TMemFile>(&shp), "rt.shp"),
                 std::make_unique<TBufStream>(std::make_unique<TMemFile>(&shx), "rt.shx"), 0,
                 false);
    for (const auto& o : objects) w.WriteObject(mini::MakeObj(o).get(), o.kind);
    ComPtr<IMap> map(MakeCom<mini::TMiniMap>(0, 0, 0, 0, 0).get());
    w.Finish(nullptr, map.get());
  }
  if (objects.empty()) {
    // Nothing to write leaves an empty shapefile: both headers, no record.
    if (shp.size() != kShpHeaderSize || shx.size() != kShpHeaderSize) std::abort();
    if (!ReadAllObjects(shp, &shx, 0, false).empty()) std::abort();
    return;
  }
  std::vector<mini::TObjData> again = ReadAllObjects(shp, &shx, 0, false);
  DropHeights(objects);
  if (again != objects) {
    std::fprintf(stderr, "round trip differs (%zu objects, %zu read again)\n", objects.size(),
                 again.size());
    for (size_t i = 0; i < objects.size() && i < again.size(); ++i)
      if (!(objects[i] == again[i]))
        std::fprintf(stderr, "first difference:\n  %s\n  %s\n", mini::ToString(objects[i]).c_str(),
                     mini::ToString(again[i]).c_str());
    std::abort();
  }
}

}  // namespace
}  // namespace paz

// Inputs that gave at least one object, for the driver's summary.
uint64_t shpFuzzInputsWithObjects = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace paz;
  static const bool registered = (mini::Register(), true);
  (void)registered;
  if (size < 1) return 0;
  static const int32_t kinds[] = {0, kCoordNegated, kCoordConic, kCoordShifted};
  const int32_t kind = kinds[data[0] & 3];
  const bool withShx = (data[0] & 4) != 0;
  const bool toFileEnd = (data[0] & 8) != 0;
  size_t at = 1;
  std::string shx;
  if (withShx) {
    if (size < 3) return 0;
    size_t n = data[1] | (size_t{data[2]} << 8);
    at = 3;
    n = std::min(n, size - at);
    shx.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  const std::string shp(reinterpret_cast<const char*>(data + at), size - at);
  std::vector<mini::TObjData> objects;
  try {
    objects = ReadAllObjects(shp, withShx ? &shx : nullptr, kind, toFileEnd);
  } catch (const EPazError&) {
    return 0;
  }
  // The host never gets a coordinate that is not a number.
  for (const auto& o : objects)
    for (const auto& e : o.elements)
      for (const auto& v : e.points)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
  if (!objects.empty()) ++shpFuzzInputsWithObjects;
  if (kind == 0) CheckRoundTrip(std::move(objects));
  return 0;
}
