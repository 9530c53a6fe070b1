/*
 * Drives TShpWriter and TShpReader over in-memory files. It covers the exact bytes written, round
 * trips in every coordinate kind, ring order on both sides, empty objects, appending to an
 * existing pair, the header box, Z and M record types, and the errors raised for malformed,
 * truncated or badly indexed input. Write builds a writer over the two strings of a TFiles, feeds
 * it host objects made by mini::MakeObj, and calls Finish with a selection and a map once all
 * objects are written. ReadAll reads copies of those strings: ReadHeaders first, then Next and
 * ReadObject in turn, collecting each record's dumped object, decoded shape and number. Where a
 * test assembles a .shp by hand with TBytes, it patches the file length at byte 24 afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "MiniHost.h"
#include "ShpBytes.h"
#include "TestHost.h"
#include "data/BStream.h"
#include "phenomena/ShpGeometry.h"

namespace paz {
namespace {

using mini::TElementData;
using mini::TObjData;
using mini::TVertex;
using testing_shp::TBytes;

// The two files of a pair as byte strings; TMemFile reads and writes them in place, so a test sees
// what the writer produced and can break bytes before reading.
struct TFiles {
  std::string shp, shx;
};

// capacity bounds how large the in-memory file may grow; FullDiskSurfacesAtFinish limits it to 150
// bytes so that writing runs out of room.
std::unique_ptr<TBufStream> MemStream(std::string* bytes, const char* name,
                                      uint64_t capacity = UINT64_MAX) {
  return std::make_unique<TBufStream>(std::make_unique<TMemFile>(bytes, capacity), name);
}

// Settings of one Write call: a null selection or map is replaced there by a default, and append
// makes the writer continue the pair already in the TFiles instead of replacing it.
struct TWriteRun {
  int32_t kind = 0;
  std::vector<TObjData> objects;
  ComPtr<SelectedObjects> selection;
  ComPtr<IMap> map;
  bool append = false;
};

// Writes the objects with a selection and a map (an invalid selection and a
// map frame around the test data unless given) and returns the writer's
// record counts.
std::pair<int32_t, int32_t> Write(TFiles& f, const TWriteRun& run) {
  // The writer works straight on f's strings, so with append false their earlier contents are
  // replaced.
  TShpWriter w(MemStream(&f.shp, "t.shp"), MemStream(&f.shx, "t.shx"), run.kind, run.append);
  for (const TObjData& d : run.objects) w.WriteObject(mini::MakeObj(d).get(), d.kind);
  // The default selection is invalid, so the header box comes from the map, as
  // HeaderBoxFromSelectionOrMapConverted shows for an invalid selection.
  ComPtr<SelectedObjects> sel =
      run.selection
          ? run.selection
          : ComPtr<SelectedObjects>(MakeCom<mini::TMiniSelection>(false, 0, 0, 0, 0).get());
  // The default map frame is the single point at the origin, in the run's kind.
  ComPtr<IMap> map =
      run.map ? run.map : ComPtr<IMap>(MakeCom<mini::TMiniMap>(run.kind, 0, 0, 0, 0).get());
  w.Finish(sel.get(), map.get());
  // ExistingRecords counts the records found in the pair when appending, WrittenRecords those this
  // run added: appending one record to two gives (2, 1).
  return {w.ExistingRecords(), w.WrittenRecords()};
}

// Parallel vectors with one entry per record that Next returned; objects holds nullopt where
// ReadObject made no object.
struct TReadResult {
  std::vector<std::optional<TObjData>> objects;
  std::vector<TShpShape> shapes;
  std::vector<int32_t> numbers;
  TShpFileHeader header;
};

TReadResult ReadAll(const TFiles& f, int32_t kind, bool useShx = true) {
  // The reader works on copies, so reading leaves f unchanged and the same pair can be read again.
  std::string shp = f.shp, shx = f.shx;
  TBufStream shpStream(std::make_unique<TMemFile>(&shp), "t.shp");
  std::unique_ptr<TBufStream> shxStream;
  if (useShx) shxStream = MemStream(&shx, "t.shx");
  // kind is the coordinate kind used to turn file coordinates back into host ones.
  TShpReader reader(shpStream, shxStream.get(), kind);
  TReadResult r;
  r.header = reader.ReadHeaders();
  TShpRecord rec;
  while (reader.Next(rec)) {
    ComPtr<Obj> obj = reader.ReadObject(rec);
    r.objects.push_back(obj ? std::optional<TObjData>(mini::Dump(obj.get())) : std::nullopt);
    // LastShape is the shape the last ReadObject decoded, in file coordinates and ring order,
    // which PartOrientation inspects.
    r.shapes.push_back(reader.LastShape());
    r.numbers.push_back(rec.number);
  }
  return r;
}

// Twice the signed area of part k of a shape, positive when clockwise.
double PartOrientation(const TShpShape& s, size_t k) {
  double sum = 0;
  // xy holds x,y pairs, so vertex i sits at 2i and 2i+1, and each term is (y_i + y_(i+1))·(x_(i+1)
  // − x_i) over consecutive vertices up to PartEnd. For the clockwise square
  // (0,0),(0,10),(10,10),(10,0),(0,0) only the top edge counts: (10+10)·(10−0) = 200.
  for (size_t i = s.parts[k]; i + 1 < s.PartEnd(k); ++i)
    sum += (s.xy[2 * i + 1] + s.xy[2 * i + 3]) * (s.xy[2 * i + 2] - s.xy[2 * i]);
  return sum;
}

// Plane vertices with z 0; lines and single points use it too, so the ring need not be closed.
std::vector<TVertex> Ring(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<TVertex> v;
  for (auto [x, y] : xy) v.push_back({x, y, 0});
  return v;
}

class ShpGeometry : public ::testing::Test {
 protected:
  // Whatever testhost::Register returns is recorded as the suite's host property.
  static void SetUpTestSuite() { RecordProperty("host", testhost::Register()); }
};

TEST_F(ShpGeometry, WritesExactBytes) {
  TFiles f;
  TWriteRun run;
  run.kind = kCoordNegated;
  run.objects = {{'B', {{"", {{100.0, 200.0, 0}}}}},
                 {'L', {{"", Ring({{0, 0}, {1, 1}})}, {"", Ring({{2, 2}, {3, 1}, {4, 4}})}}}};
  run.map = ComPtr<IMap>(MakeCom<mini::TMiniMap>(kCoordNegated, 0, 0, 1000, 500).get());
  Write(f, run);

  // Kind 1 negates: the map frame (0,0)-(1000,500) is (-1000,-500)-(-0,-0).
  TBytes shp;
  // Lengths are in 16-bit words: the 50-word header, then per record a 4-word record header and
  // its content, 10 words for the point and 66 for the line.
  shp.Header(50 + 4 + 10 + 4 + 66, kShpPolyline, -1000, -500, -0.0, -0.0);
  // Point content: shape type (4 bytes) and X, Y (16 bytes) make 20 bytes, 10 words.
  shp.BE(1).BE(10).LE(1).D(-100).D(-200);
  // Line content: type 4 + box 32 + part and point counts 8 + two part starts 8 + five points 80 =
  // 132 bytes, 66 words; the box (-4,-4)-(-0,-0) bounds the negated points and the parts start at
  // points 0 and 2.
  shp.BE(2).BE(66).LE(3).D(-4).D(-4).D(-0.0).D(-0.0).LE(2).LE(5).LE(0).LE(2);
  shp.D(-0.0).D(-0.0).D(-1).D(-1).D(-2).D(-2).D(-3).D(-1).D(-4).D(-4);
  TBytes shx;
  shx.Header(50 + 8, kShpPolyline, -1000, -500, -0.0, -0.0);
  // Each index entry holds the record's offset and content length in words: 50 for the first
  // record, 50 + 4 + 10 = 64 for the second.
  shx.BE(50).BE(10).BE(64).BE(66);
  // Comparing bytes also checks the sign of each -0.0 that negating 0 gives.
  EXPECT_EQ(f.shp, shp.str());
  EXPECT_EQ(f.shx, shx.str());
}

// Every coordinate kind: what is written is read back as it was, holes are
// counter-clockwise in the file and clockwise again in the host.
TEST_F(ShpGeometry, RoundTripInEveryCoordinateKind) {
  // The coordinates have at most four decimals, which the reader's rounding keeps (elsewhere it
  // turns 12.345678 into 12.3457), so the expected objects are the written ones.
  const double x = 3400000.1234, y = 5200000.5;
  const std::vector<TObjData> objects = {
      {'B', {{"", {{x, y, 0}}}}},
      {'L',
       {{"", Ring({{x, y}, {x + 10.25, y - 3}, {x + 20, y + 7.0001}})},
        {"", Ring({{x - 5, y - 5}, {x - 6, y - 9}})}}},
      {'A',
       {{"P", Ring({{x, y}, {x, y + 100}, {x + 100, y + 100}, {x + 100, y}, {x, y}})},
        {"L", Ring({{x + 10, y + 10},
                    {x + 10, y + 20},
                    {x + 20, y + 20},
                    {x + 20, y + 10},
                    {x + 10, y + 10}})}}},
  };
  for (int32_t kind : {0, kCoordNegated, kCoordConic, kCoordShifted, 42}) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    TFiles f;
    TWriteRun run;
    run.kind = kind;
    run.objects = objects;
    Write(f, run);
    TReadResult r = ReadAll(f, kind);
    ASSERT_EQ(r.objects.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      ASSERT_TRUE(r.objects[i].has_value());
      TObjData expected = objects[i];
      EXPECT_EQ(mini::ToString(*r.objects[i]), mini::ToString(expected));
    }
    // Records are numbered from 1 in writing order.
    EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2, 3}));
    const TShpShape& polygon = r.shapes[2];
    // The orientation check runs on the decoded shape, not the host object, so it sees the rings
    // as the file holds them.
    ASSERT_EQ(polygon.parts.size(), 2u);
    EXPECT_GT(PartOrientation(polygon, 0), 0);
    EXPECT_LT(PartOrientation(polygon, 1), 0);
  }
}

TEST_F(ShpGeometry, ReadingTurnsCounterClockwiseRings) {
  TFiles f;
  TWriteRun run;
  // As the file holds them: a single counter-clockwise ring, and a polygon
  // with a clockwise boundary and a counter-clockwise hole.
  run.objects = {
      {'A', {{"P", Ring({{0, 0}, {10, 0}, {10, 10}, {0, 0}})}}},
      {'A',
       {{"P", Ring({{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}})},
        {"P", Ring({{1, 1}, {2, 1}, {2, 2}, {1, 1}})}}},
  };
  Write(f, run);
  TReadResult r = ReadAll(f, 0);
  ASSERT_EQ(r.objects.size(), 2u);
  // A lone counter-clockwise ring has no boundary to be a hole in, so it comes back as a boundary
  // "P" with its order turned: the first vertex, also the closing one, stays and the rest run
  // backward.
  EXPECT_EQ(mini::ToString(*r.objects[0]),
            mini::ToString({'A', {{"P", Ring({{0, 0}, {10, 10}, {10, 0}, {0, 0}})}}}));
  // Beside a clockwise boundary the counter-clockwise ring becomes a hole "L", turned the same
  // way; the boundary keeps its order.
  EXPECT_EQ(mini::ToString(*r.objects[1]),
            mini::ToString({'A',
                            {{"P", Ring({{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}})},
                             {"L", Ring({{1, 1}, {2, 2}, {2, 1}, {1, 1}})}}}));
}

TEST_F(ShpGeometry, WritesOnlyBoundariesAndNullsForEmptyObjects) {
  TFiles f;
  TWriteRun run;
  // The first area holds five elements but only its first ring reaches the file; the others have
  // another name or no vertices. An area with no elements, a point with no vertex and a plain line
  // follow.
  run.objects = {
      {'A',
       {{"P", Ring({{0, 0}, {0, 1}, {1, 1}, {0, 0}})},
        {"X", Ring({{5, 5}, {6, 6}, {7, 5}, {5, 5}})},
        {"", Ring({{8, 8}, {9, 9}})},
        {"L", {}},
        {"P", {}}}},
      {'A', {}},
      {'B', {{"", {}}}},
      {'L', {{"", Ring({{1, 2}, {3, 4}})}}},
  };
  Write(f, run);
  TReadResult r = ReadAll(f, 0);
  ASSERT_EQ(r.objects.size(), 4u);
  EXPECT_EQ(mini::ToString(*r.objects[0]),
            mini::ToString({'A', {{"P", Ring({{0, 0}, {0, 1}, {1, 1}, {0, 0}})}}}));
  // The record box holds what was written, not the unwritten elements.
  EXPECT_EQ(r.shapes[0].xy.size(), 8u);
  // The area without elements is written as a null record and reads back as no object.
  EXPECT_FALSE(r.objects[1].has_value());
  EXPECT_EQ(r.shapes[1].type, kShpNull);
  // The point without a vertex gives no object either, yet it still took a record number.
  EXPECT_FALSE(r.objects[2].has_value());
  EXPECT_TRUE(r.objects[3].has_value());
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  // Header type: the last record with a shape.
  EXPECT_EQ(r.header.shapeType, kShpPolyline);
  EXPECT_EQ(r.header.box.xmax, 3.0);  // the map frame is only the origin
  EXPECT_EQ(r.header.box.ymax, 4.0);
}

TEST_F(ShpGeometry, NothingWrittenLeavesAnEmptyShapefile) {
  // The strings start with stale text, so the test shows that a writer not appending replaces the
  // files rather than writing over their start.
  TFiles f{"stale contents of an older file", "stale"};
  {
    TShpWriter w(MemStream(&f.shp, "t.shp"), MemStream(&f.shx, "t.shx"), 0, false);
    // With no record to take a shape type from, both headers get this one.
    w.SetEmptyType(kShpPolygon);
    ComPtr<IMap> map(MakeCom<mini::TMiniMap>(0, 0, 0, 0, 0).get());
    w.Finish(nullptr, map.get());
  }
  // Each file is only its 100-byte header.
  ASSERT_EQ(f.shp.size(), kShpHeaderSize);
  ASSERT_EQ(f.shx.size(), kShpHeaderSize);
  for (const std::string* file : {&f.shp, &f.shx}) {
    const TShpFileHeader h = DecodeFileHeader(reinterpret_cast<const uint8_t*>(file->data()));
    EXPECT_EQ(h.fileCode, kShpFileCode);
    // 50 words are the header alone.
    EXPECT_EQ(h.fileLengthWords, 50u);
    EXPECT_EQ(h.shapeType, kShpPolygon);
  }
  // Appending to it numbers from 1 and keeps one header.
  TWriteRun again;
  again.append = true;
  again.objects = {{'B', {{"", {{1, 2, 0}}}}}};
  // The empty pair has no records to continue, so this run finds 0 and writes 1.
  EXPECT_EQ(Write(f, again), std::make_pair(0, 1));
  TReadResult r = ReadAll(f, 0);
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{1}));
  // The point record takes 28 bytes: 8 of record header and 20 of content.
  EXPECT_EQ(f.shp.size(), kShpHeaderSize + 28);
}

TEST_F(ShpGeometry, AppendingRefusesAnIndexThatDoesNotEndWithTheMainFile) {
  TFiles good;
  TWriteRun first;
  first.objects = {{'B', {{"", {{1, 1, 0}}}}}, {'B', {{"", {{2, 2, 0}}}}}};
  Write(good, first);
  // Three pairs that disagree: the index lacks the second record's 8-byte entry, the main file has
  // 28 bytes more than its index covers, and the index has a header but no entries.
  TFiles shortIndex{good.shp, good.shx.substr(0, good.shx.size() - 8)};
  TFiles longMain{good.shp + std::string(28, '\0'), good.shx};
  TFiles emptyIndex{good.shp, good.shx.substr(0, kShpHeaderSize)};
  for (TFiles* f : {&shortIndex, &longMain, &emptyIndex}) {
    // Copies to show afterwards that the refused constructor changed neither file.
    const std::string shp = f->shp, shx = f->shx;
    try {
      // The mismatch is found in the constructor, before anything is written.
      TShpWriter w(MemStream(&f->shp, "t.shp"), MemStream(&f->shx, "t.shx"), 0, true);
      ADD_FAILURE() << "appended to a pair that does not match";
    } catch (const EShpError& e) {
      EXPECT_STREQ(e.what(), "Soubory t.shp a t.shx si neodpovídají, nelze k nim připojit");
    }
    EXPECT_EQ(f->shp, shp);  // untouched
    EXPECT_EQ(f->shx, shx);
  }
}

TEST_F(ShpGeometry, AppendingContinuesNumbersAndLengths) {
  TFiles f;
  TWriteRun first;
  first.objects = {{'B', {{"", {{1, 1, 0}}}}}, {'B', {{"", {{2, 2, 0}}}}}};
  // A valid selection gives this run's header box: (1,1)-(2,2) here, the single point (-5,30) in
  // the second run.
  first.selection = ComPtr<SelectedObjects>(MakeCom<mini::TMiniSelection>(true, 1, 1, 2, 2).get());
  EXPECT_EQ(Write(f, first), std::make_pair(0, 2));
  TWriteRun second;
  second.append = true;
  second.objects = {{'B', {{"", {{-5, 30, 0}}}}}};
  second.selection =
      ComPtr<SelectedObjects>(MakeCom<mini::TMiniSelection>(true, -5, 30, -5, 30).get());
  // The second run finds the two earlier records and adds one, numbered 3.
  EXPECT_EQ(Write(f, second), std::make_pair(2, 1));

  TReadResult r = ReadAll(f, 0);
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(r.header.fileLengthWords * 2, f.shp.size());
  // Three point records of 28 bytes follow the header; the index has one 8-byte entry per record.
  EXPECT_EQ(f.shp.size(), 100u + 3 * 28);
  EXPECT_EQ(f.shx.size(), 100u + 3 * 8);
  // The index header's own length field, at byte 24, was updated too.
  EXPECT_EQ(LoadBE32(reinterpret_cast<const uint8_t*>(f.shx.data()) + 24) * 2, f.shx.size());
  // The header box keeps the earlier records although this run's selection
  // does not reach them.
  EXPECT_EQ(r.header.box.xmin, -5.0);
  EXPECT_EQ(r.header.box.ymin, 1.0);
  EXPECT_EQ(r.header.box.xmax, 2.0);
  EXPECT_EQ(r.header.box.ymax, 30.0);
  ASSERT_EQ(r.objects.size(), 3u);
  // The appended point reads back with its own coordinates, after the earlier two.
  EXPECT_EQ(r.objects[2]->elements[0].points[0], (TVertex{-5, 30, 0}));

  // Files whose lengths do not describe whole records are not appended to.
  TFiles broken = f;
  // The index then ends 3 bytes into an entry that is not whole.
  broken.shx += "xyz";
  EXPECT_THROW(Write(broken, second), EShpError);
  TFiles lone = f;
  // An empty index has not even a header to check against the main file.
  lone.shx.clear();
  EXPECT_THROW(Write(lone, second), EShpError);
}

TEST_F(ShpGeometry, HeaderBoxFromSelectionOrMapConverted) {
  struct Case {
    const char* name;
    int32_t kind;
    bool selectionValid;
    TShpBox expected;
  };
  // The point lies inside both boxes, so the box is the converted one.
  const Case cases[] = {
      {"selection, shifted", kCoordShifted, true, {0, 10, 100000, 20}},
      {"map, shifted", kCoordShifted, false, {-1000000, 0, 1000000, 50}},
      {"selection, negated", kCoordNegated, true, {-3100000, -20, -3000000, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFiles f;
    TWriteRun run;
    run.kind = c.kind;
    run.objects = {{'B', {{"", {{3050000, 15, 0}}}}}};
    // Corners given in the wrong order on purpose.
    run.selection = ComPtr<SelectedObjects>(
        MakeCom<mini::TMiniSelection>(c.selectionValid, 3100000, 10, 3000000, 20).get());
    // The shifted kind moves X by 3000000 and the negated one flips signs. The selection
    // (3000000..3100000, 10..20) becomes (0..100000, 10..20) or (-3100000..-3000000, -20..-10),
    // and the map frame (2000000..4000000, 0..50) becomes (-1000000..1000000, 0..50). Min and max
    // come out sorted whichever corner was given first.
    run.map = ComPtr<IMap>(MakeCom<mini::TMiniMap>(c.kind, 4000000, 0, 2000000, 50).get());
    Write(f, run);
    TShpFileHeader h = DecodeFileHeader(reinterpret_cast<const uint8_t*>(f.shp.data()));
    EXPECT_EQ(h.box.xmin, c.expected.xmin);
    EXPECT_EQ(h.box.ymin, c.expected.ymin);
    EXPECT_EQ(h.box.xmax, c.expected.xmax);
    EXPECT_EQ(h.box.ymax, c.expected.ymax);
    TShpFileHeader hx = DecodeFileHeader(reinterpret_cast<const uint8_t*>(f.shx.data()));
    EXPECT_EQ(hx.box.xmin, c.expected.xmin);
    // 54 words: the header and the one record's 4-word entry.
    EXPECT_EQ(hx.fileLengthWords, 54u);
  }
}

TEST_F(ShpGeometry, ReadsZAndMTypes) {
  TBytes shp;
  shp.Header(0, kShpPolygonZ, 0, 0, 0, 0);
  // Point Z without the optional M.
  shp.BE(1).BE(14).LE(kShpPointZ).D(1.5).D(2.5).D(12.345678);
  // Polygon Z, one counter-clockwise ring: turned, with its Z values.
  shp.BE(2).BE(22 + 2 + 8 * 4 + 8 + 4 * 4).LE(kShpPolygonZ).Zeros(32).LE(1).LE(4).LE(0);
  // (0,0), (4,0), (4,4), (0,0) runs counter-clockwise.
  shp.D(0).D(0).D(4).D(0).D(4).D(4).D(0).D(0);
  // Z range 1..4, then one Z per vertex; reading reverses the ring with its Z values, and 2.22226
  // reads as 2.2223 and 3.00005 as 3.
  shp.D(1).D(4).D(1.11111).D(2.22226).D(3.00005).D(4);
  // Polyline M and point M: the M values are not read.
  shp.BE(3).BE(22 + 2 + 8 * 2 + 8 + 4 * 2).LE(kShpPolylineM).Zeros(32).LE(1).LE(2).LE(0);
  // Two points, then an M range and one M per point, which the reader passes over.
  shp.D(7).D(8).D(9).D(10).D(0).D(0).D(-1e39).D(-1e39);
  shp.BE(4).BE(14).LE(kShpPointM).D(5).D(6).D(99);
  // Point Z with its M, then a plain point: read without an index, the next
  // record is found only when everything after Z was passed over.
  shp.BE(5).BE(18).LE(kShpPointZ).D(7).D(8).D(9).D(1234);
  shp.BE(6).BE(10).LE(kShpPoint).D(-1).D(-2);
  std::string bytes = shp.str();
  // Byte 24 holds the file length in words, known only once the records are built.
  StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, static_cast<uint32_t>(bytes.size() / 2));
  // No index: each record's content length alone leads to the next.
  TReadResult r = ReadAll({bytes, ""}, 0, false);
  ASSERT_EQ(r.objects.size(), 6u);
  EXPECT_EQ(mini::ToString(*r.objects[4]), mini::ToString({'B', {{"", {{7, 8, 9}}}}}));
  EXPECT_EQ(mini::ToString(*r.objects[5]), mini::ToString({'B', {{"", {{-1, -2, 0}}}}}));
  // 12.345678 comes back as 12.3457, Z rounded like the plane coordinates.
  EXPECT_EQ(mini::ToString(*r.objects[0]), mini::ToString({'B', {{"", {{1.5, 2.5, 12.3457}}}}}));
  EXPECT_EQ(mini::ToString(*r.objects[1]),
            mini::ToString({'A', {{"P", {{0, 0, 4}, {4, 4, 3}, {4, 0, 2.2223}, {0, 0, 1.1111}}}}}));
  EXPECT_EQ(mini::ToString(*r.objects[2]), mini::ToString({'L', {{"", Ring({{7, 8}, {9, 10}})}}}));
  EXPECT_EQ(mini::ToString(*r.objects[3]), mini::ToString({'B', {{"", Ring({{5, 6}})}}}));
}

// Point records are read by a path of their own; it refuses what the
// general decoding refuses.
TEST_F(ShpGeometry, MalformedPointRecordsRaiseErrors) {
  const double nan = std::nan("");
  struct TCase {
    const char* name;
    int32_t type;
    uint32_t words;
    std::vector<double> values;
  };
  // The last two are shorter than type, X and Y need: 8 words is 16 bytes and 6 words 12 bytes,
  // against the 20 a point takes.
  const TCase cases[] = {
      {"NaN X", kShpPoint, 10, {nan, 1}},
      {"infinite Y", kShpPoint, 10, {1, -INFINITY}},
      {"NaN Z", kShpPointZ, 14, {1, 2, nan}},
      {"point shorter than X and Y", kShpPoint, 8, {1, 2}},
      {"point M shorter than X and Y", kShpPointM, 6, {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes shp;
    shp.Header(0, c.type, 0, 0, 0, 0);
    // The content length comes from the case, whatever number of doubles follows.
    shp.BE(1).BE(c.words).LE(static_cast<uint32_t>(c.type));
    for (double v : c.values) shp.D(v);
    std::string bytes = shp.str();
    StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24,
              static_cast<uint32_t>(bytes.size() / 2));
    EXPECT_THROW(ReadAll({bytes, ""}, 0, false), EShpError);
  }
}

// A small valid file: one polyline record (two parts, three points), the
// index beside it. Each case breaks one thing.
struct TMalformed {
  // One broken byte run: offset and bytes say where and what to overwrite in the valid pair from
  // ValidLine.
  const char* name;
  size_t offset;      // byte of the .shp (or .shx when inShx) to overwrite
  std::string bytes;  // written there
  bool inShx = false;
};

std::string Be(uint32_t v) { return TBytes().BE(v).str(); }
std::string Le(uint32_t v) { return TBytes().LE(v).str(); }

TFiles ValidLine() {
  TBytes body;
  // Content: type, box (0,0)-(2,2), 2 parts, 3 points, part starts 0 and 2, so the first part is
  // (0,0)-(1,1) and the second the lone (2,2); 100 bytes, 50 words.
  body.LE(kShpPolyline).D(0).D(0).D(2).D(2).LE(2).LE(3).LE(0).LE(2);
  body.D(0).D(0).D(1).D(1).D(2).D(2);
  const uint32_t words = static_cast<uint32_t>(body.size() / 2);
  TBytes shp;
  // Main file length: 50 header words, 4 of record header, 50 of content.
  shp.Header(50 + 4 + words, kShpPolyline, 0, 0, 2, 2).BE(1).BE(words).Raw(body.str());
  TBytes shx;
  // One entry: the record at word 50, 50 words long.
  shx.Header(54, kShpPolyline, 0, 0, 2, 2).BE(50).BE(words);
  return {shp.str(), shx.str()};
}

TEST_F(ShpGeometry, MalformedRecordsRaiseErrors) {
  // The record header starts at byte 100 and its content, the shape type, at 108; within the
  // content the part count is at 36, the point count at 40, the part starts at 44 and 48, and the
  // points from 52 in 16-byte steps.
  constexpr size_t rec = 100;          // record header
  constexpr size_t content = rec + 8;  // shape type
  const double nan = std::nan("");
  // NaN lands on the first point's Y (52 + 8), infinity on the third point's X (52 + 32), and 10
  // words leave a point Z no room for its Z. The last two cases overwrite the index's first
  // offset: 10 words falls inside the 100-byte header, 1000 words past the file.
  const TMalformed cases[] = {
      {"content length 0", rec + 4, Be(0)},
      {"content length 1", rec + 4, Be(1)},
      {"content past the end", rec + 4, Be(1000)},
      {"content length negative", rec + 4, Be(0x80000000u)},
      {"more parts than points", content + 36, Le(4)},
      {"no parts but points", content + 36, Le(0)},
      {"points but none counted", content + 40, Le(0)},
      {"huge point count", content + 40, Le(0x7FFFFFFF)},
      {"point count overflowing 32 bits", content + 40, Le(0xFFFFFFFF)},
      {"parts not increasing", content + 48, Le(0)},
      {"part start past the points", content + 48, Le(3)},
      {"NaN coordinate", content + 52 + 8, TBytes().D(nan).str()},
      {"infinite coordinate", content + 52 + 32, TBytes().D(INFINITY).str()},
      {"point Z without its Z", rec + 4, Be(10) + Le(kShpPointZ)},
      {"index before the header", 100, Be(10), true},
      {"index past the end", 100, Be(1000), true},
  };
  for (const TMalformed& c : cases) {
    SCOPED_TRACE(c.name);
    TFiles f = ValidLine();
    std::string& target = c.inShx ? f.shx : f.shp;
    // Every case must fit inside the file it changes, so no case grows it.
    ASSERT_LE(c.offset + c.bytes.size(), target.size());
    target.replace(c.offset, c.bytes.size(), c.bytes);
    EXPECT_THROW(ReadAll(f, 0), EShpError);
  }
  // Degrees that project to infinity on a map of kind 3.
  TFiles far = ValidLine();
  // 1e306 goes into the first point's Y; kind 0 keeps it unprojected, so only the conic kind
  // fails.
  far.shp.replace(content + 52 + 8, 8, TBytes().D(1e306).str());
  EXPECT_NO_THROW(ReadAll(far, 0));
  EXPECT_THROW(ReadAll(far, kCoordConic), EShpError);
  // The unbroken file reads.
  TReadResult r = ReadAll(ValidLine(), 0);
  ASSERT_EQ(r.objects.size(), 1u);
  // The two parts become two elements.
  EXPECT_EQ(r.objects[0]->elements.size(), 2u);
}

TEST_F(ShpGeometry, FileShorterOrLongerThanItsHeader) {
  // The header claims more than there is: records stop at the file's end;
  // a record cut off there is an error, not a read past the end.
  TFiles f = ValidLine();
  // The header now claims 5000 words, far beyond the one record.
  f.shp.replace(24, 4, Be(5000));
  // Without the index the reader stops at the real end of file.
  EXPECT_EQ(ReadAll(f, 0, false).objects.size(), 1u);
  // A second record header (number 2, 10 words) and only two content bytes: the record is cut off.
  f.shp += std::string("\0\0\0\x02\0\0\0\x0A\x01\0", 10);
  EXPECT_THROW(ReadAll(f, 0, false), EShpError);
  // Trailing bytes beyond the header's length are not records.
  TFiles g = ValidLine();
  // 40 bytes past the length the header gives.
  g.shp += std::string(40, '\xEE');
  EXPECT_EQ(ReadAll(g, 0, false).objects.size(), 1u);
  // The index names only the one record, so the result is the same with it.
  EXPECT_EQ(ReadAll(g, 0, true).objects.size(), 1u);
  // Shorter than a header at all.
  EXPECT_THROW(ReadAll({std::string(60, '\0'), ""}, 0, false), EShpError);
}

// A file cut at any byte reads the records that are whole before the cut and
// then ends (cut at a record's end) or raises (cut inside a record); the
// header still claims the whole length.
TEST_F(ShpGeometry, TruncatedAnywhere) {
  TFiles f;
  TWriteRun run;
  run.objects = {{'B', {{"", {{1, 2, 0}}}}},
                 {'L', {{"", Ring({{0, 0}, {1, 1}, {2, 0}})}}},
                 {'A', {{"P", Ring({{0, 0}, {0, 1}, {1, 1}, {0, 0}})}}}};
  Write(f, run);
  const std::vector<size_t> ends = {100 + 28, 100 + 28 + 8 + 44 + 4 + 48,
                                    100 + 28 + 8 + 44 + 4 + 48 + 8 + 44 + 4 + 64};
  ASSERT_EQ(ends.back(), f.shp.size());
  for (size_t cut = 100; cut <= f.shp.size(); ++cut) {
    SCOPED_TRACE(cut);
    // whole counts the records that end at or before the cut; a cut at 100 leaves only the header,
    // which is also a clean end.
    const size_t whole = static_cast<size_t>(
        std::count_if(ends.begin(), ends.end(), [cut](size_t end) { return end <= cut; }));
    const bool atBoundary = cut == 100 || std::find(ends.begin(), ends.end(), cut) != ends.end();
    for (bool useShx : {false, true}) {
      // The index is kept whole, so with it the reader also meets entries for records past the
      // cut.
      TFiles t{f.shp.substr(0, cut), f.shx};
      if (atBoundary) {
        EXPECT_EQ(ReadAll(t, 0, useShx).objects.size(), whole);
      } else {
        EXPECT_THROW(ReadAll(t, 0, useShx), EShpError);
      }
    }
  }
}

TEST_F(ShpGeometry, IndexLocatesRecordsAndOtherTypesAreSkipped) {
  TBytes body;
  body.LE(kShpPoint).D(1).D(2);
  TBytes shp;
  shp.Header(0, kShpPoint, 0, 0, 0, 0);
  shp.BE(1).BE(2).LE(kShpNull);                // 100: null
  // Type 8 makes no object, but its record is still counted and its shape type kept.
  shp.BE(2).BE(18).LE(8).D(0).D(0).D(0).D(0);  // 112: type 8, skipped
  shp.Raw("STRAY!");                           // 156: junk
  shp.BE(3).BE(10).Raw(body.str());            // 162: point
  std::string bytes = shp.str();
  StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, static_cast<uint32_t>(bytes.size() / 2));
  TBytes shx;
  // Header length 62 = 50 + three 4-word entries; offsets 50, 56 and 81 words are bytes 100, 112
  // and 162, so the six stray bytes at 156 are stepped over.
  shx.Header(62, kShpPoint, 0, 0, 0, 0).BE(50).BE(2).BE(56).BE(18).BE(81).BE(10);
  TReadResult r = ReadAll({bytes, shx.str()}, 0);
  ASSERT_EQ(r.objects.size(), 3u);
  EXPECT_FALSE(r.objects[0].has_value());
  EXPECT_FALSE(r.objects[1].has_value());
  // LastShape still reports the skipped record's type.
  EXPECT_EQ(r.shapes[1].type, 8);
  EXPECT_EQ(mini::ToString(*r.objects[2]), mini::ToString({'B', {{"", Ring({{1, 2}})}}}));
  EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2, 3}));
  // Without the index the stray bytes are read as a record header.
  EXPECT_THROW(ReadAll({bytes, ""}, 0, false), EShpError);
}

// Index entries must run forward without overlap: one record named many
// times (or a step back) would make one record many objects.
TEST_F(ShpGeometry, IndexThatRepeatsOrOverlapsRecordsIsRefused) {
  TBytes body;
  body.LE(kShpPoint).D(1).D(2);
  TBytes shp;
  shp.Header(0, kShpPoint, 0, 0, 0, 0);
  shp.BE(1).BE(10).Raw(body.str());  // 100
  shp.BE(2).BE(10).Raw(body.str());  // 128
  shp.BE(3).BE(10).Raw(body.str());  // 156
  std::string bytes = shp.str();
  StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, static_cast<uint32_t>(bytes.size() / 2));
  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;  // in words
    bool ok;
  };
  // Offsets in words: 50, 64 and 78 are bytes 100, 128 and 156; 55 is byte 110, inside the first
  // record.
  const Case cases[] = {
      {"in order", {50, 64, 78}, true},
      {"one record twice", {50, 50, 64}, false},
      {"a step back", {64, 50, 78}, false},
      {"into the previous record", {50, 55, 78}, false},
      {"many times the same record", std::vector<uint32_t>(2000, 50), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes shx;
    // Index length: the header and 4 words per entry.
    shx.Header(50 + 4 * uint32_t(c.offsets.size()), kShpPoint, 0, 0, 0, 0);
    for (uint32_t o : c.offsets) shx.BE(o).BE(10);
    if (c.ok) {
      EXPECT_EQ(ReadAll({bytes, shx.str()}, 0).objects.size(), 3u);
      continue;
    }
    try {
      ReadAll({bytes, shx.str()}, 0);
      ADD_FAILURE() << "no error";
    } catch (const EShpError& e) {
      EXPECT_STREQ(e.what(), "Index t.shx odkazuje na záznamy mimo pořadí nebo přes sebe");
    }
  }
}

// Multipoint records make no objects; the reader counts them for the import
// to report. An area ring of one or two points is refused.
TEST_F(ShpGeometry, MultipointsCountedAndShortRingsRefused) {
  TBytes point;
  point.LE(kShpPoint).D(1).D(2);
  TBytes shp;
  shp.Header(0, kShpPoint, 0, 0, 0, 0);
  shp.BE(1).BE(10).Raw(point.str());
  // Multipoint content: type 4, box 32, count 4 and one point 16 = 56 bytes, 28 words; the Z and M
  // versions add a 16-byte range and one 8-byte value, 40 words.
  shp.BE(2).BE(28).LE(kShpMultiPoint).Zeros(32).LE(1).D(5).D(6);
  shp.BE(3).BE(40).LE(kShpMultiPointZ).Zeros(32).LE(1).D(5).D(6).D(0).D(0).D(7);
  shp.BE(4).BE(40).LE(kShpMultiPointM).Zeros(32).LE(1).D(5).D(6).D(0).D(0).D(7);
  std::string bytes = shp.str();
  StoreBE32(reinterpret_cast<uint8_t*>(bytes.data()) + 24, static_cast<uint32_t>(bytes.size() / 2));
  {
    TBufStream stream(std::make_unique<TMemFile>(&bytes), "t.shp");
    TShpReader reader(stream, nullptr, 0);
    reader.ReadHeaders();
    TShpRecord rec;
    int objects = 0;
    while (reader.Next(rec)) objects += reader.ReadObject(rec) ? 1 : 0;
    EXPECT_EQ(objects, 1);
    // Each multipoint record is counted, whichever of the three types it has.
    EXPECT_EQ(reader.SkippedMultiPoints(), 3);
  }
  for (uint32_t points : {1u, 2u, 3u}) {
    SCOPED_TRACE(points);
    TBytes area;
    // One part starting at point 0, with points (i, i²); three points pass even though the ring is
    // not closed.
    area.LE(kShpPolygon).Zeros(32).LE(1).LE(points).LE(0);
    for (uint32_t i = 0; i < points; ++i) area.D(i).D(i * i);
    TBytes file;
    file.Header(0, kShpPolygon, 0, 0, 0, 0).BE(1).BE(uint32_t(area.size() / 2)).Raw(area.str());
    std::string b = file.str();
    StoreBE32(reinterpret_cast<uint8_t*>(b.data()) + 24, static_cast<uint32_t>(b.size() / 2));
    if (points == 3) {
      EXPECT_EQ(ReadAll({b, ""}, 0, false).objects.size(), 1u);
      continue;
    }
    try {
      ReadAll({b, ""}, 0, false);
      ADD_FAILURE() << "no error";
    } catch (const EShpError& e) {
      EXPECT_STREQ(e.what(), "Plocha záznamu 1 má obvod z méně než tří bodů");
    }
  }
}

TEST_F(ShpGeometry, AppendingNeedsBothFiles) {
  // Real files are needed because Open takes paths; the name carries the process id.
  const std::string base =
      (std::filesystem::temp_directory_path() / ("paz_shp_append_" + std::to_string(::getpid())))
          .string();
  {
    auto w = TShpWriter::Open(base + ".shp", base + ".shx", 0, false);
    w->WriteObject(mini::MakeObj({'B', {{"", {{1, 2, 0}}}}}).get(), 'B');
    // One point record: 100 header bytes and 28 of record, the 128 checked below.
    w->Finish(nullptr, ComPtr<IMap>(MakeCom<mini::TMiniMap>(0, 0, 0, 1, 1).get()).get());
  }
  std::filesystem::remove(base + ".shx");
  try {
    // With append, the missing index makes Open fail when it tries to open the .shx.
    TShpWriter::Open(base + ".shp", base + ".shx", 0, true);
    ADD_FAILURE() << "no error";
  } catch (const EBufStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + base + ".shx");
  }
  // The .shp is left as it was.
  EXPECT_EQ(std::filesystem::file_size(base + ".shp"), 128u);
  std::filesystem::remove(base + ".shp");
}

TEST_F(ShpGeometry, FullDiskSurfacesAtFinish) {
  std::string shp, shx;
  // The .shp may grow to 150 bytes, room for the header and one 28-byte record; the ten points
  // need 100 + 10 × 28 = 380.
  TShpWriter w(MemStream(&shp, "t.shp", 150), MemStream(&shx, "t.shx"), 0, false);
  for (int i = 0; i < 10; ++i)
    w.WriteObject(mini::MakeObj({'B', {{"", {{1.0 * i, 2, 0}}}}}).get(), 'B');
  ComPtr<IMap> map(MakeCom<mini::TMiniMap>(0, 0, 0, 1, 1).get());
  try {
    w.Finish(nullptr, map.get());
    FAIL() << "no error";
  } catch (const EBufStreamError& e) {
    EXPECT_STREQ(e.what(), "Disk je plný");
  }
}

}  // namespace
}  // namespace paz
