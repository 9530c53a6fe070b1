/*
 * Exercises the reference host application end to end through its COM-style interfaces. It covers
 * persisted settings, commands run by name against the active map view, and the detection and
 * modification tools. It also covers the order in which input reaches event sinks, the database
 * view a map's settings file describes, map naming and window activation, registered creators,
 * scripted dialogs and the event control. Each test builds a fresh THostApp over the fixture's
 * temporary directory, opens a map window where it needs one, drives the app and checks the
 * records it keeps in command_runs, tool_log and dialog_runs. Dialog answers must be queued on
 * answers() before a dialog executes, and creators need RegisterHostClasses on an app that is
 * still alive.
 */
#include "refhost/App.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestDir.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "data/Aliases.h"
#include "data/DbUtils.h"
#include "db/Catalog.h"
#include "db/DataSet.h"
#include "host/ComRegistry.h"
#include "host/Creators.h"

namespace paz::refhost {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test its own temporary directory; Path joins a name onto it and Read returns
// the contents of that file.
class AppTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Read(const std::string& name) const { return paz::test::ReadFile(Path(name)); }

  // tmp_ is declared before dir_, so it is constructed first and dir_ can be initialized from its
  // path; swapping the two declarations would read the path of a directory not yet constructed.
  paz::test::TTestDir tmp_;
  fs::path dir_{tmp_.path()};
};

// Reads one setting through the interface, converting the name and default from UTF-8 and the
// stored value back to UTF-8; def is what comes back when nothing is stored under the name.
std::string ReadSetting(IHostSettings* s, const char* name, const char* def) {
  BstrHolder value;
  HostCheck(
      s->ReadValue(BstrHolder::FromUtf8(name).get(), BstrHolder::FromUtf8(def).get(), value.out()),
      "IHostSettings.ReadValue");
  return value.Utf8();
}

TEST_F(AppTest, SettingsPersistInTheHostsFile) {
  {
    // The first app lives only inside this block, so the second app below must read the values
    // back from zandor.cfg, not from memory.
    auto app = MakeCom<THostApp>(Path("zandor.cfg"), dir_.string());
    ComPtr<IHostSettings> s;
    HostCheck(app->GetSettings(s.out()), "IApp.GetSettings");
    EXPECT_EQ(ReadSetting(s.get(), "LocateZone", "4"), "4");  // default when not stored
    HostCheck(s->WriteValue(u"LocateZone", u"7"), "WriteValue");
    // The value holds a backslash, a newline, an equals sign and a non-ASCII letter, and all of
    // them must survive the round trip through the file.
    HostCheck(s->WriteValue(BstrHolder::FromUtf8("JevyDlg.Directory").get(),
                            BstrHolder::FromUtf8("/data/Jevy\\2024\nx=ř").get()),
              "WriteValue");
  }
  auto app = MakeCom<THostApp>(Path("zandor.cfg"), dir_.string());
  ComPtr<IHostSettings> s;
  HostCheck(app->GetSettings(s.out()), "IApp.GetSettings");
  EXPECT_EQ(ReadSetting(s.get(), "locatezone", "4"), "7");  // names ignore case
  EXPECT_EQ(ReadSetting(s.get(), "JevyDlg.Directory", ""), "/data/Jevy\\2024\nx=ř");
  // A name containing '=' is refused with kInvalidArg, although the same character inside a value
  // was accepted above.
  EXPECT_EQ(s->WriteValue(u"a=b", u"1"), kInvalidArg);

  // A file that cannot be written fails the write and keeps the old value.
  auto broken = MakeCom<THostSettings>(Path("no/such/dir/zandor.cfg"));
  // The directory does not exist, so the write fails with kFail and the read below still gets the
  // default 4.
  EXPECT_EQ(broken->WriteValue(u"LocateZone", u"9"), kFail);
  EXPECT_EQ(ReadSetting(broken.get(), "LocateZone", "4"), "4");
}

