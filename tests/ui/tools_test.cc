/*
 * Tests the form-placement helpers: saving and restoring window bounds and state as
 * comma-separated strings in a TPlacementStore, centring on the screen and fitting into
 * Screen().WorkArea, centring over an owner form, and scaling designed pixel sizes to the screen
 * font. The fixture swaps in a memory store and a known screen, and puts both back afterwards. The
 * last test stores positions in the registry kept under PAZ_REGISTRY_DIR.
 */
#include "ui/Tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Headless.h"

namespace paz {
namespace {

// A form of a given size at 0, 0, not shown.
class TSizedForm : public TForm {
 public:
  TSizedForm(const char* name, int width, int height) : TForm(nullptr, name) {
    SetBounds(0, 0, width, height);
  }
};

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Returns the store that was installed, which TearDown puts back.
    previous_ = SetPlacementStore(&store);
    Screen().Reset();
    // A 1024 x 768 screen whose task bar takes the bottom 30 pixels.
    Screen().WorkArea = TRect{0, 0, 1024, 738};
  }
  void TearDown() override {
    SetPlacementStore(previous_);
    Screen().Reset();
  }
  // Public so tests can read and preset the stored strings by form name.
  TMemoryPlacementStore store;

 private:
  TPlacementStore* previous_ = nullptr;
};

TEST_F(PlacementTest, MaximisedDialogStoresItsRestoredWindow) {
  TForm form(nullptr, "FormPreview");
  form.SetBounds(100, 50, 640, 480);
  form.SetWindowState(wsMaximized);
  EXPECT_EQ(form.WindowRect(), Screen().WorkArea);
  SaveFormPlacement(form);
  // A maximised form stores its normal bounds, followed by the state 2.
  EXPECT_EQ(store.values["FormPreview"], "100,50,640,480,2");

  TForm again(nullptr, "FormPreview");
  again.Position = TPosition::poScreenCenter;
  EXPECT_TRUE(RestoreFormPlacement(again));
  EXPECT_EQ(again.WindowState(), wsMaximized);
  // Restoring switches automatic positioning off, so screen centring cannot move the restored
  // window.
  EXPECT_EQ(again.Position, TPosition::poDesigned);
  again.SetWindowState(wsNormal);
  EXPECT_EQ(again.WindowRect(), Bounds(100, 50, 640, 480));
}

TEST_F(PlacementTest, RestorePlacementUsesStoredValuesAsTheyStand) {
  const struct {
    const char* stored;
    TRect bounds;
    TWindowState state;
  } cases[] = {
      {"100,50,640,480,0", Bounds(100, 50, 640, 480), wsNormal},
      {"10,20,300,200,7", Bounds(10, 20, 300, 200), wsMaximized},  // state limited to 2
      {"10,20,300,200,-3", Bounds(10, 20, 300, 200), wsNormal},    // and to 0
      {"10,20,300,200,1", Bounds(10, 20, 300, 200), wsMinimized},
      {"-4000,20,300,200,0", Bounds(-4000, 20, 300, 200), wsNormal},  // off screen, not fitted
      {"-4000,20", Bounds(-4000, 20, 0, 0), wsNormal},  // a position read as a placement
      {"a,20,x,200,2", Bounds(0, 20, 0, 200), wsMaximized},
      {" 5 ; 6 ,7\t8,1", Bounds(5, 6, 7, 8), wsMinimized},
      {"", Bounds(0, 0, 0, 0), wsNormal},
  };
  for (const auto& c : cases) {
    store.values["DbfToJevDlg"] = c.stored;
    TForm form(nullptr, "DbfToJevDlg");
    form.SetBounds(1, 2, 3, 4);
    // True whenever a value is stored, even an empty one.
    EXPECT_TRUE(RestoreFormPlacement(form)) << c.stored;
    EXPECT_EQ(form.NormalBounds(), c.bounds) << c.stored;
    EXPECT_EQ(form.WindowState(), c.state) << c.stored;
  }
}

