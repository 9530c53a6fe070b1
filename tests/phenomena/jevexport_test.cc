// Export of phenomena to shapefiles through the dialog's operations, on the
// reference host, in both storage kinds; the files checked byte-wise with the
// module's reader and, for interop, with GDAL's ogrinfo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "TestDir.h"
#include "data/BStream.h"
#include "db/dbase/DbfFile.h"
#include "phenomena/JevFixture.h"
#include "phenomena/JevMain.h"
#include "phenomena/ShpGeometry.h"
#include "platform/FileNames.h"

namespace paz {
namespace {

namespace fs = std::filesystem;
using test::TJevSpec;
using test::TStorage;
using TVertex = refhost::TVertex;

// What a shapefile holds, read back with the module's own reader and the
// database layer's dBase reader.
struct TShapefile {
  TShpFileHeader header;
  std::vector<int32_t> numbers;         // record numbers in file order
  std::vector<TShpShape> shapes;        // geometry as stored
  std::vector<std::string> rows;        // .dbf rows, values joined by "|"
  std::string cpg;                      // the .cpg sidecar's text
  uint64_t shpSize = 0, shxSize = 0;
};

std::string Joined(const std::vector<db::TValue>& values, const db::TDbfFile& f,
                   const std::vector<std::string>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    const int k = f.FieldIndex(columns[i]);
    if (i) out += "|";
    if (k < 0) {
      out += "?";
      continue;
    }
    const db::TValue& v = values[static_cast<size_t>(k)];
    if (const auto* s = std::get_if<std::string>(&v)) out += *s;
    else if (const auto* n = std::get_if<int64_t>(&v)) out += std::to_string(*n);
    else if (const auto* d = std::get_if<double>(&v)) {
      std::ostringstream o;
      o << *d;
      out += o.str();
    }
  }
  return out;
}

TShapefile ReadShapefile(const std::string& base, const std::vector<std::string>& columns) {
  TShapefile out;
  TBufStream shp(base + ".shp", kFmOpenRead);
  TBufStream shx(base + ".shx", kFmOpenRead);
  out.shpSize = static_cast<uint64_t>(shp.Size());
  out.shxSize = static_cast<uint64_t>(shx.Size());
  TShpReader reader(shp, &shx, 0);
  out.header = reader.ReadHeaders();
  TShpRecord rec;
  while (reader.Next(rec)) {
    out.numbers.push_back(rec.number);
    reader.ReadShape(rec);
    out.shapes.push_back(reader.LastShape());
    reader.Skip(rec);
  }
  auto dbf = db::TDbfFile::Open(base + ".dbf", db::TDbfAccess::ReadOnly);
  std::vector<db::TValue> values;
  for (uint32_t r = 0; r < dbf->RecordCount(); ++r) {
    dbf->ReadRecord(r, values);
    out.rows.push_back(Joined(values, *dbf, columns));
  }
  if (FileExists(base + ".cpg")) out.cpg = test::ReadFile(base + ".cpg");
  return out;
}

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

// What ogrinfo -al lists of a layer: feature count, and per feature its
// attributes as "NAME = value" lines and its geometry with coordinates at
// four decimals.
struct TOgrLayer {
  int featureCount = -1;
  std::vector<int> fids;
  std::vector<std::map<std::string, std::string>> attributes;
  std::vector<std::string> geometries;
};

std::string Wkt4(const std::string& wkt) {
  static const std::regex number(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)");
  std::string out;
  auto begin = std::sregex_iterator(wkt.begin(), wkt.end(), number);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += wkt.substr(last, static_cast<size_t>(it->position()) - last);
    char buf[64];
    double v = std::stod(it->str());
    std::snprintf(buf, sizeof buf, "%.4f", v == 0 ? 0.0 : v);
    out += buf;
    last = static_cast<size_t>(it->position() + it->length());
  }
  return out + wkt.substr(last);
}

