// The manager's table operations in both storage kinds: deleting one or all
// tables, copying a table to another phenomenon, and synchronising a table
// with the objects of its layer, also when the process dies during it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "JevFixture.h"
#include "base/Errors.h"
#include "platform/FileNames.h"

namespace paz {
namespace {

using test::AccessConnection;
using test::TStorage;
using test::WriteFile;

// Fixture run once for each storage kind. SetUp answers information boxes before any test step
// runs, and TearDown clears the synchronisation hook before the base teardown, so a hook left by
// one test does not reach the next.
class JevManagerTest : public test::TJevStorageTest {
 protected:
  void SetUp() override {
    test::TJevStorageTest::SetUp();
    // Every information box of a test is answered OK and still recorded, so TextsOf("information")
    // can check the reports afterwards.
    backend_.OnMessageType(TMsgDlgType::mtInformation, "OK", /*persistent=*/true);
  }
  void TearDown() override {
    SetSyncTestHook(nullptr);
    test::TJevStorageTest::TearDown();
  }

  // The caller owns the returned dialog; in calls such as Manager(x)->DeleteJevTables(...) the
  // temporary dialog is destroyed at the end of that statement.
  std::unique_ptr<TJevyDlg> Manager(const std::string& jev) {
    auto dlg = RoleDialog(TJevyRole::Manager, "Správce jevů", false);
    Choose(*dlg, jev);
    return dlg;
  }

  // Replaces the objects of the phenomenon's layer by objects of these IDs.
  void SetLayerIds(const std::string& jev, const std::vector<int32_t>& ids) {
    // The loop below erases the layer's objects from the front until none are left, so the layer
    // holds exactly the given IDs, duplicates included.
    auto& layer = map_->AddLayer(Spec(jev).Vrstva);
    while (!layer.objects().empty()) layer.Erase(layer.objects().front().get());
    for (int32_t id : ids) {
      // Each object is a line with one element from (0,0,0) to (1,1,0). objects_ is only ever
      // appended to, so objects_.front() stays the first object made in the test, even after later
      // calls have erased it from the layer.
      auto o = refhost::THostObject::Create('L');
      o->AddElement("", {{0, 0, 0}, {1, 1, 0}});
      o->set_id(id);
      layer.Insert(o.get());
      objects_.push_back(o);
    }
  }

  // Creates the phenomenon's table with rows of these IDs, named r0, r1, ...
  void WriteRows(const std::string& jev, const std::vector<int>& ids) {
    // OpenJevTable(true) creates the table when it is missing. NAZEV numbers the rows by their
    // position rather than by ID, so Rows can show which duplicate survived. For example, ids {8,
    // 3, 4, 8} become 8:r0, 3:r1, 4:r2 and 8:r3.
    auto dlg = Manager(jev);
    ASSERT_TRUE(dlg->OpenJevTable(true));
    int i = 0;
    for (int id : ids) {
      dlg->TableJev.Append();
      dlg->TableJev.FieldByName("ID").SetAsInteger(id);
      dlg->TableJev.FieldByName("NAZEV").SetAsString("r" + std::to_string(i++));
      dlg->TableJev.Post();
    }
    dlg->TableJev.Close();
  }

  // "ID:NAZEV" of every row, in table order.
  std::vector<std::string> Rows(const std::string& jev) const {
    // Reads through its own data set on TableConnection rather than through any dialog. The query
    // has no ORDER BY, so the order is whatever the storage returns.
    db::TDataSet ds;
    ds.SetConnectionString(TableConnection());
    ds.SetCommandText("select ID, NAZEV from " + TableSqlName(Spec(jev)));
    ds.Open();
    std::vector<std::string> rows;
    for (; !ds.Eof(); ds.Next())
      rows.push_back(ds.Fields(0).AsString() + ":" + ds.Fields(1).AsString());
    return rows;
  }

