// Text order and value conversions shared by both engines.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Errors.h"
#include "db/Convert.h"

namespace paz::db {
namespace {

TEST(SqlConvertTest, TextSortsInCzechOrderWithoutRegardToCase) {
  std::vector<std::string> words = {"Žebrák", "šum", "Praha", "čas", "řeka", "ruka", "Sova", "cena",
                                    "žába",   "dům", "práce", "Čáp", "zima", "Rybník"};
  // Sort needs a strict less-than, so the three-way result of CollateText is compared with zero;
  // "práce" comes before "Praha" because the accent on á only counts once c against h has not
  // already decided.
  std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return CollateText(a, b) < 0; });
  EXPECT_EQ(words, (std::vector<std::string>{"cena", "Čáp", "čas", "dům", "práce", "Praha", "ruka", "Rybník",
                                             "řeka", "Sova", "šum", "zima", "žába", "Žebrák"}));
  // A difference of case alone compares as equal.
  EXPECT_EQ(CollateText("ŘÍČNÍ TOK", "říční tok"), 0);
  EXPECT_NE(CollateText("Ricni tok", "Říční tok"), 0);  // accents still tell texts apart
}

TEST(SqlConvertTest, AssignedValuesTakeTheColumnsType) {
  // Numeric columns get precision 6 and scale 2 with no defined size, so "1234.567" rounds to
  // 1234.57 while "123456" needs six whole digits and fails; other types take the size given, 10
  // in both loops.
  auto col = [](TAdoType t, int size = 0) {
    TColumnDef c;
    c.name = "X";
    c.type = t;
    c.definedSize = t == TAdoType::Numeric ? 0 : size;
    c.precision = t == TAdoType::Numeric ? 6 : 0;
    c.numericScale = t == TAdoType::Numeric ? 2 : 0;
    return c;
  };
  struct TCase {
    TAdoType type;
    TValue in;
    TValue out;
  } cases[] = {
      {TAdoType::Integer, std::string(" 42 "), int64_t{42}},
      {TAdoType::Integer, std::string("3,0"), int64_t{3}},
      {TAdoType::Integer, std::string(""), TValue{}},
      {TAdoType::Double, std::string("12,5"), 12.5},
      {TAdoType::Double, std::string("1e3"), 1000.0},
      {TAdoType::Numeric, std::string("1234.567"), 1234.57},
      {TAdoType::Date, std::string("1.2.2024"), TDateTime{2024, 2, 1}},
      {TAdoType::Date, std::string("20240201"), TDateTime{2024, 2, 1}},
      {TAdoType::Boolean, std::string("Ne"), false},
      {TAdoType::Boolean, int64_t{-1}, true},
      {TAdoType::VarWChar, int64_t{7}, std::string("7")},
  };
  // Passing cases include a decimal comma, padding spaces, an empty text becoming null, two date
  // spellings and -1 counting as true.
  for (const auto& c : cases) EXPECT_EQ(CoerceTo(col(c.type, 10), c.in), c.out) << static_cast<int>(c.type);
  const std::pair<TAdoType, TValue> bad[] = {
      {TAdoType::Integer, std::string("12a")},        {TAdoType::Integer, 3e10},
      {TAdoType::Double, std::string("1,5,1")},       {TAdoType::Date, std::string("29.2.2023")},
      {TAdoType::Boolean, std::string("možná")},      {TAdoType::VarWChar, std::string("jedenáct zn")},
      {TAdoType::Numeric, std::string("123456")},
  };
  // Each bad value must raise EDatabaseError; "29.2.2023" is no real date, and "jedenáct zn" has
  // eleven characters for a ten-wide text column.
  for (const auto& [type, v] : bad) EXPECT_THROW(CoerceTo(col(type, 10), v), EDatabaseError) << static_cast<int>(type);

  // A fixed-width number (dBase) is bounded by its width, not its precision:
  // eight places with two decimals hold five whole digits.
  TColumnDef fixed = col(TAdoType::Numeric);
  fixed.definedSize = 8;
  // 99999.994 rounds to 99999.99, which fits, while 100000.0 needs six whole digits and is
  // refused.
  EXPECT_EQ(CoerceTo(fixed, 99999.994), TValue(99999.99));
  EXPECT_THROW(CoerceTo(fixed, 100000.0), EDatabaseError);
}

}  // namespace
}  // namespace paz::db