TOgrLayer OgrInfo(const std::string& shpPath) {
  int status = -1;
  const std::string listing = RunCommand("ogrinfo -ro -al \"" + shpPath + "\"", &status);
  EXPECT_EQ(status, 0) << "ogrinfo failed (is GDAL installed?):\n" << listing;
  TOgrLayer layer;
  static const std::regex count(R"(^Feature Count: (\d+)\s*$)");
  static const std::regex feature(R"(^OGRFeature\(.*\):(\d+)\s*$)");
  static const std::regex attribute(R"(^  (\w+) \([^)]*\) = (.*)$)");
  static const std::regex geometry(R"(^  ((MULTI)?(POINT|LINESTRING|POLYGON) .*)$)");
  std::istringstream in(listing);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, count)) {
      layer.featureCount = std::stoi(m[1]);
    } else if (std::regex_match(line, m, feature)) {
      layer.fids.push_back(std::stoi(m[1]));
      layer.attributes.emplace_back();
    } else if (!layer.attributes.empty() && std::regex_match(line, m, attribute)) {
      layer.attributes.back()[m[1]] = m[2];
    } else if (!layer.attributes.empty() && std::regex_match(line, m, geometry)) {
      layer.geometries.push_back(Wkt4(m[1]));
    }
  }
  return layer;
}

class JevExportTest : public test::TJevStorageTest {
 protected:
  void MakeExportWorkspace(std::vector<TJevSpec> jevy = test::StandardCatalogue()) {
    MakeWorkspace(GetParam(), std::move(jevy));
    target_ = (dir_ / "Export") + "/";
    fs::create_directories(target_);
    nextId_ = static_cast<int32_t>(objects_.size());
    backend_.OnMessageType(TMsgDlgType::mtInformation, "OK", /*persistent=*/true);
  }

  // A new object in the map layer, selected; with a row in its phenomenon's
  // table when name is given.
  refhost::THostObject* AddObject(int layer, char kind,
                                  std::vector<std::pair<std::string, std::vector<TVertex>>> elements,
                                  std::optional<std::string> name = std::nullopt) {
    auto o = refhost::THostObject::Create(kind);
    for (auto& [k, pts] : elements) o->AddElement(k, pts);
    o->set_id(++nextId_);
    map_->AddLayer(layer).Insert(o.get());
    map_->set_last_id(nextId_);
    view_->selection().Select(o.get());
    objects_.push_back(o);
    if (name) AddRow(layer, nextId_, *name);
    return o.get();
  }

  // A row of the phenomenon of the layer for object id (the table made
  // first when it does not exist).
  void AddRow(int layer, int32_t id, const std::string& name) {
    const TJevSpec* spec = nullptr;
    for (const TJevSpec& j : jevy_)
      if (j.Vrstva == layer) spec = &j;
    ASSERT_NE(spec, nullptr);
    {
      auto dlg = NewDialog();
      ASSERT_TRUE(dlg->Init(view_, "Vložení jevu", false));
      Choose(*dlg, spec->Jev);
      ASSERT_TRUE(dlg->OpenJevTable(true));
    }
    db::ExecuteSql(TableConnection(),
                   "insert into " + TableSqlName(*spec) +
                       " ([ID], [NAZEV], [STAV_ID], [JEV_ID], [VYHL_ID], [ENTITA_ID]) values (" +
                       std::to_string(id) + ", " + SqlText(name) + ", 2, 7, \"99\", \"stale\")");
  }

  ComPtr<SelectedObjects> Selection() {
    ComPtr<SelectedObjects> s;
    view_->GetSelectedObjects(s.out());
    return s;
  }

  // The export dialog with a phenomenon chosen and the target typed in.
  std::unique_ptr<TJevyDlg> ExportDialog(const std::string& jev, const std::string& dir) {
    auto dlg = RoleDialog(TJevyRole::Export, "Export jevů (SHP)", true);
    Choose(*dlg, jev);
    dlg->Dir.SetText(DelBackslash(dir));
    return dlg;
  }

