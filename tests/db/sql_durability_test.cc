// A writer killed with SIGKILL: rows posted one by one are there, a bulk
// run that did not commit is gone, and the files open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "db/Catalog.h"
#include "db/Convert.h"
#include "db/DataSet.h"
#include "db/dbase/DbfFile.h"
#include "sql_test_util.h"

namespace paz::db::test {
namespace {

constexpr int kPosted = 100;

// Child: posts kPosted rows singly, reports, then appends inside a bulk run
// forever after reporting the first 50,000 bulk rows (enough for the dBase
// engine to have put some of them into the file).
[[noreturn]] void Writer(const std::string& cs, int report) {
  try {
    TDataSet ds;
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from [Jev]");
    ds.Open();
    for (int i = 0; i < kPosted; ++i) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(i);
      ds.FieldByName("NAZEV").SetAsString("jednotlivě");
      ds.Post();
    }
    char one = '1';
    if (write(report, &one, 1) != 1) _exit(2);
    TBulkRun bulk(cs);
    for (int i = kPosted;; ++i) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(i);
      ds.FieldByName("NAZEV").SetAsString("hromadně");
      ds.Post();
      if (i == kPosted + 50000) {
        char two = '2';
        if (write(report, &two, 1) != 1) _exit(2);
      }
    }
  } catch (...) {
    _exit(3);
  }
}

// Runs the writer in a child and kills it once it is inside the bulk run.
void KillWriterInBulkRun(const std::string& cs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    Writer(cs, fds[1]);
  }
  close(fds[1]);
  char got[2] = {0, 0};
  ASSERT_EQ(read(fds[0], &got[0], 1), 1);
  ASSERT_EQ(read(fds[0], &got[1], 1), 1) << "the writer failed";
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(SqlDurabilityTest, KilledWriterLeavesPostedRowsAndNoBulkRowsInAMapDatabase) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(TEngineUnderTest::Sqlite, dir);
  ExecuteSql(cs, "create table [Jev] (ID Integer, NAZEV text(20))");
  KillWriterInBulkRun(cs);
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select * from [Jev] order by [ID]");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), kPosted);
  ds.Last();
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), kPosted - 1);
  EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "jednotlivě");
  ds.Close();
  // the next writer works, and closing removes the dead writer's sidecars
  ExecuteSql(cs, "insert into [Jev] (ID) values (1000)");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"mapa.mdb"});
}

TEST(SqlDurabilityTest, KilledWriterLeavesPostedRowsAndNoBulkRowsInADBaseTable) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(TEngineUnderTest::DBase, dir);
  ExecuteSql(cs, "create table [Jev] (ID Integer, NAZEV char(20))");
  KillWriterInBulkRun(cs);
  // the killed run had put rows into the file; the next engine undoes them
  EXPECT_GT(TDbfFile::Open(dir.File("Jev.dbf"), TDbfAccess::ReadOnly)->RecordCount(), uint32_t{kPosted});
  TDataSet ds;
  ds.SetConnectionString(cs);
  ds.SetCommandText("select * from [Jev]");
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), kPosted);
  ASSERT_TRUE(ds.Locate("ID", int64_t{kPosted - 1}));
  EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "jednotlivě");
  ds.Close();
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Jev.cpg", "Jev.dbf"}));
}

// Runs `run` in a child that is killed once it has reported (one byte) that
// it is where the test wants it; the child waits there.
void KillChildWhenReady(const std::function<void(int report)>& run) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    try {
      run(fds[1]);
    } catch (...) {
      _exit(3);
    }
    _exit(4);
  }
  close(fds[1]);
  char got = 0;
  const bool ready = read(fds[0], &got, 1) == 1;
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(ready) << "the child failed before it was ready";
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Live rows of a table as "ID NAZEV POZN", in record order.
std::vector<std::string> LiveRows(const std::string& path) {
  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  std::vector<std::string> rows;
  std::vector<TValue> row;
  for (uint32_t r = 0; r < t->RecordCount(); ++r) {
    if (t->IsDeleted(r)) continue;
    t->ReadRecord(r, row);
    std::string text;
    for (const TValue& v : row) text += (IsNull(v) ? std::string("-") : ValueToText(v)) + " ";
    rows.push_back(text);
  }
  return rows;
}