TEST_F(AppTest, CommandsRunByNameActOnTheActiveView) {
  auto app = MakeCom<THostApp>("", dir_.string());
  EXPECT_EQ(app->ExecuteCommand(u"Commands.DetectObjCmd", nullptr, nullptr), kFail);  // no window

  // OpenWindow makes this map's window the active one, and ExecuteCommand acts on that window's
  // view.
  auto map = app->NewMap();
  THostMapWindow& window = app->OpenWindow(map.get());
  THostMapView& view = window.view();
  // Empty parameters this time, while the first run passed null; the run log below keeps the two
  // apart.
  HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "DetectObjCmd");
  EXPECT_EQ(view.active_tool(), "Commands.DetectObjCmd");

  // The modification tool needs a current object and continues it.
  EXPECT_EQ(app->ExecuteCommand(u"Modify.ModifyObjectCmd", u"", u""), kFail);
  // The refusal leaves a Czech error text on the last command run, naming the command and the
  // missing current object.
  EXPECT_EQ(app->command_runs().back().error,
            "Příkaz Modify.ModifyObjectCmd: v mapovém okně není aktuální objekt");
  // A line with one vertex at (1, 2) is put in layer 3 and made the view's current object, which
  // the modification tool needs before it starts.
  auto line = THostObject::Create('L');
  line->AddElement("", {{1, 2, 0}});
  map->AddLayer(3).Insert(line.get());
  HostCheck(view.SetActualObject(line->AsObj()), "SetActualObject");
  HostCheck(app->ExecuteCommand(u"Modify.ModifyObjectCmd", u"", u""), "ModifyObjectCmd");
  EXPECT_EQ(view.active_tool(), "Modify.ModifyObjectCmd");
  EXPECT_EQ(app->modified_object(), line.get());
  // The module then reaches the view's client window with a right-button press.
  HostCheck(window.PostViewMessage(0x0204, 2, (45 << 16) | 123), "IMapWindow.PostViewMessage");
  // The press is only queued on the view, so it is still listed in posted_messages.
  ASSERT_EQ(view.posted_messages.size(), 1u);
  EXPECT_EQ(view.posted_messages[0].message, 0x0204u);
  EXPECT_EQ(view.posted_messages[0].lParam & 0xFFFF, 123);
  EXPECT_EQ(view.posted_messages[0].lParam >> 16, 45);

  // RestoreTool(0) clears the active tool without being a command run, so it adds nothing to
  // command_runs.
  HostCheck(app->RestoreTool(0), "IApp.RestoreTool");
  EXPECT_EQ(view.active_tool(), "");
  // An unknown name is refused with kInvalidArg, not kFail, and is still recorded as a run.
  EXPECT_EQ(app->ExecuteCommand(u"Commands.NoSuchCmd", nullptr, nullptr), kInvalidArg);

  // Five runs: the windowless detection, the detection, the refused modification, the accepted one
  // and the unknown name.
  ASSERT_EQ(app->command_runs().size(), 5u);
  const TCommandRun& first = app->command_runs()[0];
  EXPECT_FALSE(first.param1.has_value());  // absent, not empty
  EXPECT_EQ(first.result, kFail);
  EXPECT_EQ(app->command_runs()[1].param1, std::optional<std::string>(""));
  EXPECT_EQ(app->command_runs()[4].name, "Commands.NoSuchCmd");
}

TEST_F(AppTest, HostToolsDetectAndContinueObjects) {
  auto app = MakeCom<THostApp>("", dir_.string());
  auto map = app->NewMap();
  THostMapView& view = app->OpenWindow(map.get()).view();
  // With origin (0, 100), window y is 100 minus map y, so the vertex at map (10, 90) sits at
  // window (10, 10) and window (50, 60) is map (50, 40).
  view.SetScale(96 / 0.0254);  // one map unit per pixel
  view.SetOrigin(0, 100);
  auto area = THostObject::Create('A');
  area->AddElement("P", {{10, 90, 0}});  // a new area: one vertex so far
  map->AddLayer(1).Insert(area.get());

  HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "DetectObjCmd");
  app->ToolClick(view, 0, 10, 11);  // within the zone of the vertex at window (10, 10)
  EXPECT_EQ(view.actual_object(), area.get());

  HostCheck(app->ExecuteCommand(u"Modify.ModifyObjectCmd", u"", u""), "ModifyObjectCmd");
  app->ToolClick(view, 0, 50, 10);  // not drawing yet: nothing appended
  EXPECT_EQ(area->elements()[0]->points.size(), 1u);
  ComPtr<IMapWindow> window;
  HostCheck(app->GetActiveMapWindow(window.out()), "GetActiveMapWindow");
  // The right-button press at window (10, 10) is only posted; DeliverPostedMessages hands it to
  // the tool, which starts drawing and leaves the queue empty.
  HostCheck(window->PostViewMessage(0x0204, 2, (10 << 16) | 10), "PostViewMessage");
  app->DeliverPostedMessages(view);
  EXPECT_TRUE(app->modify_drawing());
  EXPECT_TRUE(view.posted_messages.empty());
  // These clicks become map (50, 90) and (50, 40); with the first vertex (10, 90) they make a
  // triangle of base 40 and height 50, area 1000.
  app->ToolClick(view, 0, 50, 10);
  app->ToolClick(view, 0, 50, 60);
  ASSERT_EQ(area->elements()[0]->points.size(), 3u);
  EXPECT_NEAR(area->Area(), 40 * 50 / 2.0, 1e-6);
  // Two appended vertices leave the object with two updates.
  EXPECT_EQ(area->update_count(), 2);

  // Back to detection: an empty spot leaves no current object.
  HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "DetectObjCmd");
  // Switching to detection ends the drawing state of the modification tool.
  EXPECT_FALSE(app->modify_drawing());
  app->ToolClick(view, 0, 300, 300);
  EXPECT_EQ(view.actual_object(), nullptr);
}