  // Exports the phenomenon as "OK" does.
  void Export(const std::string& jev, const std::string& dir) {
    auto dlg = ExportDialog(jev, dir);
    dlg->Btn.SetEnabled(true);
    dlg->ExportJev(true, Selection().get(), AddBackslash(DelBackslash(dir)));
  }

  std::vector<std::string> InfoTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "information") texts.push_back(r.Text);
    return texts;
  }
  std::vector<std::string> QuestionTexts() const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == "confirmation") texts.push_back(r.Text);
    return texts;
  }

  std::string target_;
  int32_t nextId_ = 0;
};

const std::vector<std::string> kColumns = {"ID", "NAZEV", "JEV_ID", "ENTITA_ID", "PASPORT_ID",
                                           "SHAPE_LENG"};

// Ten selected objects of which four are lines with rows of the line
// phenomenon: a fifth line has no row, a line of another phenomenon's layer
// has no row in this table, points and areas have another type letter.
TEST_P(JevExportTest, FourOfTenObjectsAreExported) {
  HostCompany = "Obec Březina";
  MakeExportWorkspace();
  view_->selection().Clear();
  std::vector<int32_t> exported;
  for (int i = 0; i < 4; ++i) {
    AddObject(201, 'L', {{"", {{0, 0, 0}, {3.0 + i, 4, 0}}}}, "Silnice č. " + std::to_string(i));
    exported.push_back(nextId_);
  }
  AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 1, 0}}}});
  AddObject(202, 'L', {{"", {{0, 0, 0}, {1, 2, 0}}}});
  AddObject(301, 'B', {{"", {{5, 5, 0}}}}, "Obec");
  AddObject(301, 'B', {{"", {{6, 6, 0}}}});
  AddObject(801, 'A', {{"P", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}}}}, "Rybník");
  AddObject(801, 'A', {{"P", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {0, 0, 0}}}});
  ASSERT_EQ(view_->selection().items().size(), 10u);

  Export("SilniceL", target_);
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet exportovaných jevů: 4."});
  const TShapefile f = ReadShapefile(target_ + "SilniceL", kColumns);
  EXPECT_EQ(f.numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(f.header.shapeType, kShpPolyline);
  EXPECT_EQ(f.header.fileLengthWords * 2, f.shpSize);
  ASSERT_EQ(f.shapes.size(), 4u);
  EXPECT_EQ(f.shapes[3].xy, (std::vector<double>{0, 0, 6, 4}));
  // The rows carry the renewed system columns: JEV_ID kept, ENTITA_ID from
  // it with STAV_ID and the line digit, PASPORT_ID the object, the length.
  const std::string id0 = std::to_string(exported[0]);
  EXPECT_EQ(f.rows[0], id0 + "|Silnice č. 0|7|722|" + id0 + "|5");
  EXPECT_EQ(f.rows.size(), 4u);
  EXPECT_EQ(f.cpg, "1250");
  // ... and so does the phenomenon table.
  EXPECT_EQ(test::Rows(TableConnection(), "select ENTITA_ID, META_ID, SHAPE_LENG from " +
                                              TableSqlName(Spec("SilniceL")) +
                                              " where ID = " + id0),
            "722|Obec Březina|5");
  HostCompany.clear();
}