// A bulk run that edits, deletes and appends rows (memo texts too) is killed
// after each number of steps; the next engine on the directory finds the
// table as it was before the run, every time.
TEST(SqlDurabilityTest, KilledBulkRunOnDBaseLeavesEditsAndDeletesUndone) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(TEngineUnderTest::DBase, dir);
  ExecuteSql(cs, "create table [Jev] (ID Integer, NAZEV char(20), POZN memo)");
  for (int i = 0; i < 30; ++i)
    ExecuteSql(cs, "insert into [Jev] (ID, NAZEV, POZN) values (" + std::to_string(i) +
                       ", \"původní " + std::to_string(i) + "\", \"poznámka " + std::to_string(i) +
                       "\")");
  const std::string path = dir.File("Jev.dbf");
  const std::vector<std::string> before = LiveRows(path);
  ASSERT_EQ(before.size(), 30u);
  for (int steps : {1, 2, 5, 17, 45}) {
    SCOPED_TRACE(testing::Message() << steps << " steps");
    KillChildWhenReady([&](int report) {
      TDataSet ds;
      ds.SetConnectionString(cs);
      ds.SetCommandText("select * from [Jev]");
      ds.Open();
      TBulkRun bulk(cs);
      ds.First();
      for (int step = 0; step < steps; ++step) {
        switch (step % 3) {
          case 0:  // an edit, the memo as well
            ds.Edit();
            ds.FieldByName("NAZEV").SetAsString("změněno");
            ds.FieldByName("POZN").SetAsString(std::string(600, 'z'));
            ds.Post();
            ds.Next();
            break;
          case 1:  // a deletion
            ds.Delete();
            break;
          case 2:  // an appended row, edited again and deleted
            ds.Append();
            ds.FieldByName("ID").SetAsInteger(1000 + step);
            ds.Post();
            ds.Edit();
            ds.FieldByName("NAZEV").SetAsString("nový");
            ds.Post();
            if (step % 2 == 0) ds.Delete();
            ds.First();
            for (int skip = 0; skip < step / 3 && !ds.Eof(); ++skip) ds.Next();
            break;
        }
        if (ds.Eof()) ds.First();
      }
      ds.Close();  // the changes are in the file, not only in memory
      char one = '1';
      if (write(report, &one, 1) != 1) _exit(2);
      pause();
    });
    EXPECT_TRUE(std::filesystem::exists(dir / "~paz_bulk.tmp")) << "the run left no marker";
    ASSERT_NE(LiveRows(path), before) << "the killed run changed nothing on disk";
    TDataSet ds;  // the next engine on the directory
    ds.SetConnectionString(cs);
    ds.SetCommandText("select * from [Jev]");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 30);
    ds.Close();
    EXPECT_EQ(LiveRows(path), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "~paz_bulk.tmp"));
  }
}

// A restructure killed before its last rename leaves its work files; the
// next engine on the directory removes them and never lists them as tables,
// and the table is as it was.
TEST(SqlDurabilityTest, KilledRestructureLeavesNoPhantomTable) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(TEngineUnderTest::DBase, dir);
  ExecuteSql(cs, "create table [Jev] (ID Integer, POZN memo)");
  ExecuteSql(cs, "insert into [Jev] (ID, POZN) values (1, \"text\")");
  const std::string dbf = ::paz::test::ReadFile(dir / "Jev.dbf");
  // What the restructure has made when it is killed before renaming.
  TDbfFile::Create(dir / "Jev.pzt.dbf", {TDbfField::Numeric("ID", 11), TDbfField::Memo("POZN"),
                                         TDbfField::Char("NOVY", 5)})
      ->Close();
  ::paz::test::WriteFile(dir / "Jev.pzt.cpg", "1250");
  TCatalog cat(cs);
  EXPECT_EQ(cat.Tables(), std::vector<std::string>{"Jev"});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Jev.cpg", "Jev.dbf", "Jev.dbt"}));
  EXPECT_EQ(::paz::test::ReadFile(dir / "Jev.dbf"), dbf);
  EXPECT_EQ(Rows(cs, "select ID, POZN from [Jev]"), "1|text");
}

// The marker of a killed run names its tables so that no name reads as
// another: a table whose file name holds a tab (made by another program) is
// undone alone, and its namesake before the tab keeps every row.
TEST(SqlDurabilityTest, KilledBulkRunUndoesOnlyItsOwnTable) {
  TSqlTempDir dir;
  std::string cs = NewDatabase(TEngineUnderTest::DBase, dir);
  ExecuteSql(cs, "create table [A] (ID Integer)");
  ExecuteSql(cs, "insert into [A] (ID) values (1)");
  std::filesystem::copy_file(dir / "A.dbf", dir / "A\t0.dbf");
  KillChildWhenReady([&](int report) {
    TBulkRun bulk(cs);
    ExecuteSql(cs, "insert into [A\t0] (ID) values (2)");
    ExecuteSql(cs, "delete from [A\t0] where [ID] = 1");
    char one = '1';
    if (write(report, &one, 1) != 1) _exit(2);
    pause();
  });
  ExecuteSql(cs, "select * from [A]");  // the next engine recovers
  EXPECT_EQ(LiveRows(dir / "A.dbf"), std::vector<std::string>{"1 "});
  EXPECT_EQ(LiveRows(dir / "A\t0.dbf"), std::vector<std::string>{"1 "});
  // Names with control characters are refused from the start.
  for (const char* name : {"B\t1", "B\n", "B\x7F"}) {
    SCOPED_TRACE(name);
    try {
      ExecuteSql(cs, std::string("create table [") + name + "] (ID Integer)");
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("Chybný název tabulky"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace paz::db::test
