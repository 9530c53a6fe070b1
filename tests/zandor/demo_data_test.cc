/*
 * Builds a demo workspace for each data layout and checks it from the outside. The registry
 * directory must name the aliases, the catalogue and the host settings. The catalogue's phenomena
 * must each have an empty template table, value lists and a map layer. Each map object must have
 * exactly one data row tied to it by ID. SetUp writes the workspace and points PAZ_REGISTRY_DIR at
 * it, and TearDown undoes both. This lets TAliases::Load and LoadHostSettings read that workspace
 * and not leak into the next test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "data/Aliases.h"
#include "base/Errors.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "TestDir.h"
#include "refhost/Map.h"
#include "refhost/zandor/DemoData.h"

namespace paz::zandor {
namespace {

using refhost::THostMap;

// One catalogue row as Catalogue reads it. vrstva is the map layer number of the phenomenon.
struct TRow {
  std::string kod, tema, jev, adresar;
  int64_t vrstva = 0;
};

// Maps the last character of a phenomenon name to an object kind: 'L' stays 'L', 'P' becomes 'A',
// and anything else becomes 'B'. For example, "SilniceL" gives 'L'. jev must not be empty.
char Letter(const std::string& jev) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(jev.back())));
  return c == 'L' ? 'L' : c == 'P' ? 'A' : 'B';
}

// Under the default C locale toupper changes only a–z, so the bytes of UTF-8 letters such as "Ř"
// pass through unchanged.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class DemoDataTest : public ::testing::TestWithParam<TDemoLayout> {
 protected:
  // Writes the workspace for the layout under test with seed 2026. It then overwrites
  // PAZ_REGISTRY_DIR so the registry reads come from this workspace.
  void SetUp() override {
    w_ = WriteDemoWorkspace(dir_ / "ws", {GetParam(), 2026});
    setenv("PAZ_REGISTRY_DIR", w_.registryDir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PAZ_REGISTRY_DIR");
    ClearHostSettings();
  }

  // The catalogue as the phenomenon picker reads it.
  std::vector<TRow> Catalogue() {
    db::TDataSet t;
    t.SetConnectionString(ConnectionStringOf("Access;" + w_.catalogue));
    // Rows without a theme are dropped. The ordering makes the row order repeatable, so
    // rows.front() is stable across runs.
    t.SetCommandText(
        "select [Kod], [Tema], [Jev], [Adresar], [Vrstva] from [_CiselnikJevu] where [Tema] is not "
        "NULL "
        "order by [Tema], [Kod], [Jev]");
    t.Open();
    std::vector<TRow> rows;
    for (; !t.Eof(); t.Next()) {
      rows.push_back({t.FieldByName("Kod").AsString(), t.FieldByName("Tema").AsString(),
                      t.FieldByName("Jev").AsString(), t.FieldByName("Adresar").AsString(),
                      t.FieldByName("Vrstva").AsInteger()});
    }
    return rows;
  }

  test::TTestDir dir_;
  TDemoWorkspace w_;
};

TEST_P(DemoDataTest, RegistryNamesTheCatalogueAndTheHostSettings) {
  TAliases aliases;
  aliases.Load();
  const TAlias* paz = aliases.FindByName("paz");
  ASSERT_NE(paz, nullptr);
  ASSERT_NE(aliases.FindByName("Pracovní"), nullptr);
  // Directory() has no trailing slash and aliasDir has one.
  EXPECT_EQ(paz->Directory() + "/", w_.aliasDir);
  const std::string spec = paz->Spec();
  if (GetParam() == TDemoLayout::DBase) {
    EXPECT_EQ(DatabaseKindOf(spec), TDatabaseKind::dkDBase);
    EXPECT_EQ(DataSourceOf(spec) + "/", w_.dataDir);
    // The catalogue refuses a data directory whose parent lies within the
    // alias directory.
    const std::string data = DataSourceOf(spec);
    // The parent is the data path up to and including its last '/'. For example, "/t/ws/Data/Jevy"
    // gives "/t/ws/Data/". Both sides are uppercased so that a difference in case cannot hide a
    // match.
    const std::string parent = data.substr(0, data.rfind('/') + 1);
    EXPECT_EQ(Upper(w_.aliasDir).find(Upper(parent)), std::string::npos);
  } else {
    EXPECT_EQ(DatabaseKindOf(spec), TDatabaseKind::dkAccess);
    EXPECT_EQ(DataSourceOf(spec), w_.catalogue);
  }
  // workDir ends in '/', and the resolved alias path does not.
  EXPECT_EQ(aliases.ResolvePath("Pracovní:"), w_.workDir.substr(0, w_.workDir.size() - 1));
  LoadHostSettings();
  EXPECT_EQ(HostDataDir, w_.hostDataDir);
  EXPECT_EQ(HostCompany, w_.company);
  // HostDataDir must end in a separator, because the file name is appended to it directly.
  EXPECT_TRUE(std::filesystem::exists(HostDataDir + "Modules/PAZ.htm"));
}

TEST_P(DemoDataTest, LetterCodeCatalogueWithTemplatesAndValueLists) {
  const std::vector<TRow> rows = Catalogue();
  ASSERT_GE(rows.size(), 30u);
  EXPECT_EQ(rows.front().kod[0], 'A');  // a letter-code catalogue
  std::set<std::string> themes;
  std::set<int64_t> layers;
  std::set<std::pair<std::string, std::string>> keys;
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.jev);
    EXPECT_EQ(r.kod.size(), 4u);
    themes.insert(r.tema);
    // No two phenomena may share a layer, and each layer number lies in 0..9999.
    EXPECT_TRUE(layers.insert(r.vrstva).second) << "layer used twice";
    EXPECT_TRUE(keys.insert({r.kod, r.jev}).second);
    EXPECT_GE(r.vrstva, 0);
    EXPECT_LE(r.vrstva, 9999);
    // The template: empty, with ID and the system columns.
    auto t = db::TDbfFile::Open(w_.aliasDir + r.adresar + "/" + r.jev + ".dbf",
                                db::TDbfAccess::ReadOnly);
    EXPECT_EQ(t->RecordCount(), 0u);
    for (const char* column :
         {"ID", "JEV_ID", "VYHL_ID", "STAV_ID", "ENTITA_ID", "META_ID", "PASPORT_ID"})
      EXPECT_GE(t->FieldIndex(column), 0) << column;
    // Only area phenomena, those of kind 'A', carry SHAPE_AREA.
    EXPECT_EQ(t->FieldIndex("SHAPE_AREA") >= 0, Letter(r.jev) == 'A');
    EXPECT_EQ(t->Fields()[t->FieldIndex("META_ID")].length, 254);
    // The module opens it through the database layer's dBase engine.
    db::TDataSet d;
    d.SetConnectionString(ConnectionStringOf("dBase;" + w_.aliasDir + r.adresar));
    d.SetCommandText("select * from [" + r.jev + "]");
    d.Open();
    EXPECT_TRUE(d.IsEmpty());
    // The engine must expose exactly the columns in the file's header.
    EXPECT_EQ(d.FieldCount(), static_cast<int>(t->Fields().size()));
    ASSERT_NE(d.FindField("ID"), nullptr);
    EXPECT_TRUE(d.FindField("ID")->IsNumeric());
  }
  EXPECT_GE(themes.size(), 5u);
  std::set<char> letters;
  for (const TRow& r : rows) letters.insert(Letter(r.jev));
  // All three kinds occur across the catalogue.
  EXPECT_EQ(letters, (std::set<char>{'A', 'B', 'L'}));

  // Value lists: several attributes with values, STAV_ID for every phenomenon.
  db::TDataSet h;
  h.SetConnectionString(ConnectionStringOf("Access;" + w_.catalogue));
  h.SetCommandText(
      "select [Zkratka], [Hodnota] from [_CiselnikHodnot] where [Jev]=\"SilniceL\" and "
      "[Atribut]=\"TRIDA\" and [Zkratka]<>\"\" and [Kod]=\"A001\"");
  h.Open();
  EXPECT_EQ(h.RecordCount(), 4);
  h.Close();
  h.SetCommandText("select * from [_CiselnikHodnot]");
  h.Open();
  std::set<std::string> listed;
  std::map<std::string, int> stav;
  for (; !h.Eof(); h.Next()) {
    if (h.FieldByName("Zkratka").AsString().empty()) continue;
    listed.insert(h.FieldByName("Atribut").AsString());
    if (h.FieldByName("Atribut").AsString() == "STAV_ID") ++stav[h.FieldByName("Jev").AsString()];
  }
  EXPECT_GE(listed.size(), 5u);
  // Every catalogued phenomenon has STAV_ID values, four each. This counts phenomena by Jev, so it
  // assumes no Jev repeats.
  EXPECT_EQ(stav.size(), rows.size());
  for (const auto& [jev, n] : stav) EXPECT_EQ(n, 4) << jev;
}

TEST_P(DemoDataTest, MapObjectsLieInTheirPhenomenaLayersWithRows) {
  const std::vector<TRow> rows = Catalogue();
  auto map = THostMap::Load(w_.mapFile);
  EXPECT_TRUE(map->IsSaved());
  std::map<char, int> kinds;
  int objects = 0, holes = 0;
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.jev);
    // The layer is found by the catalogue's Vrstva number, and its legend definition's name must
    // contain the row's code.
    refhost::THostLayer* layer = map->FindLayer(static_cast<int32_t>(r.vrstva));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(map->legend().FindDef(layer->number()), nullptr);
    EXPECT_EQ(map->legend().FindDef(layer->number())->name.find(r.kod) != std::string::npos, true);
    std::map<int64_t, const refhost::THostObject*> byId;
    for (const auto& o : layer->objects()) {
      EXPECT_EQ(o->kind(), Letter(r.jev));
      ++kinds[o->kind()];
      ++objects;
      byId[o->id()] = o.get();
      // An area with more than one element counts as having a hole.
      if (o->kind() == 'A' && o->elements().size() > 1) ++holes;
    }
    // One row per object, tied by ID; the system columns as the module
    // writes them.
    db::TDataSet t;
    // dBase keeps one file per phenomenon in dataDir. The map database keeps tables named Kod_Jev
    // inside Brezina.mdb.
    if (GetParam() == TDemoLayout::DBase) {
      t.SetConnectionString(ConnectionStringOf("dBase;" + w_.dataDir));
      t.SetCommandText("select * from [" + r.jev + "]");
    } else {
      t.SetConnectionString(ConnectionStringOf("Access;" + w_.dataDir + "Brezina.mdb"));
      t.SetCommandText("select * from [" + r.kod + "_" + r.jev + "]");
    }
    t.Open();
    EXPECT_EQ(t.RecordCount(), static_cast<int>(byId.size()));
    for (; !t.Eof(); t.Next()) {
      const int64_t id = t.FieldByName("ID").AsInteger();
      ASSERT_EQ(byId.count(id), 1u) << id;
      EXPECT_EQ(t.FieldByName("PASPORT_ID").AsString(), std::to_string(id));
      EXPECT_EQ(t.FieldByName("META_ID").AsString(), w_.company);
      const std::string entita = t.FieldByName("ENTITA_ID").AsString();
      // ENTITA_ID is JEV_ID, then STAV_ID, then a kind digit: B gives 1, L gives 2 and A gives 3.
      // For example, "12" + "1" for a line gives "1212".
      EXPECT_EQ(entita, t.FieldByName("JEV_ID").AsString() + t.FieldByName("STAV_ID").AsString() +
                            (Letter(r.jev) == 'B'   ? "1"
                             : Letter(r.jev) == 'L' ? "2"
                                                    : "3"));
      if (Letter(r.jev) == 'A') {
        EXPECT_NEAR(t.FieldByName("SHAPE_AREA").AsFloat(), byId[id]->Area(), 0.00005);
      }
    }
  }
  EXPECT_GE(objects, 200);
  // The total must match the object count the writer reported.
  EXPECT_EQ(objects, w_.objects);
  EXPECT_GT(kinds['A'], 0);
  EXPECT_GT(kinds['B'], 0);
  EXPECT_GT(kinds['L'], 0);
  EXPECT_GT(holes, 0);
}

// Each test runs once per layout, and the suffix names which one.
INSTANTIATE_TEST_SUITE_P(Layouts, DemoDataTest,
                         ::testing::Values(TDemoLayout::MapDatabase, TDemoLayout::DBase),
                         [](const auto& info) {
                           return info.param == TDemoLayout::DBase ? "DBase" : "MapDatabase";
                         });

// a and b use the default options, and c uses seed 7. Rewriting a, first as dBase and then with
// defaults, must give b's map again without Data/Jevy.
TEST(DemoData, SameSeedSameMapAndRewritingReplacesTheWorkspace) {
  test::TTestDir dir;
  const TDemoWorkspace a = WriteDemoWorkspace(dir / "a");
  const TDemoWorkspace b = WriteDemoWorkspace(dir / "b");
  const TDemoWorkspace c = WriteDemoWorkspace(dir / "c", {TDemoLayout::MapDatabase, 7});
  EXPECT_EQ(test::ReadFile(a.mapFile), test::ReadFile(b.mapFile));
  EXPECT_NE(test::ReadFile(a.mapFile), test::ReadFile(c.mapFile));
  // Written again over itself (a second `demo-data` run) it comes out the same.
  WriteDemoWorkspace(dir / "a", {TDemoLayout::DBase, 2026});
  const TDemoWorkspace again = WriteDemoWorkspace(dir / "a");
  EXPECT_EQ(test::ReadFile(again.mapFile), test::ReadFile(b.mapFile));
  EXPECT_FALSE(std::filesystem::exists(dir / "a/Data/Jevy"));

  // A directory that is no demo workspace is never cleared.
  std::filesystem::create_directories(dir / "mine/Data");
  test::WriteFile(dir / "mine/Data/keep.txt", "mine");
  // Data holds a file the writer did not make, so writing throws EFileError and keep.txt survives.
  EXPECT_THROW(WriteDemoWorkspace(dir / "mine"), EFileError);
  EXPECT_EQ(test::ReadFile(dir / "mine/Data/keep.txt"), "mine");
}

}  // namespace
}  // namespace paz::zandor
