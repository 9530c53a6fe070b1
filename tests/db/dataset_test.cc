// Dataset operations the forms rely on, on both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/Errors.h"
#include "db/DataSet.h"
#include "db/Engine.h"
#include "platform/FileSystem.h"
#include "sql_test_util.h"

namespace paz::db::test {
namespace {

// Runs every test on both engines. SetUp builds a fresh database in a temporary directory and
// fills [Obce] through CreateObce. From the assertions below, that gives IDs 1 to 5, with 1 Praha,
// 2 Brno and 3 Ostrava.
class TDataSetTest : public testing::TestWithParam<TEngineUnderTest> {
 protected:
  void SetUp() override {
    cs_ = NewDatabase(GetParam(), dir_);
    CreateObce(cs_);
  }
  // The connection string and command text must both be set before Open; Open on a dataset without
  // a connection raises.
  void Open(TDataSet& ds, const std::string& sql) {
    ds.SetConnectionString(cs_);
    ds.SetCommandText(sql);
    ds.Open();
  }
  TSqlTempDir dir_;
  std::string cs_;
};

TEST_P(TDataSetTest, WalksTheResultWithPositionsAndFlags) {
  TDataSet ds;
  // A dataset that was never opened already reports Eof.
  EXPECT_TRUE(ds.Eof());
  Open(ds, "select [ID], [NAZEV] from [Obce] where [ID]<=3");
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  // Record numbers are 1-based; the first row is current right after Open.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.Fields(1).DisplayName(), "NAZEV");
  ds.Next();
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.Fields(1).AsString(), "Brno");
  // Last sets Eof while the last row stays current, so its fields are still readable (ID 3).
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 3);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 2);
  ds.First();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 1);
  // Prior on the first row sets Bof rather than moving.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecordCount(), 3);
  // Field indexes run from 0 to FieldCount()-1; anything else raises.
  EXPECT_THROW(ds.Fields(2), EDatabaseError);
  ds.Close();
  ds.Close();  // closing twice does nothing
  EXPECT_FALSE(ds.Active());
}

// An empty result has RecNo 0 and both flags set. Its fields read as null, and Edit and Delete
// raise because there is no current row.
TEST_P(TDataSetTest, EmptyResultIsAtBothEnds) {
  TDataSet ds;
  Open(ds, "select * from [Obce] where [ID]=42");
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(ds.FieldByName("NAZEV").IsNull());
  EXPECT_THROW(ds.Edit(), EDatabaseError);
  EXPECT_THROW(ds.Delete(), EDatabaseError);
}

// Numbers read from fields of every kind: null is 0, a flag 0 or 1, a
// fraction rounds for an integer, text is parsed or refused.
TEST_P(TDataSetTest, FieldsReadAsNumbers) {
  ExecuteSql(cs_, "create table [N] (ID Integer, T char(10), B bit, D double)");
  TDataSet ds;
  Open(ds, "select [T], [B], [D] from [N]");
  struct TRow {
    const char* text;
    bool flag;
    double number;
  };
  // " 12 " parses to 12 despite the spaces. "3,5" uses a decimal comma, so it reads as 3.5 with
  // AsFloat but has no whole-number reading.
  for (const TRow& r : {TRow{" 12 ", true, 1.5}, TRow{"3,5", false, -2.25}}) {
    ds.Append();
    ds.Fields(0).SetAsString(r.text);
    ds.Fields(1).SetAsBoolean(r.flag);
    ds.Fields(2).SetAsFloat(r.number);
    ds.Post();
  }
  ds.Append();
  ds.Post();  // every field null
  ds.Close();
  Open(ds, "select [T], [B], [D] from [N]");

  EXPECT_EQ(ds.Fields(0).AsInteger(), 12);
  EXPECT_EQ(ds.Fields(0).AsFloat(), 12);
  EXPECT_EQ(ds.Fields(1).AsInteger(), 1);
  EXPECT_EQ(ds.Fields(1).AsFloat(), 1);
  // 1.5 rounds to 2 for AsInteger, and -2.25 becomes -2 further down.
  EXPECT_EQ(ds.Fields(2).AsInteger(), 2);
  EXPECT_EQ(ds.Fields(2).AsFloat(), 1.5);
  ds.Next();
  EXPECT_THROW(ds.Fields(0).AsInteger(), EDatabaseError);  // no whole number
  EXPECT_EQ(ds.Fields(0).AsFloat(), 3.5);
  EXPECT_EQ(ds.Fields(1).AsInteger(), 0);
  EXPECT_EQ(ds.Fields(2).AsInteger(), -2);
  EXPECT_EQ(ds.Fields(2).AsFloat(), -2.25);
  ds.Next();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ds.Fields(i).AsInteger(), 0) << i;
    EXPECT_EQ(ds.Fields(i).AsFloat(), 0) << i;
  }
  // An unposted value is read back as it stands. "Praha" is refused by both numeric readers, and
  // Cancel discards it.
  ds.Edit();
  ds.Fields(0).SetAsString("Praha");
  EXPECT_THROW(ds.Fields(0).AsInteger(), EDatabaseError);
  EXPECT_THROW(ds.Fields(0).AsFloat(), EDatabaseError);
  ds.Cancel();
}