// A sink that logs the events, sets its own cursor, and on its first left
// press does what the insert command does for a new line: a new object in
// the map, the modification tool, a posted right-button press at the point.
class TInsertingSink : public TComObject<IQMEvent> {
 public:
  // The test sets both before adding the sink; OnMouseDown uses them on its first left press.
  THostApp* app = nullptr;
  THostMap* map = nullptr;
  std::vector<std::string> log;
  // Records modify_drawing right after posting, to show the posted press is not handled while this
  // handler still runs.
  bool sawDrawingDuringPress = false;

  HResult PAZ_STDCALL OnMouseDown(IUnknown*, IQMapView* view, int32_t button, int32_t, int32_t x,
                                  int32_t y) override {
    log.push_back("down");
    // Only the first left press (button 0) inserts; later presses and other buttons are just
    // logged.
    if (button != 0 || inserted_) return kOk;
    inserted_ = true;
    auto line = THostObject::Create('L');
    // The new line takes the map's next id, which the tool log lines in the test quote.
    line->set_id(map->NextId());
    double mx = 0, my = 0;
    // The press arrives in window pixels, so it is turned into map coordinates before becoming the
    // first vertex.
    HostCheck(view->WindowToMap(x, y, &mx, &my), "WindowToMap");
    line->AddElement("", {{mx, my, 0}});
    map->AddLayer(3).Insert(line.get());
    HostCheck(view->SetActualObject(line->AsObj()), "SetActualObject");
    HostCheck(app->ExecuteCommand(u"Modify.ModifyObjectCmd", u"", u""), "ModifyObjectCmd");
    ComPtr<IMapWindow> window;
    HostCheck(app->GetActiveMapWindow(window.out()), "GetActiveMapWindow");
    // Same packing as the host reads, y high and x low; for the test's click at (10, 20) this
    // posts (20 << 16) | 10.
    HostCheck(window->PostViewMessage(0x0204, 2, (y << 16) | x), "PostViewMessage");
    sawDrawingDuringPress = app->modify_drawing();
    return kOk;
  }
  HResult PAZ_STDCALL OnMouseMove(IUnknown*, IQMapView*, int32_t, int32_t, int32_t) override {
    log.push_back("move");
    return kOk;
  }
  HResult PAZ_STDCALL OnMouseUp(IUnknown*, IQMapView*, int32_t, int32_t, int32_t,
                                int32_t) override {
    log.push_back("up");
    return kOk;
  }
  HResult PAZ_STDCALL OnKeyDown(IUnknown*, IQMapView*, int32_t key, int32_t) override {
    log.push_back("keydown " + std::to_string(key));
    return kOk;
  }
  HResult PAZ_STDCALL OnKeyUp(IUnknown*, IQMapView*, int32_t key, int32_t) override {
    log.push_back("keyup " + std::to_string(key));
    return kOk;
  }
  HResult PAZ_STDCALL OnUpdateCursor(IUnknown*, IQMapView*, HostHandle* cursor) override {
    // Logs the cursor handed in before replacing it; the test sees 0 on every query, so the sink's
    // 0x77 is not handed back on the next one.
    log.push_back("cursor " + std::to_string(*cursor));
    *cursor = 0x77;
    return kOk;
  }

 private:
  // Keeps the insertion to a single press.
  bool inserted_ = false;
};

