/*
 * Turns host map objects into shapefile records and records back into host objects. TShpWriter
 * converts each object's points through conv_, appends the record to the .shp and its entry to the
 * .shx, and keeps a running box and last shape type; both headers are written only by Finish,
 * after the last record. TShpReader is used as ReadHeaders, then Next for each record followed by
 * ReadShape, ReadObject or Skip, decoding into the reused shape_ in host coordinates rounded to
 * four decimals. Polygon rings are reversed so the host sees clockwise rings.
 */
#include "phenomena/ShpGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Format.h"
#include "host/Creators.h"

namespace paz {

namespace {

// Every x, y pair of xy through toHost and rounded to four decimals, in
// place; false when a converted value is not finite.
template <class F>
bool ToHostRounded(std::vector<double>& xy, F toHost) {
  bool finite = true;
  double* p = xy.data();
  const size_t size = xy.size();
  // Validity is folded into one flag rather than stopping at the first bad value, and an odd
  // trailing value is left untouched; negating turns (3.5, -2.25) into (-3.5, 2.25).
  for (size_t i = 0; i + 1 < size; i += 2) {
    const TXY h = toHost(p[i], p[i + 1]);
    finite &= std::isfinite(h.x);
    finite &= std::isfinite(h.y);
    p[i] = Round4(h.x);
    p[i + 1] = Round4(h.y);
  }
  return finite;
}

// Poly content before the part starts: type, box, NumParts, NumPoints.
constexpr size_t kPolyFixedSize = 44;
constexpr size_t kPointContentSize = 20;

// Built once on first use and shared by every ReadObject call, so no kind string is made per ring.
const BstrHolder& KindP() {
  static const BstrHolder kind(u"P");
  return kind;
}
const BstrHolder& KindL() {
  static const BstrHolder kind(u"L");
  return kind;
}

// Twice the area of the ring, positive when clockwise (x right, y up); 0 for
// an open ring or one with fewer than two vertices.
double RingOrientation(const double* xy, size_t count) {
  if (count < 2) return 0;
  const double* last = xy + 2 * (count - 1);
  // The closing vertex must repeat the first exactly; an open ring gives 0, which ReadObject does
  // not reverse.
  if (xy[0] != last[0] || xy[1] != last[1]) return 0;
  double sum = 0;
  // Trapezoid sum over the edges: the unit square traced (0,0), (0,1), (1,1), (1,0), (0,0) sums to
  // 2, so 1 is returned; traced the other way it gives -1.
  for (size_t i = 0; i + 1 < count; ++i) {
    const double* a = xy + 2 * i;
    sum += (a[1] + a[3]) * (a[2] - a[0]);
  }
  return sum / 2;
}

// Normalises two corners given in any order: (5, 1) and (2, 4) give xmin 2, ymin 1, xmax 5, ymax
// 4.
TShpBox OrderedBox(const TXY& a, const TXY& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool FiniteBox(const TShpBox& b) {
  return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) &&
         std::isfinite(b.ymax) && b.xmin <= b.xmax && b.ymin <= b.ymax;
}

}  // namespace

int32_t CoordKindOf(IMap* map) {
  int32_t kind = 0;
  HostCheck(map->GetCoordSystem(&kind), "IMap.GetCoordSystem");
  return kind;
}

// ---------------------------------------------------------------------------
// Writer

TShpWriter::TShpWriter(std::unique_ptr<TBufStream> shp, std::unique_ptr<TBufStream> shx,
                       int32_t coordKind, bool append)
    : shp_(std::move(shp)), shx_(std::move(shx)), conv_(coordKind) {
  // Without append both sizes count as zero, so the files are treated as new.
  const int64_t shpSize = append ? shp_->Size() : 0;
  const int64_t shxSize = append ? shx_->Size() : 0;
  const auto header = static_cast<int64_t>(kShpHeaderSize);
  if (shpSize < header && shxSize < header) {
    // New files, or files of an earlier run that wrote nothing: the header
    // comes last, so records start after room for it.
    shp_->SetSize(0);
    shx_->SetSize(0);
  } else {
    // Appending: the counts must describe whole records, or new records
    // would be numbered and indexed wrongly.
    if (shpSize < header || shpSize % 2 != 0)
      throw EShpError(Format("Chybná délka souboru %s", shp_->Name().c_str()));
    if (shxSize < header || (shxSize - header) % static_cast<int64_t>(kShxRecordSize) != 0 ||
        (shxSize - header) / 8 > INT32_MAX)
      throw EShpError(Format("Chybná délka souboru %s", shx_->Name().c_str()));
    // An index of 124 bytes holds (124 - 100) / 8 = 3 entries, so the next record written is
    // number 4.
    existing_ = static_cast<int32_t>((shxSize - header) / 8);
    uint8_t raw[kShpHeaderSize];
    shp_->Seek(0, TSeekOrigin::Begin);
    shp_->ReadBuffer(raw, sizeof raw);
    TShpFileHeader old = DecodeFileHeader(raw);
    // A header with another file code lends neither its shape type nor its box; the box is also
    // taken only when the index lists at least one record.
    if (old.fileCode == kShpFileCode) {
      lastType_ = old.shapeType;
      if (existing_ > 0 && FiniteBox(old.box)) {
        box_ = old.box;
        haveBox_ = true;
      }
    }
  }
  // Writing continues at the end of existing data, or at byte 100 in new files, leaving the
  // header's room to Finish.
  shp_->Seek(std::max<int64_t>(shpSize, header), TSeekOrigin::Begin);
  shx_->Seek(std::max<int64_t>(shxSize, header), TSeekOrigin::Begin);
}

std::unique_ptr<TShpWriter> TShpWriter::Open(const std::string& shpPath, const std::string& shxPath,
                                             int32_t coordKind, bool append) {
  // Appending opens both files for reading and writing so existing records are kept; otherwise
  // they are opened in create mode.
  const uint16_t mode = append ? kFmOpenReadWrite : kFmCreate;
  auto shp = std::make_unique<TBufStream>(shpPath, mode);
  auto shx = std::make_unique<TBufStream>(shxPath, mode);
  return std::make_unique<TShpWriter>(std::move(shp), std::move(shx), coordKind, append);
}

// The first point makes a box of zero size at itself; later ones only push its edges out.
void TShpWriter::Widen(double x, double y) {
  if (!haveBox_) {
    box_ = {x, y, x, y};
    haveBox_ = true;
    return;
  }
  box_.xmin = std::min(box_.xmin, x);
  box_.ymin = std::min(box_.ymin, y);
  box_.xmax = std::max(box_.xmax, x);
  box_.ymax = std::max(box_.ymax, y);
}

// Writes the .shx entry, then the record header with the type, then the body. Offsets and lengths
// are in 16-bit words and the length counts the 4-byte type: a 16-byte point body at byte 100
// gives offset 50 and length 10.
void TShpWriter::WriteRecord(int32_t type, const uint8_t* body, size_t bodySize) {
  const auto pos = static_cast<uint64_t>(shp_->Position());
  const uint64_t contentSize = 4 + bodySize;
  // Checked before anything is written, so a refused record leaves both files unchanged.
  if (pos + kShpRecordHeaderSize + contentSize > kShpMaxFileBytes)
    throw EShpError(
        Format("Soubor %s by překročil největší délku shapefilu", shp_->Name().c_str()));
  const auto words = static_cast<uint32_t>(contentSize / 2);

  uint8_t index[kShxRecordSize];
  StoreBE32(index, static_cast<uint32_t>(pos / 2));
  StoreBE32(index + 4, words);
  shx_->Write(index, sizeof index);

  uint8_t head[kShpRecordHeaderSize + 4];
  StoreBE32(head, static_cast<uint32_t>(existing_ + written_ + 1));
  StoreBE32(head + 4, words);
  StoreLE32(head + 8, static_cast<uint32_t>(type));
  shp_->Write(head, sizeof head);
  if (bodySize > 0) shp_->Write(body, bodySize);
  ++written_;
  if (type != kShpNull) lastType_ = type;
}

void TShpWriter::WriteNull() { WriteRecord(kShpNull, nullptr, 0); }

void TShpWriter::WriteObject(Obj* obj, char typ) {
  switch (typ) {
    case 'B':
      WritePoint(obj);
      break;
    case 'L':
      WritePolyline(obj);
      break;
    case 'A':
      WritePolygon(obj);
      break;
    default:
      throw EShpError(Format("Neznámý typ objektu %c", typ));
  }
}

// Only the first point of the first element is written; an object with no elements or no points
// becomes a null record.
void TShpWriter::WritePoint(Obj* obj) {
  ComPtr<Elements> elements;
  HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
  int32_t count = 0;
  HostCheck(elements->Count(&count), "Elements.Count");
  ComPtr<Points> points;
  int32_t pointCount = 0;
  if (count > 0) {
    ComPtr<Element> element;
    HostCheck(elements->Item(0, element.out()), "Elements.Item");
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    HostCheck(points->Count(&pointCount), "Points.Count");
  }
  if (pointCount <= 0) return WriteNull();
  double x = 0, y = 0;
  HostCheck(points->GetX(0, &x), "Points.GetX");
  HostCheck(points->GetY(0, &y), "Points.GetY");
  const TXY f = conv_.ToFile(x, y);
  uint8_t body[kPointContentSize - 4];
  StoreLEDouble(body, f.x);
  StoreLEDouble(body + 8, f.y);
  WriteRecord(kShpPoint, body, sizeof body);
  Widen(f.x, f.y);
}

void TShpWriter::WritePolyline(Obj* obj) { WritePoly(obj, false); }
void TShpWriter::WritePolygon(Obj* obj) { WritePoly(obj, true); }

// Collects the parts of obj into the reused points_ and parts_, builds the record in record_ and
// writes it. A polyline takes every element as a part; a polygon only elements of kind P and L,
// reversing L.
void TShpWriter::WritePoly(Obj* obj, bool area) {
  ComPtr<Elements> elements;
  HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");
  int32_t count = 0;
  HostCheck(elements->Count(&count), "Elements.Count");
  points_.clear();
  parts_.clear();
  for (int32_t e = 0; e < count; ++e) {
    ComPtr<Element> element;
    HostCheck(elements->Item(e, element.out()), "Elements.Item");
    bool reversed = false;
    if (area) {
      // Only boundaries are parts of a polygon; holes are kept clockwise by
      // the host and go to the file counter-clockwise.
      BstrHolder kind;
      HostCheck(element->GetKind(kind.out()), "Element.GetKind");
      if (kind.view() == u"L")
        reversed = true;
      else if (kind.view() != u"P")
        continue;
    }
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    int32_t n = 0;
    HostCheck(points->Count(&n), "Points.Count");
    // A part without points would make the part starts of the record
    // invalid for every reader.
    if (n <= 0) continue;
    // A part starts at the index of its first point, which is the number of points collected so
    // far.
    parts_.push_back(static_cast<uint32_t>(points_.size() / 2));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = reversed ? n - 1 - k : k;
      double x = 0, y = 0;
      HostCheck(points->GetX(i, &x), "Points.GetX");
      HostCheck(points->GetY(i, &y), "Points.GetY");
      const TXY f = conv_.ToFile(x, y);
      points_.push_back(f.x);
      points_.push_back(f.y);
    }
  }
  // When no element contributed a point, the object is written as a null record.
  if (parts_.empty()) return WriteNull();

