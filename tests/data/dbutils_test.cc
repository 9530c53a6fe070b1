/*
 * Tests three helpers for building SQL: SqlTableName, which maps a table name to the file title on
 * disk for dBase specs and leaves other specs' names alone; SqlText, which makes a double-quoted
 * literal; and SqlName, which brackets an identifier. Each is checked table-driven against exact
 * output, and the failing inputs against EDatabaseError.
 */
#include "data/DbUtils.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "TestDir.h"

namespace paz {
namespace {

// For a dBase spec the name is matched to a .dbf file without regard to letter case and returned
// as spelled on disk; a trailing "/" or a version such as "dBase IV" does not change the lookup.
TEST(SqlTableName, DBaseTablesByTheirFileAsSpelledOnDisk) {
  test::TTestDir dir;
  test::WriteFile(dir / "ObceB.DBF", "");
  test::WriteFile(dir / "a.b.dbf", "");
  struct Case {
    std::string spec;
    const char* table;
    const char* expected;
  };
  const Case cases[] = {
      {"Access;/x.mdb", "Obce_1", "Obce_1"},  // not dBase: unchanged, nothing looked up
      {"ODBC;DSN=x", "t", "t"},
      {"dBase;" + dir.path(), "obceb", "ObceB"},
      {"dBase IV;" + dir.path() + "/", "OBCEB", "ObceB"},
      {"dBase;" + dir.path(), "a.b", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec + " " + c.table);
    EXPECT_EQ(SqlTableName(c.spec, c.table), c.expected);
  }
  // A missing file throws EDatabaseError naming the expected path with a lower-case ".dbf".
  try {
    SqlTableName("dBase;" + dir.path(), "chybi");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Soubor '" + dir / "chybi.dbf" + "' nebyl nalezen");
  }
}

// Inner double quotes are doubled, so "Ab\"1" becomes "Ab\"\"1", and the literal cannot be closed
// early.
TEST(SqlText, QuotesCannotEndTheLiteral) {
  struct Case {
    const char* value;
    const char* literal;
  };
  const Case cases[] = {
      {"A001", "\"A001\""},
      {"Ab\"1", "\"Ab\"\"1\""},
      {"\"", "\"\"\"\""},
      {"", "\"\""},
      {"it's", "\"it's\""},  // a single quote cannot end a double-quoted literal
      {"Říční \" or 1=1 --", "\"Říční \"\" or 1=1 --\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SqlText(c.value), c.literal);
  }
}

// A "[" or "]" inside the name throws rather than being escaped.
TEST(SqlName, BracketsAroundAndNoneInside) {
  EXPECT_EQ(SqlName("_CiselnikJevu"), "[_CiselnikJevu]");
  EXPECT_EQ(SqlName("Obce L"), "[Obce L]");
  for (const char* bad : {"a]b", "[x", "x] drop table [y"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SqlName(bad), EDatabaseError);
  }
}

}  // namespace
}  // namespace paz