// Input reaches the sinks in a window's order (the cursor query before
// every mouse message), the host's current tool after them, and a press the
// module posted only once its handler has returned.
TEST_F(AppTest, UserInputReachesSinksThenTheHostsToolThenPostedPresses) {
  auto app = MakeCom<THostApp>("", dir_.string());
  auto map = app->NewMap();
  THostMapView& view = app->OpenWindow(map.get()).view();
  // With origin (0, 100), the click at window (10, 20) is map (10, 80), the first vertex checked
  // below.
  view.SetScale(96 / 0.0254);  // one map unit per pixel
  view.SetOrigin(0, 100);
  auto sink = MakeCom<TInsertingSink>();
  sink->app = app.get();
  sink->map = map.get();
  HostCheck(view.AddEventSink(sink.get()), "AddEventSink");

  // A cursor query comes before each mouse message, so the move logs two entries and the click
  // four: query, down, query, up.
  HostCheck(app->UserMove(view, 0, 5, 5), "move");
  HostCheck(app->UserClick(view, 0, 0, 10, 20), "click");
  EXPECT_EQ(sink->log,
            (std::vector<std::string>{"cursor 0", "move", "cursor 0", "down", "cursor 0", "up"}));
  // The sink replaced the cursor in OnUpdateCursor, and the view keeps that value.
  EXPECT_EQ(view.cursor, 0x77u);
  EXPECT_FALSE(sink->sawDrawingDuringPress);  // posted, not sent
  // By the time UserClick returns, the posted press has been delivered: the tool is drawing and
  // the queue is empty.
  EXPECT_TRUE(app->modify_drawing());
  EXPECT_TRUE(view.posted_messages.empty());
  EXPECT_EQ(view.active_tool(), "Modify.ModifyObjectCmd");

  // The modification tool now appends the user's clicks to the new line.
  HostCheck(app->UserClick(view, 0, 0, 30, 40), "click");
  HostCheck(app->UserClick(view, 0, 0, 50, 40), "click");
  const THostObject& line = *view.actual_object();
  ASSERT_EQ(line.elements()[0]->points.size(), 3u);
  EXPECT_DOUBLE_EQ(line.elements()[0]->points[0].y, 80);  // the first click
  EXPECT_DOUBLE_EQ(line.elements()[0]->points[2].x, 50);
  EXPECT_DOUBLE_EQ(line.elements()[0]->points[2].y, 60);
  // Three tool log lines: the continuation triggered by the posted press, then one line for each
  // appended vertex; vertices count from 1, so the last is vertex 3.
  ASSERT_EQ(app->tool_log.size(), 3u);
  EXPECT_EQ(app->tool_log[0], Format("Modify.ModifyObjectCmd: objekt %d pokračuje", line.id()));
  EXPECT_EQ(app->tool_log[2],
            Format("Modify.ModifyObjectCmd: objekt %d, vrchol 3 (50.00, 60.00)", line.id()));

  sink->log.clear();
  // UserKey delivers a key down and its key up to the sink, with no cursor query between them.
  HostCheck(app->UserKey(view, 75, 1), "key");
  EXPECT_EQ(sink->log, (std::vector<std::string>{"keydown 75", "keyup 75"}));

  // The detection tool makes the object under a click current, or none.
  HostCheck(app->ExecuteCommand(u"Commands.DetectObjCmd", u"", u""), "DetectObjCmd");
  HostCheck(app->UserClick(view, 0, 0, 300, 300), "click");
  EXPECT_EQ(view.actual_object(), nullptr);
  // Window (31, 41) is one pixel from the line's second vertex at window (30, 40), near enough to
  // pick the line.
  HostCheck(app->UserClick(view, 0, 0, 31, 41), "click");
  EXPECT_EQ(view.actual_object(), &line);
  EXPECT_EQ(app->tool_log.back(),
            Format("Commands.DetectObjCmd: aktuální objekt %d (L)", line.id()));
}

// A map database with a phenomenon table of 25 rows.
void WriteMapDatabase(const std::string& mdb) {
  // The Access file must exist before the commands below can connect to it.
  db::TCatalog cat;
  cat.Create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
  const std::string cs = ConnectionStringOf("Access;" + mdb);
  db::TADOCommand sql;
  sql.SetConnectionString(cs);
  sql.Execute("create table [Obce_L] (ID integer, NAZEV text(40), POZN memo)");
  for (int i = 1; i <= 25; ++i) {
    // Row 2's name carries embedded double quotes escaped by SqlText; the view must show them
    // unchanged in rows[1].
    sql.Execute(Format("insert into [Obce_L] (ID, NAZEV, POZN) values (%d, %s, \"p\")", i,
                       SqlText(i == 2 ? "Plzeň \"Jih\"" : Format("Obec %d", i)).c_str()));
  }
}

