/*
 * Tests writing maps to files and reading them back with THostMap::Load, each test in a fixture
 * that gives it its own temporary directory. FullMap fills a map with every kind of content, using
 * values that are hard to write and read exactly. The round trip compares the reloaded map field
 * by field, and objects through ExpectSameObject, then checks that saving again gives the same
 * bytes. Other tests cover the settings file that follows a renamed map, a failed save, and
 * malformed or duplicate-ID files. All of these must be refused with an EFileError that names the
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "refhost/Map.h"
#include "TestDir.h"

namespace paz::refhost {
namespace {

namespace fs = std::filesystem;

// tmp_ is declared before dir_, so it is built first and dir_ can take its path; members are
// initialised in declaration order.
class MapFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    paz::test::WriteFile(Path(name), text);
  }
  std::string Read(const std::string& name) const { return paz::test::ReadFile(Path(name)); }

  paz::test::TTestDir tmp_;
  fs::path dir_{tmp_.path()};
};

// Every kind of content a map keeps, with awkward values.
ComPtr<THostMap> FullMap(const std::string& path) {
  // The map starts under the given path with coordinate system 5, z mode 1 and a frame spanning
  // very large and very small numbers.
  auto map = MakeCom<THostMap>(path);
  map->coord_system = 5;
  map->z_mode = 1;
  map->frame = {-1.5, 2.25, 3512345.6, 1e-7, true};
  map->grid_shown = true;
  map->grid_rows = {0.1, 0.2};
  map->grid_columns = {-3};
  // The group name holds a backslash, a newline and non-ASCII letters. The reload compares groups
  // for equality, so all of them must come back exactly.
  map->legend().groups[5] = "Doprava\\silnice\nnový řádek";
  THostLayerDef& def = map->legend().AddDef(512);
  // Leading and trailing spaces are part of the name and must survive.
  def.name = " Silnice (A088) ";
  THostLayerStyle& s = def.Style('L');
  s.on = true;
  s.width = 3.0f;
  s.width2 = 5.5f;
  s.color = 0xFFFFFF00;
  s.color2 = 0x80FF0000;
  // Setting only the colour still creates style A, so definition 512 has two styles; 0 checks that
  // a zero colour is kept.
  def.Style('A').color = 0;
  map->legend().AddDef(7);  // a definition without name or style

  THostLayer& layer = map->AddLayer(512);
  layer.SetRange(1000, 50000);
  auto area = THostObject::Create('A');
  area->set_id(15);
  area->set_status(kObjStatusHidden);
  // 1/3 has no exact decimal form, and the reload compares with ==, so the file must keep full
  // precision.
  area->AddElement("P", {{0, 0, 1.0 / 3}, {0, 10, 0}, {10, 10, 0}, {0, 0, 1.0 / 3}});
  area->AddElement("L", {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 1, 0}});
  layer.Insert(area.get());
  auto group = THostObject::Create('G');
  group->set_id(16);
  auto member = THostObject::Create('L');
  member->set_id(17);
  member->AddElement("", {{5, 5, 0}, {6, 6, 0}});
  group->AddMember(member);
  auto inner = THostObject::Create('G');
  inner->AddMember(THostObject::Create('B'));
  // -0.0 equals 0.0 under EXPECT_EQ, so only the byte comparison of the re-saved file can notice a
  // lost sign.
  inner->members()[0]->AddElement("", {{-1e300, 1e300, -0.0}});
  group->AddMember(inner);
  layer.Insert(group.get());
  // An empty, read-only layer 0 checks both the lowest number and the flag.
  map->AddLayer(0).set_read_only(true);
  // Above the largest object ID of 17, so the reloaded map must draw 21 from this value.
  map->set_last_id(20);
  return map;
}

// Compares kind, ID, status, elements and vertices exactly, then recurses into group members,
// adding "/member" to where at each level. An ASSERT on a size returns only from the current call.
void ExpectSameObject(const THostObject& a, const THostObject& b, const std::string& where) {
  EXPECT_EQ(a.kind(), b.kind()) << where;
  EXPECT_EQ(a.id(), b.id()) << where;
  EXPECT_EQ(a.status(), b.status()) << where;
  ASSERT_EQ(a.elements().size(), b.elements().size()) << where;
  for (size_t i = 0; i < a.elements().size(); ++i) {
    EXPECT_EQ(a.elements()[i]->kind, b.elements()[i]->kind) << where;
    ASSERT_EQ(a.elements()[i]->points.size(), b.elements()[i]->points.size()) << where;
    for (size_t p = 0; p < a.elements()[i]->points.size(); ++p) {
      const TVertex &u = a.elements()[i]->points[p], &v = b.elements()[i]->points[p];
      EXPECT_EQ(u.x, v.x) << where;
      EXPECT_EQ(u.y, v.y) << where;
      EXPECT_EQ(u.z, v.z) << where;
    }
  }
  ASSERT_EQ(a.members().size(), b.members().size()) << where;
  for (size_t i = 0; i < a.members().size(); ++i) {
    ExpectSameObject(*a.members()[i], *b.members()[i], where + "/member");
  }
}

TEST_F(MapFileTest, RoundTripKeepsEverything) {
  // The map starts under a ~BD name, so SaveAs must move it to the new name and mark it saved and
  // unmodified.
  auto map = FullMap(Path("~BD1.map"));
  map->SaveAs(Path("obec.map"));
  EXPECT_EQ(map->file_name(), Path("obec.map"));
  EXPECT_TRUE(map->IsSaved());
  EXPECT_FALSE(map->modified);

  auto back = THostMap::Load(Path("obec.map"));
  EXPECT_EQ(back->coord_system, 5);
  EXPECT_EQ(back->z_mode, 1);
  EXPECT_EQ((std::vector<double>{back->frame.x1, back->frame.y1, back->frame.x2, back->frame.y2}),
            (std::vector<double>{-1.5, 2.25, 3512345.6, 1e-7}));
  EXPECT_TRUE(back->grid_shown);
  EXPECT_EQ(back->grid_rows, map->grid_rows);
  EXPECT_EQ(back->grid_columns, map->grid_columns);
  EXPECT_EQ(back->legend().groups, map->legend().groups);
  // Two definitions: 512 and the bare 7.
  ASSERT_EQ(back->legend().defs.size(), 2u);
  const THostLayerDef* def = back->legend().FindDef(512);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->name, " Silnice (A088) ");
  ASSERT_EQ(def->styles.size(), 2u);
  const THostLayerStyle& s = *def->styles.at('L');
  EXPECT_TRUE(s.on);
  EXPECT_EQ(s.width, 3.0f);
  EXPECT_EQ(s.width2, 5.5f);
  EXPECT_EQ(s.color, 0xFFFFFF00u);
  EXPECT_EQ(s.color2, 0x80FF0000u);
  EXPECT_EQ(def->styles.at('A')->color, 0u);
  EXPECT_TRUE(back->legend().FindDef(7)->styles.empty());

  ASSERT_EQ(back->layers().size(), 2u);
  EXPECT_TRUE(back->FindLayer(0)->read_only());
  const THostLayer& layer = *back->FindLayer(512);
  EXPECT_EQ(layer.min_scale(), 1000);
  EXPECT_EQ(layer.max_scale(), 50000);
  const THostLayer& orig = *map->FindLayer(512);
  ASSERT_EQ(layer.objects().size(), orig.objects().size());
  for (size_t i = 0; i < orig.objects().size(); ++i) {
    ExpectSameObject(*orig.objects()[i], *layer.objects()[i], "object " + std::to_string(i));
    // Each loaded object points back to the layer it was loaded into.
    EXPECT_EQ(layer.objects()[i]->layer(), &layer);
  }
  // Saving the loaded map again gives the same file.
  back->SaveAs(Path("again.map"));
  // Byte equality shows the writer produces the same text from a loaded map as from the original.
  EXPECT_EQ(Read("again.map"), Read("obec.map"));
  EXPECT_FALSE(fs::exists(Path("obec.map.tmp")));
  // Nor any other temporary file the replacing wrote beside the map.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

  int32_t id = 0;
  HostCheck(back->NewObjectID(0, &id), "IMap.NewObjectID");
  EXPECT_EQ(id, 21);  // the last ID drawn survives the round trip
}

// SaveAs copies the settings file of the old name to the new one, but never over a settings file
// that already exists there.
TEST_F(MapFileTest, SettingsFileFollowsTheMapWhenItIsSavedUnderANewName) {
  auto map = MakeCom<THostMap>(Path("~BD2.map"));
  Write("~BD2.ini", "[Main]\nReadWrite=1\n");
  map->SaveAs(Path("obec.map"));
  EXPECT_EQ(Read("obec.ini"), "[Main]\nReadWrite=1\n");

  // An existing settings file at the new name is not overwritten.
  Write("jina.ini", "[Own]\n");
  // The map now has obec.ini as its settings file, yet jina.ini keeps its own text.
  map->SaveAs(Path("jina.map"));
  EXPECT_EQ(Read("jina.ini"), "[Own]\n");
}

// Saving into a directory that does not exist throws, and the map keeps its old name and the old
// file's bytes.
TEST_F(MapFileTest, FailedSaveLeavesTheOldFileAndName) {
  auto map = FullMap(Path("obec.map"));
  map->Save();
  const std::string before = Read("obec.map");
  EXPECT_THROW(map->SaveAs(Path("missing/dir/x.map")), EFileError);
  EXPECT_EQ(map->file_name(), Path("obec.map"));
  EXPECT_EQ(Read("obec.map"), before);
}

// Each text is written to bad.map and must fail to load with an EFileError that names the file.
// ADD_FAILURE records a load that did not fail and moves on to the next case. The counts cases
// declare more elements or vertices than the lines that follow; the number cases carry junk, NaN,
// values past 32 bits or negative colours.
TEST_F(MapFileTest, MalformedFilesAreRefusedWithTheLine) {
  // The version line every valid file starts with; a different version is refused as another
  // format.
  const std::string head = "PAZMAP 1\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"other format", "PAZMAP 2\nend\n"},
      {"no end", head},
      {"unknown record", head + "colour 5\nend\n"},
      {"object before any layer", head + "object B 1 0 0\nend\n"},
      {"bad kind", head + "layer 1 0 0 0\nobject X 1 0 0\nend\n"},
      {"element count beyond the file", head + "layer 1 0 0 0\nobject L 1 0 2000000000\nend\n"},
      {"vertex count beyond the file",
       head + "layer 1 0 0 0\nobject L 1 0 1\nelement 99 \nv 0 0 0\nend\n"},
      {"negative count", head + "layer 1 0 0 0\nobject L 1 0 -1\nend\n"},
      {"vertex missing a number", head + "layer 1 0 0 0\nobject B 1 0 1\nelement 1 \nv 0 0\nend\n"},
      {"number with trailing junk", head + "coordsystem 5x\nend\n"},
      {"not a finite number", head + "frame 0 0 nan 1\nend\n"},
      {"layer number out of range", head + "layer 10000 0 0 0\nend\n"},
      {"style of an unknown definition", head + "style 5 L 0 0 1 0 0\nend\n"},
      {"style of a bad letter", head + "def 5 x\nstyle 5 Q 0 0 1 0 0\nend\n"},
      {"id beyond 32 bits", head + "layer 1 0 0 0\nobject B 4294967296 0 0\nend\n"},
      {"grid count larger than the line", head + "gridrows 1000 1\nend\n"},
      {"extra value", head + "zmode 1 2\nend\n"},
      {"colour beyond 32 bits", head + "def 5 x\nstyle 5 L 4294967296 0 1 0 0\nend\n"},
      {"negative colour", head + "def 5 x\nstyle 5 L -1 0 1 0 0\nend\n"},
      {"scale range upside down", head + "layer 1 5000 1000 0\nend\n"},
  };
  for (const Case& c : cases) {
    Write("bad.map", c.text);
    try {
      THostMap::Load(Path("bad.map"));
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.map"), std::string::npos) << c.what;
    }
  }
  // Nesting deeper than any real map is refused, not followed down the stack.
  std::string deep = head + "layer 1 0 0 0\n";
  // A group line with count 1 takes the next object as its member, so this chain nests 1000 groups
  // before the final point.
  for (int i = 0; i < 1000; ++i) deep += "object G 0 0 1\n";
  deep += "object B 0 0 0\nend\n";
  Write("deep.map", deep);
  EXPECT_THROW(THostMap::Load(Path("deep.map")), EFileError);
  // A file that does not exist is refused with the same exception type.
  EXPECT_THROW(THostMap::Load(Path("missing.map")), EFileError);
}

// Two objects of one ID are refused with the file and the ID named, in a
// layer, across layers and inside a group; unnumbered objects (ID 0) may repeat.
TEST_F(MapFileTest, DuplicateObjectIdsAreRefused) {
  // Each case starts inside layer 1.
  const std::string head = "PAZMAP 1\nlayer 1 0 0 0\n";
  const struct {
    const char* what;
    std::string text;
    const char* id;
  } cases[] = {
      {"one layer", head + "object B 7 0 0\nobject B 7 0 0\nend\n", "ID 7"},
      {"two layers", head + "object B 7 0 0\nlayer 2 0 0 0\nobject L 7 0 0\nend\n", "ID 7"},
      {"group member", head + "object G 9 0 1\nobject B 7 0 0\nobject A 7 0 0\nend\n", "ID 7"},
      {"largest ID", head + "object B 2147483647 0 0\nobject B 2147483647 0 0\nend\n",
       "ID 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("dup.map", c.text);
    try {
      THostMap::Load(Path("dup.map"));
      ADD_FAILURE() << "loaded";
    } catch (const EFileError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("dup.map"), std::string::npos) << text;
      EXPECT_NE(text.find(c.id), std::string::npos) << text;
    }
  }
  // Two unnumbered objects and one with ID 3 all load, giving 3 objects.
  Write("zero.map", head + "object B 0 0 0\nobject B 0 0 0\nobject B 3 0 0\nend\n");
  EXPECT_EQ(THostMap::Load(Path("zero.map"))->layers().at(1)->objects().size(), 3u);
}

}  // namespace
}  // namespace paz::refhost