  // The box is that of the points as written, so it holds every one of them
  // in any coordinate system and leaves out elements that are not written.
  TShpBox box{points_[0], points_[1], points_[0], points_[1]};
  for (size_t i = 2; i < points_.size(); i += 2) {
    box.xmin = std::min(box.xmin, points_[i]);
    box.xmax = std::max(box.xmax, points_[i]);
    box.ymin = std::min(box.ymin, points_[i + 1]);
    box.ymax = std::max(box.ymax, points_[i + 1]);
  }
  const size_t numPoints = points_.size() / 2;
  // Body after the type: box 32, two counts 8, 4 per part and 16 per point; one part of 5 points
  // gives 40 + 4 + 80 = 124 bytes.
  const size_t bodySize = kPolyFixedSize - 4 + 4 * parts_.size() + 16 * numPoints;
  if (numPoints > INT32_MAX || bodySize > kShpMaxFileBytes)
    throw EShpError(
        Format("Soubor %s by překročil největší délku shapefilu", shp_->Name().c_str()));
  record_.resize(bodySize);
  uint8_t* p = record_.data();
  StoreLEDouble(p, box.xmin);
  StoreLEDouble(p + 8, box.ymin);
  StoreLEDouble(p + 16, box.xmax);
  StoreLEDouble(p + 24, box.ymax);
  StoreLE32(p + 32, static_cast<uint32_t>(parts_.size()));
  StoreLE32(p + 36, static_cast<uint32_t>(numPoints));
  // WriteRecord writes the type, so the body starts with the box and the counts take bytes 32 to
  // 39.
  p += 40;
  for (uint32_t start : parts_) {
    StoreLE32(p, start);
    p += 4;
  }
  for (double v : points_) {
    StoreLEDouble(p, v);
    p += 8;
  }
  WriteRecord(area ? kShpPolygon : kShpPolyline, record_.data(), bodySize);
  // The record's two corners are enough to widen the running box over all its points.
  Widen(box.xmin, box.ymin);
  Widen(box.xmax, box.ymax);
}

