// The Jet SQL reader: literals, names and the statement shapes it accepts.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "db/Sql.h"

namespace paz::db {
namespace {

TEST(SqlParserTest, LiteralsKeepTheirTextAndNeverBecomeNames) {
  auto s = std::get<TSelectStmt>(ParseSql("select * from [T] where [Kod]=\"Ab\"\"1\" and [X]='it''s' and N=-12"));
  ASSERT_TRUE(s.where);
  const TExpr& w = *s.where;  // ((Kod = ...) and (X = ...)) and (N = -12)
  // Doubled quotes inside a literal stand for one quote: the SQL text "Ab""1" is read back as
  // Ab"1, and 'it''s' as it's.
  EXPECT_EQ(std::get<std::string>(w.args[0].args[0].args[1].value), "Ab\"1");
  EXPECT_EQ(std::get<std::string>(w.args[0].args[1].args[1].value), "it's");
  // The minus sign is folded into the number, so the right operand of the last comparison is a
  // literal that holds -12 directly.
  EXPECT_EQ(std::get<int64_t>(w.args[1].args[1].value), -12);
  // a double-quoted text naming a column is still a text
  auto t = std::get<TSelectStmt>(ParseSql("select * from T where Name = \"Name\""));
  // Only brackets or a bare word make a name, so the double-quoted "Name" stays a literal even
  // though a column is called Name.
  EXPECT_EQ(t.where->args[1].kind, TExpr::Kind::Literal);
}

TEST(SqlParserTest, NamesInBracketsMayHoldSpacesAndCzechLetters) {
  // Brackets are stripped and their content is kept verbatim, spaces and diacritics included; bare
  // names such as ID can be mixed with bracketed ones.
  auto s = std::get<TSelectStmt>(ParseSql("select [Název obce], ID from [Obce L] order by [Název obce] desc, ID"));
  EXPECT_EQ(s.columns, (std::vector<std::string>{"Název obce", "ID"}));
  EXPECT_EQ(s.table, "Obce L");
  ASSERT_EQ(s.orderBy.size(), 2u);
  EXPECT_TRUE(s.orderBy[0].descending);
  // An order item without desc is ascending.
  EXPECT_FALSE(s.orderBy[1].descending);
}

TEST(SqlParserTest, StatementShapes) {
  // After in, the first quoted text is the source path and the second is the engine type, which
  // keeps its trailing semicolon.
  auto into = std::get<TSelectStmt>(ParseSql("select * into [A001_VodaP] from [VODAP] in \"/d/A_Voda\" \"DBase IV;\""));
  EXPECT_EQ(into.into, "A001_VodaP");
  ASSERT_TRUE(into.in);
  EXPECT_EQ(into.in->path, "/d/A_Voda");
  EXPECT_EQ(into.in->type, "DBase IV;");

  // The insert keeps its own column list apart from the nested select, which is held behind a
  // pointer.
  auto ins = std::get<TInsertStmt>(
      ParseSql("insert into [gtmptabl] ([KOD],[NAZEV_OBCE]) select [KOD],[NAZEV] from [OBCE]"));
  EXPECT_EQ(ins.columns, (std::vector<std::string>{"KOD", "NAZEV_OBCE"}));
  EXPECT_EQ(ins.select->columns, (std::vector<std::string>{"KOD", "NAZEV"}));

  // Several columns may follow one add, separated by commas; char(254) gives a defined size of
  // 254.
  auto alter = std::get<TAlterAddStmt>(ParseSql("alter table [T] add META_ID char(254), PASPORT_ID char(254)"));
  ASSERT_EQ(alter.columns.size(), 2u);
  EXPECT_EQ(alter.columns[1].name, "PASPORT_ID");
  EXPECT_EQ(alter.columns[1].definedSize, 254);

  // with disallow null clears nullsAllowed; desc applies per column, so here it applies only to
  // ID.
  auto idx = std::get<TCreateIndexStmt>(ParseSql("create unique index ID on [T] (ID desc, B) with disallow null"));
  EXPECT_TRUE(idx.index.unique);
  EXPECT_FALSE(idx.index.nullsAllowed);
  EXPECT_TRUE(idx.index.columns[0].descending);

  auto del = std::get<TDeleteStmt>(ParseSql("delete from [T] where ID>=500"));
  EXPECT_EQ(del.where->op, TExpr::Op::Ge);
  EXPECT_EQ(std::get<TDropTableStmt>(ParseSql("drop table [T]")).table, "T");
}

TEST(SqlParserTest, JetTypeNamesMapToColumnTypes) {
  struct TCase {
    const char* type;
    TAdoType ado;
  } cases[] = {{"Integer", TAdoType::Integer},   {"long", TAdoType::Integer},
               {"text", TAdoType::VarWChar},     {"memo", TAdoType::LongVarWChar},
               {"double", TAdoType::Double},     {"single", TAdoType::Single},
               {"byte", TAdoType::UnsignedTinyInt}, {"smallint", TAdoType::SmallInt},
               {"datetime", TAdoType::Date},     {"bit", TAdoType::Boolean},
               {"guid", TAdoType::GUID},         {"longbinary", TAdoType::LongVarBinary},
               {"currency", TAdoType::Currency}, {"numeric", TAdoType::Numeric}};
  // Every call passes zero sizes and false for the last flag, so the type word alone decides the
  // column type; counter also sets autoIncrement.
  for (const auto& c : cases) EXPECT_EQ(ColumnFromJetType("A", c.type, 0, 0, false).type, c.ado) << c.type;
  EXPECT_TRUE(ColumnFromJetType("A", "counter", 0, 0, false).autoIncrement);
  // char(254) parses above, but this call with size 300 and the flag set must throw
  // EDatabaseError.
  EXPECT_THROW(ColumnFromJetType("A", "char", 300, 0, true), EDatabaseError);
}

TEST(SqlParserTest, MalformedStatementsAreSyntaxErrors) {
  // Each entry is broken in one way: an unclosed bracket or quote, a lone quote inside a
  // double-quoted text, a missing operand, a second statement after a semicolon, an unsupported
  // update, a values list shorter than its column list, or a number that runs into other
  // characters.
  const char* bad[] = {
      "",
      "select",
      "select * from",
      "select * from [T",
      "select * from [T] where [A]=\"x",
      "select * from [T] where [A]=\"Ab\"1\"",
      "select * from [T] where [A] = ",
      "select * from [T] where [A] is",
      "select * from [T] order [A]",
      "select * from [T] where ([A]=1",
      "select * from [T]; drop table [T]",
      "update [T] set A=1",
      "alter table [T] add",
      "alter table [T] add A char(",
      "create index on [T] (A)",
      "create index I on [T] ()",
      "insert into [T] (A, B) values (1)",
      "select * from [T] where A=1x",
      "select * from [T] where A=@",
  };
  std::vector<std::string> all(std::begin(bad), std::end(bad));
  // Two very long inputs are added. One opens 100000 "(not " groups and never closes them. The
  // other chains 100000 and-ed comparisons and is complete in form. Both must end in the
  // syntax-error exception: neither may exhaust the stack or be accepted.
  std::string deep = "select * from [T] where ", chain = deep;
  for (int i = 0; i < 100000; ++i) deep += "(not ";
  for (int i = 0; i < 100000; ++i) chain += "ID=1 and ";
  all.push_back(deep + "ID=1");
  all.push_back(chain + "ID=1");
  for (const std::string& sql : all) {
    try {
      ParseSql(sql);
      // Only the first 80 characters are printed, which keeps the long inputs out of the log.
      ADD_FAILURE() << "accepted: " << sql.substr(0, 80);
    } catch (const EDatabaseError& e) {
      // rfind at position 0 checks that the message begins with the Czech syntax-error prefix, not
      // merely that it contains it.
      EXPECT_EQ(std::string(e.what()).rfind("Chyba syntaxe v příkazu SQL", 0), 0u) << sql.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace paz::db
