// The map-interaction base driven as the host drives it: messages through the
// protocol, events raised by the reference host's views on the command's
// event control.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MapToolFixture.h"
#include "plugin/Commands.h"
#include "plugin/Modeless.h"
#include "plugin/Protocol.h"

namespace paz {
namespace {

using refhost::THostMapView;
using test::MakeObject;

// One PointInput call as the recorder saw it: the button and shift state, the three map
// coordinates, and the Snapped flag of the view's record at that moment.
struct TPointSeen {
  int32_t button, shift;
  double x, y, z;
  bool snapped;
};

// A map tool that only records the points it is given.
class TPointRecorder : public TPluginModelessCmd3 {
 public:
  // The tests expect the host to see this tool as "PAZ.PointRecorder" once it is registered under
  // the module path "/m/PAZ.gm".
  static constexpr std::string_view kClassName = "TPointRecorder";
  static bool Describe(TCommandInfo& info) {
    info.SetMenuPath("Test|Body");
    info.SetToolKind(3);
    return true;
  }
  // ZoneCursor is what lets the cursor gain the snap-zone outline under SnapMode=1. CursorName is
  // the image name UpdateCursor reports, as the zone-cursor test checks.
  TPointRecorder() {
    CursorName = "CROSS";
    ZoneCursor = true;
  }
  void PointInput(IQMapView&, int32_t button, int32_t shift, double x, double y, double z,
                  TMapViewRec& record) override {
    points.push_back({button, shift, x, y, z, record.Snapped});
  }
  // Points are kept in arrival order, and the tests index them by that order.
  std::vector<TPointSeen> points;
};

// Each test gets a registry holding only TPointRecorder, so it sits at index 0. Layer 1 holds one
// line from (100,100) to (300,100), and the snapping cases aim at its two end vertices and at its
// segment.
class ModelessTest : public test::MapToolFixture {
 protected:
  void SetUp() override {
    MapToolFixture::SetUp();
    // The module file name supplies the prefix of the command names, "PAZ" here.
    cmds_ = std::make_unique<TPluginCmds>("/m/PAZ.gm");
    cmds_->Register(CommandClassOf<TPointRecorder>());
    Layer(1).Insert(MakeObject('L', {{100, 100, 0}, {300, 100, 0}}).get());
  }
  // The commands are destroyed before the fixture's own teardown, while the views and application
  // they were handed still exist.
  void TearDown() override {
    cmds_.reset();
    MapToolFixture::TearDown();
  }

  // The text is copied into the shared buffer with at most 1023 bytes written. Because strncpy
  // pads with zeros and the array starts zeroed, the last byte always stays zero. The message
  // always goes to command index 0. Replies to the Get messages are written into the same buffer.
  int32_t Send(int32_t code, THostMapView* v, const std::string& text = "") {
    std::strncpy(buffer_.data(), text.c_str(), buffer_.size() - 1);
    return DispatchMessage(*cmds_, 0, code, v ? static_cast<IQMapView*>(v) : nullptr,
                           buffer_.data());
  }
  // This reads the buffer up to its first zero, which is the reply of the last Get message or, if
  // the command wrote nothing, the text last sent.
  std::string Text() const { return buffer_.data(); }
  // The cast holds because TPointRecorder is the only class registered in this fixture.
  TPointRecorder& Tool() { return static_cast<TPointRecorder&>(cmds_->InstanceAt(0)); }
  // A click at map point (x, y) (window (x, 600 - y)).
  void Click(THostMapView& v, int32_t button, int x, int y, int32_t shift = 0) {
    // The window y is flipped against the map. For example, the map point (102,101) becomes the
    // window point (102,499).
    ASSERT_EQ(v.MouseDown(button, shift, x, 600 - y), kOk);
  }