// Writes both headers, only when the .shp holds records, then closes both files. The box also
// takes in the selection's extent, or the map's when that is invalid, so it can reach beyond the
// written points; the headers differ only in length.
void TShpWriter::Finish(SelectedObjects* selection, IMap* map) {
  if (shp_->Size() > static_cast<int64_t>(kShpHeaderSize)) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    WordBool invalid = kTrue;
    if (selection)
      HostCheck(selection->GetExtent(&x1, &y1, &x2, &y2, &invalid), "SelectedObjects.GetExtent");
    if (invalid && map) {
      HostCheck(map->GetExtent(&x1, &y1, &x2, &y2), "IMap.GetExtent");
      invalid = kFalse;
    }
    if (!invalid) {
      const TShpBox b = OrderedBox(conv_.ToFile(x1, y1), conv_.ToFile(x2, y2));
      Widen(b.xmin, b.ymin);
      Widen(b.xmax, b.ymax);
    }
    TShpFileHeader header;
    header.shapeType = lastType_;
    header.box = box_;
    uint8_t raw[kShpHeaderSize];
    header.fileLengthWords = static_cast<uint32_t>(shp_->Size() / 2);
    EncodeFileHeader(header, raw);
    shp_->Seek(0, TSeekOrigin::Begin);
    shp_->Write(raw, sizeof raw);
    header.fileLengthWords = static_cast<uint32_t>(shx_->Size() / 2);
    EncodeFileHeader(header, raw);
    shx_->Seek(0, TSeekOrigin::Begin);
    shx_->Write(raw, sizeof raw);
  }
  shp_->Close();
  shx_->Close();
}

