// Every place that compares names or texts without regard to case uses the
// one rule of base/CaseFold.h. Each case below once came out differently in
// one of them: Turkish dotted/dotless i were merged by the database layer
// only, Ÿ/ÿ were one letter for file names but two for database names.
#include <gtest/gtest.h>

#include <string>

#include "TestDir.h"
#include "base/CaseFold.h"
#include "base/Strings.h"
#include "db/Convert.h"
#include "db/Engine.h"
#include "platform/FileNames.h"

namespace paz {
namespace {

struct TFoldCase {
  const char* a;
  const char* b;
  bool same;
};

const TFoldCase kCases[] = {
    {"Tabulka", "TABULKA", true},
    {"ŘEKA", "řeka", true},
    {"ŽLUŤOUČKÝ", "žluťoučký", true},
    {"Ÿves", "ÿves", true},     // U+0178 / U+00FF
    {"Ärger", "ärger", true},
    {"Łódź", "łÓdŹ", true},
    {"İlk", "ilk", false},      // U+0130 is no "i"
    {"ılk", "Ilk", false},      // U+0131 is no "I"
    {"İlk", "ılk", false},      // nor are the two one letter
    {"ſeno", "seno", false},    // U+017F
    {"straße", "STRASSE", false},
    {"čas", "cas", false},      // accents are letters, not case
    {"×", "÷", false},          // U+00D7 / U+00F7 have no case
};

TEST(CaseFoldTest, EveryComparisonFollowsTheOneRule) {
  for (const TFoldCase& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameText(c.a, c.b), c.same);
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same);
    EXPECT_EQ(UpperCase(c.a) == UpperCase(c.b), c.same);
    if (!c.same) {
      EXPECT_EQ(CompareText(c.a, c.b), FoldCase(c.a) < FoldCase(c.b) ? -1 : 1);
    }
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.same);
    // File names and wildcards.
    EXPECT_EQ(MatchesMask(c.a, c.b), c.same);
    // Text comparison of the database layer (sorting and the SQLite collation).
    EXPECT_EQ(db::CollateText(c.a, c.b) == 0, c.same);
    EXPECT_EQ(db::CompareValues(db::TValue(std::string(c.a)), db::TValue(std::string(c.b)), true) == 0,
              c.same);
  }
}

TEST(CaseFoldTest, CaseIsRoundTripped) {
  for (const TFoldCase& c : kCases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(FoldCase(UpperCase(c.a)), FoldCase(c.a));
    EXPECT_EQ(FoldCase(FoldCase(c.a)), FoldCase(c.a));
  }
  EXPECT_EQ(FoldChar(U'Ÿ'), U'ÿ');
  EXPECT_EQ(UpperChar(U'ÿ'), U'Ÿ');
  EXPECT_EQ(FoldChar(U'İ'), U'İ');
  EXPECT_EQ(UpperChar(U'ı'), U'ı');
}

// Table names of both database engines are found by the same rule: a dBase
// table is a file, an SQLite table a name in the database.
TEST(CaseFoldTest, DatabaseTableNamesFollowTheOneRule) {
  test::TTestDir dir;
  const auto dbase = db::OpenDbfEngine(dir.path());
  test::WriteFile(dir / "names.mdb", "");  // an empty file is an empty database
  const auto sqlite = db::OpenSqliteEngine(dir / "names.mdb");
  for (const TFoldCase& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    db::TTableDef def;
    def.name = c.a;
    def.columns.push_back({.name = "KOD", .definedSize = 4});
    for (const auto& engine : {dbase, sqlite}) {
      engine->CreateTable(def);
      EXPECT_EQ(engine->FindTable(c.b).has_value(), c.same);
      EXPECT_TRUE(engine->FindTable(c.a).has_value());
      engine->DropTable(c.a);
    }
  }
}

}  // namespace
}  // namespace paz