  // The registry owns the command instances, and resetting it ends them.
  std::unique_ptr<TPluginCmds> cmds_;
  // This one buffer carries the outgoing text and the returned text for every Send.
  std::array<char, 1024> buffer_{};
};

TEST_F(ModelessTest, ExecuteRegistersTheToolOncePerViewAndStopsCountDown) {
  THostMapView& first = view();
  refhost::THostMapWindow& second = app_->OpenWindow(map_.get());
  Prepare(second.view());

  // pmFinished answers 1 while the command is active in no view and 0 while it is active in at
  // least one view.
  EXPECT_EQ(Send(pmFinished, nullptr), 1) << "not active before Execute";
  EXPECT_EQ(Send(pmExecute, &first), 1);
  EXPECT_EQ(Tool().ViewCount, 1);
  EXPECT_EQ(Send(pmFinished, nullptr), 0);
  EXPECT_EQ(first.active_tool(), "PAZ.PointRecorder");
  EXPECT_EQ(first.sink_count(), 1u);

  // Again in the same view: no second sink, no second count; the snap symbol
  // is refreshed for where the mouse is.
  ASSERT_EQ(Send(pmSetViewParameters, &first, "SnapMode=1"), 0);
  // The cursor is given in window coordinates. (101,500) is the map point (101,100), next to the
  // vertex (100,100), so under SnapMode=1 the refreshed symbol sits at x 100.
  first.SetCursor(101, 500);
  EXPECT_EQ(Send(pmExecute, &first), 1);
  EXPECT_EQ(Tool().ViewCount, 1);
  EXPECT_EQ(first.sink_count(), 1u);
  EXPECT_TRUE(first.snap_symbol().visible);
  EXPECT_DOUBLE_EQ(first.snap_symbol().x, 100);

  // A second view starts with the last parameters given.
  EXPECT_EQ(Send(pmExecute, &second.view()), 1);
  EXPECT_EQ(Tool().ViewCount, 2);
  EXPECT_EQ(Send(pmGetViewParameters, &second.view()), 0);
  EXPECT_EQ(Text(), "SnapMode=1");

  // Clicks in both views reach the command, each with its own record.
  Click(first, 0, 102, 101);
  Click(second.view(), 0, 299, 99);
  ASSERT_EQ(Tool().points.size(), 2u);
  EXPECT_DOUBLE_EQ(Tool().points[0].x, 100);
  EXPECT_DOUBLE_EQ(Tool().points[1].x, 300);

  // pmStop affects only the view it names: the count drops by one, and the sink and the tool leave
  // that view.
  EXPECT_EQ(Send(pmStop, &first), 0);
  EXPECT_EQ(Tool().ViewCount, 1);
  EXPECT_EQ(Send(pmFinished, nullptr), 0) << "still active in the second view";
  EXPECT_EQ(first.sink_count(), 0u);
  EXPECT_FALSE(first.HasToolNamed("PAZ.PointRecorder"));
  Click(first, 0, 102, 101);
  EXPECT_EQ(Tool().points.size(), 2u) << "a stopped view gives no points";

  EXPECT_EQ(Send(pmStop, &second.view()), 0);
  EXPECT_EQ(Tool().ViewCount, 0);
  EXPECT_EQ(Send(pmFinished, nullptr), 1);
  EXPECT_EQ(Send(pmStop, &second.view()), 0);
  EXPECT_EQ(Tool().ViewCount, 0) << "a second stop changes nothing";
}

TEST_F(ModelessTest, ClicksBySnapMode) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  // The two vertex objects lie 2 units apart, so a click at (501,500) finds two candidates at the
  // same distance.
  Layer(2).Insert(MakeObject('B', {{500, 500, 0}}).get());
  Layer(2).Insert(MakeObject('B', {{502, 500, 0}}).get());

