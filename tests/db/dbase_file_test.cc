#include "db/dbase/DbfFile.h"

#include <gtest/gtest.h>

#include "data/Errors.h"
#include "db/dbase_test_util.h"

namespace paz::db {
namespace {

using test::ReadAll;
using test::TTempDir;

std::vector<TDbfField> AllTypes() {
  return {TDbfField::Numeric("ID", 10), TDbfField::Char("NAZEV", 30), TDbfField::Numeric("PLOCHA", 14, 4),
          TDbfField::Float("KOEF", 12, 3), TDbfField::Date("DATUM"), TDbfField::Logical("PLATNY"),
          TDbfField::Memo("POZNAMKA")};
}

TEST(DbfFile, AllTypesRoundTripWithCzechText) {
  TTempDir dir;
  const std::string path = dir / "jevy.dbf";
  const std::vector<std::vector<TValue>> rows = {
      {int64_t(1), std::string("Příliš žluťoučký kůň"), 1234.5678, -0.125, TDateTime{2024, 2, 29},
       true, std::string("Úpěl ďábelské ódy\nna dvou řádcích")},
      {int64_t(-42), std::string("ŠČŘŽÝÁÍÉ ěščřžýáíé"), 0.0, 1e6, TDateTime{1900, 1, 1}, false,
       std::string(3000, 'x')},
      {TValue{}, TValue{}, TValue{}, TValue{}, TValue{}, TValue{}, TValue{}},
  };
  {
    auto t = TDbfFile::Create(path, AllTypes());
    for (const auto& row : rows) t->Append(row);
    t->Close();
  }
  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  ASSERT_EQ(t->RecordCount(), rows.size());
  EXPECT_EQ(t->Version(), 0x8B);
  EXPECT_EQ(t->LanguageDriver(), 0xC8);
  EXPECT_EQ(t->CodePage(), TDbfCodePage::Cp1250);
  EXPECT_EQ(ReadAll(dir / "jevy.cpg"), "1250");
  std::vector<TValue> got;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    t->ReadRecord(r, got);
    EXPECT_EQ(got, rows[r]);
    EXPECT_FALSE(t->IsDeleted(r));
  }
}

}  // namespace
}  // namespace paz::db
