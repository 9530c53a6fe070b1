// What a failed or killed writer leaves behind: a table other readers
// accept (its header never counts records that are not there), holding at
// least every row that was flushed, each one whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Errors.h"
#include "db/dbase/DbfFile.h"
#include "db/dbase_test_util.h"

namespace paz::db {
namespace {

using test::Le16;
using test::Le32;
using test::ReadAll;
using test::TFaultFileSystem;
using test::TTempDir;
using test::WriteAll;

std::vector<TDbfField> Fields() {
  return {TDbfField::Numeric("ID", 8), TDbfField::Char("NAZEV", 24), TDbfField::Memo("POZN")};
}

std::vector<TValue> Row(int i) {
  return {
      int64_t(i), std::string("řádek č. ") + std::to_string(i),
      i % 3 == 0 ? TValue(std::string("poznámka ") + std::string(size_t(i % 700), 'z')) : TValue{}};
}

// Checks the table as a reader finds it; returns its record count.
uint32_t CheckTable(const std::string& path, uint32_t posted) {
  std::string b = ReadAll(path);
  const uint32_t hl = Le16(b, 8), rl = Le16(b, 10), count = Le32(b, 4);
  EXPECT_LE(uint64_t(hl) + uint64_t(count) * rl, b.size())
      << "header counts records that are not there";
  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  EXPECT_EQ(t->RecordCount(), count);
  EXPECT_GE(t->RecordCount(), posted) << "flushed rows were lost";
  std::vector<TValue> row;
  for (uint32_t r = 0; r < t->RecordCount(); ++r) {
    t->ReadRecord(r, row);
    EXPECT_EQ(row, Row(int(r))) << "record " << r;
    if (row != Row(int(r))) break;
  }
  return t->RecordCount();
}

// The Nth write fails, cleanly or half-way through, at every point of a
// run of appends with a flush after every five rows.
TEST(DbfDurability, FailedWriteLosesNothingFlushed) {
  TTempDir dir;
  const std::string path = dir / "t.dbf";
  {
    auto t = TDbfFile::Create(path, Fields());
    for (int i = 0; i < 20; ++i) t->Append(Row(i));
  }
  const std::string dbf = ReadAll(path), dbt = ReadAll(dir / "t.dbt");
  for (bool torn : {false, true}) {
    bool completed = false;
    for (int budget = 0; !completed; ++budget) {
      SCOPED_TRACE(testing::Message() << "budget " << budget << (torn ? " torn" : ""));
      ASSERT_LT(budget, 1000);
      WriteAll(path, dbf);
      WriteAll(dir / "t.dbt", dbt);
      TFaultFileSystem fs(budget, torn);
      uint32_t posted = 20;
      try {
        auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite, &fs);
        for (int i = 20; i < 60; ++i) {
          t->Append(Row(i));
          if (i % 5 == 4) {
            t->Flush();
            posted = uint32_t(i + 1);
          }
        }
        t->Close();
        completed = true;
      } catch (const EDatabaseError&) {
        EXPECT_TRUE(fs.Failed());
      }
      uint32_t count = CheckTable(path, posted);
      if (completed) {
        EXPECT_EQ(count, 60u);
      }
    }
  }
}

// A rebuild to a new structure ("alter table ... add") failing at every
// write, rename and removal leaves either the old table or the new one,
// whole, memo texts included.
TEST(DbfDurability, FailedRestructureLeavesOldOrNewTable) {
  TTempDir dir;
  const std::string path = dir / "t.dbf";
  {
    auto t = TDbfFile::Create(path, Fields());
    for (int i = 0; i < 30; ++i) t->Append(Row(i));
  }
  const std::vector<TDbfField> newFields = {TDbfField::Numeric("ID", 8), TDbfField::Memo("POZN"),
                                            TDbfField::Char("META_ID", 254),
                                            TDbfField::Memo("NAZEV2")};
  const std::vector<int> sourceOf = {0, 2, -1, 1};
  const std::string dbf = ReadAll(path), dbt = ReadAll(dir / "t.dbt"), cpg = ReadAll(dir / "t.cpg");
  int sawOld = 0, sawNew = 0;
  for (int budget = 0;; ++budget) {
    SCOPED_TRACE(testing::Message() << "budget " << budget);
    ASSERT_LT(budget, 1000);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(e.path());
    WriteAll(path, dbf);
    WriteAll(dir / "t.dbt", dbt);
    WriteAll(dir / "t.cpg", cpg);
    TFaultFileSystem fs(budget);
    bool completed = true;
    try {
      TDbfFile::Restructure(path, newFields, sourceOf, &fs);
    } catch (const EDatabaseError&) {
      completed = false;
    }
    auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
    ASSERT_EQ(t->RecordCount(), 30u);
    std::vector<TValue> row;
    const bool isNew = t->Fields().size() == newFields.size();
    (isNew ? sawNew : sawOld)++;
    for (uint32_t r = 0; r < 30; ++r) {
      t->ReadRecord(r, row);
      std::vector<TValue> want = Row(int(r));
      if (isNew) want = {want[0], want[2], TValue{}, want[1]};
      ASSERT_EQ(row, want) << "record " << r << (isNew ? " new" : " old");
    }
    if (completed) {
      EXPECT_TRUE(isNew);
      break;
    }
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 1);  // also when failing after the .dbf is in place
}

// Creating a table that fails part-way (the one operation failing) leaves
// no table and no sidecars behind.
TEST(DbfDurability, FailedCreateLeavesNothing) {
  TTempDir dir;
  for (int budget = 0;; ++budget) {
    SCOPED_TRACE(budget);
    ASSERT_LT(budget, 100);
    TFaultFileSystem fs(budget, false, true);
    TDbfCreateOptions options;
    options.fs = &fs;
    try {
      TDbfFile::Create(dir / "t.dbf", Fields(), options)->Close();
    } catch (const EDatabaseError&) {
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
      continue;
    }
    EXPECT_EQ(TDbfFile::Open(dir / "t.dbf", TDbfAccess::ReadOnly)->Fields(), Fields());
    break;
  }
}

// A writer killed with SIGKILL in the middle of a bulk append.
TEST(DbfDurability, KilledWriterLeavesTableThatOpens) {
  TTempDir dir;
  const std::string path = dir / "t.dbf";
  TDbfFile::Create(path, Fields())->Close();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    try {
      auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite);
      for (int i = 0;; ++i) {
        t->Append(Row(i));
        if (i % 50 == 49) {
          t->Flush();
          uint32_t posted = uint32_t(i + 1);
          if (::write(fds[1], &posted, sizeof posted) != sizeof posted) ::_exit(2);
        }
      }
    } catch (...) {
      ::_exit(3);
    }
  }
  ::close(fds[1]);
  uint32_t posted = 0, value = 0;
  while (posted < 5000 && ::read(fds[0], &value, sizeof value) == sizeof value) posted = value;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  while (::read(fds[0], &value, sizeof value) == sizeof value) posted = value;
  ::close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
  ASSERT_GE(posted, 5000u);
  uint32_t count = CheckTable(path, posted);

  // The table takes further appends where the killed writer stopped.
  {
    auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite);
    t->Append(Row(int(count)));
  }
  EXPECT_EQ(CheckTable(path, count + 1), count + 1);
}

}  // namespace
}  // namespace paz::db