// The "in <path> <type>" clause reads a table from another dBase directory. The same clause with a
// spreadsheet type raises instead.
TEST_P(TDataSetTest, SelectInReadsADBaseDirectoryAndRefusesOtherTypes) {
  TSqlTempDir other;
  ExecuteSql(DBaseConnection(other.path()), "create table [Jiny] (NAZEV char(10))");
  ExecuteSql(DBaseConnection(other.path()), "insert into [Jiny] (NAZEV) values (\"Kolín\")");
  TDataSet ds;
  Open(ds, "select * from [Jiny] in \"" + other.path() + "\" \"dBase IV;\"");
  EXPECT_EQ(ds.Fields(0).AsString(), "Kolín");
  ds.Close();
  EXPECT_THROW(Open(ds, "select * from [Jiny] in \"" + other.path() + "\" \"Excel 8.0;\""), EDatabaseError);
}

TEST_P(TDataSetTest, FieldLookupByNameIgnoresCaseAndReportsMissing) {
  TDataSet ds;
  Open(ds, "select * from [Obce]");
  // FindField returns a pointer to the same field object that FieldByName returns, or nullptr when
  // the name is absent.
  EXPECT_EQ(ds.FindField("nazev"), &ds.FieldByName("NAZEV"));
  EXPECT_EQ(ds.FindField("Vrstva"), nullptr);
  try {
    ds.FieldByName("Vrstva");
    FAIL();
  } catch (const EDatabaseError& e) {
    // FieldByName raises with the requested name in brackets, spelled as given.
    EXPECT_STREQ(e.what(), "Sloupec [Vrstva] neexistuje");
  }
  EXPECT_EQ(ds.FieldByName("ID").DataType(), TAdoType::Integer);
  EXPECT_EQ(ds.FieldByName("NAZEV").DataType(), TAdoType::VarWChar);
  EXPECT_EQ(ds.FieldByName("NAZEV").Size(), 20);
  EXPECT_TRUE(ds.FieldByName("POCET").IsNumeric());
}

// Append switches to Insert state, and SetAsString converts text to each column's type, storing
// "12,5" as 12.5. AfterInsert has fired exactly once by the time Post returns. The posted row
// becomes record 6, after the five existing ones. The dataset goes out of scope before Rows reads
// the table, which renders columns joined by "|" and rows by ";", with null as empty.
TEST_P(TDataSetTest, AppendEditPostWriteThroughWithConversion) {
  {
    TDataSet ds;
    Open(ds, "select * from [Obce]");
    int inserted = 0;
    ds.AfterInsert = [&](TDataSet&) { ++inserted; };
    ds.Append();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.FieldByName("ID").SetAsString("6");
    ds.FieldByName("NAZEV").SetAsString("Kolín");
    ds.FieldByName("POCET").SetAsString("12,5");
    ds.Post();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "Kolín");
    ASSERT_TRUE(ds.Locate("ID", int64_t{2}));
    ds.Edit();
    ds.FieldByName("POCET").SetAsInteger(7);
    ds.FieldByName("KOD").SetAsString("C003");
    ds.Post();
  }
  EXPECT_EQ(Rows(cs_, "select [ID],[NAZEV],[KOD],[POCET] from [Obce] where [ID]=6 or [ID]=2"),
            "2|Brno|C003|7;6|Kolín||12.5");
}

