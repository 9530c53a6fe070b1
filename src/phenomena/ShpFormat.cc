#include "phenomena/ShpFormat.h"

#include <cmath>

namespace paz {

namespace {

// Offsets inside a polyline or polygon content.
constexpr size_t kPolyNumPartsOffset = 36;
constexpr size_t kPolyNumPointsOffset = 40;
constexpr size_t kPolyPartsOffset = 44;

[[noreturn]] void TooShort() { ThrowShpTooShort(); }

[[noreturn]] void NotFinite() { ThrowShpBadCoordinate(); }

// count values from p into out; the test for infinities and NaNs is made
// once for the whole run, so the loop has no branch per value.
void Coordinates(const uint8_t* p, size_t count, double* out) {
  bool finite = true;
  for (size_t i = 0; i < count; ++i, p += 8) {
    const double v = LoadLEDouble(p);
    finite &= std::isfinite(v);
    out[i] = v;
  }
  if (!finite) NotFinite();
}

}  // namespace

void ThrowShpTooShort() { throw EShpError("Záznam je kratší, než vyžaduje jeho typ"); }

void ThrowShpBadCoordinate() { throw EShpError("Neplatná souřadnice v záznamu"); }

void EncodeFileHeader(const TShpFileHeader& h, uint8_t out[kShpHeaderSize]) {
  std::memset(out, 0, kShpHeaderSize);
  StoreBE32(out + kShpFileCodeOffset, static_cast<uint32_t>(h.fileCode));
  StoreBE32(out + kShpFileLengthOffset, h.fileLengthWords);
  StoreLE32(out + kShpVersionOffset, static_cast<uint32_t>(h.version));
  StoreLE32(out + kShpTypeOffset, static_cast<uint32_t>(h.shapeType));
  StoreLEDouble(out + kShpBoxOffset, h.box.xmin);
  StoreLEDouble(out + kShpBoxOffset + 8, h.box.ymin);
  StoreLEDouble(out + kShpBoxOffset + 16, h.box.xmax);
  StoreLEDouble(out + kShpBoxOffset + 24, h.box.ymax);
}

TShpFileHeader DecodeFileHeader(const uint8_t in[kShpHeaderSize]) {
  TShpFileHeader h;
  h.fileCode = static_cast<int32_t>(LoadBE32(in + kShpFileCodeOffset));
  h.fileLengthWords = LoadBE32(in + kShpFileLengthOffset);
  h.version = static_cast<int32_t>(LoadLE32(in + kShpVersionOffset));
  h.shapeType = static_cast<int32_t>(LoadLE32(in + kShpTypeOffset));
  h.box.xmin = LoadLEDouble(in + kShpBoxOffset);
  h.box.ymin = LoadLEDouble(in + kShpBoxOffset + 8);
  h.box.xmax = LoadLEDouble(in + kShpBoxOffset + 16);
  h.box.ymax = LoadLEDouble(in + kShpBoxOffset + 24);
  return h;
}

void DecodeShape(const uint8_t* content, size_t size, TShpShape& out) {
  out.xy.clear();
  out.z.clear();
  out.parts.clear();
  if (size < 4) TooShort();
  out.type = static_cast<int32_t>(LoadLE32(content));
  const TShpGeomKind kind = GeomKindOf(out.type);
  const bool z = HasZ(out.type);

  if (kind == TShpGeomKind::Point) {
    const TShpPoint p = DecodePoint(content, size);
    out.xy.push_back(p.x);
    out.xy.push_back(p.y);
    if (z) out.z.push_back(p.z);
    return;
  }
  if (kind != TShpGeomKind::Line && kind != TShpGeomKind::Polygon) return;

  if (size < kPolyPartsOffset) TooShort();
  const uint32_t numParts = LoadLE32(content + kPolyNumPartsOffset);
  const uint32_t numPoints = LoadLE32(content + kPolyNumPointsOffset);
  // Every part needs a point of its own; parts and points come together.
  if ((numParts == 0) != (numPoints == 0) || numParts > numPoints)
    throw EShpError("Chybný počet částí nebo bodů záznamu");
  // Sizes in 64 bits: the counts are up to 2^32 and must fit the content
  // before anything is allocated for them.
  const uint64_t partsEnd = kPolyPartsOffset + 4ull * numParts;
  const uint64_t pointsEnd = partsEnd + 16ull * numPoints;
  const uint64_t zEnd = z ? pointsEnd + 16 + 8ull * numPoints : pointsEnd;
  if (zEnd > size) TooShort();

  out.parts.resize(numParts);
  for (uint32_t k = 0; k < numParts; ++k) {
    uint32_t start = LoadLE32(content + kPolyPartsOffset + 4 * size_t{k});
    if (start >= numPoints || (k > 0 && start <= out.parts[k - 1]))
      throw EShpError("Chybný začátek části záznamu");
    out.parts[k] = start;
  }
  out.xy.resize(2 * size_t{numPoints});
  Coordinates(content + partsEnd, out.xy.size(), out.xy.data());
  if (z) {
    out.z.resize(numPoints);
    Coordinates(content + pointsEnd + 16, numPoints, out.z.data());  // after Zmin, Zmax
  }
}

}  // namespace paz
