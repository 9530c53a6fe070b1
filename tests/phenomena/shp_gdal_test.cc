// Interop with GDAL's command-line tools: shapefiles written here are read by
// ogrinfo with the same geometries, and shapefiles that ogr2ogr writes are
// read here with the same geometries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "MiniHost.h"
#include "TestHost.h"
#include "phenomena/ShpGeometry.h"

namespace paz {
namespace {

namespace fs = std::filesystem;
using mini::TElementData;
using mini::TObjData;
using mini::TVertex;

// Runs the command through the shell with stderr folded into stdout, so the returned text holds
// the tools' messages too, and reads it in 4096-byte chunks until end of file. The status is what
// pclose returns, a wait status that is 0 only on a normal exit with code 0. When popen fails the
// text is empty and *status keeps the value the caller set.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

// Both tools must answer --version with status 0; the -1 start values mean a command that could
// not even be started counts as missing.
bool HaveGdal() {
  int rc = -1;
  RunCommand("ogrinfo --version", &rc);
  int rc2 = -1;
  RunCommand("ogr2ogr --version", &rc2);
  return rc == 0 && rc2 == 0;
}

// Two-dimensional vertices get z 0, the value the reader gives to records without Z.
std::vector<TVertex> Pts(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<TVertex> v;
  for (auto [x, y] : xy) v.push_back({x, y, 0});
  return v;
}
std::vector<TVertex> PtsZ(std::initializer_list<std::array<double, 3>> xyz) {
  std::vector<TVertex> v;
  for (auto [x, y, z] : xyz) v.push_back({x, y, z});
  return v;
}

// Host classes are registered once for the suite. Each test gets its own temporary directory,
// named by process id and test name, so concurrent runs and the two tests never share files, and
// TearDown removes it with every shapefile in it.
class ShpGdal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testhost::Register(); }
  void SetUp() override {
    // ./run test installs them (gdal-bin): their absence fails the test.
    ASSERT_TRUE(HaveGdal()) << "GDAL's ogrinfo/ogr2ogr are missing";
    dir_ = fs::temp_directory_path() /
           ("paz_shp_gdal_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // dir_ stays empty when the GDAL check in SetUp fails before it is set, and then there is
    // nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The geometry lines of ogrinfo's listing, in feature order.
std::vector<std::string> OgrGeometries(const std::string& listing) {
  // ogrinfo prints each feature's geometry as WKT on a line indented by two spaces; group 1 keeps
  // the WKT without trailing space, and attribute lines, which do not start with a geometry
  // keyword, are passed over.
  static const std::regex geometry(R"(^  ((MULTI)?(POINT|LINESTRING|POLYGON)( Z)? \(.*\))\s*$)");
  std::vector<std::string> out;
  std::istringstream in(listing);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, geometry)) out.push_back(m[1]);
  return out;
}

TEST_F(ShpGdal, OgrinfoReadsWhatIsWrittenHere) {
  struct Case {
    const char* name;
    int32_t kind;
    TObjData object;
    const char* wkt;
  };
  // kind is the coordinate kind of the writer and the map; wkt is how ogrinfo should print each
  // record. The negated kind flips both signs, the shifted kind moves X from 3000000 back to 0,
  // and the host's hole comes out of the file in reverse order.
  const Case cases[] = {
      {"point", 0, {'B', {{"", Pts({{100.5, -200.25}})}}}, "POINT (100.5 -200.25)"},
      {"negated point", kCoordNegated, {'B', {{"", Pts({{100, 200}})}}}, "POINT (-100 -200)"},
      {"shifted line",
       kCoordShifted,
       {'L', {{"", Pts({{3000000, 0}, {3000001, 1}, {3000002, 0}})}}},
       "LINESTRING (0 0,1 1,2 0)"},
      {"two-part line",
       0,
       {'L', {{"", Pts({{0, 0}, {1, 1}})}, {"", Pts({{5, 5}, {6, 7}, {8, 9}})}}},
       "MULTILINESTRING ((0 0,1 1),(5 5,6 7,8 9))"},
      {"area with a hole",
       0,
       {'A',
        {{"P", Pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})},
         {"L", Pts({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}})}}},
       "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))"},
      {"two areas",
       0,
       {'A',
        {{"P", Pts({{0, 0}, {0, 1}, {1, 1}, {0, 0}})},
         {"P", Pts({{5, 5}, {5, 6}, {6, 6}, {5, 5}})}}},
       "MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = (dir_ / "out").string();
    {
      // The writer lives only in this block, so it is destroyed before ogrinfo opens the files.
      auto w = TShpWriter::Open(base + ".shp", base + ".shx", c.kind, false);
      // Two records, so that the second is found through offsets too.
      w->WriteObject(mini::MakeObj(c.object).get(), c.object.kind);
      w->WriteObject(mini::MakeObj(c.object).get(), c.object.kind);
      // The map frame (0,0)-(1,1) is given in the case's kind; no selection is passed to Finish.
      ComPtr<IMap> map(MakeCom<mini::TMiniMap>(c.kind, 0, 0, 1, 1).get());
      w->Finish(nullptr, map.get());
    }
    int rc = -1;
    // -ro opens read-only, -al lists every layer with its features, -q leaves out the layer
    // summary; single quotes keep the path one shell word.
    const std::string listing = RunCommand("ogrinfo -ro -al -q '" + base + ".shp'", &rc);
    EXPECT_EQ(rc, 0) << listing;
    EXPECT_EQ(OgrGeometries(listing), (std::vector<std::string>{c.wkt, c.wkt})) << listing;
    // ogrinfo can report trouble in its output and still exit with 0, so any ERROR text fails the
    // case as well.
    EXPECT_EQ(listing.find("ERROR"), std::string::npos) << listing;
  }
}

