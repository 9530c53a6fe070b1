// Rebuilds killed at every step, and at moments in the middle of the copy:
// afterwards the next opening of the database finds the table with all its
// rows, in its old structure or its new one, and no temporary table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TablesFixture.h"
#include "db/Engine.h"
#include "tables/TbStruct.h"
#include "ui/Dlg.h"
#include "ui/UserActions.h"

namespace paz {
namespace {

int gStepsLeft = -1;
void ExitAtStep(const char*) {
  if (gStepsLeft > 0 && --gStepsLeft == 0) ::_exit(99);
}

enum class TKind { DBase, Map };

class KillTest : public test::TTablesTest, public ::testing::WithParamInterface<TKind> {
 protected:
  std::string Spec() const { return GetParam() == TKind::DBase ? DBaseSpec() : AccessSpec(); }

  void Fill(int rows) {
    Sql(Spec(), "create table [OBCE] ([ID] integer, [NAZEV] char(30), [POZN] memo)");
    if (GetParam() == TKind::DBase) Sql(Spec(), "create unique index [ID] on [OBCE] ([ID])");
    auto engine = db::AcquireEngine(Cs(Spec()));
    engine->BeginBulk();
    auto rowsOut = engine->Rows("OBCE");
    std::vector<bool> all(3, true);
    // rows deleted before the rebuild: the old memo file holds their texts
    // first, so the new one, without them, is laid out differently
    for (int i = 1; i <= 40; ++i) rowsOut->Insert({int64_t{-i}, "smazaná", std::string(700, 'x')}, all);
    for (int i = 1; i <= rows; ++i)
      rowsOut->Insert({int64_t{i}, "Obec č. " + std::to_string(i), "poznámka " + std::to_string(i * 7)}, all);
    engine->Commit();
    Sql(Spec(), "delete from [OBCE] where [ID] < 0");
  }

  // In a child process: the rebuild that renames NAZEV and adds KRAJ.
  [[noreturn]] void RebuildInChild(int exitAtStep) {
    db::StepHook = exitAtStep > 0 ? &ExitAtStep : nullptr;
    gStepsLeft = exitAtStep;
    int status = 0;
    try {
      THeadlessBackend backend;
      TUiBackendScope scope(backend);
      backend.OnMessage("Tabulka byla vytvořena", "OK");
      TTableStructDialog d;
      d.Prepare("OBCE;" + Spec(), false);
      d.Grid.SetCells(0, 2, "JMENO");
      d.FieldMap[1] = "JMENO=NAZEV";
      d.Grid.SetRowCount(d.Grid.RowCount() + 1);
      d.Grid.SetCells(0, 4, "KRAJ");
      d.Grid.SetCells(1, 4, "Text");
      d.Grid.SetCells(2, 4, "10");
      d.FieldMap.push_back("");
      d.RebuildTable(d.Address());
      status = d.ModalResult() == mrOk ? 0 : 3;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
      status = 4;
    }
    ::_exit(status);
  }

  // The table as the next opening finds it: all rows, old or new columns.
  // True when it has the new columns.
  bool ExpectWhole(int rows, const std::string& when) {
    SCOPED_TRACE(when);
    RecoverRebuild(Spec());
    db::TCatalog c(Cs(Spec()));
    EXPECT_FALSE(c.HasTable(kTempTable));
    auto names = test::ColumnNames(Cs(Spec()), "OBCE");
    bool oldShape = names == std::vector<std::string>{"ID", "NAZEV", "POZN"};
    bool newShape = names == std::vector<std::string>{"ID", "JMENO", "POZN", "KRAJ"};
    EXPECT_TRUE(oldShape || newShape) << names.size();
    if (!oldShape && !newShape) return false;
    std::string name = oldShape ? "NAZEV" : "JMENO";
    db::TDataSet ds;
    ds.SetConnectionString(Cs(Spec()));
    ds.SetCommandText("select [ID], [" + name + "], [POZN] from [OBCE] order by [ID]");
    ds.Open();
    int n = 0;
    for (; !ds.Eof(); ds.Next()) {
      ++n;
      if (ds.Fields(0).AsInteger() != n || ds.Fields(1).AsString() != "Obec č. " + std::to_string(n) ||
          ds.Fields(2).AsString() != "poznámka " + std::to_string(n * 7)) {
        ADD_FAILURE() << "row " << n << " reads " << ds.Fields(0).AsString() << "|" << ds.Fields(1).AsString();
        return newShape;
      }
    }
    EXPECT_EQ(n, rows);
    for (const char* left : {"~paz_replace.tmp", "~paz_bulk.tmp", "gtmptabl.dbf", "gtmptabl.dbt"})
      EXPECT_FALSE(std::filesystem::exists(DbfDir() + "/" + left)) << left;
    if (GetParam() == TKind::DBase) {
      EXPECT_EQ(c.Indexes("OBCE").size(), 1u);
      EXPECT_TRUE(std::filesystem::exists(DbfDir() + "/OBCE.dbt"));
    }
    return newShape;
  }

  int RunChild(int exitAtStep) {
    pid_t pid = ::fork();
    if (pid == 0) RebuildInChild(exitAtStep);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

TEST_P(KillTest, KilledAtEveryStep) {
  const int rows = 300;
  Fill(rows);
  int step = 1, undone = 0, finished = 0;
  for (; step < 40; ++step) {
    int status = RunChild(step);
    ASSERT_TRUE(WIFEXITED(status));
    bool done = ExpectWhole(rows, "exit at step " + std::to_string(step));
    if (WEXITSTATUS(status) == 0) break;  // ran to its end: every step was tried
    ASSERT_EQ(WEXITSTATUS(status), 99);
    ++(done ? finished : undone);
    // back to the old shape for the next round
    if (test::ColumnNames(Cs(Spec()), "OBCE").size() == 4) {
      Sql(Spec(), "drop table [OBCE]");
      Fill(rows);
    }
  }
  EXPECT_LT(step, 40);
  // deaths before the replacement are undone, deaths after it finished
  EXPECT_GE(undone, 3);
  EXPECT_GE(finished, GetParam() == TKind::DBase ? 5 : 1);
  std::printf("%d steps: %d undone, %d finished\n", step - 1, undone, finished);
}

TEST_P(KillTest, SigkillDuringTheRun) {
  const int rows = 20000;
  Fill(rows);
  // how long a whole run takes here, to spread the kills over it
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(RunChild(0), 0);
  const auto whole = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(ExpectWhole(rows, "a run to its end"));
  Sql(Spec(), "drop table [OBCE]");
  Fill(rows);
  int finished = 0;
  for (int round = 0; round < 8; ++round) {
    const auto at = whole * (2 * round + 1) / 16;
    pid_t pid = ::fork();
    if (pid == 0) RebuildInChild(0);
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished += ExpectWhole(rows, "kill at " + std::to_string(2 * round + 1) + "/16 of the run");
    if (test::ColumnNames(Cs(Spec()), "OBCE").size() == 4) {
      Sql(Spec(), "drop table [OBCE]");
      Fill(rows);
    }
  }
  std::printf("%d of 8 killed runs had finished\n", finished);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, KillTest, ::testing::Values(TKind::DBase, TKind::Map),
                         [](const auto& info) { return info.param == TKind::DBase ? "DBase" : "MapDatabase"; });

}  // namespace
}  // namespace paz