// Exported three times into the same directory, answering No: the records
// continue 1..n, the headers follow the lengths and GDAL reads all of them,
// geometry and Czech text included.
TEST_P(JevExportTest, AppendingContinuesTheRecordsAndGdalReadsThem) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(201, 'L', {{"", {{0, 0, 0}, {10.5, 0, 0}, {10.5, 7.25, 0}}}}, "Žluťoučká");
  AddObject(201, 'L', {{"", {{1, 1, 0}, {2, 2, 0}}}, {"", {{5, 5, 0}, {6, 7, 0}}}}, "Příčná");
  backend_.OnMessage("Soubor již existuje. Přepsat?", "&Ne", /*persistent=*/true);
  for (int run = 0; run < 3; ++run) Export("SilniceL", target_);
  EXPECT_EQ(QuestionTexts().size(), 2u);
  EXPECT_EQ(QuestionTexts()[0], ResolveFileCase(target_ + "SilniceL.dbf") +
                                    "\r\nSoubor již existuje. Přepsat?");

  const TShapefile f = ReadShapefile(target_ + "SilniceL", {"NAZEV"});
  EXPECT_EQ(f.numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.header.fileLengthWords * 2, f.shpSize);
  EXPECT_EQ(f.shxSize, 100u + 6 * 8);
  EXPECT_EQ(f.rows, (std::vector<std::string>{"Žluťoučká", "Příčná", "Žluťoučká", "Příčná",
                                               "Žluťoučká", "Příčná"}));

  const TOgrLayer ogr = OgrInfo(target_ + "SilniceL.shp");
  EXPECT_EQ(ogr.featureCount, 6);
  EXPECT_EQ(ogr.fids, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(ogr.geometries.size(), 6u);
  for (int i = 0; i < 6; i += 2) {
    EXPECT_EQ(ogr.geometries[i], "LINESTRING (0.0000 0.0000,10.5000 0.0000,10.5000 7.2500)");
    EXPECT_EQ(ogr.geometries[i + 1],
              "MULTILINESTRING ((1.0000 1.0000,2.0000 2.0000),(5.0000 5.0000,6.0000 7.0000))");
    EXPECT_EQ(ogr.attributes[i].at("NAZEV"), "Žluťoučká");
    EXPECT_EQ(ogr.attributes[i + 1].at("NAZEV"), "Příčná");
  }
}

// Every kind of geometry and attribute GDAL must read as written: a point, a
// line, an area with a hole; text, numbers, a date.
TEST_P(JevExportTest, GdalReadsEveryGeometryAndAttribute) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(301, 'B', {{"", {{-12.5, 1000000.125, 0}}}}, "Lhota u Příbramě");
  AddObject(801, 'A',
            {{"P", {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}},
             {"L", {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}, {2, 2, 0}}}},
            "Rybník Ďáblík");
  {
    db::TDataSet table;
    table.SetConnectionString(TableConnection());
    table.SetCommandText("select * from " + TableSqlName(Spec("VodaP")));
    table.Open();
    table.Edit();
    table.FieldByName("DATUM").SetAsString("15.3.2024");
    table.FieldByName("TYP").SetAsString("nádrž");
    table.Post();
  }
  struct TCase {
    std::string jev;
    std::string wkt;
    std::map<std::string, std::string> attributes;
  };
  const std::vector<TCase> cases = {
      {"ObceB", "POINT (-12.5000 1000000.1250)", {{"NAZEV", "Lhota u Příbramě"}}},
      {"VodaP",
       "POLYGON ((0.0000 0.0000,0.0000 10.0000,10.0000 10.0000,10.0000 0.0000,0.0000 0.0000),"
       "(2.0000 2.0000,4.0000 2.0000,4.0000 4.0000,2.0000 4.0000,2.0000 2.0000))",
       {{"NAZEV", "Rybník Ďáblík"},
        {"TYP", "nádrž"},
        {"DATUM", "2024/03/15"},
        {"SHAPE_AREA", "96.0000"},
        {"SHAPE_LENG", "48.0000"},
        {"ENTITA_ID", "723"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.jev);
    Export(c.jev, target_);
    const TOgrLayer ogr = OgrInfo(target_ + c.jev + ".shp");
    EXPECT_EQ(ogr.featureCount, 1);
    EXPECT_EQ(ogr.geometries, std::vector<std::string>{c.wkt});
    ASSERT_EQ(ogr.attributes.size(), 1u);
    for (const auto& [name, value] : c.attributes)
      EXPECT_EQ(ogr.attributes[0].count(name) ? ogr.attributes[0].at(name) : "(missing)", value)
          << name;
  }
}

// An export without a record leaves a shapefile that readers open, and a
// later export appends to it.
TEST_P(JevExportTest, EmptyExportLeavesAValidShapefileThatTakesAppends) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(801, 'A', {{"P", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}}}}, "Tůň");
  // A phenomenon without a table has nothing to export and writes nothing.
  Export("CyklaL", target_);
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet exportovaných jevů: 0."});
  EXPECT_FALSE(FileExists(target_ + "CyklaL.dbf"));
  EXPECT_FALSE(FileExists(target_ + "CyklaL.shp"));

  AddRow(201, 999, "bez objektu");
  Export("SilniceL", target_);  // no line among the selection
  EXPECT_EQ(InfoTexts().back(), "Počet exportovaných jevů: 0.");
  EXPECT_EQ(fs::file_size(target_ + "SilniceL.shp"), 100u);
  EXPECT_EQ(fs::file_size(target_ + "SilniceL.shx"), 100u);
  TOgrLayer ogr = OgrInfo(target_ + "SilniceL.shp");
  EXPECT_EQ(ogr.featureCount, 0);

  AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "Polní cesta");
  backend_.OnMessage("Soubor již existuje", "&Ne");
  Export("SilniceL", target_);
  const TShapefile f = ReadShapefile(target_ + "SilniceL", {"NAZEV"});
  EXPECT_EQ(f.numbers, std::vector<int32_t>{1});
  EXPECT_EQ(f.rows, std::vector<std::string>{"Polní cesta"});
  ogr = OgrInfo(target_ + "SilniceL.shp");
  EXPECT_EQ(ogr.featureCount, 1);
}

