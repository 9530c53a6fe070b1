// The insert and edit commands on the phenomenon dialog's workspace: the
// insert command as a map tool that the reference host's view drives with
// clicks, the edit command on the view's current object and selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "phenomena/JevFixture.h"
#include "plugin/Commands.h"
#include "plugin/Plugin.h"
#include "plugin/Protocol.h"

namespace paz {
namespace {

using test::TStorage;

// Writes column 2 of the first grid row whose column 0 names the field; a missing row records a
// failure and the test goes on.
void SetGridValue(TJevyDlg& d, const std::string& field, const std::string& value) {
  for (int r = 0; r < d.G.RowCount(); ++r) {
    if (d.G.Cells(0, r) == field) {
      d.G.SetCells(2, r, value);
      return;
    }
  }
  ADD_FAILURE() << "no grid row " << field;
}

class JevyCommandsTest : public test::TJevTest {
 protected:
  void SetUp() override {
    TJevTest::SetUp();
    MakeWorkspace(TStorage::MapDatabase);
    // The module gets the host application before the command table is built, so the commands can
    // reach the host.
    Module().Initialize(app_->Identity());
    // One pixel is one map unit; window (wx, wy) shows (wx, 600 - wy).
    view_->SetScale(96 / 0.0254);
    view_->SetOrigin(0, 600);
    view_->SetClientSize(800, 600);
    registry_ = std::make_unique<TPluginCmds>("/m/PAZ.gm");
    RegisterCommands(*registry_);
    // Indexes are looked up by name rather than fixed, so the tests follow the table's order.
    newCmd_ = registry_->IndexOf("PAZ.JevyNewCmd");
    modifyCmd_ = registry_->IndexOf("PAZ.JevyModifyCmd");
  }
  void TearDown() override {
    // The command table is released first, then the module is detached from the host, and only
    // then does the base fixture tear down.
    registry_.reset();
    Module().Initialize(nullptr);
    TJevTest::TearDown();
  }

  int32_t Send(int index, int32_t code, IQMapView* view, const char* text = nullptr) {
    std::string buffer = text ? text : "";
    // The buffer is 1024 bytes: the text at its start, zero-filled after it.
    buffer.resize(1024);
    return DispatchMessage(*registry_, index, code, view, buffer.data());
  }
  // Runs a message as the host does: an error is reported and gives 0.
  int32_t HostSend(int index, int32_t code, IQMapView* view) {
    return Barrier(0, [&] { return Send(index, code, view); });
  }

  // The user's answer in the phenomenon dialog: the phenomenon, a name, OK.
  void Answer(const std::string& jev, const std::string& nazev) {
    // Registers the answer for the next phenomenon dialog; it does not show one itself.
    backend_.OnForm("JevyDlg", [this, jev, nazev](TForm& f) {
      auto& d = static_cast<TJevyDlg&>(f);
      Choose(d, jev);
      SetGridValue(d, "NAZEV", nazev);
      PressButton(f, "Btn");
    });
  }
  void Cancel() {
    backend_.OnForm("JevyDlg", [](TForm& f) { f.Close(); });
  }
  void Click(int32_t button, int x, int y) {
    // Converts map y to window y: Click(0, 12, 11) presses at window (12, 589).
    ASSERT_EQ(view_->MouseDown(button, 0, x, 600 - y), kOk);
  }

  // NAZEV of the row with that ID, none when there is no such row.
  std::optional<std::string> Nazev(const std::string& jev, int id) {
    // Reads the table straight from the database, so the check does not depend on the dialog's own
    // data set.
    db::TDataSet ds;
    ds.SetConnectionString(TableConnection());
    ds.SetCommandText("select * from " + TableSqlName(Spec(jev)) + " where [ID] = " +
                      std::to_string(id));
    ds.Open();
    if (ds.Eof()) return std::nullopt;
    return Trim(ds.FieldByName("NAZEV").AsString());
  }
  int Rows(const std::string& jev) {
    db::TDataSet ds;
    ds.SetConnectionString(TableConnection());
    ds.SetCommandText("select * from " + TableSqlName(Spec(jev)));
    ds.Open();
    int n = 0;
    for (; !ds.Eof(); ds.Next()) ++n;
    return n;
  }