TEST_F(ShpGdal, ReadsWhatOgr2ogrWrites) {
  struct Case {
    const char* name;
    const char* layerType;  // ogr2ogr -nlt
    std::vector<const char*> wkt;
    std::vector<TObjData> expected;
  };
  // layerType goes to ogr2ogr's -nlt to fix the shapefile's shape type; wkt gives one CSV row, and
  // so one record, per string, and expected holds the host objects read from them in the same
  // order.
  const Case cases[] = {
      {"points",
       "POINT",
       {"POINT (1.5 2.25)", "POINT (-3 4)"},
       {{'B', {{"", Pts({{1.5, 2.25}})}}}, {'B', {{"", Pts({{-3, 4}})}}}}},
      {"lines",
       "MULTILINESTRING",
       {"LINESTRING (0 0,1 1,2 0)", "MULTILINESTRING ((0 0,1 1),(5 5,6 7,8 9))"},
       {{'L', {{"", Pts({{0, 0}, {1, 1}, {2, 0}})}}},
        {'L', {{"", Pts({{0, 0}, {1, 1}})}, {"", Pts({{5, 5}, {6, 7}, {8, 9}})}}}}},
      // Rings come back clockwise: the hole as "L", a ring given
      // counter-clockwise as "P".
      {"polygons",
       "MULTIPOLYGON",
       {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))",
        "POLYGON ((20 0,30 10,20 10,20 0))",
        "MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))"},
       {{'A',
         {{"P", Pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})},
          {"L", Pts({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}})}}},
        {'A', {{"P", Pts({{20, 0}, {20, 10}, {30, 10}, {20, 0}})}}},
        {'A',
         {{"P", Pts({{0, 0}, {0, 1}, {1, 1}, {0, 0}})},
          {"P", Pts({{5, 5}, {5, 6}, {6, 6}, {5, 5}})}}}}},
      {"points with heights",
       "POINTZ",
       {"POINT Z (1 2 3.123456)"},
       {{'B', {{"", PtsZ({{1, 2, 3.1235}})}}}}},
      {"lines with heights",
       "LINESTRINGZ",
       {"LINESTRING Z (0 0 1,1 1 2,2 0 3.5)"},
       {{'L', {{"", PtsZ({{0, 0, 1}, {1, 1, 2}, {2, 0, 3.5}})}}}}},
      {"polygons with heights",
       "POLYGONZ",
       {"POLYGON Z ((0 0 1,0 4 2,4 4 3,0 0 1))"},
       {{'A', {{"P", PtsZ({{0, 0, 1}, {0, 4, 2}, {4, 4, 3}, {0, 0, 1}})}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path csv = dir_ / "in.csv";
    {
      // GDAL's CSV driver takes the column named WKT as the geometry; n only gives each row an
      // attribute. The WKT is quoted because it contains commas.
      std::ofstream out(csv);
      out << "WKT,n\n";
      int n = 0;
      for (const char* w : c.wkt) out << '"' << w << "\"," << ++n << "\n";
    }
    const std::string base = (dir_ / "fromgdal").string();
    int rc = -1;
    std::string log =
        RunCommand("ogr2ogr -overwrite -f 'ESRI Shapefile' -nlt " + std::string(c.layerType) +
                       " '" + base + ".shp' '" + csv.string() + "'",
                   &rc);
    ASSERT_EQ(rc, 0) << log;

    // Each file is read once through the .shx offsets and once record after record from the .shp
    // alone; both must give the expected objects.
    for (bool useShx : {true, false}) {
      SCOPED_TRACE(useShx ? "with .shx" : "without .shx");
      TBufStream shp(base + ".shp", kFmOpenRead | kFmShareDenyWrite);
      std::unique_ptr<TBufStream> shx;
      if (useShx) shx = std::make_unique<TBufStream>(base + ".shx", kFmOpenRead);
      TShpReader reader(shp, shx.get(), 0);
      TShpFileHeader header = reader.ReadHeaders();
      // The header's length in 16-bit words must match the size of the file GDAL wrote.
      EXPECT_EQ(uint64_t{header.fileLengthWords} * 2, fs::file_size(base + ".shp"));
      std::vector<std::string> got;
      TShpRecord rec;
      while (reader.Next(rec)) {
        ComPtr<Obj> obj = reader.ReadObject(rec);
        ASSERT_TRUE(obj);
        got.push_back(mini::ToString(mini::Dump(obj.get())));
      }
      std::vector<std::string> expected;
      for (const TObjData& d : c.expected) expected.push_back(mini::ToString(d));
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
}  // namespace paz