TEST_P(TDataSetTest, BadAssignmentsRaiseAndFailedPostKeepsTheEdit) {
  TDataSet ds;
  Open(ds, "select * from [Obce]");
  ds.Append();
  // Text that is not a number, or longer than the four-character KOD column, raises without
  // leaving Insert state.
  EXPECT_THROW(ds.FieldByName("ID").SetAsString("abc"), EDatabaseError);
  EXPECT_THROW(ds.FieldByName("KOD").SetAsString("PŘÍLIŠ"), EDatabaseError);
  ds.FieldByName("ID").SetAsInteger(9);
  // The width is counted in characters, not encoded bytes.
  ds.FieldByName("KOD").SetAsString("ŽŽŽŽ");  // four letters fit four characters
  ds.Post();
  // After a successful Post the state is Browse, so Cancel leaves the posted row in place.
  ds.Cancel();
  EXPECT_EQ(Rows(cs_, "select [KOD] from [Obce] where [ID]=9"), "ŽŽŽŽ");
  TDataSet closed;
  EXPECT_THROW(closed.Open(), EDatabaseError);  // no connection
  // Assigning a field outside Edit or Insert state raises.
  EXPECT_THROW(ds.Fields(0).SetAsInteger(1), EDatabaseError);  // not in edit mode
}

TEST_P(TDataSetTest, CancelDropsTheEdit) {
  TDataSet ds;
  Open(ds, "select * from [Obce] where [ID]=1");
  ds.Edit();
  ds.FieldByName("NAZEV").SetAsString("Jinak");
  EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "Jinak");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "Praha");
  // A cancelled Append adds no row, so the count stays at 1.
  ds.Append();
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(Rows(cs_, "select [NAZEV] from [Obce] where [ID]=1"), "Praha");
}

// Delete makes the following row current. Trace over IDs 1 to 5: Next goes to 2, and Delete leaves
// 3 current. Last then Delete removes 5 and leaves 4 current with Eof set. From First, the loop
// removes 1, 3 and 4, which is three deletes.
TEST_P(TDataSetTest, DeleteMakesTheNextRowCurrentUntilEmpty) {
  TDataSet ds;
  Open(ds, "select [ID] from [Obce] order by [ID]");
  ds.Next();
  ds.Delete();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 3);
  ds.Last();
  ds.Delete();  // the last row: the new last one is current, at the end
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 4);
  ds.First();
  int deleted = 0;
  while (!ds.Eof()) {
    ds.Delete();
    ++deleted;
  }
  EXPECT_EQ(deleted, 3);
  ds.Close();
  EXPECT_EQ(Rows(cs_, "select [ID] from [Obce]"), "");
}

// DeleteRecNos takes ascending 1-based positions in result order. Over 5 4 3 2 1, positions 1, 3
// and 4 remove IDs 5, 3 and 2. That leaves 4 and 1, with record 1 current.
TEST_P(TDataSetTest, DeleteRecNosDeletesThoseRowsOfTheResult) {
  TDataSet ds;
  Open(ds, "select [ID] from [Obce] order by [ID] desc");  // 5 4 3 2 1
  ds.Last();
  ds.DeleteRecNos({1, 3, 4});
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 4);
  ds.Next();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 1);
  EXPECT_EQ(Rows(cs_, "select [ID] from [Obce] order by [ID]"), "1;4");

  // a number out of order or outside the result: the rows before it are
  // deleted, the dataset still matches the table
  EXPECT_THROW(ds.DeleteRecNos({1, 7}), EDatabaseError);
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 1);
  EXPECT_THROW(ds.DeleteRecNos({1, 1}), EDatabaseError);
  ds.Close();
  EXPECT_EQ(Rows(cs_, "select [ID] from [Obce]"), "");
}