  std::unique_ptr<TPluginCmds> registry_;
  int newCmd_ = -1, modifyCmd_ = -1;
};

TEST_F(JevyCommandsTest, InsertByGeometryCreatesTheObjectItsRowAndHandsOver) {
  struct Case {
    const char* jev;
    int x, y;  // the click, map units
    double ex, ey;
    const char* hostCommand;
    const char* elementKind;
  } cases[] = {
      // Snap mode 1: the click lands on the existing point (10, 10).
      {"SilniceL", 12, 11, 10, 10, "Modify.ModifyObjectCmd", ""},
      {"VodaP", 300, 200, 300, 200, "Modify.ModifyObjectCmd", "P"},
      {"ObceB", 400, 100, 400, 100, "Commands.DetectObjCmd", ""},
  };
  // Each insert takes the next identifier after the map's last one.
  int32_t id = map_->last_id();
  for (const Case& c : cases) {
    ASSERT_EQ(Send(newCmd_, pmExecute, view_), 1) << c.jev;
    // Setting view parameters answers 0.
    ASSERT_EQ(Send(newCmd_, pmSetViewParameters, view_, "SnapMode=1"), 0);
    Answer(c.jev, std::string("Nový ") + c.jev);
    view_->posted_messages.clear();
    // Snap mode 1 takes only points near something: a free point comes by
    // the keyboard's coordinate entry instead of a click.
    if (c.ex == c.x) {
      app_->answers().coord.push_back(refhost::TVertex{c.ex, c.ey, 0});
      ASSERT_EQ(view_->KeyDown('I', 0), kOk);
    } else {
      Click(0, c.x, c.y);
    }
    ++id;
    // pmFinished answers 1 once an object has been created.
    EXPECT_EQ(Send(newCmd_, pmFinished, nullptr), 1) << c.jev;
    refhost::THostObject* o = view_->actual_object();
    ASSERT_NE(o, nullptr) << c.jev;
    EXPECT_EQ(o->id(), id) << c.jev;
    EXPECT_EQ(o->kind(), GeometryLetter(c.jev)) << c.jev;
    ASSERT_NE(o->layer(), nullptr);
    EXPECT_EQ(o->layer()->number(), Spec(c.jev).Vrstva) << c.jev;
    ASSERT_EQ(o->elements().size(), 1u) << c.jev;
    EXPECT_EQ(o->elements()[0]->kind, c.elementKind) << c.jev;
    ASSERT_EQ(o->elements()[0]->points.size(), 1u) << c.jev;
    EXPECT_DOUBLE_EQ(o->elements()[0]->points[0].x, c.ex) << c.jev;
    EXPECT_DOUBLE_EQ(o->elements()[0]->points[0].y, c.ey) << c.jev;
    EXPECT_EQ(Nazev(c.jev, id), std::string("Nový ") + c.jev);
    ASSERT_FALSE(app_->command_runs().empty());
    EXPECT_EQ(app_->command_runs().back().name, c.hostCommand) << c.jev;
    // A point object ('B') posts nothing to the view; the other geometries post exactly one
    // message.
    if (GeometryLetter(c.jev) == 'B') {
      EXPECT_TRUE(view_->posted_messages.empty()) << c.jev;
    } else {
      ASSERT_EQ(view_->posted_messages.size(), 1u) << c.jev;
      const auto& m = view_->posted_messages[0];
      EXPECT_EQ(m.message, 0x0204u);
      EXPECT_EQ(m.wParam, 2u);
      const int wx = static_cast<int>(c.ex), wy = 600 - static_cast<int>(c.ey);
      // lParam packs window y into the high 16 bits and x into the low ones: VodaP gives (400 <<
      // 16) | 300.
      EXPECT_EQ(m.lParam, (wy << 16) | wx) << c.jev;
      // The host's modification tool goes on with the new object.
      app_->DeliverPostedMessages(*view_);
      EXPECT_EQ(app_->modified_object(), o);
      EXPECT_TRUE(app_->modify_drawing());
    }
    // The host stops the finished command in the view.
    EXPECT_EQ(Send(newCmd_, pmStop, view_), 0);
    EXPECT_EQ(view_->sink_count(), 0u);
  }
  EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(JevyCommandsTest, CancelledDialogsKeepTheToolAndDrawNoId) {
  ASSERT_EQ(Send(newCmd_, pmExecute, view_), 1);
  const int32_t before = map_->last_id();
  // Two cancelled dialogs use no identifier and finish nothing (pmFinished gives 0); the third,
  // answered, creates the only row with the next identifier.
  Cancel();
  Click(0, 200, 300);
  Cancel();
  Click(0, 200, 300);
  EXPECT_EQ(Send(newCmd_, pmFinished, nullptr), 0);
  EXPECT_EQ(map_->last_id(), before);
  Answer("CyklaL", "Třetí pokus");
  Click(0, 200, 300);
  EXPECT_EQ(map_->last_id(), before + 1);
  EXPECT_EQ(Nazev("CyklaL", before + 1), "Třetí pokus");
  EXPECT_EQ(Rows("CyklaL"), 1);
}

TEST_F(JevyCommandsTest, ARowThatFailsToSaveShowsTheDialogAgainWithTheSameId) {
  ASSERT_EQ(Send(newCmd_, pmExecute, view_), 1);
  const int32_t before = map_->last_id();
  int shown = 0;
  backend_.OnForm(
      "JevyDlg",
      [&](TForm& f) {
        auto& d = static_cast<TJevyDlg&>(f);
        if (++shown == 1) {
          Choose(d, "SilniceL");
          SetGridValue(d, "NAZEV", "Druhá");
          // A non-numeric STAV_ID makes the first save fail; the persistent handler then supplies
          // a valid value when the dialog comes back.
          SetGridValue(d, "STAV_ID", "není číslo");
        } else {
          SetGridValue(d, "STAV_ID", "1");
        }
        PressButton(f, "Btn");
      },
      /*persistent=*/true);
  Click(0, 200, 300);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(ErrorTexts().size(), 1u);
  // The failed save did not use up an identifier: only one was taken and only one row exists.
  EXPECT_EQ(map_->last_id(), before + 1);
  EXPECT_EQ(Nazev("SilniceL", before + 1), "Druhá");
  EXPECT_EQ(Rows("SilniceL"), 1);
}

TEST_F(JevyCommandsTest, RightClickEndsTheInsertWithoutDialog) {
  ASSERT_EQ(Send(newCmd_, pmExecute, view_), 1);
  // Button 1 ends the insert at once, with no dialog, and hands control to DetectObjCmd.
  Click(1, 200, 300);
  EXPECT_EQ(Send(newCmd_, pmFinished, nullptr), 1);
  EXPECT_EQ(app_->command_runs().back().name, "Commands.DetectObjCmd");
  EXPECT_TRUE(backend_.Forms().empty());
}

// ---------------------------------------------------------------------------
// Edit

class JevyModifyTest : public JevyCommandsTest {
 protected:
  void SetUp() override {
    JevyCommandsTest::SetUp();
    // A missing table and a missing row are created when the dialog asks.
    backend_.OnMessage("neexistuje", "Yes", /*persistent=*/true);
    backend_.OnMessageType(TMsgDlgType::mtInformation, "OK", /*persistent=*/true);
  }
  // The user edits NAZEV and confirms; the row question is answered Yes.
  void EditTo(const std::string& nazev, const std::string& choose = "") {
    backend_.OnForm("JevyDlg", [this, nazev, choose](TForm& f) {
      auto& d = static_cast<TJevyDlg&>(f);
      if (!choose.empty()) Choose(d, choose);
      SetGridValue(d, "NAZEV", nazev);
      PressButton(f, "Btn");
    });
  }
  bool Asked(const std::string& part) const {
    // Searches the text of every message shown so far.
    for (const TUiRecord& r : backend_.Messages())
      if (r.Text.find(part) != std::string::npos) return true;
    return false;
  }
  // A two-vertex line in the given layer of the given map, or of map_ when none is given; extra_
  // keeps the line referenced until the fixture ends.
  refhost::THostObject& AddLine(int32_t layer, int32_t id, refhost::THostMap* map = nullptr) {
    auto o = refhost::THostObject::Create('L');
    o->AddElement("", {{100, 100, 0}, {200, 150, 0}});
    o->set_id(id);
    (map ? map : map_.get())->AddLayer(layer).Insert(o.get());
    extra_.push_back(o);
    return *o;
  }
  std::vector<ComPtr<refhost::THostObject>> extra_;
};

TEST_F(JevyModifyTest, EditingInThePhenomenonsLayerSavesTheRowAndMovesNothing) {
  ASSERT_EQ(view_->SetActualObject(ObjectOf("SilniceL")), kOk);
  EditTo("Hlavní");
  EXPECT_EQ(HostSend(modifyCmd_, pmExecute, view_), 1);
  EXPECT_EQ(Nazev("SilniceL", 1), "Hlavní");
  // Editing in place moves nothing, so the map sends no notification and the view is not redrawn.
  EXPECT_EQ(map_->notify_count, 0);
  EXPECT_EQ(view_->redraw_count, 0);
  EXPECT_FALSE(Asked("Doplnit jev")) << "nothing selected, nothing asked";
  EXPECT_TRUE(ErrorTexts().empty());
}

TEST_F(JevyModifyTest, AnObjectInAnotherLayerMovesIntoThePhenomenonsLayer) {
  struct Case {
    int32_t id;
    bool idsChanged;
  } cases[] = {{0, false}, {15, true}};
  for (const Case& c : cases) {
    refhost::THostObject& o = AddLine(500, c.id);
    ASSERT_EQ(view_->SetActualObject(o.AsObj()), kOk);
    const int32_t notified = map_->notify_count;
    const int32_t redraws = view_->redraw_count;
    EditTo("Přesunutá", "SilniceL");
    EXPECT_EQ(HostSend(modifyCmd_, pmExecute, view_), 1) << c.id;
    ASSERT_NE(o.layer(), nullptr);
    // Choosing SilniceL moves the line from layer 500 into layer 201.
    EXPECT_EQ(o.layer()->number(), 201) << c.id;
    EXPECT_EQ(map_->notify_count, notified + 1) << c.id;
    EXPECT_EQ(map_->last_ids_changed, c.idsChanged) << c.id;
    EXPECT_EQ(view_->redraw_count, redraws + 1) << c.id;
    EXPECT_EQ(Nazev("SilniceL", c.id), "Přesunutá") << c.id;
  }
}

TEST_F(JevyModifyTest, TheRowExtendsOnlyToSelectedObjectsOfTheSameGeometryWithoutARow) {
  Obj* current = ObjectOf("SilniceL");
  ASSERT_EQ(view_->SetActualObject(current), kOk);
  refhost::THostObject& fresh = AddLine(500, 21);     // gets the row and moves
  refhost::THostObject& withRow = AddLine(201, 22);   // has a row already
  auto point = refhost::THostObject::Create('B');     // another geometry
  point->AddElement("", {{5, 5, 0}});
  point->set_id(23);
  map_->AddLayer(500).Insert(point.get());
  auto other = MakeCom<refhost::THostMap>(dir_ / "Mapy/Jina.map");
  other->Save();
  view_->AddMap(other.get());
  refhost::THostObject& elsewhere = AddLine(201, 24, other.get());  // another map
  for (refhost::THostObject* o :
       {refhost::THostObject::From(current), &fresh, &withRow, point.get(), &elsewhere})
    view_->selection().Select(o);

  // First an edit that creates the row of 22 only.
  ASSERT_EQ(view_->SetActualObject(withRow.AsObj()), kOk);
  // The first edit declines to extend the row, so only object 22 gets a row.
  backend_.OnMessage("Doplnit jev", "No");
  EditTo("Stará");
  ASSERT_EQ(HostSend(modifyCmd_, pmExecute, view_), 1);
  ASSERT_EQ(Nazev("SilniceL", 22), "Stará");
  const int rowsBefore = Rows("SilniceL");

  ASSERT_EQ(view_->SetActualObject(current), kOk);
  backend_.OnMessage("Doplnit jev", "Yes");
  EditTo("Společná");
  ASSERT_EQ(HostSend(modifyCmd_, pmExecute, view_), 1);
  EXPECT_TRUE(Asked("Doplnit jev i pro označené objekty?"));
  // The two new rows belong to object 1 and object 21. Object 22 already had a row, the point has
  // another geometry, and object 24 lies in another map.
  EXPECT_EQ(Rows("SilniceL"), rowsBefore + 2) << "the current object's row and one more";
  EXPECT_EQ(Nazev("SilniceL", 1), "Společná");
  EXPECT_EQ(Nazev("SilniceL", 21), "Společná");
  EXPECT_EQ(Nazev("SilniceL", 22), "Stará");
  EXPECT_EQ(Nazev("SilniceL", 24), std::nullopt);
  // Only objects that received a row are moved; the point stays in layer 500.
  EXPECT_EQ(fresh.layer()->number(), 201);
  EXPECT_EQ(point->layer()->number(), 500);
  EXPECT_TRUE(map_->last_ids_changed);
}

TEST_F(JevyModifyTest, ShowAllOpensTheHostDatabaseViewWithoutSaving) {
  ASSERT_EQ(view_->SetActualObject(ObjectOf("SilniceL")), kOk);
  backend_.OnForm("JevyDlg", [](TForm& f) {
    SetGridValue(static_cast<TJevyDlg&>(f), "NAZEV", "Neuloženo");
    PressButton(f, "BtnAll");
  });
  // BtnAll ends the command with 0 and no error, opens the host's database view, and does not save
  // the NAZEV that was typed.
  EXPECT_EQ(HostSend(modifyCmd_, pmExecute, view_), 0) << "ends silently";
  EXPECT_TRUE(ErrorTexts().empty());
  ASSERT_FALSE(app_->command_runs().empty());
  EXPECT_EQ(app_->command_runs().back().name, "Databaze.ShowDbCmd");
  EXPECT_EQ(app_->command_runs().back().param1, "PAZ");
  ASSERT_TRUE(app_->db_view().has_value());
  // The table string combines the phenomenon's table name, Access and the map database path,
  // separated by semicolons.
  EXPECT_EQ(app_->db_view()->table, "PAZ,A001_SilniceL;Access;" + MapDatabase());
  EXPECT_NE(Nazev("SilniceL", 1), "Neuloženo");
}

TEST_F(JevyModifyTest, WithoutACurrentObjectTheUserIsTold) {
  // With no current object, the command answers 0, shows no dialog and tells the user through a
  // message rather than an error.
  EXPECT_EQ(HostSend(modifyCmd_, pmExecute, view_), 0);
  EXPECT_TRUE(backend_.Forms().empty());
  EXPECT_TRUE(Asked("žádný aktuální objekt"));
  EXPECT_TRUE(ErrorTexts().empty());
}

}  // namespace
}  // namespace paz
