// Shapefiles written by GDAL's ogr2ogr import with their geometry and their
// values: points, lines, areas with holes and several parts, the 3D kinds,
// text in UTF-8 named by a .cpg or in a code page named by the language
// driver byte, NULL values and dates.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

#include "ImportFixture.h"

namespace paz::test {
namespace {

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  *status = ::pclose(p);
  return out;
}

using TVertices = std::vector<refhost::TVertex>;

struct TGdalCase {
  const char* name;
  const char* jev;
  TStorage storage;
  const char* csv;        // with a WKT column first
  const char* csvt;       // the column types
  const char* options;    // further ogr2ogr options
  bool dropCpg;           // the code page only in the language driver byte
  int languageDriver;     // the byte the file must carry, -1: any
  const char* rows;       // "NAZEV|TYP|DATUM|STAV_ID" per row, ";" between rows
  // Elements of the last object: kind and vertices.
  std::vector<std::pair<std::string, TVertices>> lastObject;
};

const TGdalCase kCases[] = {
    {"PointsWithNullsAndDates", "ObceB", TStorage::MapDatabase,
     "WKT,NAZEV,TYP,DATUM,STAV_ID\n"
     "\"POINT (10.5 20.25)\",Plzeň,obec,2024/03/01,1\n"
     "\"POINT (-3 4)\",,,,\n",
     "\"WKT\",\"String(40)\",\"String(10)\",\"Date\",\"Integer(1)\"", "-lco ENCODING=UTF-8", false,
     -1, "Plzeň|obec|1.3.2024|1;|||", {{"", {{-3, 4, 0}}}}},
    {"LinesUtf8ByCpg", "SilniceL", TStorage::MapDatabase,
     "WKT,NAZEV\n"
     "\"LINESTRING (0 0,10 0,10 10)\",Říčany – Ελλάδα\n",
     "\"WKT\",\"String(40)\"", "-lco ENCODING=UTF-8", false, -1, "Říčany – Ελλάδα|||",
     {{"", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}}}},
    {"MultiLineInDBaseStorage", "SilniceL", TStorage::DBase,
     "WKT,NAZEV\n"
     "\"MULTILINESTRING ((0 0,1 1),(5 5,6 5,7 7))\",Žďár\n",
     "\"WKT\",\"String(40)\"", "-lco ENCODING=UTF-8", false, -1, "Žďár|||",
     {{"", {{0, 0, 0}, {1, 1, 0}}}, {"", {{5, 5, 0}, {6, 5, 0}, {7, 7, 0}}}}},
    {"Cp1250ByLanguageDriver", "SilniceL", TStorage::DBase,
     "WKT,NAZEV\n\"LINESTRING (0 0,1 1)\",Kůň úpěl ďábelské ódy\n", "\"WKT\",\"String(40)\"",
     "-lco ENCODING=LDID/200", true, 0xC8, "Kůň úpěl ďábelské ódy|||",
     {{"", {{0, 0, 0}, {1, 1, 0}}}}},
    {"Cp852ByLanguageDriver", "SilniceL", TStorage::DBase,
     "WKT,NAZEV\n\"LINESTRING (0 0,1 1)\",Kůň úpěl ďábelské ódy\n", "\"WKT\",\"String(40)\"",
     "-lco ENCODING=LDID/100", true, 0x64, "Kůň úpěl ďábelské ódy|||",
     {{"", {{0, 0, 0}, {1, 1, 0}}}}},
    // Rings: outer ones as the shapefile keeps them (clockwise), holes turned
    // clockwise and marked as lines of the area.
    {"PolygonsWithHolesAndParts", "VodaP", TStorage::MapDatabase,
     "WKT,NAZEV\n"
     "\"MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2)),"
     "((20 20,20 30,30 30,20 20)))\",Rybníky\n",
     "\"WKT\",\"String(40)\"", "-lco ENCODING=UTF-8", false, -1, "Rybníky|||",
     {{"P", {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}},
      {"L", {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}, {2, 2, 0}}},
      {"P", {{20, 20, 0}, {20, 30, 0}, {30, 30, 0}, {20, 20, 0}}}}},
    {"PointsZ", "ObceB", TStorage::MapDatabase,
     "WKT,NAZEV\n\"POINT Z (1 2 3.5)\",Vrch\n", "\"WKT\",\"String(40)\"",
     "-lco ENCODING=UTF-8", false, -1, "Vrch|||", {{"", {{1, 2, 3.5}}}}},
    {"LinesZ", "SilniceL", TStorage::MapDatabase,
     "WKT,NAZEV\n\"LINESTRING Z (0 0 100,3 4 101.25)\",Stoupání\n", "\"WKT\",\"String(40)\"",
     "-lco ENCODING=UTF-8", false, -1, "Stoupání|||", {{"", {{0, 0, 100}, {3, 4, 101.25}}}}},
    {"PolygonsZ", "VodaP", TStorage::DBase,
     "WKT,NAZEV\n\"POLYGON Z ((0 0 5,0 1 5,1 1 6,0 0 5))\",Nádrž\n", "\"WKT\",\"String(40)\"",
     "-lco ENCODING=UTF-8", false, -1, "Nádrž|||",
     {{"P", {{0, 0, 5}, {0, 1, 5}, {1, 1, 6}, {0, 0, 5}}}}},
};