  // point says whether PointInput must be called. ex and ey give the expected coordinates and
  // snapped the expected record flag. For example, a mode-0 click at (200,103) stays unsnapped;
  // with Shift it lands on (200,100) but is still not marked snapped.
  struct Case {
    const char* what;
    const char* snapMode;
    int32_t button, shift;
    int x, y;
    bool point;
    double ex, ey;
    bool snapped;
  } cases[] = {
      {"mode 1, left click on a vertex", "1", 0, 0, 103, 102, true, 100, 100, true},
      {"mode 1, left click far from everything", "1", 0, 0, 700, 300, false, 0, 0, false},
      {"mode 1, right click far: passed on", "1", 1, 0, 700, 300, true, 700, 300, false},
      {"mode 1, two vertices near", "1", 0, 0, 501, 500, false, 0, 0, false},
      {"mode 4, two vertices near", "4", 0, 0, 501, 500, false, 0, 0, false},
      {"mode 4, near a line: the module's search", "4", 0, 0, 200, 103, true, 200, 100, true},
      {"mode 4, nothing near", "4", 0, 0, 700, 300, true, 700, 300, false},
      {"mode 0, near a line: stays", "0", 0, 0, 200, 103, true, 200, 103, false},
      {"mode 0 with Shift: onto the line", "0", 0, kShiftKey, 200, 103, true, 200, 100, false},
      {"mode 0, near a vertex: host snap", "0", 0, 0, 102, 101, true, 100, 100, false},
  };
  for (const Case& c : cases) {
    // The recorder only appends, so each case starts empty.
    Tool().points.clear();
    // Every case that yields a point must leave the host's detail count unchanged and its detail
    // hidden.
    const int32_t shown = app_->detail_show_count;
    // All cases share one view, and SnapMode persists between them, so each case sets its own.
    ASSERT_EQ(Send(pmSetViewParameters, &view(), std::string("SnapMode=") + c.snapMode), 0);
    Click(view(), c.button, c.x, c.y, c.shift);
    ASSERT_EQ(Tool().points.size(), c.point ? 1u : 0u) << c.what;
    // For a case with no point, the only check is that nothing reached the command.
    if (!c.point) continue;
    const TPointSeen& p = Tool().points[0];
    EXPECT_EQ(p.button, c.button) << c.what;
    EXPECT_DOUBLE_EQ(p.x, c.ex) << c.what;
    EXPECT_DOUBLE_EQ(p.y, c.ey) << c.what;
    EXPECT_EQ(p.snapped, c.snapped) << c.what;
    EXPECT_EQ(app_->detail_show_count, shown) << c.what;
    EXPECT_FALSE(app_->detail_shown) << c.what;
  }
  // Several candidates: the host shows its detail so that the user clicks again.
  ASSERT_EQ(Send(pmSetViewParameters, &view(), "SnapMode=4"), 0);
  // This repeats the two-candidate case to check that the host's detail opens at the clicked
  // window x.
  Click(view(), 0, 501, 500);
  EXPECT_TRUE(app_->detail_shown);
  EXPECT_EQ(app_->detail_x, 501);
}

TEST_F(ModelessTest, ViewParametersEnterPointsAndAreKeptForLaterViews) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  // Spaces around items and around ';' are tolerated. An X/Y pair enters a point with button 0,
  // kShiftNotClicked and z 0 when no Z is given.
  ASSERT_EQ(Send(pmSetViewParameters, &view(), " SnapMode=1 ; X=10;Y=20"), 0);
  ASSERT_EQ(Tool().points.size(), 1u);
  const TPointSeen& p = Tool().points[0];
  EXPECT_EQ(p.shift, kShiftNotClicked);
  EXPECT_EQ(p.button, 0);
  EXPECT_DOUBLE_EQ(p.x, 10);
  EXPECT_DOUBLE_EQ(p.y, 20);
  EXPECT_DOUBLE_EQ(p.z, 0);

  EXPECT_EQ(Send(pmGetLastParameters, nullptr), 0);
  // The last-parameters text has a form of its own, compared exactly here, and it differs from
  // what the view reports.
  EXPECT_EQ(Text(), "SnapMode=1;Y=20;");
  EXPECT_EQ(Send(pmGetViewParameters, &view()), 0);
  EXPECT_EQ(Text(), "SnapMode=1;X=10;Y=20");