TEST_F(PlacementTest, WithoutStoredValueTheDialogIsCentredAndFitted) {
  const struct {
    int width, height;
    TRect work;
    int left, top;
  } cases[] = {
      {700, 500, {0, 0, 1024, 738}, 162, 134},  // 134 + 500 fits above the task bar
      {400, 740, {0, 0, 1024, 738}, 312, 0},    // taller than the work area: top edge wins
      {300, 300, {0, 100, 1024, 768}, 362, 234},
      {1100, 200, {40, 0, 1024, 768}, 40, 284},  // task bar at the left, too wide
  };
  for (const auto& c : cases) {
    Screen().WorkArea = c.work;
    TSizedForm placed("TableStructDialog", c.width, c.height);
    // False when nothing is stored; RestoreFormPosition centres in the same way.
    EXPECT_FALSE(RestoreFormPlacement(placed));
    EXPECT_EQ(placed.NormalBounds(), Bounds(c.left, c.top, c.width, c.height)) << c.width;
    TSizedForm positioned("TableStructDialog", c.width, c.height);
    RestoreFormPosition(positioned);
    EXPECT_EQ(positioned.NormalBounds(), Bounds(c.left, c.top, c.width, c.height)) << c.width;
  }
}

TEST_F(PlacementTest, PositionRoundTripAndBadValues) {
  TSizedForm form("TableStructDialog", 616, 320);
  form.SetBounds(33, 44, 616, 320);
  SaveFormPosition(form);
  // A position stores only left and top.
  EXPECT_EQ(store.values["TableStructDialog"], "33,44");
  const struct {
    const char* stored;
    int left, top;
  } cases[] = {{"33,44", 33, 44},
               {"-4000,20", -4000, 20},
               {"15", 15, 0},
               {"x;y", 0, 0},
               {"7,8,9,10,2", 7, 8}};
  for (const auto& c : cases) {
    store.values["TableStructDialog"] = c.stored;
    TSizedForm restored("TableStructDialog", 616, 320);
    RestoreFormPosition(restored);
    EXPECT_EQ(restored.NormalBounds(), Bounds(c.left, c.top, 616, 320)) << c.stored;
    EXPECT_EQ(restored.WindowState(), wsNormal);
  }
}

TEST_F(PlacementTest, CenterOverOwnerFitsIntoWorkArea) {
  const struct {
    TRect owner;
    int width, height;
    TRect work;
    int left, top;
  } cases[] = {
      {Bounds(0, 0, 300, 200), 400, 300, {0, 0, 1024, 738}, 0, 0},  // -50,-50 moved in
      {Bounds(100, 100, 640, 480), 200, 100, {0, 0, 1024, 738}, 320, 290},
      {Bounds(0, 0, 300, 200), 400, 300, {40, 0, 1024, 768}, 40, 0},
      {Bounds(900, 600, 200, 200), 300, 300, {0, 0, 1024, 738}, 724, 438},
      {Bounds(101, 100, 301, 201), 100, 100, {0, 0, 1024, 738}, 201, 150},  // div rounds down
  };
  for (const auto& c : cases) {
    Screen().WorkArea = c.work;
    TForm owner(nullptr, "JevyDlg");
    owner.SetBounds(c.owner.Left, c.owner.Top, c.owner.Width(), c.owner.Height());
    TSizedForm form("IndexDialog", c.width, c.height);
    CenterFormOver(&owner, form);
    EXPECT_EQ(form.NormalBounds(), Bounds(c.left, c.top, c.width, c.height)) << c.left;
  }
}

TEST_F(PlacementTest, CenterOverMaximisedOwnerUsesItsScreenRectangle) {
  TForm owner(nullptr, "JevyDlg");
  owner.SetBounds(0, 0, 200, 200);
  owner.SetWindowState(wsMaximized);
  TSizedForm form("DbfToJevDlg", 400, 300);
  CenterFormOver(&owner, form);
  // The owner's rectangle is the 1024 x 738 work area: (1024 - 400) / 2 = 312 and (738 - 300) / 2
  // = 219.
  EXPECT_EQ(form.NormalBounds(), Bounds(312, 219, 400, 300));
}

TEST_F(PlacementTest, CenterWithoutOwnerLetsAStoredPositionWin) {
  TSizedForm form("IndexDialog", 400, 300);
  CenterFormOver(nullptr, form);
  // Without an owner, the form is centred on the screen: 312 and (768 - 300) / 2 = 234.
  EXPECT_EQ(form.NormalBounds(), Bounds(312, 234, 400, 300));
  store.values["IndexDialog"] = "-4000,20";
  CenterFormOver(nullptr, form);
  // A stored position is used as it stands, without being fitted.
  EXPECT_EQ(form.NormalBounds(), Bounds(-4000, 20, 400, 300));
}

