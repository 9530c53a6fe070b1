// The byte layout of ESRI shapefile geometry files (.shp and .shx) and a
// decoder of record contents that trusts nothing it reads.
//
// File header, 100 bytes, the same in .shp and .shx:
//   OFFSET SIZE ORDER   FIELD
//        0    4 big     file code 9994
//        4   20         unused, zero
//       24    4 big     file length in 16-bit words
//       28    4 little  version 1000
//       32    4 little  shape type
//       36   32 little  Xmin, Ymin, Xmax, Ymax (doubles)
//       68   32 little  Zmin, Zmax, Mmin, Mmax (doubles)
//
// .shp record header, 8 bytes:        .shx index record, 8 bytes:
//        0    4 big     record number       0  4 big  offset of the record header (words)
//        4    4 big     content length      4  4 big  content length (words)
//                       (words, without this header)
//
// Record contents (little endian), by shape type:
//   0 null        type
//   1 point       type, X, Y                                              20 bytes
//  11 point Z     type, X, Y, Z [, M]                                     28 [36]
//  21 point M     type, X, Y, M                                           28
//   3 polyline    type, box[4], NumParts, NumPoints, Parts[NumParts], Points[NumPoints]
//   5 polygon     as polyline                         44 + 4 NumParts + 16 NumPoints
//  13, 15 (Z)     ... then Zmin, Zmax, Z[NumPoints] [, Mmin, Mmax, M[NumPoints]]
//  23, 25 (M)     ... then Mmin, Mmax, M[NumPoints]
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "base/Errors.h"

namespace paz {

// A shapefile that breaks the format: a bad header, index or record.
class EShpError : public EPazError {
 public:
  using EPazError::EPazError;
};

enum TShpType : int32_t {
  kShpNull = 0,
  kShpPoint = 1,
  kShpPolyline = 3,
  kShpPolygon = 5,
  kShpPointZ = 11,
  kShpPolylineZ = 13,
  kShpPolygonZ = 15,
  kShpPointM = 21,
  kShpPolylineM = 23,
  kShpPolygonM = 25,
};

constexpr size_t kShpHeaderSize = 100;
constexpr size_t kShpFileCodeOffset = 0;
constexpr size_t kShpFileLengthOffset = 24;
constexpr size_t kShpVersionOffset = 28;
constexpr size_t kShpTypeOffset = 32;
constexpr size_t kShpBoxOffset = 36;
constexpr int32_t kShpFileCode = 9994;
constexpr int32_t kShpVersion = 1000;
constexpr size_t kShpRecordHeaderSize = 8;
constexpr size_t kShxRecordSize = 8;
// The largest file the 32-bit word counts of the format can describe.
constexpr uint64_t kShpMaxFileBytes = 2ull * INT32_MAX;

struct TShpBox {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

struct TShpFileHeader {
  int32_t fileCode = kShpFileCode;
  uint32_t fileLengthWords = 0;
  int32_t version = kShpVersion;
  int32_t shapeType = kShpNull;
  TShpBox box;
};

void EncodeFileHeader(const TShpFileHeader& header, uint8_t out[kShpHeaderSize]);
TShpFileHeader DecodeFileHeader(const uint8_t in[kShpHeaderSize]);

// What the module makes of a shape type when reading.
enum class TShpGeomKind { None, Point, Line, Polygon, Skipped };

// How a record of shapeType is read (called for every record).
constexpr TShpGeomKind GeomKindOf(int32_t shapeType) {
  switch (shapeType) {
    case kShpNull:
      return TShpGeomKind::None;
    case kShpPoint:
    case kShpPointZ:
    case kShpPointM:
      return TShpGeomKind::Point;
    case kShpPolyline:
    case kShpPolylineZ:
    case kShpPolylineM:
      return TShpGeomKind::Line;
    case kShpPolygon:
    case kShpPolygonZ:
    case kShpPolygonM:
      return TShpGeomKind::Polygon;
    default:
      return TShpGeomKind::Skipped;
  }
}

constexpr bool HasZ(int32_t shapeType) {
  return shapeType == kShpPointZ || shapeType == kShpPolylineZ || shapeType == kShpPolygonZ;
}

// The geometry of one record as stored in the file.
struct TShpShape {
  int32_t type = kShpNull;
  std::vector<double> xy;       // X, Y of every point, in file order
  std::vector<double> z;        // Z of every point for Z types, else empty
  std::vector<uint32_t> parts;  // index of each part's first point (lines, polygons)
  size_t PointCount() const { return xy.size() / 2; }
  // Points of part k: [parts[k], PartEnd(k)).
  size_t PartEnd(size_t k) const { return k + 1 < parts.size() ? parts[k + 1] : PointCount(); }
};

// The errors of a record whose content is shorter than its type requires, and
// of a coordinate that is not a finite number.
[[noreturn]] void ThrowShpTooShort();
[[noreturn]] void ThrowShpBadCoordinate();

// Bytes of a point's content that are read, from its shape type on: the type,
// X, Y and, for a point Z, Z. Anything after them (M) is not needed.
constexpr size_t ShpPointBytesUsed(int32_t shapeType) { return HasZ(shapeType) ? 28 : 20; }

// X, Y and Z (0 without one) of a point's content (size bytes from its type
// on, the type a point type). Raises EShpError as DecodeShape does.
struct TShpPoint {
  double x;
  double y;
  double z;
};
inline TShpPoint DecodePoint(const uint8_t* content, size_t size) {
  const auto type = static_cast<int32_t>(LoadLE32(content));
  if (size < ShpPointBytesUsed(type)) ThrowShpTooShort();
  const double x = LoadLEDouble(content + 4);  // X, Y and Z follow the type
  const double y = LoadLEDouble(content + 12);
  const double z = HasZ(type) ? LoadLEDouble(content + 20) : 0.0;
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) ThrowShpBadCoordinate();
  return {x, y, z};
}

// Decodes a record's content (from its shape type on; size = content length
// in bytes) into out, reusing its storage. Raises EShpError when the content
// is too short for what it claims, counts or part starts are impossible, or a
// coordinate is not a finite number. Types read as Skipped or None leave out
// with no points.
void DecodeShape(const uint8_t* content, size_t size, TShpShape& out);

}  // namespace paz