// ---------------------------------------------------------------------------
// Reader

TShpReader::TShpReader(TBufStream& shp, TBufStream* shx, int32_t coordKind)
    : shp_(shp), shx_(shx), conv_(coordKind) {}

// Reads the .shp header, and the .shx header only to check its length and leave the index stream
// at its first entry; the record limit comes from the declared length.
TShpFileHeader TShpReader::ReadHeaders() {
  shpSize_ = static_cast<uint64_t>(shp_.Size());
  uint8_t raw[kShpHeaderSize];
  shp_.Seek(0, TSeekOrigin::Begin);
  if (shp_.Read(raw, sizeof raw) != sizeof raw)
    throw EShpError(Format("Chybná délka souboru %s", shp_.Name().c_str()));
  if (shx_) {
    uint8_t index[kShpHeaderSize];
    shx_->Seek(0, TSeekOrigin::Begin);
    if (shx_->Read(index, sizeof index) != sizeof index)
      throw EShpError(Format("Chybná délka souboru %s", shx_->Name().c_str()));
  }
  TShpFileHeader header = DecodeFileHeader(raw);
  SetLimit(2ull * header.fileLengthWords);
  return header;
}

// The smaller of declared and actual size: a header declaring 5000 words (10000 bytes) on a file
// of 8000 bytes gives a limit of 8000.
void TShpReader::SetLimit(uint64_t bytes) { limit_ = std::min(bytes, shpSize_); }

// Reads the next record header and its type, leaving the stream just past the type. With an index
// each entry's offset places the record, so gaps are passed over; without one the previous content
// must already be consumed or skipped.
bool TShpReader::Next(TShpRecord& rec) {
  auto pos = static_cast<uint64_t>(shp_.Position());
  if (pos >= limit_) return false;
  if (shx_) {
    uint8_t index[kShxRecordSize];
    if (shx_->Read(index, sizeof index) != sizeof index) return false;
    const uint64_t offset = 2ull * LoadBE32(index);
    if (offset < kShpHeaderSize || offset >= limit_)
      throw EShpError(Format("Chybný odkaz indexu %s na záznam", shx_->Name().c_str()));
    if (offset != pos) {
      shp_.Seek(static_cast<int64_t>(offset), TSeekOrigin::Begin);
      pos = offset;
    }
  }
  if (pos + kShpRecordHeaderSize + 4 > limit_) throw EShpError("Záznam přesahuje konec souboru");
  uint8_t head[kShpRecordHeaderSize + 4];
  shp_.ReadBuffer(head, sizeof head);
  rec.number = static_cast<int32_t>(LoadBE32(head));
  rec.contentWords = LoadBE32(head + 4);
  rec.type = static_cast<int32_t>(LoadLE32(head + 8));
  rec.contentOffset = pos + kShpRecordHeaderSize;
  if (rec.contentWords < 2 || rec.contentOffset + 2ull * rec.contentWords > limit_)
    throw EShpError(Format("Chybná délka záznamu %d", rec.number));
  return true;
}