TEST_F(AppTest, DatabaseViewShowsTheTableTheMapSettingsFileDescribes) {
  auto app = MakeCom<THostApp>("", dir_.string());
  auto map = app->NewMap();
  // The settings file used is the map's name with .ini, so saving as obec.map makes it obec.ini.
  map->SaveAs(Path("obec.map"));
  app->OpenWindow(map.get());
  EXPECT_EQ(app->ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr), kFail);  // no file yet
  // The error names the Dbf6 section that the command looks for.
  EXPECT_NE(app->command_runs().back().error.find("Dbf6"), std::string::npos);

  fs::create_directory(Path("data"));
  WriteMapDatabase(Path("data/obec.mdb"));
  // The alias Data maps to the data directory, so Data:/obec.mdb in Dbf1 resolves to
  // data/obec.mdb.
  app->aliases().entries.push_back({"Data", Path("data")});
  // Rewrites obec.ini from scratch. [Dbf6] lists the views Jine and PAZ, and [Dbf6_PAZ] gives the
  // table reference in Dbf1, the optional FieldN lines and the Connect line.
  auto writeIni = [&](const std::string& dbf1, const std::string& fields) {
    std::ofstream(Path("obec.ini"), std::ios::trunc)
        << "[Main]\nReadWrite=1\n[Dbf6]\n1=Jine\n2=PAZ\n[Dbf6_PAZ]\nDbf1=" << dbf1 << "\n"
        << fields << "Connect=PAZ.ID,E,\n";
  };
  writeIni("PAZ,Obce_L;Access;Data:/obec.mdb", "Field1=PAZ.ID\nField2=PAZ.NAZEV\n");
  // Without a view name the command has no section to read and refuses with kInvalidArg.
  EXPECT_EQ(app->ExecuteCommand(u"Databaze.ShowDbCmd", nullptr, nullptr), kInvalidArg);
  HostCheck(app->ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr), "ShowDbCmd");
  ASSERT_TRUE(app->db_view().has_value());
  const TDbView& v = *app->db_view();
  EXPECT_EQ(v.table, "PAZ,Obce_L;Access;Data:/obec.mdb");
  EXPECT_EQ(v.fields, (std::vector<std::string>{"PAZ.ID", "PAZ.NAZEV"}));
  EXPECT_EQ(v.connect, "PAZ.ID,E,");
  EXPECT_NE(v.connection_string.find(Path("data/obec.mdb")), std::string::npos);
  EXPECT_EQ(v.columns, (std::vector<std::string>{"ID", "NAZEV"}));
  // All 25 rows are counted and all are loaded into rows.
  EXPECT_EQ(v.row_count, 25);
  ASSERT_EQ(v.rows.size(), 25u);
  EXPECT_EQ(v.rows[1], (std::vector<std::string>{"2", "Plzeň \"Jih\""}));

  // A view not listed in "Dbf6", a table or a column the database lacks, a
  // database that does not exist: refused, each with a Czech text naming it.
  const struct {
    const char* what;
    const char16_t* view;
    std::string dbf1, fields, named;
  } failures[] = {
      {"not listed", u"Dalsi", "PAZ,Obce_L;Access;Data:/obec.mdb", "", "Dalsi"},
      {"no table", u"PAZ", "PAZ,Reky_L;Access;Data:/obec.mdb", "", "Reky_L"},
      {"no column", u"PAZ", "PAZ,Obce_L;Access;Data:/obec.mdb", "Field1=PAZ.DELKA\n", "DELKA"},
      {"no database", u"PAZ", "PAZ,Obce_L;Access;Data:/jina.mdb", "", "jina.mdb"},
      {"no table name", u"PAZ", "PAZ,;Access;Data:/obec.mdb", "", "Dbf1"},
  };
  // Each case rewrites the ini file and must fail with an error text containing its named item,
  // while the 25-row view shown before stays in place.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    writeIni(f.dbf1, f.fields);
    EXPECT_FALSE(Succeeded(app->ExecuteCommand(u"Databaze.ShowDbCmd", f.view, nullptr)));
    EXPECT_NE(app->command_runs().back().error.find(f.named), std::string::npos)
        << app->command_runs().back().error;
    EXPECT_EQ(app->db_view()->row_count, 25);  // the view shown before stays
  }

  // Without fields every column is shown.
  writeIni("PAZ,Obce_L;Access;" + Path("data/obec.mdb"), "");
  HostCheck(app->ExecuteCommand(u"Databaze.ShowDbCmd", u"PAZ", nullptr), "ShowDbCmd");
  EXPECT_EQ(app->db_view()->columns, (std::vector<std::string>{"ID", "NAZEV", "POZN"}));

  BstrHolder alias;
  // No alias covers the map's directory yet, so the full path of obec.ini comes back.
  HostCheck(map->GetAliasFileName(alias.out()), "GetAliasFileName");
  EXPECT_EQ(alias.Utf8(), Path("obec.ini"));
  // Once an alias covers the map directory, the name is given through that alias.
  app->aliases().entries.push_back({"Mapy", dir_.string()});
  HostCheck(map->GetAliasFileName(alias.out()), "GetAliasFileName");
  EXPECT_EQ(alias.Utf8(), "Mapy:/obec.ini");
}