  // An empty item ends the list.
  ASSERT_EQ(Send(pmSetViewParameters, &view(), "InsertMode=2;;SnapMode=4"), 0);
  EXPECT_EQ(Send(pmGetViewParameters, &view()), 0);
  // SnapMode=4 follows the empty item, so it is never applied. InsertMode is appended after the
  // earlier values.
  EXPECT_EQ(Text(), "SnapMode=1;X=10;Y=20;InsertMode=2");
  // A decimal comma and a missing coordinate.
  ASSERT_EQ(Send(pmSetViewParameters, &view(), "X=1.5;Z=2"), 0);
  ASSERT_EQ(Tool().points.size(), 2u);
  EXPECT_DOUBLE_EQ(Tool().points[1].x, 1.5);
  // No Y is given, so y keeps the previous value, 20.
  EXPECT_DOUBLE_EQ(Tool().points[1].y, 20);
  EXPECT_DOUBLE_EQ(Tool().points[1].z, 2);

  // Parameters for a view where the command is not active are dropped.
  refhost::THostMapWindow& other = app_->OpenWindow(map_.get());
  // No Execute was sent for this window, so setting its parameters enters no point and stores
  // nothing.
  ASSERT_EQ(Send(pmSetViewParameters, &other.view(), "X=5;Y=5"), 0);
  EXPECT_EQ(Tool().points.size(), 2u);
  EXPECT_EQ(Send(pmGetViewParameters, &other.view()), 0);
  EXPECT_EQ(Text(), "");
}

TEST_F(ModelessTest, KeyboardShortcuts) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  THostMapView& v = view();

  // K with the mouse outside the client area changes nothing.
  v.SetCursor(800, 100);
  // The window is 800 pixels wide, so x 800 is just outside it and (799,599) is its inside corner.
  ASSERT_EQ(v.KeyDown('K', 0), kOk);
  EXPECT_EQ(app_->parameters_changed_count, 0);
  EXPECT_EQ(Send(pmGetViewParameters, &v), 0);
  EXPECT_EQ(Text(), "");

  v.SetCursor(799, 599);
  const struct {
    int32_t key;
    const char* mode;
  } modes[] = {{'O', "0"}, {'P', "1"}, {'R', "2"}, {'K', "3"}};
  for (const auto& m : modes) {
    ASSERT_EQ(v.KeyDown(m.key, 0), kOk);
    EXPECT_EQ(Send(pmGetViewParameters, &v), 0);
    EXPECT_EQ(Text(), std::string("InsertMode=") + m.mode);
  }
  EXPECT_EQ(app_->parameters_changed_count, 4);

  // C takes the point found near the mouse, or says there is none.
  v.SetCursor(301, 499);
  ASSERT_EQ(v.KeyDown('C', kShiftKey), kOk);
  ASSERT_EQ(Tool().points.size(), 1u);
  EXPECT_EQ(Tool().points[0].shift, kShiftKey | kShiftNotClicked);
  EXPECT_DOUBLE_EQ(Tool().points[0].x, 300);
  EXPECT_TRUE(Tool().points[0].snapped);
  // The map point (600,500) has nothing near it, so no point is made and only the UI log shows a
  // message.
  v.SetCursor(600, 100);
  ASSERT_EQ(v.KeyDown('C', 0), kOk);
  EXPECT_EQ(Tool().points.size(), 1u);
  EXPECT_NE(UiLog().find("Žádný bod nebyl nalezen"), std::string::npos) << UiLog();

  // I asks the host's coordinate dialog; cancelled gives nothing.
  map_->coord_system = 5;
  app_->answers().coord.push_back(refhost::TVertex{1234.5, 678.25, 9});
  app_->answers().coord.push_back(std::nullopt);
  ASSERT_EQ(v.KeyDown('I', 0), kOk);
  ASSERT_EQ(Tool().points.size(), 2u);
  EXPECT_DOUBLE_EQ(Tool().points[1].x, 1234.5);
  EXPECT_DOUBLE_EQ(Tool().points[1].y, 678.25);
  EXPECT_DOUBLE_EQ(Tool().points[1].z, 9);
  EXPECT_EQ(Tool().points[1].shift, kShiftNotClicked);
  const refhost::TDialogRun& run = app_->dialog_runs().back();
  EXPECT_EQ(run.coord_system, 5);
  EXPECT_DOUBLE_EQ(run.initial.x, 600);
  EXPECT_DOUBLE_EQ(run.initial.y, 500);
  ASSERT_EQ(v.KeyDown('I', 0), kOk);
  EXPECT_EQ(Tool().points.size(), 2u);

  // Esc stops the command in the view.
  ASSERT_EQ(v.KeyDown(vkEscape, 0), kOk);
  EXPECT_EQ(Tool().ViewCount, 0);
  EXPECT_EQ(Send(pmFinished, nullptr), 1);
  EXPECT_EQ(v.sink_count(), 0u);
}