void TShpReader::Skip(const TShpRecord& rec) {
  shp_.Seek(static_cast<int64_t>(rec.contentOffset + 2ull * rec.contentWords), TSeekOrigin::Begin);
}

// Next has already read the type, so it is put back at the buffer's start from rec.type and the
// rest is read after it, giving DecodeShape the whole content.
void TShpReader::ReadContent(const TShpRecord& rec) {
  // The length was checked against the file in Next, so this allocation is
  // bounded by the file's size.
  const size_t size = 2 * size_t{rec.contentWords};
  content_.resize(size);
  StoreLE32(content_.data(), static_cast<uint32_t>(rec.type));
  const auto body = static_cast<int64_t>(rec.contentOffset + 4);
  if (shp_.Position() != body) shp_.Seek(body, TSeekOrigin::Begin);
  shp_.ReadBuffer(content_.data() + 4, size - 4);
  DecodeShape(content_.data(), size, shape_);
}

// A point is read straight from the stream: a file of a million points is
// decoded without a trip through the content buffer or the loops for parts.
void TShpReader::ReadPoint(const TShpRecord& rec) {
  const size_t size = 2 * size_t{rec.contentWords};  // from the shape type on
  const size_t used = ShpPointBytesUsed(rec.type);
  if (size < used) ThrowShpTooShort();
  uint8_t content[ShpPointBytesUsed(kShpPointZ)];
  StoreLE32(content, static_cast<uint32_t>(rec.type));
  const auto at = static_cast<int64_t>(rec.contentOffset + 4);
  if (shp_.Position() != at) shp_.Seek(at, TSeekOrigin::Begin);
  shp_.ReadBuffer(content + 4, used - 4);
  // Bytes beyond those used, such as an M value, are skipped so the stream ends at the record's
  // end.
  if (size > used) shp_.Seek(static_cast<int64_t>(rec.contentOffset + size), TSeekOrigin::Begin);
  const TShpPoint p = DecodePoint(content, used);

  // Degrees far outside the globe can project to infinity.
  const TXY h = conv_.ToHost(p.x, p.y);
  if (!(std::isfinite(h.x) && std::isfinite(h.y))) ThrowShpBadCoordinate();
  // Sized only when the previous record was not a point of the same kind.
  const bool hasZ = HasZ(rec.type);
  shape_.type = rec.type;
  shape_.parts.clear();
  if (shape_.xy.size() != 2) shape_.xy.resize(2);
  shape_.xy[0] = Round4(h.x);
  shape_.xy[1] = Round4(h.y);
  if (shape_.z.size() != (hasZ ? 1u : 0u)) shape_.z.resize(hasZ ? 1 : 0);
  if (hasZ) shape_.z[0] = Round4(p.z);
}

// Decodes rec into shape_ and returns how it was read; null and unknown types leave shape_ with no
// points and the stream past the record.
TShpGeomKind TShpReader::ReadShape(const TShpRecord& rec) {
  const TShpGeomKind kind = GeomKindOf(rec.type);
  if (kind == TShpGeomKind::None || kind == TShpGeomKind::Skipped) {
    shape_.type = rec.type;
    shape_.xy.clear();
    shape_.z.clear();
    shape_.parts.clear();
    Skip(rec);
    return kind;
  }
  if (kind == TShpGeomKind::Point) {
    ReadPoint(rec);
    return kind;
  }
  ReadContent(rec);
  // Every point to host coordinates at four decimals, in place. Degrees far
  // outside the globe can project to infinity; the host gets no such point.
  // The conversion is chosen once per record, not once per point.
  std::vector<double>& xy = shape_.xy;
  const TCoordConv conv = conv_;
  bool finite;
  // Negated coordinates are inlined, shifted and conic ones go through TCoordConv::ToHost, and any
  // other kind passes points unchanged, still rounded.
  switch (conv.Kind()) {
    case kCoordNegated:
      finite = ToHostRounded(xy, [](double x, double y) { return TXY{-x, -y}; });
      break;
    case kCoordShifted:
    case kCoordConic:
      finite = ToHostRounded(xy, [&conv](double x, double y) { return conv.ToHost(x, y); });
      break;
    default:
      finite = ToHostRounded(xy, [](double x, double y) { return TXY{x, y}; });
      break;
  }
  if (!finite) ThrowShpBadCoordinate();
  for (double& z : shape_.z) z = Round4(z);
  return kind;
}