TEST_F(PlacementTest, AutomaticPositioningIsSwitchedOffOnlyBeforeShowing) {
  THeadlessBackend backend;
  TUiBackendScope scope(backend);
  TSizedForm form("FormPreview", 300, 200);
  form.Position = TPosition::poScreenCenter;
  store.values["FormPreview"] = "10,10,300,200,0";
  backend.OnForm("FormPreview", [](TForm& f) {
    // Shown: placement calls leave the positioning mode alone.
    FitFormToWorkArea(f, 5, 5);
    EXPECT_EQ(f.Position, TPosition::poScreenCenter);
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  EXPECT_TRUE(RestoreFormPlacement(form));
  EXPECT_EQ(form.Position, TPosition::poDesigned);
  // The stored bounds survive showing; a centred form would move.
  backend.OnForm("FormPreview", [](TForm& f) {
    EXPECT_EQ(f.NormalBounds(), Bounds(10, 10, 300, 200));
    f.SetModalResult(mrOk);
  });
  form.ShowModal();
  TSizedForm centred("Other", 300, 200);
  centred.Position = TPosition::poScreenCenter;
  backend.OnForm("Other", [](TForm& f) {
    // Centred on the screen: (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284.
    EXPECT_EQ(f.NormalBounds(), Bounds(362, 284, 300, 200));
    f.SetModalResult(mrOk);
  });
  centred.ShowModal();
}

TEST_F(PlacementTest, ScaleToScreenFont) {
  const struct {
    int ppi;
    int designed;
    int scaled;
  } cases[] = {{96, 164, 164}, {96, 19, 19},    {120, 164, 202},
               {120, 19, 23},  {144, 164, 240}, {144, 0, 0}};
  for (const auto& c : cases) {
    Screen().PixelsPerInch = c.ppi;
    TCanvas canvas;
    canvas.Font.PixelsPerInch = c.ppi;
    canvas.Font.SetSize(8);
    int height = canvas.Font.Height;
    EXPECT_EQ(ScaleToFont(canvas, c.designed), c.scaled) << c.ppi << " " << c.designed;
    EXPECT_EQ(canvas.Font.Height, height) << "the font is restored";
  }
}

TEST_F(PlacementTest, ScaleGridToFont) {
  Screen().PixelsPerInch = 120;
  TForm form(nullptr, "TableStructDialog");
  TStringGrid grid(&form, "Grid");
  grid.SetColCount(3);
  grid.SetColWidth(0, 164);
  grid.SetColWidth(1, 105);
  grid.SetColWidth(2, 47);
  grid.DefaultRowHeight = 19;
  // Scales each column width and the default row height in the same way: 164 becomes 202 and 19
  // becomes 23, as in ScaleToFont at 120 ppi.
  ScaleGridToFont(grid);
  EXPECT_EQ(grid.ColWidth(0), 202);
  EXPECT_EQ(grid.ColWidth(1), 129);
  EXPECT_EQ(grid.ColWidth(2), 58);
  EXPECT_EQ(grid.DefaultRowHeight, 23);
}

TEST(RegistryPlacementTest, StoredUnderTheHostKeyOfTheCurrentUser) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("paz-ui-reg-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const char* old = std::getenv("PAZ_REGISTRY_DIR");
  // Kept so the environment can be put back after the test.
  std::string saved = old ? old : "";
  ::setenv("PAZ_REGISTRY_DIR", dir.c_str(), 1);
  {
    TForm form(nullptr, "TableStructDialog");
    form.SetBounds(0, 0, 400, 300);
    // Never stored: centred, and the key exists afterwards.
    RestoreFormPosition(form);
    EXPECT_EQ(form.Left(), 312);
    // Restoring creates the key even when no value is stored in it.
    EXPECT_TRUE(TRegistry().KeyExists("\\Software\\VELMO\\ZANDOR\\7.0\\History\\WindowPos"));
    form.SetBounds(12, 34, 400, 300);
    SaveFormPosition(form);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\VELMO\\ZANDOR\\7.0\\History\\WindowPos"));
    // Stored as "left,top", as with the memory store.
    EXPECT_EQ(reg.ReadString("TableStructDialog"), "12,34");
    TForm again(nullptr, "TableStructDialog");
    again.SetBounds(0, 0, 400, 300);
    RestoreFormPosition(again);
    EXPECT_EQ(again.NormalBounds(), Bounds(12, 34, 400, 300));
  }
  if (old)
    ::setenv("PAZ_REGISTRY_DIR", saved.c_str(), 1);
  else
    ::unsetenv("PAZ_REGISTRY_DIR");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace paz