// The target may be neither the data directory nor the alias directory nor
// one of its theme directories, in any letter case; nothing is touched.
TEST_P(JevExportTest, RefusedTargets) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "Cesta");
  const std::vector<std::string> refused = {dataDir_, aliasDir_, aliasDir_ + "02Doprava/",
                                            AnsiUpperCase(aliasDir_) + "03URBANIZACE"};
  for (const std::string& dir : refused) {
    SCOPED_TRACE(dir);
    const auto before = test::ReadFile(TemplateFile(Spec("SilniceL")));
    auto dlg = ExportDialog("SilniceL", aliasDir_);
    try {
      dlg->ExportJev(true, Selection().get(), dir);
      ADD_FAILURE() << "exported into " << dir;
    } catch (const EPazError& e) {
      EXPECT_STREQ(e.what(), "Cílový adresář nelze použít");
    }
    EXPECT_FALSE(FileExists(DelBackslash(dir) + "/SilniceL.shp"));
    EXPECT_EQ(test::ReadFile(TemplateFile(Spec("SilniceL"))), before);
    // The dialog shows its phenomenon again.
    EXPECT_TRUE(dlg->TableDbf.Active());
  }
}

// Abort ends the run; Yes overwrites; "to all" answers are asked once per
// export-all run.
TEST_P(JevExportTest, OverwriteQuestionAndItsRememberedAnswer) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "Silnice");
  AddObject(301, 'B', {{"", {{1, 1, 0}}}}, "Obec");
  auto exportAll = [&](const std::string& answer) {
    backend_.ClearRecords();
    auto dlg = ExportDialog("SilniceL", target_);
    if (!answer.empty()) backend_.OnMessage("Soubor již existuje", answer);
    dlg->ExportAllJevs(Selection().get());
    EXPECT_EQ(dlg->ModalResult(), mrOk);
    return QuestionTexts().size();
  };
  auto records = [&](const std::string& adresar, const std::string& jev) {
    return ReadShapefile(target_ + adresar + "/" + jev, {"NAZEV"}).numbers.size();
  };
  EXPECT_EQ(exportAll(""), 0u);  // nothing to ask about yet
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet exportovaných jevů: 2."});
  EXPECT_EQ(exportAll("Ne &všem"), 1u);
  EXPECT_EQ(records("02Doprava", "SilniceL"), 2u);
  EXPECT_EQ(records("03Urbanizace", "ObceB"), 2u);
  EXPECT_EQ(exportAll("Ano &všem"), 1u);
  EXPECT_EQ(records("02Doprava", "SilniceL"), 1u);
  EXPECT_EQ(records("03Urbanizace", "ObceB"), 1u);

  // Abort: an exception, the files as they were.
  const std::string before = test::ReadFile(target_ + "02Doprava/SilniceL.shp");
  backend_.OnMessage("Soubor již existuje", "&Přerušit");
  try {
    Export("SilniceL", target_ + "02Doprava");
    ADD_FAILURE() << "no error";
  } catch (const EPazError& e) {
    EXPECT_STREQ(e.what(), "Operace byla přerušena");
  }
  EXPECT_EQ(test::ReadFile(target_ + "02Doprava/SilniceL.shp"), before);
  // Yes overwrites just this once.
  backend_.OnMessage("Soubor již existuje", "&Ano");
  Export("SilniceL", target_ + "02Doprava");
  EXPECT_EQ(records("02Doprava", "SilniceL"), 1u);
}