// Builds a host point, line or polygon object from rec; returns null for null or unknown types and
// for shapes with no points, such as a line with zero parts.
ComPtr<Obj> TShpReader::ReadObject(const TShpRecord& rec) {
  const TShpGeomKind kind = ReadShape(rec);
  if (kind == TShpGeomKind::None || kind == TShpGeomKind::Skipped || shape_.xy.empty())
    return nullptr;
  const std::vector<double>& xy = shape_.xy;
  const bool hasZ = !shape_.z.empty();

  ComPtr<Obj> obj;
  if (kind == TShpGeomKind::Point) {
    obj = ComPtr<Obj>::Attach(CoPointObj().detach());
  } else if (kind == TShpGeomKind::Line) {
    obj = ComPtr<Obj>::Attach(CoLineObj().detach());
  } else {
    obj = ComPtr<Obj>::Attach(CoPolygonObj().detach());
  }
  if (!obj) throw EHostError("Hostitel nevytvořil objekt");
  ComPtr<Elements> elements;
  HostCheck(obj->GetElements(elements.out()), "Obj.GetElements");

  if (kind == TShpGeomKind::Point) {
    ComPtr<Element> element;
    HostCheck(elements->Add(element.out()), "Elements.Add");
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    // The point is added with Z 0 and then given its Z when the record has one.
    HostCheck(points->Add(xy[0], xy[1], 0), "Points.Add");
    if (hasZ) HostCheck(points->SetZ(0, shape_.z[0]), "Points.SetZ");
    return obj;
  }

  const bool polygon = kind == TShpGeomKind::Polygon;
  const size_t numParts = shape_.parts.size();
  for (size_t k = 0; k < numParts; ++k) {
    const size_t first = shape_.parts[k];
    const size_t n = shape_.PartEnd(k) - first;
    const double* part = xy.data() + 2 * first;
    // Rings of an area are kept clockwise: a counter-clockwise ring is
    // turned, and is a hole when the polygon has more than one ring.
    bool reversed = false;
    const BstrHolder* elementKind = nullptr;
    if (polygon) {
      elementKind = &KindP();
      // A negative orientation means counter-clockwise, so the ring is reversed; a lone ring stays
      // kind P even then. Clockwise and open rings are kept as read.
      if (RingOrientation(part, n) < 0) {
        reversed = true;
        if (numParts > 1) elementKind = &KindL();
      }
    }
    ComPtr<Element> element;
    HostCheck(elements->Add(element.out()), "Elements.Add");
    if (elementKind) HostCheck(element->SetKind(elementKind->get()), "Element.SetKind");
    ComPtr<Points> points;
    HostCheck(element->GetPoints(points.out()), "Element.GetPoints");
    // A host that takes a part's vertices at once is spared a call per
    // vertex and can size its storage once; any other gets them one by one.
    ComPtr<PointsBulk> bulk;
    // bulk stays empty for single-point parts and whenever the host does not provide the bulk
    // interface; both go through the loop below.
    if (n > 1) bulk = points.As<PointsBulk>();
    if (bulk) {
      if (n > static_cast<size_t>(INT32_MAX)) throw EShpError("Příliš mnoho bodů v záznamu");
      // x, y, z triples in the order the host is to receive them, reversed for turned rings; the
      // buffer is reused across parts and records.
      xyz_.resize(3 * n);
      double* out = xyz_.data();
      for (size_t j = 0; j < n; ++j, out += 3) {
        const size_t i = reversed ? n - 1 - j : j;
        out[0] = part[2 * i];
        out[1] = part[2 * i + 1];
        out[2] = hasZ ? shape_.z[first + i] : 0.0;
      }
      HostCheck(bulk->AddMany(static_cast<int32_t>(n), xyz_.data()), "Points.AddMany");
      continue;
    }
    for (size_t j = 0; j < n; ++j) {
      const size_t i = reversed ? n - 1 - j : j;
      const double z = hasZ ? shape_.z[first + i] : 0.0;
      const HResult hr = points->Add(part[2 * i], part[2 * i + 1], z);
      if (hr < 0) HostCheck(hr, "Points.Add");
    }
  }
  return obj;
}

}  // namespace paz
