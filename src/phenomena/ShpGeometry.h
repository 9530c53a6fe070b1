// The module's shapefile geometry: host map objects written as .shp/.shx
// records, and records read back into new host objects, with the coordinate
// conversion of the map's coordinate system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BStream.h"
#include "host/Com.h"
#include "host/HostIntf.h"
#include "phenomena/CoordConv.h"
#include "phenomena/ShpFormat.h"

namespace paz {

// The coordinate-system kind of a map (IMap.GetCoordSystem).
int32_t CoordKindOf(IMap* map);

// Writes the records of one export run into a .shp and its .shx. Created
// anew, both files get their records after room for the header; appended to,
// records continue after the existing ones and their numbers count on; the
// index's last entry must end where the .shp ends (EShpError naming both
// files otherwise).
// Finish writes the headers and closes the files; a writer destroyed without
// Finish closes the files as they stand.
class TShpWriter {
 public:
  TShpWriter(std::unique_ptr<TBufStream> shp, std::unique_ptr<TBufStream> shx, int32_t coordKind,
             bool append);
  // Opens the files by name: created (kFmCreate) or opened for appending.
  static std::unique_ptr<TShpWriter> Open(const std::string& shpPath, const std::string& shxPath,
                                          int32_t coordKind, bool append);

  // Records already in the files when they were opened.
  int32_t ExistingRecords() const { return existing_; }
  int32_t WrittenRecords() const { return written_; }

  // Writes obj as a point (typ 'B'), polyline ('L') or polygon ('A') record.
  // An object without vertices to write becomes a null record, so that
  // records stay paired with attribute rows.
  void WriteObject(Obj* obj, char typ);
  void WritePoint(Obj* obj);
  void WritePolyline(Obj* obj);
  void WritePolygon(Obj* obj);

  // The shape type the headers name while the files hold no record, so that
  // an export without objects still says what it would have held.
  void SetEmptyType(int32_t type) { emptyType_ = type; }

  // Writes both headers with the box of the selection (of the whole map
  // when the selection has no extent), widened to hold every record, then
  // closes both files. Files without records get their headers too: two
  // 100-byte files are a valid empty shapefile, two empty ones are not.
  void Finish(SelectedObjects* selection, IMap* map);

 private:
  void WritePoly(Obj* obj, bool area);
  void WriteRecord(int32_t type, const uint8_t* body, size_t bodySize);
  void WriteNull();
  void Widen(double x, double y);

  std::unique_ptr<TBufStream> shp_;
  std::unique_ptr<TBufStream> shx_;
  TCoordConv conv_;
  int32_t existing_ = 0;
  int32_t written_ = 0;
  int32_t lastType_ = kShpNull;
  int32_t emptyType_ = kShpNull;
  bool haveBox_ = false;
  TShpBox box_;                  // of everything in the files
  std::vector<uint8_t> record_;  // scratch: one record's content
  std::vector<double> points_;   // scratch: converted X, Y
  std::vector<uint32_t> parts_;  // scratch: part starts
};

// One record's header as the reader found it.
struct TShpRecord {
  int32_t number = 0;
  uint32_t contentWords = 0;
  int32_t type = kShpNull;
  uint64_t contentOffset = 0;  // file offset of the shape type
};

// Reads records of a .shp (located through its .shx when one is given) into
// new host objects. Every count, offset and length is checked against the
// record and the file before it is used; a bad record raises EShpError, and
// so does an index whose records are out of order or overlap (each record is
// read once), and an area with a ring of fewer than three points.
class TShpReader {
 public:
  TShpReader(TBufStream& shp, TBufStream* shx, int32_t coordKind);

  // Reads the 100-byte header of the .shp (and of the .shx, which is not
  // used further) and sets the end of the records to the header's length.
  TShpFileHeader ReadHeaders();
  // Where records end: by default twice the header's file length; never
  // beyond the file itself.
  void SetLimit(uint64_t bytes);
  uint64_t Limit() const { return limit_; }

  // Moves to the next record (through the index when there is one) and reads
  // its header and shape type. False at the end of the records.
  bool Next(TShpRecord& rec);
  // Reads rec's geometry into LastShape() without making a host object: the
  // kind the record is read as. Skipped and null records are passed over.
  TShpGeomKind ReadShape(const TShpRecord& rec);
  // Reads rec's geometry into a new host object: a point, line or polygon
  // object; null for a null shape, a shape without points, or a type the
  // module does not read. The .shp is left at the end of the record.
  ComPtr<Obj> ReadObject(const TShpRecord& rec);
  // Moves past rec.
  void Skip(const TShpRecord& rec);

  // The geometry of the last record read: points in file order, converted to
  // host coordinates, coordinates and heights at four decimals.
  const TShpShape& LastShape() const { return shape_; }
  // Multipoint records (types 8, 18, 28) passed over so far, for the import
  // to report: the module makes no objects of them.
  int32_t SkippedMultiPoints() const { return multiPoints_; }

 private:
  void ReadContent(const TShpRecord& rec);
  void ReadPoint(const TShpRecord& rec);

  TBufStream& shp_;
  TBufStream* shx_;
  TCoordConv conv_;
  uint64_t limit_ = 0;
  uint64_t shpSize_ = 0;
  uint64_t recordsEnd_ = 0;  // end of the last record read through the index
  int32_t multiPoints_ = 0;
  std::vector<uint8_t> content_;
  TShpShape shape_;
  std::vector<double> xyz_;  // scratch: one part's vertices for PointsBulk.AddMany
};

}  // namespace paz