TEST_F(ModelessTest, ShiftAndCtrlRefreshTheSnapOncePerPress) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  ASSERT_EQ(Send(pmSetViewParameters, &view(), "SnapMode=1"), 0);
  THostMapView& v = view();
  v.SetCursor(102, 500);
  // The first Ctrl press draws the snap symbol at once but does not arm Ctrl.
  ASSERT_EQ(v.KeyDown(vkControl, 0), kOk);
  EXPECT_TRUE(v.snap_symbol().visible);
  EXPECT_FALSE(Tool().CtrlArmed);
  // Hiding the symbol by hand lets the next steps detect whether it was redrawn.
  v.snap_symbol().visible = false;
  ASSERT_EQ(v.KeyDown(vkControl, 0), kOk);  // key repeat
  EXPECT_FALSE(v.snap_symbol().visible);
  ASSERT_EQ(v.KeyUp(vkControl, 0), kOk);
  // The release redraws the symbol and arms Ctrl.
  EXPECT_TRUE(v.snap_symbol().visible);
  EXPECT_TRUE(Tool().CtrlArmed);

  // Shift forces the host's own snap: the module's symbol goes away.
  ASSERT_EQ(v.KeyDown(vkShift, kShiftKey), kOk);
  EXPECT_FALSE(v.snap_symbol().visible);
  EXPECT_FALSE(Tool().ShiftArmed);
}

TEST_F(ModelessTest, SuspendAndResumeSwitchTheEventsOff) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  view().snap_symbol().visible = true;
  // Suspending drops the event sink, tells the host the tool is suspended, and hides the module's
  // snap symbol.
  EXPECT_EQ(Send(pmSuspend, &view()), 0);
  EXPECT_EQ(view().sink_count(), 0u);
  EXPECT_EQ(view().tool_suspended_count, 1);
  EXPECT_FALSE(view().snap_symbol().visible);
  Click(view(), 1, 700, 300);
  EXPECT_TRUE(Tool().points.empty());
  EXPECT_EQ(Send(pmResume, &view()), 0);
  Click(view(), 1, 700, 300);
  EXPECT_EQ(Tool().points.size(), 1u) << "the record survived the suspension";
}

TEST_F(ModelessTest, CheckActiveViewRestoresTheHostToolWhenAnotherIsCurrent) {
  // The check answers 1 only when the tool was registered in a view and another host tool is now
  // current, and only then is the host tool restored.
  EXPECT_EQ(Send(pmCheckActiveView, nullptr), 0) << "tool not registered";
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  EXPECT_EQ(Send(pmCheckActiveView, nullptr), 0) << "the tool is current";
  view().SetActiveTool("Commands.DetectObjCmd");
  EXPECT_EQ(Send(pmCheckActiveView, nullptr), 1);
  EXPECT_EQ(app_->restore_tool_count, 1);
}