// Export-all takes the layers in order of first appearance: 102, 305, 102
// exports 102's phenomenon (both its objects) into its theme directory,
// then 305's, and closes the dialog.
TEST_P(JevExportTest, ExportAllTakesLayersInOrderOfFirstAppearance) {
  std::vector<TJevSpec> jevy = test::StandardCatalogue();
  jevy[0].Vrstva = 102;  // SilniceL
  jevy[3].Vrstva = 305;  // ObceB
  MakeExportWorkspace(jevy);
  view_->selection().Clear();
  AddObject(102, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "První");
  AddObject(305, 'B', {{"", {{1, 1, 0}}}}, "Obec");
  AddObject(102, 'L', {{"", {{0, 0, 0}, {2, 0, 0}}}}, "Druhá");
  // Files already there make the order visible in the questions.
  for (const char* path : {"02Doprava/SilniceL", "03Urbanizace/ObceB"}) {
    fs::create_directories(fs::path(target_ + path).parent_path());
    test::WriteFile(target_ + path + ".dbf", "");
  }
  backend_.OnMessage("Soubor již existuje", "&Ano", /*persistent=*/true);
  auto dlg = ExportDialog("VodaP", target_);
  dlg->ExportAllJevs(Selection().get());
  const std::vector<std::string> questions = QuestionTexts();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0].find("02Doprava/SilniceL.dbf"), std::string::npos);
  EXPECT_NE(questions[1].find("03Urbanizace/ObceB.dbf"), std::string::npos);
  EXPECT_EQ(ReadShapefile(target_ + "02Doprava/SilniceL", {"NAZEV"}).rows,
            (std::vector<std::string>{"První", "Druhá"}));
  EXPECT_EQ(ReadShapefile(target_ + "03Urbanizace/ObceB", {"NAZEV"}).rows,
            std::vector<std::string>{"Obec"});
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet exportovaných jevů: 3."});
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_FALSE(dlg->StatusBar.Visible());
}

// Esc during the collection, confirmed: nothing exported, the dialog stays.
TEST_P(JevExportTest, EscConfirmedStopsExportAllBeforeAnything) {
  MakeExportWorkspace();
  view_->selection().Clear();
  AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "Silnice");
  AddObject(301, 'B', {{"", {{1, 1, 0}}}}, "Obec");
  backend_.PressKeyAtQuery(0x1B, 1);
  backend_.OnMessage("Chcete přerušit operaci?", "&Ano");
  auto dlg = ExportDialog("SilniceL", target_);
  dlg->ExportAllJevs(Selection().get());
  EXPECT_FALSE(fs::exists(target_ + "02Doprava"));
  EXPECT_TRUE(InfoTexts().empty());
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  EXPECT_FALSE(dlg->StatusBar.Visible());
}