int LayerOf(const std::string& jev) {
  return jev == "SilniceL" ? 201 : jev == "VodaP" ? 801 : 301;
}

class ImportGdal : public TImportTest, public ::testing::WithParamInterface<TGdalCase> {};

TEST_P(ImportGdal, ImportsGeometryAndValues) {
  const TGdalCase& c = GetParam();
  int status = -1;
  RunCommand("ogr2ogr --version", &status);
  // ./run test installs gdal-bin: its absence fails the test.
  ASSERT_EQ(status, 0) << "ogr2ogr is missing";

  MakeWorkspace(c.storage);
  const std::string in = src_ / "in.csv";
  WriteFile(in, c.csv);
  WriteFile(src_ / "in.csvt", c.csvt);
  const std::string base = src_ / c.jev;
  const std::string out = RunCommand("ogr2ogr -f \"ESRI Shapefile\" " + std::string(c.options) +
                                         " '" + base + ".shp' '" + in + "'",
                                     &status);
  ASSERT_EQ(status, 0) << out;
  if (c.dropCpg) std::filesystem::remove(base + ".cpg");
  if (c.languageDriver >= 0) {
    const std::string dbf = ReadFile(base + ".dbf");
    ASSERT_GT(dbf.size(), 29u);
    ASSERT_EQ(static_cast<unsigned char>(dbf[29]), c.languageDriver);
  }

  const int layer = LayerOf(c.jev);
  const size_t before = LayerObjects(layer).size();
  auto dlg = ImportDialog(c.jev, src_.path());
  backend_.OnForm("DbfToJevDlg", {{"press", "OKBtn"}}, /*persistent=*/true);
  AnswerPreview("Ne");
  dlg->BtnClick(dlg->Btn);
  EXPECT_TRUE(ErrorTexts().empty()) << ErrorTexts()[0];

  const std::string rows = Rows(TableConnection(), "select [NAZEV], [TYP], [DATUM], [STAV_ID] from " +
                                                       TableSqlName(Spec(c.jev)) + " order by [ID]");
  EXPECT_EQ(rows, c.rows);
  const auto objects = LayerObjects(layer);
  ASSERT_EQ(objects.size(), before + static_cast<size_t>(dlg->Count));
  const refhost::THostObject* last = objects.back();
  std::vector<std::pair<std::string, TVertices>> elements;
  for (const auto& e : last->elements())
    elements.push_back({e->kind, TVertices(e->points.begin(), e->points.end())});
  EXPECT_EQ(elements, c.lastObject);
}

INSTANTIATE_TEST_SUITE_P(Gdal, ImportGdal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace paz::test