TEST_F(ModelessTest, ZoneCursorShowsTheSnapZoneInSnapModeOne) {
  ASSERT_EQ(Send(pmExecute, &view()), 1);
  HostHandle cursor = 0;
  ASSERT_EQ(view().UpdateCursor(cursor), kOk);
  const THostCursorImage* plain = CursorImageOf(cursor);
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(plain->name, "CROSS");
  // The hot spot is taken from the plain cursor so that all three images are probed at the same
  // offsets.
  const int hx = plain->hotX, hy = plain->hotY;
  EXPECT_EQ(plain->At(hx - 4, hy - 4), THostCursorImage::kClear);

  ASSERT_EQ(Send(pmSetViewParameters, &view(), "SnapMode=1"), 0);
  ASSERT_EQ(view().UpdateCursor(cursor), kOk);
  const THostCursorImage* zoned = CursorImageOf(cursor);
  ASSERT_NE(zoned, nullptr);
  // By default the outline passes 4 pixels out from the hot spot, on both the diagonal and the
  // vertical edge, while 6 pixels out stays clear.
  EXPECT_EQ(zoned->At(hx - 4, hy - 4), THostCursorImage::kBlack);
  EXPECT_EQ(zoned->At(hx + 4, hy + 2), THostCursorImage::kBlack);
  EXPECT_EQ(zoned->At(hx - 6, hy - 6), THostCursorImage::kClear);

  // The setting takes effect on the next UpdateCursor and moves the outline out to 6 pixels.
  app_->settings().Set("LocateZone", "6");
  ASSERT_EQ(view().UpdateCursor(cursor), kOk);
  const THostCursorImage* wider = CursorImageOf(cursor);
  ASSERT_NE(wider, nullptr);
  EXPECT_EQ(wider->At(hx - 6, hy - 6), THostCursorImage::kBlack);
  EXPECT_EQ(wider->At(hx - 4, hy - 4), THostCursorImage::kClear);
}

// The insert command as the host sees it before a phenomenon is chosen: the
// cross cursor, and a right click that hands the view back to the host.
TEST_F(ModelessTest, InsertCommandShowsTheCrossAndEndsOnARightClick) {
  // This registry holds every module command, so the insert command's index is looked up rather
  // than assumed.
  TPluginCmds registry("/m/PAZ.gm");
  RegisterCommands(registry);
  const int index = registry.IndexOf("PAZ.JevyNewCmd");
  ASSERT_GE(index, 0);
  IQMapView* v = &view();
  EXPECT_EQ(DispatchMessage(registry, index, pmExecute, v, nullptr), 1);
  HostHandle cursor = 0;
  ASSERT_EQ(view().UpdateCursor(cursor), kOk);
  ASSERT_NE(CursorImageOf(cursor), nullptr);
  EXPECT_STREQ(CursorImageOf(cursor)->name, "CROSS");

  // A right click at window (50,50) before any phenomenon is chosen makes the host run
  // DetectObjCmd and make it the active tool, and the command then reports itself finished.
  ASSERT_EQ(view().MouseDown(1, 0, 50, 50), kOk);
  EXPECT_EQ(DispatchMessage(registry, index, pmFinished, nullptr, nullptr), 1);
  ASSERT_FALSE(app_->command_runs().empty());
  EXPECT_EQ(app_->command_runs().back().name, "Commands.DetectObjCmd");
  EXPECT_EQ(view().active_tool(), "Commands.DetectObjCmd");
  // The host then stops the command in the view; it lets go of the view.
  EXPECT_EQ(DispatchMessage(registry, index, pmStop, v, nullptr), 0);
  EXPECT_EQ(view().sink_count(), 0u);
  EXPECT_FALSE(view().HasToolNamed("PAZ.JevyNewCmd"));
}

}  // namespace
}  // namespace paz