// "Storno" pressed while the run goes: the rest is passed over, and what was
// written is a complete shapefile matching its rows.
TEST_P(JevExportTest, StornoDuringTheRunKeepsWhatWasWritten) {
  MakeExportWorkspace();
  view_->selection().Clear();
  for (int i = 0; i < 5; ++i) AddObject(201, 'L', {{"", {{0, 0, 0}, {1.0 + i, 0, 0}}}}, "S");
  auto dlg = ExportDialog("SilniceL", target_);
  dlg->Show();
  dlg->ProgressInterval = std::chrono::milliseconds(-1);  // messages after every object
  backend_.DuringRun("JevyDlg", {{"press", "Btn"}}, 2);
  PressButton(*dlg, "Btn");
  EXPECT_EQ(InfoTexts(), std::vector<std::string>{"Počet exportovaných jevů: 2."});
  const TShapefile f = ReadShapefile(target_ + "SilniceL", {"NAZEV"});
  EXPECT_EQ(f.numbers, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.header.fileLengthWords * 2, f.shpSize);
  EXPECT_EQ(dlg->Btn.Caption(), "OK");
  EXPECT_FALSE(dlg->ProgressBar.Visible());
}

// A process whose files may not grow beyond a size: writes past it fail as
// on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = nullptr;
};