TEST_F(AppTest, NewMapsAreNamedAsNeverSavedAndWindowsTrackTheActiveOne) {
  auto app = MakeCom<THostApp>("", dir_.string());
  ComPtr<IMapWindow> none;
  HostCheck(app->GetActiveMapWindow(none.out()), "GetActiveMapWindow");
  EXPECT_FALSE(none);

  auto a = app->NewMap();
  // ~BD2.map already exists, so the second new map skips that number and takes ~BD3.
  std::ofstream(fs::path(dir_) / "~BD2.map") << "taken";
  auto b = app->NewMap();
  EXPECT_EQ(fs::path(a->file_name()).filename(), "~BD1.map");
  EXPECT_EQ(fs::path(b->file_name()).filename(), "~BD3.map");  // an existing file is skipped
  // The name was picked without writing the map, so it counts as never saved.
  EXPECT_FALSE(b->IsSaved());

  THostMapWindow& wa = app->OpenWindow(a.get());
  THostMapWindow& wb = app->OpenWindow(b.get());
  EXPECT_NE(wa.handle(), wb.handle());
  ComPtr<IMapWindow> active;
  // The window opened last is the active one, so its view's active map is b.
  HostCheck(app->GetActiveMapWindow(active.out()), "GetActiveMapWindow");
  ComPtr<IQMapView> view;
  HostCheck(active->GetMapView(view.out()), "GetMapView");
  ComPtr<IMap> map;
  HostCheck(view->GetActiveMap(map.out()), "GetActiveMap");
  EXPECT_TRUE(SameObject(map.get(), b->Identity()));
  // Closing the active window makes the remaining one active.
  app->CloseWindow(wb);
  EXPECT_EQ(app->active_window(), &wa);

  HostCheck(app->ShowDetailAt(view.get(), 3, 4), "ShowDetailAt");
  EXPECT_TRUE(app->detail_shown);
  // Checks x 3 and y 4 in one comparison.
  EXPECT_EQ(app->detail_x * 10 + app->detail_y, 34);
  HostCheck(app->HideDetail(), "HideDetail");
  EXPECT_FALSE(app->detail_shown);
  // A null view is refused with kPointer.
  EXPECT_EQ(app->ShowDetailAt(nullptr, 0, 0), kPointer);
}

TEST_F(AppTest, CreatorsGiveHostObjectsThatLiveInTheModel) {
  auto app = MakeCom<THostApp>("", dir_.string());
  // The creators below need this registration; once the app is released they throw EHostError.
  RegisterHostClasses(*app);
  auto map = app->NewMap();
  THostLayer& layer = map->AddLayer(512);

  struct Case {
    ComPtr<Obj> object;
    char kind;
  } cases[] = {{ComPtr<Obj>(CoPointObj().get()), 'B'},
               {ComPtr<Obj>(CoLineObj().get()), 'L'},
               {ComPtr<Obj>(CoPolygonObj().get()), 'A'}};
  for (const Case& c : cases) {
    // From maps the interface back to the host model object; a null result would mean the creator
    // made something else.
    THostObject* model = THostObject::From(c.object.get());
    ASSERT_NE(model, nullptr) << c.kind;
    EXPECT_EQ(model->kind(), c.kind);
    ComPtr<Elements> elements;
    ComPtr<Element> element;
    ComPtr<Points> points;
    HostCheck(c.object->GetElements(elements.out()), "GetElements");
    HostCheck(elements->Add(element.out()), "Elements.Add");
    HostCheck(element->GetPoints(points.out()), "GetPoints");
    HostCheck(points->Add(10, 20, 0), "Points.Add");
    int32_t id = 0;
    // Ids come from the map in sequence, so the third object gets 3.
    HostCheck(map->NewObjectID(0, &id), "NewObjectID");
    HostCheck(c.object->SetID(id), "SetID");
    HostCheck(layer.Add(c.object.get()), "LayerObjects.Add");
    HostCheck(map->AddObject(c.object.get(), kTrue), "IMap.AddObject");
  }
  EXPECT_EQ(layer.objects().size(), 3u);
  EXPECT_EQ(layer.objects()[2]->id(), 3);

  auto collection = CoObjectsCollection();
  // Gathers the three objects of layer 512 into the new collection.
  HostCheck(map->CollectLayerObjects(512, collection.get()), "CollectLayerObjects");
  int32_t n = 0;
  HostCheck(collection->Count(&n), "Count");
  EXPECT_EQ(n, 3);

  // The registration ends with its application.
  app.reset();
  EXPECT_THROW(CoPointObj(), EHostError);
}

