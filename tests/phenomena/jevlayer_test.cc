/*
 * These tests cover how directory names map to theme colours and how the phenomena dialog defines
 * map legend layers. GetJevLayer works either from the chosen phenomenon (empty descriptor) or
 * from a "code;table;directory;group;name;number" descriptor. It sets the definition's name as
 * "name (code)" and the group name of number/100 (512 → group 5, 801 → group 8). It also sets
 * styles by theme colour or special line codes, and a saved map keeps them. JevLayerTest builds a
 * map-database workspace with an insert-role dialog for each test and frees the dialog before the
 * fixture's teardown.
 */
#include <gtest/gtest.h>

#include "phenomena/JevFixture.h"
#include "phenomena/JevMain.h"

namespace paz {
namespace {

using test::TStorage;

TEST(ThemeColor, FirstMatchingRuleCaseSensitive) {
  struct TCase {
    const char* adresar;
    uint32_t color;
  } cases[] = {
      {"08Vodni_toky", 0xFF0000FF},        {"02Doprava", 0xFFFF0000},
      {"Lesy_a_vodni_plochy", 0xFF008000},  // lower-case "vodni" is no "Vod"
      {"Doprava_a_Vodstvo", 0xFFFF0000},    {"05Spoje", 0xFFFF00FF},
      {"11Prirodni", 0xFF00FF00},           {"03Urbanizace", 0xFFFFFF00},
      {"Technicka", 0xFF808000},            {"Nerosty", 0xFF800000},
      {"Odpady", 0xFF808080},               {"Ostatni", 0xFF000000},
      {"", 0xFF000000},
  };
  // "Doprava_a_Vodstvo" gets the same colour as 02Doprava. The empty name gets 0xFF000000, the
  // same as Ostatni.
  for (const TCase& c : cases) EXPECT_EQ(ThemeColor(c.adresar), c.color) << c.adresar;
}

// Defaulted equality compares all five fields. The stream operator prints colours in hex so
// failures are readable.
struct TStyle {
  uint32_t color, color2;
  float width, width2;
  bool on;
  friend bool operator==(const TStyle&, const TStyle&) = default;
};

std::ostream& operator<<(std::ostream& out, const TStyle& s) {
  return out << std::hex << s.color << "/" << s.color2 << std::dec << " " << s.width << "/"
             << s.width2 << (s.on ? " on" : " off");
}

TStyle StyleOf(const refhost::THostLayerStyle& s) {
  return {s.color, s.color2, s.width, s.width2, s.on};
}

class JevLayerTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    MakeWorkspace(TStorage::MapDatabase);
    dlg_ = RoleDialog(TJevyRole::Insert, "Vložení jevu", false);
  }
  void TearDown() override {
    dlg_.reset();
    TJevTest::TearDown();
  }
  // Returns nullptr when no definition with that number exists.
  refhost::THostLayerDef* Def(int number) const { return map_->legend().FindDef(number); }

  std::unique_ptr<TJevyDlg> dlg_;
};

// change_count is zeroed so it counts only the calls that follow. The first call defines layer 801
// and counts one change with a redraw. The second call finds the definition and leaves the count
// at 1.
TEST_F(JevLayerTest, CurrentPhenomenonDefinesItsLayerOnce) {
  Choose(*dlg_, "VodaP");
  map_->legend().change_count = 0;
  ComPtr<ILayer> layer;
  dlg_->GetJevLayer("", layer);
  ASSERT_TRUE(layer);
  int32_t number = 0;
  layer->GetNumber(&number);
  EXPECT_EQ(number, 801);
  ASSERT_NE(Def(801), nullptr);
  EXPECT_EQ(Def(801)->name, "Vodní plochy (B002)");
  EXPECT_EQ(map_->legend().groups[8], "Voda");
  EXPECT_EQ(StyleOf(Def(801)->Style('A')), (TStyle{0xFF0000FF, 0x800000FF, 1.0f, 0.0f, false}));
  EXPECT_EQ(map_->legend().change_count, 1);
  EXPECT_TRUE(map_->legend().last_redraw);

  // An existing definition keeps its name and style.
  Def(801)->name = "Moje vody";
  dlg_->GetJevLayer("", layer);
  EXPECT_EQ(Def(801)->name, "Moje vody");
  EXPECT_EQ(map_->legend().change_count, 1);
}

// Blanks around the semicolons are allowed. The later descriptor without blanks works too. The
// layer is defined but not returned or added to the map. The descriptor also sets Jev and Typ, the
// kind taken from the table name's last letter.
TEST_F(JevLayerTest, DescriptorDefinesWithoutAddingTheLayerUntilUsedInteractively) {
  ComPtr<ILayer> layer;
  dlg_->GetJevLayer("A123 ; NoveB ; 03Urbanizace ; Sídla ; Nová sídla ; 512", layer);
  EXPECT_FALSE(layer);
  ASSERT_NE(Def(512), nullptr);
  EXPECT_EQ(Def(512)->name, "Nová sídla (A123)");
  EXPECT_EQ(map_->legend().groups[5], "Sídla");
  EXPECT_FALSE(map_->legend().last_redraw);
  // A point: the fill takes the colour read back.
  EXPECT_EQ(StyleOf(Def(512)->Style('B')), (TStyle{0xFFFFFF00, 0xFFFFFF00, 1.0f, 0.0f, false}));
  EXPECT_EQ(map_->FindLayer(512), nullptr);
  EXPECT_EQ(dlg_->Jev, "NoveB");
  EXPECT_EQ(dlg_->Typ, 'B');

  // The last phenomenon defined for a group names it.
  dlg_->GetJevLayer("A124;JineB;03Urbanizace;Obce;Jiná;513", layer);
  EXPECT_EQ(map_->legend().groups[5], "Obce");

  // The empty descriptor then adds the layer of the last descriptor, 513, and returns it.
  dlg_->GetJevLayer("", layer);
  ASSERT_TRUE(layer);
  EXPECT_NE(map_->FindLayer(513), nullptr);
}

