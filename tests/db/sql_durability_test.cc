// A writer killed with SIGKILL: rows posted one by one are there, a bulk
// run that did not commit is gone, and the files open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/Catalog.h"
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

}  // namespace
}  // namespace paz::db::test
