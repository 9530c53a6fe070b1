// Interchange with another dBase implementation: tables written here read
// back through GDAL's ogrinfo, and tables GDAL writes read here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "db/dbase/DbfFile.h"
#include "db/dbase_test_util.h"

namespace paz::db {
namespace {

using test::TTempDir;

bool HaveGdal() {
  return std::system("command -v ogrinfo >/dev/null 2>&1 && command -v ogr2ogr >/dev/null 2>&1") ==
         0;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The features ogrinfo prints, as field name → value text.
std::vector<std::map<std::string, std::string>> OgrFeatures(const std::string& path) {
  std::string out = RunCommand("ogrinfo -al -q " + Quoted(path));
  std::vector<std::map<std::string, std::string>> features;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    if (eol == std::string::npos) eol = out.size();
    std::string line = out.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.rfind("OGRFeature(", 0) == 0) {
      features.emplace_back();
      continue;
    }
    size_t paren = line.find(" ("), eq = line.find(") = ");
    if (features.empty() || line.rfind("  ", 0) != 0 || paren == std::string::npos ||
        eq == std::string::npos)
      continue;
    features.back()[line.substr(2, paren - 2)] = line.substr(eq + 4);
  }
  return features;
}

class DbfGdal : public ::testing::Test {
 protected:
  void SetUp() override {
    // ./run test installs them (gdal-bin): their absence fails the test.
    ASSERT_TRUE(HaveGdal()) << "GDAL's ogrinfo/ogr2ogr are missing";
  }
  TTempDir dir_;
};

TEST_F(DbfGdal, TableWrittenHereReadsBackThroughGdal) {
  const std::string path = dir_ / "jevy.dbf";
  {
    auto t =
        TDbfFile::Create(path, {TDbfField::Numeric("ID", 9), TDbfField::Char("NÁZEV", 60),
                                TDbfField::Numeric("PLOCHA", 14, 4), TDbfField::Date("DATUM")});
    t->Append({int64_t(1), std::string("Příliš žluťoučký kůň úpěl ďábelské ódy"), 12.3456,
               TDateTime{2024, 2, 29}});
    t->Append({int64_t(2), std::string("smazaný řádek"), 1.0, TValue{}});
    t->Append(
        {int64_t(-3), std::string("ŠČŘŽÝÁÍÉ ěščřžýáíéúů ťďň €"), -0.5, TDateTime{1999, 12, 31}});
    t->Append({int64_t(4), TValue{}, TValue{}, TValue{}});
    t->Delete(1);
  }
  const std::vector<std::map<std::string, std::string>> expected = {
      {{"ID", "1"},
       {"NÁZEV", "Příliš žluťoučký kůň úpěl ďábelské ódy"},
       {"PLOCHA", "12.3456"},
       {"DATUM", "2024/02/29"}},
      {{"ID", "-3"},
       {"NÁZEV", "ŠČŘŽÝÁÍÉ ěščřžýáíéúů ťďň €"},
       {"PLOCHA", "-0.5000"},
       {"DATUM", "1999/12/31"}},
      {{"ID", "4"}, {"NÁZEV", "(null)"}, {"PLOCHA", "(null)"}},
  };
  EXPECT_EQ(OgrFeatures(path), expected);
  // The header count includes the deleted record, which GDAL skips when reading.
  EXPECT_NE(RunCommand("ogrinfo -so " + Quoted(path) + " jevy").find("Feature Count: 4"),
            std::string::npos);

  // Without the .cpg the language driver byte alone tells GDAL the code page.
  std::filesystem::remove(dir_ / "jevy.cpg");
  EXPECT_EQ(OgrFeatures(path), expected);
}

TEST_F(DbfGdal, TableWrittenByGdalReadsHere) {
  const std::string csv = std::string(PAZ_SOURCE_DIR) + "/tests/db/fixtures/dbase/obce.csv";
  const std::vector<std::vector<TValue>> expected = {
      {int64_t(1), std::string("Příliš žluťoučký kůň"), 12.5, TDateTime{2024, 2, 29}},
      {int64_t(2), std::string("Úpěl, ďábelské ódy"), -0.25, TValue{}},
      {int64_t(3), std::string("ŠČŘŽÝÁÍÉ ěščřžýáíéúů ťďň"), 123456.7891, TDateTime{1999, 12, 31}},
      {int64_t(4), TValue{}, TValue{}, TValue{}},
  };
  // .cpg "CP1250" with no language driver; the language driver 0xC8 alone;
  // UTF-8 named in the .cpg.
  for (const char* encoding : {"CP1250", "LDID/200", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    const std::string path = dir_ / "obce.dbf";
    TDbfFile::Drop(path);
    std::string log = RunCommand("ogr2ogr -f 'ESRI Shapefile' " + Quoted(path) + " " + Quoted(csv) +
                                 " -oo AUTODETECT_TYPE=YES -lco ENCODING=" + encoding);
    ASSERT_TRUE(std::filesystem::exists(path)) << log;
    auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
    ASSERT_EQ(t->RecordCount(), expected.size());
    EXPECT_EQ(t->FieldIndex("PLOCHA"), 2);
    std::vector<TValue> row;
    for (uint32_t r = 0; r < t->RecordCount(); ++r) {
      SCOPED_TRACE(r);
      t->ReadRecord(r, row);
      EXPECT_EQ(row, expected[r]);
    }
    // And a row appended here shows up in GDAL after GDAL's own rows.
    t.reset();
    TDbfFile::Open(path, TDbfAccess::ReadWrite)->Append({int64_t(5), std::string("Dolní Žďár")});
    auto features = OgrFeatures(path);
    ASSERT_EQ(features.size(), 5u);
    EXPECT_EQ(features[4]["NAZEV"], "Dolní Žďár");
    EXPECT_EQ(features[0]["NAZEV"], "Příliš žluťoučký kůň");
  }
}

// The damage a killed writer can leave (records after the counted ones, no
// end byte) is read by GDAL as the counted table.
TEST_F(DbfGdal, TableWithUncountedTailOpensInGdal) {
  const std::string path = dir_ / "t.dbf";
  {
    auto t = TDbfFile::Create(path, {TDbfField::Numeric("ID", 5), TDbfField::Char("NAZEV", 10)});
    for (int i = 0; i < 3; ++i) t->Append({int64_t(i), std::string("řádek")});
  }
  std::string b = test::ReadAll(path);
  b.pop_back();  // no 0x1A
  b += " 3   3řádek    " +
       std::string(" 4   4ř", 7);  // one whole and one torn record past the count
  test::WriteAll(path, b);
  auto features = OgrFeatures(path);
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[2]["ID"], "2");
}

}  // namespace
}  // namespace paz::db