// Locate scans in result order and stops at the first match. A failed search keeps the current
// position, the match is exact and case-sensitive, and a value whose type does not fit the column
// simply does not match.
TEST_P(TDataSetTest, LocateFindsTheFirstRowInResultOrder) {
  ExecuteSql(cs_, "insert into [Obce] (ID, NAZEV) values (3, \"Druhá trojka\")");
  TDataSet ds;
  Open(ds, "select * from [Obce] order by [ID] desc");
  ASSERT_TRUE(ds.Locate("ID", int64_t{3}));
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(ds.FieldByName("NAZEV").AsString(), "Ostrava");
  ds.Last();
  EXPECT_FALSE(ds.Locate("ID", int64_t{42}));
  EXPECT_EQ(ds.RecNo(), 6);  // unchanged
  EXPECT_TRUE(ds.Locate("KOD", std::string("B002")));
  EXPECT_FALSE(ds.Locate("KOD", std::string("b002")));  // exact, no options
  EXPECT_FALSE(ds.Locate("ID", std::string("x")));

  TDataSet all;
  Open(all, "select * from [Obce]");
  ASSERT_TRUE(all.Locate("ID", int64_t{3}));
  EXPECT_EQ(all.FieldByName("NAZEV").AsString(), "Ostrava");
  all.Append();
  all.FieldByName("ID").SetAsInteger(77);
  all.Post();
  all.First();
  ASSERT_TRUE(all.Locate("ID", int64_t{77}));
  // The appended row is the seventh: five seeded rows, the extra ID 3 and this one.
  EXPECT_EQ(all.RecNo(), 7);
}

// AfterScroll counts Open and Next, giving 2; Edit and Post do not scroll. OnDataChange gets a
// field pointer for a field assignment and null for record-level changes.
TEST_P(TDataSetTest, NotificationsFollowScrollAndChanges) {
  TDataSet ds;
  int scrolls = 0, changes = 0, fieldChanges = 0;
  ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
  ds.OnDataChange = [&](TDataSet&, TField* f) { f ? ++fieldChanges : ++changes; };
  Open(ds, "select * from [Obce]");
  ds.Next();
  ds.Edit();
  ds.FieldByName("KOD").SetAsString("X");
  ds.Post();
  EXPECT_EQ(scrolls, 2);
  EXPECT_EQ(fieldChanges, 1);
  EXPECT_GE(changes, 3);
}

// Moving while an edit is pending posts it to the table first.
TEST_P(TDataSetTest, NavigationPostsAPendingEdit) {
  TDataSet ds;
  Open(ds, "select * from [Obce]");
  ds.Edit();
  ds.FieldByName("NAZEV").SetAsString("Praha 1");
  ds.Next();
  EXPECT_EQ(ds.State(), TDataSetState::Browse);
  EXPECT_EQ(Rows(cs_, "select [NAZEV] from [Obce] where [ID]=1"), "Praha 1");
}

TEST_P(TDataSetTest, ConnectionAndCommandTextRoundTrip) {
  TDataSet ds;
  EXPECT_EQ(ds.ConnectionString(), "");
  Open(ds, "select * from [Obce]");
  EXPECT_EQ(ds.ConnectionString(), cs_);
  // Clearing the connection string closes the dataset, and Open then raises.
  ds.SetConnectionString("");
  EXPECT_FALSE(ds.Active());
  EXPECT_THROW(ds.Open(), EDatabaseError);
  TADOCommand cmd;
  cmd.SetConnectionString(cs_);
  cmd.SetCommandText("delete from [Obce] where [ID]=1");
  EXPECT_EQ(cmd.CommandText(), "delete from [Obce] where [ID]=1");
  // Execute returns the number of affected rows: one for ID 1, then two for IDs 4 and 5.
  EXPECT_EQ(cmd.Execute(), 1);
  EXPECT_EQ(cmd.Execute("delete from [Obce] where [ID]>=4"), 2);
}