TEST_F(JevLayerTest, SpecialLineStylesOfCodes) {
  struct TCase {
    const char* kod;
    TStyle style;
  } cases[] = {
      {"A088", {0xFFFFFF00, 0xFFFF0000, 3.0f, 5.0f, true}},
      {"A089", {0xFFFFFF00, 0xFFC0C0C0, 3.0f, 5.0f, true}},
      {"A090", {0xFFFF0000, 0xFF000000, 3.0f, 5.0f, true}},
      {"A091", {0xFFFF0000, 0xFFFFFFFF, 3.0f, 0.0f, false}},
      {"A092", {0xFFFFFF00, 0xFFFFFFFF, 2.0f, 0.0f, false}},
      {"A093", {0xFF0000FF, 0xFFFFFFFF, 1.0f, 0.0f, false}},
      {"AX88", {0xFF0000FF, 0xFFFFFFFF, 1.0f, 0.0f, false}},
  };
  // ++number gives layers 901..907, one per case.
  int number = 900;
  for (const TCase& c : cases) {
    ComPtr<ILayer> layer;
    dlg_->GetJevLayer(std::string(c.kod) + ";TokyL;09Vodstvo;Voda;Toky;" + std::to_string(++number),
                      layer);
    ASSERT_NE(Def(number), nullptr) << c.kod;
    EXPECT_EQ(StyleOf(Def(number)->Style('L')), c.style) << c.kod;
  }

  // Without a catalogue the code gives no special style.
  dlg_->NoCatalogue = true;
  ComPtr<ILayer> layer;
  dlg_->GetJevLayer("A088;TokyL;09Vodstvo;Voda;Toky;990", layer);
  EXPECT_EQ(Def(990)->name, "TokyL");
  EXPECT_EQ(StyleOf(Def(990)->Style('L')), (TStyle{0xFF0000FF, 0xFFFFFFFF, 1.0f, 0.0f, false}));
}

// Styles are read back through the loaded map's legend interfaces. CyklaL's layer 202 keeps A088's
// special style, and group 2 is named Doprava.
TEST_F(JevLayerTest, StylesAreReadBackFromTheSavedMap) {
  Choose(*dlg_, "CyklaL");
  ComPtr<ILayer> layer;
  dlg_->GetJevLayer("", layer);
  Choose(*dlg_, "VodaP");
  dlg_->GetJevLayer("", layer);
  map_->Save();

  auto loaded = refhost::THostMap::Load(mapFile_);
  ComPtr<ILegend> legend;
  ASSERT_EQ(loaded->GetLegend(legend.out()), kOk);
  auto readStyle = [&](int number, const char16_t* kind) {
    ComPtr<ILayerDef> def;
    EXPECT_EQ(legend->Find(number, def.out()), kOk);
    TStyle s{};
    if (!def) return s;
    ComPtr<ILayerStyle> style;
    def->GetStyle(kind, style.out());
    WordBool on = 0;
    style->GetColor(&s.color);
    style->GetColor2(&s.color2);
    style->GetWidth(&s.width);
    style->GetWidth2(&s.width2);
    style->GetSwitch(&on);
    s.on = FromWordBool(on);
    return s;
  };
  EXPECT_EQ(readStyle(202, u"L"), (TStyle{0xFFFFFF00, 0xFFFF0000, 3.0f, 5.0f, true}));
  EXPECT_EQ(readStyle(801, u"A"), (TStyle{0xFF0000FF, 0x800000FF, 1.0f, 0.0f, false}));
  BstrHolder group;
  legend->GetGroupName(2, group.out());
  EXPECT_EQ(group.Utf8(), "Doprava");
}

// 12000 is rejected with an error naming code, table and number, and no definition is left behind.
TEST_F(JevLayerTest, ImpossibleLayerNumberOrNoJev) {
  ComPtr<ILayer> layer;
  try {
    dlg_->GetJevLayer("A001;SilniceL;02Doprava;Doprava;Silnice;12000", layer);
    ADD_FAILURE() << "no error";
  } catch (const EPazError& e) {
    EXPECT_STREQ(e.what(), "Jev A001 (SilniceL) má neplatné číslo vrstvy 12000");
  }
  EXPECT_EQ(Def(12000), nullptr);

  // Without a table name nothing is done.
  const size_t defs = map_->legend().defs.size();
  // The table name is a single blank, and nothing is defined.
  dlg_->GetJevLayer("A001; ;02Doprava;Doprava;Silnice;250", layer);
  EXPECT_EQ(map_->legend().defs.size(), defs);
}

}  // namespace
}  // namespace paz