TEST_F(AppTest, DialogsTakeQueuedAnswersAndCancelWithoutOne) {
  auto app = MakeCom<THostApp>("", dir_.string());
  RegisterHostClasses(*app);
  // Open dialogs take their answers in order, a chosen file and then a cancel (nullopt); the save
  // dialog has its own queue.
  app->answers().open_file.push_back({Path("Sablony/Obce_L.dbf"), ""});
  app->answers().open_file.push_back({std::nullopt, ""});
  app->answers().save_file.push_back({Path("pole.txt"), ""});

  auto open = CoOpenFileDialog();
  HostCheck(open->SetParentWindow(app->main_window()), "SetParentWindow");
  HostCheck(open->SetTitle(BstrHolder::FromUtf8("Načtení struktury tabulky").get()), "SetTitle");
  HostCheck(open->SetFilter(u"Tabulky (*.dbf)|*.dbf"), "SetFilter");
  HostCheck(open->SetInitialDir(u"/data"), "SetInitialDir");
  // The options value is only recorded, and runs[0] checks that it arrives unchanged.
  HostCheck(open->SetOptions(0x200204), "SetOptions");
  WordBool ok = 0;
  HostCheck(open->Execute(&ok), "Execute");
  EXPECT_TRUE(FromWordBool(ok));
  BstrHolder text;
  HostCheck(open->GetFileName(text.out()), "GetFileName");
  EXPECT_EQ(text.Utf8(), Path("Sablony/Obce_L.dbf"));
  // The table reference is built from the chosen file: its name without the extension, the dBase
  // type, then its directory.
  HostCheck(open->GetTableReference(text.out()), "GetTableReference");
  EXPECT_EQ(text.Utf8(), "Obce_L;dBase;" + Path("Sablony"));
  HostCheck(open->Execute(&ok), "Execute");  // the queued cancel
  EXPECT_FALSE(FromWordBool(ok));
  // A fresh dialog finds an empty queue, cancels, and its run is marked as unanswered.
  HostCheck(CoOpenFileDialog()->Execute(&ok), "Execute");  // nothing queued: cancelled
  EXPECT_FALSE(FromWordBool(ok));

  auto save = CoSaveFileDialog();
  HostCheck(save->Execute(&ok), "Execute");
  EXPECT_TRUE(FromWordBool(ok));
  HostCheck(save->GetFileName(text.out()), "GetFileName");
  EXPECT_EQ(text.Utf8(), Path("pole.txt"));

  const auto& runs = app->dialog_runs();
  // Four runs: the answered open, the queued cancel, the unanswered open and the save.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].dialog, "open");
  EXPECT_EQ(runs[0].title, "Načtení struktury tabulky");
  EXPECT_EQ(runs[0].filter, "Tabulky (*.dbf)|*.dbf");
  EXPECT_EQ(runs[0].initial_dir, "/data");
  EXPECT_EQ(runs[0].options, 0x200204);
  EXPECT_EQ(runs[0].parent, app->main_window());
  // A queued nullopt counts as answered but not confirmed.
  EXPECT_TRUE(runs[1].answered && !runs[1].confirmed);
  EXPECT_FALSE(runs[2].answered);
  EXPECT_EQ(runs[3].dialog, "save");
}

TEST_F(AppTest, LegendAndCoordinateDialogs) {
  auto app = MakeCom<THostApp>("", dir_.string());
  RegisterHostClasses(*app);
  auto map = app->NewMap();
  // The legend defines layer 512 before layer 7.
  map->legend().AddDef(512).name = "Silnice (A088)";
  map->legend().AddDef(7).name = "Studny";
  THostMapView& view = app->OpenWindow(map.get()).view();

  // Scripted choices: layer 512, layer 999 that the legend lacks, and a cancel.
  app->answers().legend = {512, 999, std::nullopt};
  auto legend = CoLegendDialog();
  // layer carries the preselected 100 in and the chosen layer out.
  int32_t layer = 100;
  WordBool chosen = 0;
  HostCheck(legend->Execute(0, &view, map.get(), &layer, &chosen), "Legend.Execute");
  EXPECT_TRUE(FromWordBool(chosen));
  EXPECT_EQ(layer, 512);
  // A scripted layer the legend does not define is an error of the script.
  EXPECT_EQ(legend->Execute(0, &view, map.get(), &layer, &chosen), kInvalidArg);
  // The cancel leaves layer at the 512 chosen before.
  HostCheck(legend->Execute(0, &view, map.get(), &layer, &chosen), "Legend.Execute");
  EXPECT_FALSE(FromWordBool(chosen));
  EXPECT_EQ(layer, 512);
  const auto& runs = app->dialog_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].legend_layer, 100);
  // The layers are offered sorted by number, 7 before 512, even though 512 was defined first.
  const std::vector<std::pair<int32_t, std::string>> offered = {{7, "Studny"},
                                                                {512, "Silnice (A088)"}};
  EXPECT_EQ(runs[0].offered, offered);
  EXPECT_TRUE(runs[0].confirmed);
  EXPECT_EQ(runs[0].chosen_layer, 512);
  EXPECT_FALSE(runs[1].confirmed);
  EXPECT_NE(runs[1].error.find("999"), std::string::npos) << runs[1].error;
  // The same error text is also left for TakeErrorText.
  EXPECT_EQ(TakeErrorText(), runs[1].error);
  EXPECT_TRUE(runs[2].answered && !runs[2].confirmed);
  EXPECT_EQ(runs[2].offered, offered);

  // One queued vertex answers the first Execute; the second finds no answer and reports nothing
  // chosen.
  app->answers().coord.push_back(TVertex{10, 20, 3});
  auto coord = CoInputCoordDialog();
  HostCheck(coord->SetCoordSystem(1), "SetCoordSystem");
  HostCheck(coord->SetZMode(1), "SetZMode");
  HostCheck(coord->SetReferencePoint(5, 6, kFalse, kFalse), "SetReferencePoint");
  HostCheck(coord->SetValues(0, 5, 6, 0), "SetValues");
  HostCheck(coord->Execute(&chosen), "Execute");
  EXPECT_TRUE(FromWordBool(chosen));
  double x = 0, y = 0, z = 0;
  HostCheck(coord->GetX(&x), "GetX");
  HostCheck(coord->GetY(&y), "GetY");
  HostCheck(coord->GetZ(&z), "GetZ");
  EXPECT_EQ((std::vector<double>{x, y, z}), (std::vector<double>{10, 20, 3}));
  const TDialogRun& run = app->dialog_runs().back();
  EXPECT_EQ(run.coord_system, 1);
  // Adds the reference point's 5 and 6 to check both values at once.
  EXPECT_EQ(run.ref_x + run.ref_y, 11);
  HostCheck(coord->Execute(&chosen), "Execute");
  EXPECT_FALSE(FromWordBool(chosen));
}