// Dates are accepted as d.m.yyyy or ISO, and an impossible day raises. "Ano" is stored as true.
// Rows prints dates as d.m.yyyy and logicals as True/False, yet a comparison against an ISO string
// still selects the row.
TEST_P(TDataSetTest, DatesAndBooleansConvert) {
  ExecuteSql(cs_, "create table [Udalosti] (ID Integer, KDY date, PLATI logical)");
  {
    TDataSet ds;
    Open(ds, "select * from [Udalosti]");
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(1);
    ds.FieldByName("KDY").SetAsString("31.12.2023");
    ds.FieldByName("PLATI").SetAsString("Ano");
    ds.Post();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.FieldByName("KDY").SetAsString("2024-02-29");
    ds.FieldByName("PLATI").SetAsBoolean(false);
    ds.Post();
    ds.Append();
    EXPECT_THROW(ds.FieldByName("KDY").SetAsString("30.2.2023"), EDatabaseError);
    ds.Cancel();
  }
  EXPECT_EQ(Rows(cs_, "select [ID],[KDY],[PLATI] from [Udalosti] order by [KDY] desc"),
            "2|29.2.2024|False;1|31.12.2023|True");
  EXPECT_EQ(Rows(cs_, "select [ID] from [Udalosti] where [KDY]>=\"2024-01-01\""), "2");
}

// A post through one dataset is visible to another open on the same table without reopening it.
TEST_P(TDataSetTest, ParallelDatasetsSeeEachOthersPosts) {
  TDataSet a, b;
  Open(a, "select * from [Obce]");
  Open(b, "select * from [Obce] where [ID]=1");
  b.Edit();
  b.FieldByName("NAZEV").SetAsString("Hlavní město");
  b.Post();
  ASSERT_TRUE(a.Locate("ID", int64_t{1}));
  EXPECT_EQ(a.FieldByName("NAZEV").AsString(), "Hlavní město");
}

// Changes made inside a TBulkRun are undone when it is destroyed without Commit. Reopening the
// dataset drops IDs 4 and 5 from its result. The run then edits 1, deletes 2 and appends 10 to 19,
// so IDs below 10 are 1;3 inside the run. Only the second run commits.
TEST_P(TDataSetTest, BulkRunCommitsAtItsEndOrLeavesEverythingAsItWas) {
  const std::string before = Rows(cs_, "select * from [Obce]");
  {
    TDataSet ds;
    Open(ds, "select * from [Obce] order by [ID]");
    TBulkRun bulk(cs_);
    ExecuteSql(cs_, "delete from [Obce] where ID>=4");
    ds.Close();
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAZEV").SetAsString("Změněno");
    ds.Post();
    ds.Next();
    ds.Delete();
    for (int i = 10; i < 20; ++i) {
      ds.Append();
      ds.FieldByName("ID").SetAsInteger(i);
      ds.Post();
    }
    EXPECT_EQ(Rows(cs_, "select [ID] from [Obce] where [ID]<10"), "1;3");  // visible inside the run
  }  // no Commit: an exception left the run
  EXPECT_EQ(Rows(cs_, "select * from [Obce]"), before);
  {
    TBulkRun bulk(cs_);
    ExecuteSql(cs_, "delete from [Obce] where ID>=4");
    bulk.Commit();
  }
  EXPECT_EQ(Rows(cs_, "select [ID] from [Obce]"), "1;2;3");
}