  // IDs of the view's selection in its item order. They are compared with TSyncCase::selected, so
  // the order matters.
  std::vector<int32_t> SelectedIds() const {
    std::vector<int32_t> ids;
    for (const auto& o : view_->selection().items()) ids.push_back(o->id());
    return ids;
  }

  // Texts of the recorded messages of one type ("information", "confirmation"), in the order they
  // were recorded. backend_.ClearRecords() empties them.
  std::vector<std::string> TextsOf(const std::string& type) const {
    std::vector<std::string> texts;
    for (const TUiRecord& r : backend_.Messages())
      if (r.Type == type) texts.push_back(r.Text);
    return texts;
  }

  std::string TableFile(const std::string& jev) const { return dataDir_ + jev + ".dbf"; }
  // In dBase the table is the .dbf file in the data directory. In the map database the table is
  // named Kod_Jev, for example A088_CyklaL, and it counts as missing when the database file itself
  // is absent.
  bool TableExists(const std::string& jev) const {
    if (storage_ == TStorage::DBase) return FileExists(TableFile(jev));
    if (!FileExists(MapDatabase())) return false;
    return db::TCatalog(MapDbConnection()).HasTable(Spec(jev).Kod + "_" + Spec(jev).Jev);
  }
};

// The cases that exist in one storage kind only.
class JevManagerFixedTest : public JevManagerTest {};

// ---------------------------------------------------------------- synchronise

struct TSyncCase {
  const char* name;
  // IDs handed to WriteRows; the n-th row gets NAZEV "rn".
  std::vector<int> rows;
  // IDs of the layer's objects, in layer order.
  std::vector<int32_t> objects;
  // "ID:NAZEV" of the rows expected after synchronising, in table order.
  std::vector<std::string> remaining;
  std::string report;  // as shown (an information box ends with a full stop)
  // Message type under which the report must be the only text; only for "confirmation" is the
  // selection checked.
  std::string type;
  std::vector<int32_t> selected;  // after answering Yes
};

TEST_P(JevManagerTest, SynchroniseDeletesRowsWithoutObjectsAndSelectsObjectsWithoutRows) {
  // Trace of the first case: rows 5, 7, 7, 9 against objects 5, 7, 12. The second 7 and the 9 are
  // deleted (smazáno 2), 5 and 7 stay valid (2), and object 12 has no row (nenalezených 1), so the
  // question is asked and Yes selects 12. In the last case, rows 6, 6, 6 against two objects of ID
  // 6 keep two rows and delete one.
  const std::vector<TSyncCase> cases = {
      {"duplicate and orphan", {5, 7, 7, 9}, {5, 7, 12}, {"5:r0", "7:r1"},
       "Z tabulky jevu A088_CyklaL smazáno 2, počet platných 2, nenalezených 1.\r\n"
       "Chcete označit objekty, ke kterým chybí jev?",
       "confirmation", {12}},
      {"in step", {4, 3}, {3, 4}, {"4:r0", "3:r1"},
       "Synchronizce jevu A088_CyklaL v pořádku, počet 2.", "information", {}},
      {"empty", {}, {}, {}, "Synchronizce jevu A088_CyklaL v pořádku, počet 0.", "information", {}},
      {"extra rows only", {8, 3, 4, 8}, {3, 4}, {"3:r1", "4:r2"},
       "Z tabulky jevu A088_CyklaL smazáno 2, počet platných 2.", "information", {}},
      // the objects without a row are selected in the order the layer gives them
      {"selection in layer order", {15, 30}, {20, 12, 15, 11}, {"15:r0"},
       "Z tabulky jevu A088_CyklaL smazáno 1, počet platných 1, nenalezených 3.\r\n"
       "Chcete označit objekty, ke kterým chybí jev?",
       "confirmation", {20, 12, 11}},
      // two objects share an ID: each takes one row
      {"objects sharing an ID", {6, 6, 6}, {6, 6}, {"6:r0", "6:r1"},
       "Z tabulky jevu A088_CyklaL smazáno 1, počet platných 2.", "information", {}},
  };
  MakeWorkspace(GetParam());
  // With the persistent flag, every question in the loop is answered Yes, which is what makes the
  // selection happen.
  backend_.OnMessageType(TMsgDlgType::mtConfirmation, "Yes", true);
  for (const TSyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    backend_.ClearRecords();
    SetLayerIds("CyklaL", c.objects);
    // The previous case's table is deleted so that WriteRows starts from an empty table; the
    // deletion itself reports a message, which the clear below discards.
    if (TableExists("CyklaL")) Manager("CyklaL")->DeleteJevTables("A088_CyklaL");
    WriteRows("CyklaL", c.rows);
    // Selecting an object first lets the check below show that the synchronisation replaces the
    // selection rather than adding to it. The expected list holds only the objects without a row.
    view_->selection().Select(objects_.front().get());  // some unrelated object
    backend_.ClearRecords();
    auto dlg = Manager("CyklaL");
    // The test drives the synchronisation through BtnAll.
    dlg->BtnAll.Click();
    EXPECT_EQ(Rows("CyklaL"), c.remaining);
    // Exactly one message of the case's type is expected, with the full text including the \r\n
    // between report and question.
    EXPECT_EQ(TextsOf(c.type), std::vector<std::string>{c.report});
    if (c.type == "confirmation") {
      EXPECT_EQ(SelectedIds(), c.selected);
    }
    // Whatever the outcome, the dialog's table must be closed after the run.
    EXPECT_FALSE(dlg->TableJev.Active());
  }
}

// The rows are still deleted when the answer is No; only the selection step depends on the answer.
TEST_P(JevManagerTest, SynchroniseAnsweredNoKeepsTheSelection) {
  MakeWorkspace(GetParam());
  SetLayerIds("CyklaL", {5, 7, 12});
  WriteRows("CyklaL", {5, 7, 7, 9});
  view_->selection().Select(objects_.front().get());
  const std::vector<int32_t> before = SelectedIds();
  backend_.OnMessageType(TMsgDlgType::mtConfirmation, "No");
  Manager("CyklaL")->SyncJevTable("A088_CyklaL");
  EXPECT_EQ(Rows("CyklaL"), (std::vector<std::string>{"5:r0", "7:r1"}));
  EXPECT_EQ(SelectedIds(), before);
}

// A missing table raises EPazError. The dialog's table must not be left open, and nothing may be
// selected.
TEST_P(JevManagerTest, SynchroniseOfAMissingTableRaisesAndChangesNothing) {
  MakeWorkspace(GetParam());
  SetLayerIds("CyklaL", {5});
  WriteRows("SilniceL", {1});  // the map database exists, the table does not
  auto dlg = Manager("CyklaL");
  EXPECT_THROW(dlg->SyncJevTable("A088_CyklaL"), EPazError);
  EXPECT_FALSE(dlg->TableJev.Active());
  EXPECT_TRUE(SelectedIds().empty());
}

// A child process synchronises and is killed at one point of the run; the
// table it leaves still has a row for every object of the layer, and a
// second run then finishes the work.
TEST_P(JevManagerTest, KilledSynchronisationKeepsEveryRowOfAnExistingObject) {
  MakeWorkspace(GetParam());
  std::vector<int32_t> objects;
  std::vector<int> rows;
  std::multiset<int> orphans;
  // Objects 101..130 each get one row. i = 3, 6, ..., 30 adds ten orphan rows, 503..530, and the
  // extra row of 110 below brings the rows to delete to eleven, out of 41 rows written.
  for (int i = 1; i <= 30; ++i) {
    objects.push_back(100 + i);
    rows.push_back(100 + i);
    if (i % 3 == 0) {
      rows.push_back(500 + i);
      orphans.insert(500 + i);
    }
  }
  rows.push_back(110);  // a second row of object 110
  SetLayerIds("CyklaL", objects);

  // The hook is given the running count of deleted rows and kills the process once it reaches
  // killAt. With 0 the process dies before the first deletion, and with 11 it dies after the last
  // one.
  for (int64_t killAt : {0, 2, 6, 11}) {  // 11: all deleted, before the commit
    SCOPED_TRACE(killAt);
    // Each kill point starts from a fresh table holding all 41 rows.
    if (TableExists("CyklaL")) Manager("CyklaL")->DeleteJevTables("A088_CyklaL");
    WriteRows("CyklaL", rows);
    backend_.ClearRecords();

    // The synchronisation runs in a forked child so that it can be killed with SIGKILL while the
    // test process keeps checking the files it leaves behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The hook is installed only in the child, so the parent's later synchronisation runs
      // without it.
      SetSyncTestHook([killAt](int64_t deleted) {
        if (deleted >= killAt) raise(SIGKILL);
      }, 2);
      // Any exception is swallowed so that the child can only end through the kill or through
      // _exit. It never returns into the test framework's copy of the process.
      try {
        Manager("CyklaL")->SyncJevTable("A088_CyklaL");
      } catch (...) {
      }
      _exit(0);  // not reached when the hook fired
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit means the hook never fired, which would make the checks below meaningless.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    std::multiset<int> left;
    for (const std::string& r : Rows("CyklaL")) left.insert(std::stoi(r));
    // Every object must keep at least one row, and no row may appear that was not written.
    for (int32_t id : objects) EXPECT_GE(left.count(id), 1u) << id;
    std::multiset<int> all(rows.begin(), rows.end());
    for (int id : left) EXPECT_TRUE(all.count(id)) << id;
    // One run: the map database's transaction, or the dBase bulk run's
    // journal of the records it touched, undoes a killed run as a whole.
    EXPECT_EQ(left, all) << "nothing or everything";

    // A second run without the hook must leave exactly one row per object, with the orphans and
    // the duplicate 110 gone.
    Manager("CyklaL")->SyncJevTable("A088_CyklaL");
    std::multiset<int> done;
    for (const std::string& r : Rows("CyklaL")) done.insert(std::stoi(r));
    EXPECT_EQ(done, std::multiset<int>(objects.begin(), objects.end()));
  }
}

// ---------------------------------------------------------------- copy

TEST_P(JevManagerTest, CopyMakesTheTargetTableAndItsLayer) {
  MakeWorkspace(GetParam());
  WriteRows("SilniceL", {1, 2});
  // dBase names a table by its bare phenomenon name; the map database uses Kod_Jev.
  const std::string from = GetParam() == TStorage::DBase ? "SilniceL" : "A001_SilniceL";
  const std::string to = GetParam() == TStorage::DBase ? "CyklaL" : "A088_CyklaL";
  ComPtr<ILegend> legend;
  ASSERT_EQ(map_->GetLegend(legend.out()), kOk);
  ComPtr<ILayerDef> before;
  // Find succeeds with an empty pointer when no layer definition exists. The copy's effect on the
  // legend shows up as empty before the copy and set after it.
  ASSERT_EQ(legend->Find(202, before.out()), kOk);
  ASSERT_FALSE(before);
  auto dlg = Manager("CyklaL");
  dlg->CopyJevTable(from, to);
  EXPECT_EQ(Rows("CyklaL"), (std::vector<std::string>{"1:r0", "2:r1"}));
  EXPECT_EQ(TextsOf("information"),
            std::vector<std::string>{"Kopírování z " + from + " do " + to + " bylo úspěšné."});
  ComPtr<ILayerDef> def;
  ASSERT_EQ(legend->Find(202, def.out()), kOk);
  EXPECT_TRUE(def) << "the target phenomenon's layer is set up in the map";
}

TEST_P(JevManagerTest, CopyOntoAnExistingTableAsksFirst) {
  MakeWorkspace(GetParam());
  WriteRows("SilniceL", {1, 2});
  WriteRows("CyklaL", {9});
  const bool dbase = GetParam() == TStorage::DBase;
  const std::string from = dbase ? "SilniceL" : "A001_SilniceL";
  const std::string to = dbase ? "CyklaL" : "A088_CyklaL";
  // The question names the target in the storage's own naming.
  const std::string question = "Tabulka " + to + " již existuje. Chcete ji přepsat?";

  // Answering No must leave the target untouched and give no success report.
  backend_.OnMessageType(TMsgDlgType::mtConfirmation, "No");
  Manager("CyklaL")->CopyJevTable(from, to);
  EXPECT_EQ(TextsOf("confirmation"), std::vector<std::string>{question});
  EXPECT_TRUE(TextsOf("information").empty());
  EXPECT_EQ(Rows("CyklaL"), std::vector<std::string>{"9:r0"});

  backend_.ClearRecords();
  // Yes overwrites the target with the source rows. The rebuilt table must also have an index
  // named ID on the ID column alone.
  backend_.OnMessageType(TMsgDlgType::mtConfirmation, "Yes");
  Manager("CyklaL")->CopyJevTable(from, to);
  EXPECT_EQ(Rows("CyklaL"), (std::vector<std::string>{"1:r0", "2:r1"}));
  EXPECT_EQ(TextsOf("information").size(), 1u);
  bool idIndex = false;
  for (const db::TIndexDef& index : db::TCatalog(TableConnection()).Indexes(to))
    idIndex = idIndex || (index.name == "ID" && index.columns.size() == 1 &&
                          index.columns[0].name == "ID");
  EXPECT_TRUE(idIndex);
}

// A source table that does not exist raises EDatabaseError, and the target must not be created or
// reported.
TEST_P(JevManagerTest, CopyFromAMissingTableRaisesAndCopiesNothing) {
  MakeWorkspace(GetParam());
  WriteRows("CyklaL", {9});
  const bool dbase = GetParam() == TStorage::DBase;
  EXPECT_THROW(Manager("CyklaL")->CopyJevTable(dbase ? "VodaP" : "B002_VodaP",
                                               dbase ? "ObceB" : "A010_ObceB"),
               EDatabaseError);
  EXPECT_FALSE(TableExists("ObceB"));
  EXPECT_TRUE(TextsOf("information").empty());
}

TEST_P(JevManagerTest, CopyOntoItselfLeavesTheTable) {
  MakeWorkspace(GetParam());
  WriteRows("CyklaL", {3, 4});
  const std::string name = GetParam() == TStorage::DBase ? "CyklaL" : "A088_CyklaL";
  // chosen again in the picker: nothing happens
  auto dlg = Manager("CyklaL");
  bool shown = false;
  // The callback runs once the manager is shown modally. It registers the picker's script (click
  // the tree path, press Btn) before BtnCopy opens the picker, then closes the manager so that
  // ShowModal returns.
  backend_.OnForm("JevyDlg", [&](TForm& f) {
    shown = true;
    backend_.OnForm("JevDialog",
                    {{"click", "TL", {"Doprava", "A088 Cyklostezky", "Cyklostezky (CyklaL)"}},
                     {"press", "Btn"}});
    dlg->BtnCopy.Click();
    f.Close();
  });
  dlg->ShowModal();
  EXPECT_TRUE(shown);
  // named directly as source and target: still nothing lost
  backend_.OnMessageType(TMsgDlgType::mtConfirmation, "Yes", true);
  // Even with every question answered Yes, copying a table onto itself must leave its rows, ask
  // nothing and report nothing.
  dlg->CopyJevTable(name, name);
  EXPECT_EQ(Rows("CyklaL"), (std::vector<std::string>{"3:r0", "4:r1"}));
  EXPECT_TRUE(TextsOf("information").empty());
  EXPECT_TRUE(TextsOf("confirmation").empty());
}

TEST_P(JevManagerTest, CopyButtonCopiesToThePhenomenonChosen) {
  MakeWorkspace(GetParam());
  WriteRows("SilniceL", {1, 2, 3});
  auto dlg = Manager("SilniceL");
  backend_.OnForm("JevyDlg", [&](TForm& f) {
    backend_.OnForm("JevDialog",
                    {{"click", "TL", {"Doprava", "A088 Cyklostezky", "Cyklostezky (CyklaL)"}},
                     {"press", "Btn"}});
    dlg->BtnCopy.Click();
    f.Close();
  });
  dlg->ShowModal();
  // After the copy the dialog's chosen phenomenon is the target, and the target holds the source's
  // three rows in order.
  EXPECT_EQ(dlg->Jev, "CyklaL");
  EXPECT_EQ(Rows("CyklaL"), (std::vector<std::string>{"1:r0", "2:r1", "3:r2"}));
}

// ---------------------------------------------------------------- delete

TEST_P(JevManagerTest, DeleteOneTable) {
  MakeWorkspace(GetParam());
  WriteRows("CyklaL", {1});
  WriteRows("SilniceL", {2});
  auto dlg = Manager("CyklaL");
  // Btn deletes only the chosen phenomenon's table, as the surviving SilniceL table shows.
  dlg->Btn.Click();
  EXPECT_FALSE(TableExists("CyklaL"));
  EXPECT_TRUE(TableExists("SilniceL"));
  EXPECT_EQ(TextsOf("information"), std::vector<std::string>{"Tabulka A088_CyklaL smazána."});
  if (GetParam() == TStorage::DBase) {
    // In dBase the side files that share the table's name go with it. A second click reports the
    // missing table as an error rather than throwing.
    for (const char* ext : {".dbt", ".cpg", ".pzx"})
      EXPECT_FALSE(FileExists(dataDir_ + "CyklaL" + ext)) << ext;
    dlg->Btn.Click();
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Tabulka A088_CyklaL neexistuje."});
  } else {
    // In the map database, deleting a table that is already gone throws EDatabaseError.
    EXPECT_THROW(dlg->DeleteJevTables("A088_CyklaL"), EDatabaseError);
  }
}

TEST_F(JevManagerFixedTest, DeleteAllReplacesTheMapDatabase) {
  MakeWorkspace(TStorage::MapDatabase);
  WriteRows("CyklaL", {1});
  WriteRows("SilniceL", {2});
  backend_.OnMessage("Opravdu chcete smazat tabulky všech jevů?", "No");
  auto dlg = Manager("CyklaL");
  // Answering No to the delete-all question must leave every table in place.
  dlg->BtnDeleteAll.Click();
  EXPECT_TRUE(TableExists("CyklaL"));

  backend_.OnMessage("Opravdu chcete smazat tabulky všech jevů?", "Yes");
  dlg->BtnDeleteAll.Click();
  // Yes leaves a database file that has no tables, and the report calls it a new database. The
  // catalogue's _CiselnikJevu table must survive.
  EXPECT_TRUE(FileExists(MapDatabase()));
  EXPECT_TRUE(db::TCatalog(MapDbConnection()).Tables().empty());
  EXPECT_EQ(TextsOf("information"),
            std::vector<std::string>{"Vytvořena nová databáze " + MapDatabase() + "."});
  EXPECT_TRUE(db::TCatalog(AccessConnection(catalogue_)).HasTable("_CiselnikJevu"));
  // the emptied database takes new tables
  WriteRows("CyklaL", {5});
  // The tables written afterwards show that the emptied database is usable.
  EXPECT_EQ(Rows("CyklaL"), std::vector<std::string>{"5:r0"});
}

TEST_F(JevManagerFixedTest, DeleteAllNeverTouchesTheCatalogue) {
  // a map named like the catalogue has the catalogue as its map database
  MakeWorkspace(TStorage::MapDatabase, test::StandardCatalogue(), true, "PAZCis");
  // An empty name takes the delete-all path. When the map database is the catalogue, that path
  // must keep _CiselnikJevu and report nothing.
  backend_.OnMessage("Opravdu chcete smazat tabulky všech jevů?", "Yes");
  auto dlg = RoleDialog(TJevyRole::Manager, "Správce jevů", false);
  dlg->DeleteJevTables("");
  EXPECT_TRUE(db::TCatalog(AccessConnection(catalogue_)).HasTable("_CiselnikJevu"));
  EXPECT_TRUE(TextsOf("information").empty());
}

TEST_F(JevManagerFixedTest, DeleteAllInDBaseEmptiesTheDataDirectory) {
  MakeWorkspace(TStorage::DBase);
  WriteRows("CyklaL", {1});
  WriteRows("SilniceL", {2});
  // A .DBF file that belongs to no phenomenon is deleted too, while poznamky.txt is not a table
  // and is kept.
  db::TDbfFile::Create(dataDir_ + "Cizi.DBF", {db::TDbfField::Char("X", 5)})->Close();
  WriteFile(dataDir_ + "poznamky.txt", "x");
  backend_.OnMessage("Opravdu chcete smazat tabulky všech jevů?", "Yes");
  Manager("CyklaL")->DeleteJevTables("");
  EXPECT_EQ(ListDirectory(dataDir_, "*.*"), std::vector<std::string>{"poznamky.txt"});
  EXPECT_EQ(TextsOf("information"),
            std::vector<std::string>{"Smazány všechny tabulky v adresáři " + DelBackslash(dataDir_) + "."});
  // The templates live outside the data directory and must survive.
  EXPECT_TRUE(FileExists(TemplateFile(Spec("CyklaL"))));
}

TEST_F(JevManagerFixedTest, DeleteAllInDBaseSparesADataDirectoryAmongTheTemplates) {
  MakeWorkspace(TStorage::DBase);
  // the data directory is a theme directory of the templates
  PutAlias("PAZ", aliasDir_ + ";dBase;" + aliasDir_ + "02Doprava");
  backend_.OnMessage("Opravdu chcete smazat tabulky všech jevů?", "Yes");
  auto dlg = RoleDialog(TJevyRole::Manager, "Správce jevů", false);
  // When the data directory is one of the template theme directories, delete-all must keep both
  // templates and report nothing.
  dlg->DeleteJevTables("");
  EXPECT_TRUE(FileExists(TemplateFile(Spec("CyklaL"))));
  EXPECT_TRUE(FileExists(TemplateFile(Spec("SilniceL"))));
  EXPECT_TRUE(TextsOf("information").empty());
}

TEST_F(JevManagerFixedTest, DeleteAllWithoutTheAliasDoesNothing) {
  MakeWorkspace(TStorage::DBase);
  WriteRows("CyklaL", {1});
  auto dlg = Manager("CyklaL");
  TRegistry reg(THive::CurrentUser);
  ASSERT_TRUE(reg.OpenKey(std::string(kHostSettingsKey) + std::string(kAliasesSubkey), false));
  // With the PAZ alias value removed, delete-all must do nothing at all: the table stays and not
  // even the question is shown.
  reg.DeleteValue("PAZ");
  dlg->DeleteJevTables("");
  EXPECT_TRUE(TableExists("CyklaL"));
  EXPECT_TRUE(backend_.Messages().empty());
}

// Every TEST_P above runs once per storage kind, and the test names carry the storage name.
INSTANTIATE_TEST_SUITE_P(Storage, JevManagerTest,
                         ::testing::Values(TStorage::MapDatabase, TStorage::DBase),
                         [](const auto& info) { return test::StorageName(info.param); });

}  // namespace
}  // namespace paz