// Another process's write lock on the map database, taken when asked.
class TDatabaseLock {
 public:
  ~TDatabaseLock() { Release(); }
  void Take(const std::string& path) {
    ASSERT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// An export-all run in which the second phenomenon (an area of `vertices`
// vertices) meets a bad situation that arrange() makes: the error holds the
// texts named() gives (the file concerned), and the first phenomenon's files
// stay complete and readable, its table committed.
class JevExportFailureTest : public JevExportTest {
 protected:
  const std::string water_ = "08Vodni_toky";

  void ExpectFailureKeepingTheFirst(size_t vertices, const std::function<void(TJevyDlg&)>& arrange,
                                    const std::function<std::vector<std::string>()>& named,
                                    const std::function<void()>& release = [] {}) {
    MakeExportWorkspace();
    view_->selection().Clear();
    AddObject(201, 'L', {{"", {{0, 0, 0}, {1, 0, 0}}}}, "Silnice");
    std::vector<TVertex> ring;
    for (size_t i = 0; i + 1 < vertices; ++i)
      ring.push_back({static_cast<double>(i % 2), static_cast<double>(i), 0});
    ring.push_back(ring.front());
    AddObject(801, 'A', {{"P", ring}}, "Voda");
    auto dlg = ExportDialog("SilniceL", target_);
    arrange(*dlg);
    try {
      dlg->ExportAllJevs(Selection().get());
      ADD_FAILURE() << "no error";
    } catch (const EPazError& e) {
      for (const std::string& text : named())
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    release();
    const TOgrLayer roads = OgrInfo(target_ + "02Doprava/SilniceL.shp");
    EXPECT_EQ(roads.featureCount, 1);
    ASSERT_EQ(roads.attributes.size(), 1u);
    EXPECT_EQ(roads.attributes[0].at("NAZEV"), "Silnice");
    EXPECT_EQ(test::Rows(TableConnection(),
                         "select ENTITA_ID from " + TableSqlName(Spec("SilniceL"))),
              "722");
    EXPECT_FALSE(dlg->StatusBar.Visible());
    EXPECT_EQ(dlg->ModalResult(), mrNone);
  }
};

TEST_P(JevExportFailureTest, ReadOnlyTargetDirectory) {
  ExpectFailureKeepingTheFirst(
      5,
      [&](TJevyDlg&) {
        fs::create_directories(target_ + water_);
        SetReadOnly(target_ + water_, true);
      },
      [&] { return std::vector<std::string>{"nelze zapisovat", target_ + water_}; },
      [&] { SetReadOnly(target_ + water_, false); });
}

TEST_P(JevExportFailureTest, FullDisk) {
  std::optional<TFileSizeLimit> limit;
  ExpectFailureKeepingTheFirst(
      20000, [&](TJevyDlg&) { limit.emplace(128 * 1024); },
      [&] { return std::vector<std::string>{"Disk je plný", target_ + water_ + "/VodaP.shp"}; },
      [&] { limit.reset(); });
  // The system columns of the failed run are committed as far as it got.
  EXPECT_EQ(test::Rows(TableConnection(), "select ENTITA_ID from " + TableSqlName(Spec("VodaP"))),
            "723");
}

TEST_P(JevExportFailureTest, IndexThatDoesNotMatchItsMainFile) {
  std::string dbfBefore;
  ExpectFailureKeepingTheFirst(
      5,
      [&](TJevyDlg&) {
        fs::create_directories(target_ + water_);
        Export("VodaP", target_ + water_);
        fs::resize_file(target_ + water_ + "/VodaP.shx", 100);
        dbfBefore = test::ReadFile(target_ + water_ + "/VodaP.dbf");
        backend_.OnMessage("Soubor již existuje", "&Ne");
      },
      [&] {
        return std::vector<std::string>{target_ + water_ + "/VodaP.shp",
                                        target_ + water_ + "/VodaP.shx"};
      });
  EXPECT_EQ(test::ReadFile(target_ + water_ + "/VodaP.dbf"), dbfBefore);
}

TEST_P(JevExportFailureTest, DamagedOrLockedTable) {
  TDatabaseLock lock;
  if (GetParam() == TStorage::DBase) {
    ExpectFailureKeepingTheFirst(
        5, [&](TJevyDlg&) { test::WriteFile(dataDir_ + "VodaP.dbf", std::string(700, 'x')); },
        [&] { return std::vector<std::string>{dataDir_ + "VodaP.dbf"}; });
  } else {
    ExpectFailureKeepingTheFirst(
        5,
        [&](TJevyDlg& dlg) {
          dlg.ProgressInterval = std::chrono::milliseconds(-1);
          // The third message processing is the second phenomenon's first.
          backend_.DuringRun([&] { lock.Take(MapDatabase()); }, 3);
        },
        [&] { return std::vector<std::string>{MapDatabase()}; }, [&] { lock.Release(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, JevExportFailureTest,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return test::StorageName(info.param); });

// The system columns of a run reach the map database as one transaction:
// another connection sees none of them while the run goes, all after it.
class JevExportMapDbTest : public JevExportTest {};

TEST_P(JevExportMapDbTest, SystemColumnsOfARunAreOneTransaction) {
  MakeExportWorkspace();
  view_->selection().Clear();
  for (int i = 0; i < 3; ++i) AddObject(201, 'L', {{"", {{0, 0, 0}, {2.0, 0, 0}}}}, "S");
  const std::string select =
      "select group_concat(ENTITA_ID, ',') from A001_SilniceL where ID > 4";
  auto entity = [&] {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(MapDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  };
  std::string during;
  auto dlg = ExportDialog("SilniceL", target_);
  dlg->Btn.SetEnabled(true);
  dlg->ProgressInterval = std::chrono::milliseconds(-1);
  backend_.DuringRun([&] { during = entity(); }, 2);  // after the second object
  dlg->ExportJev(false, Selection().get(), target_);
  EXPECT_EQ(during, "stale,stale,stale");
  EXPECT_EQ(entity(), "722,722,722");
}

// Only a map database has readers apart from the module.
INSTANTIATE_TEST_SUITE_P(Storage, JevExportMapDbTest, ::testing::Values(TStorage::MapDatabase),
                         [](const auto& info) { return test::StorageName(info.param); });

INSTANTIATE_TEST_SUITE_P(Storage, JevExportTest,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return test::StorageName(info.param); });

}  // namespace
}  // namespace paz