// The database file (mapa.mdb for Sqlite, Obce.dbf for dBase) is swapped for a copy from another
// database. New reads and writes must see the copy.
TEST_P(TDataSetTest, AFileReplacedOnDiskIsReadAfresh) {
  TDataSet held;  // keeps the database in use throughout
  Open(held, "select * from [Obce]");
  TSqlTempDir other;
  std::string otherCs = NewDatabase(GetParam(), other);
  ExecuteSql(otherCs, "create table [Obce] (ID Integer, NAZEV char(20), KOD char(4), POCET double)");
  ExecuteSql(otherCs, "insert into [Obce] (ID, NAZEV) values (42, \"Jinde\")");
  const char* file = GetParam() == TEngineUnderTest::Sqlite ? "mapa.mdb" : "Obce.dbf";
#ifdef _WIN32
  // Windows lets no one replace a file in use: the dataset lets go first.
  held.Close();
#endif
  std::filesystem::remove(dir_.File(file));
  std::filesystem::copy_file(other.File(file), dir_.File(file));
  EXPECT_EQ(Rows(cs_, "select [ID],[NAZEV] from [Obce]"), "42|Jinde");
  ExecuteSql(cs_, "insert into [Obce] (ID) values (43)");
  EXPECT_EQ(Rows(cs_, "select [ID] from [Obce]"), "42;43");
  if (GetParam() == TEngineUnderTest::Sqlite && held.Active()) {
    // the connection on the replaced file is retired: its users get an
    // error instead of writing into the new file's log
    EXPECT_THROW(held.FieldByName("NAZEV").AsString(), EDatabaseError);
    held.Close();
    EXPECT_EQ(Rows(cs_, "select [ID] from [Obce]"), "42;43");
    // Once held closes, no side files remain next to the database.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"mapa.mdb"});
  }
}

// A rollback that cannot undo a table creation (its file has become a
// directory, which no one may delete as a file; on Windows, where a file in
// use cannot be replaced, a read-only file) is reported, once, with its
// reason, through the installed reporter; the destructor does not raise.
TEST(DroppedErrors, AFailedRollbackIsReportedByTheDestructor) {
  std::vector<std::string> reported;
  // The reporter is replaced for this test, and Restore puts the previous one back even when an
  // ASSERT returns early.
  TDroppedErrorReporter previous =
      SetDroppedErrorReporter([&](const std::string& m) { reported.push_back(m); });
  struct Restore {
    TDroppedErrorReporter& previous;
    ~Restore() { SetDroppedErrorReporter(std::move(previous)); }
  } restore{previous};

  const struct {
    const char* kind;
    const char* message;
  } cases[] = {{"transaction", "Vrácení transakce se nezdařilo: "},
               {"bulk run", "Vrácení hromadného zápisu se nezdařilo: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TSqlTempDir dir;
    const std::string cs = DBaseConnection(dir.path());
    reported.clear();
    {
      // The engine is declared before the transaction and bulk run, so it outlives their
      // destructors, where the rollback runs.
      std::shared_ptr<TEngine> engine = AcquireEngine(cs);
      std::optional<TTransaction> transaction;
      std::optional<TBulkRun> bulk;
      if (std::string(c.kind) == "transaction")
        transaction.emplace(*engine);
      else
        bulk.emplace(cs);
      ExecuteSql(cs, "create table [Nova] (ID Integer)");
#ifdef _WIN32
      ASSERT_TRUE(DiskFileSystem().SetReadOnly(dir.File("Nova.dbf"), true));
#else
      // A directory with a child in place of the file makes deleting it as a file fail during
      // rollback.
      std::filesystem::remove(dir.File("Nova.dbf"));
      std::filesystem::create_directories(dir.File("Nova.dbf") + "/x");
#endif
    }
    ASSERT_EQ(reported.size(), 1u);
    // rfind at position 0 checks that the message starts with the expected prefix.
    EXPECT_EQ(reported[0].rfind(c.message, 0), 0u) << reported[0];
    EXPECT_NE(reported[0].find("Nova.dbf"), std::string::npos) << reported[0];
  }
}

// EngineName supplies the parameter suffix in each test name.
INSTANTIATE_TEST_SUITE_P(Engines, TDataSetTest,
                         testing::Values(TEngineUnderTest::Sqlite, TEngineUnderTest::DBase), EngineName);

}  // namespace
}  // namespace paz::db::test