// Counts the events the event control hands on and checks their sender.
class THandler : public TComObject<IQMEventHandler> {
 public:
  // The test sets this to the event control; an event from any other sender fails in Note.
  IUnknown* control = nullptr;
  std::vector<std::string> log;

  HResult PAZ_STDCALL OnMouseDown(IUnknown* s, IQMapView*, int32_t b, int32_t, int32_t x,
                                  int32_t y) override {
    return Note(s, "down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  HResult PAZ_STDCALL OnMouseMove(IUnknown* s, IQMapView*, int32_t, int32_t, int32_t) override {
    return Note(s, "move");
  }
  HResult PAZ_STDCALL OnMouseUp(IUnknown* s, IQMapView*, int32_t, int32_t, int32_t,
                                int32_t) override {
    return Note(s, "up");
  }
  HResult PAZ_STDCALL OnKeyDown(IUnknown* s, IQMapView*, int32_t key, int32_t) override {
    // Key 0 fails, so the test can see a handler's failure passed back through the view.
    return key == 0 ? kFail : Note(s, "key " + std::to_string(key));
  }
  HResult PAZ_STDCALL OnKeyUp(IUnknown* s, IQMapView*, int32_t, int32_t) override {
    return Note(s, "keyup");
  }
  HResult PAZ_STDCALL OnUpdateCursor(IUnknown* s, IQMapView*, HostHandle* cursor) override {
    *cursor = 77;
    return Note(s, "cursor");
  }

 private:
  // Logs only events whose sender is the control and returns kFail for any other sender.
  HResult Note(IUnknown* sender, std::string what) {
    if (!SameObject(sender, control)) return kFail;
    log.push_back(std::move(what));
    return kOk;
  }
};

TEST_F(AppTest, EventControlCarriesViewEventsToItsHandler) {
  auto app = MakeCom<THostApp>("", dir_.string());
  RegisterHostClasses(*app);
  THostMapView& view = app->OpenWindow(app->NewMap().get()).view();

  ComPtr<IQMEventControl> control = CoEventControl();
  // The control is also an event sink, so it is added to the view like any other sink.
  ComPtr<IQMEvent> sink = control.As<IQMEvent>();
  ASSERT_TRUE(sink);
  HostCheck(view.AddEventSink(sink.get()), "AddEventSink");
  HostCheck(view.MouseDown(0, 0, 5, 6), "down");  // no handler yet: dropped

  auto handler = MakeCom<THandler>();
  handler->control = control.get();
  HostCheck(control->SetHandler(handler.get()), "SetHandler");
  // Button 1 at (7, 8) shows up in the log as "down 1 7,8".
  HostCheck(view.MouseDown(1, 0, 7, 8), "down");
  HostCheck(view.MouseMove(0, 7, 9), "move");
  HostCheck(view.MouseUp(1, 0, 7, 9), "up");
  HostCheck(view.KeyDown(75, 0), "key");
  HostCheck(view.KeyUp(75, 0), "keyup");
  HostHandle cursor = 0;
  HostCheck(view.UpdateCursor(cursor), "cursor");
  EXPECT_EQ(cursor, 77u);
  // The failed key is not logged, so the log still holds six entries.
  EXPECT_EQ(view.KeyDown(0, 0), kFail);  // a handler's failure reaches the view
  EXPECT_EQ(handler->log,
            (std::vector<std::string>{"down 1 7,8", "move", "up", "key 75", "keyup", "cursor"}));

  ComPtr<IQMEventHandler> current;
  HostCheck(control->GetHandler(current.out()), "GetHandler");
  EXPECT_EQ(current.get(), static_cast<IQMEventHandler*>(handler.get()));
  // With the handler cleared, events still succeed but reach nobody, and the log stays at six.
  HostCheck(control->SetHandler(nullptr), "SetHandler");
  HostCheck(view.KeyDown(75, 0), "key");
  EXPECT_EQ(handler->log.size(), 6u);
}

}  // namespace
}  // namespace paz::refhost
