/*
 * Tests TDbfFile, which reads and writes dBase tables and their companion files: the .dbt for memo
 * text, the .cpg naming the code page and the .pzx listing index definitions. Each test works in a
 * TTempDir. Most tests write a table with Create and Append, then either inspect the raw bytes
 * with ReadAll, Le16 and Le32, or patch them with WriteAll and reopen the file to see what a
 * stored form reads back as. A record's first field starts at the header length stored at offset
 * 8, plus one byte for the deletion flag, hence the frequent Le16(b, 8) + 1. Bytes are checked
 * only after Flush, Close or the end of the handle's scope, which the tests rely on to put
 * everything on disk.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <random>

#include "base/Errors.h"
#include "db/dbase/DbfFile.h"
#include "db/dbase_test_util.h"

namespace paz::db {
namespace {

using test::Le16;
using test::Le32;
using test::ReadAll;
using test::TTempDir;
using test::WriteAll;

// One field of each type, shared by several tests. A reopened table's Fields() must compare equal
// to this list, so name, type, width and decimals all have to survive the round trip.
std::vector<TDbfField> AllTypes() {
  return {TDbfField::Numeric("ID", 10),
          TDbfField::Char("NAZEV", 30),
          TDbfField::Numeric("PLOCHA", 14, 4),
          TDbfField::Float("KOEF", 12, 3),
          TDbfField::Date("DATUM"),
          TDbfField::Logical("PLATNY"),
          TDbfField::Memo("POZNAMKA")};
}

// The third row is all nulls, to show that an absent value of every type reads back as an empty
// TValue. The second row's memo is long text rather than a short note.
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
    // No options are given, so the table gets the default code page, which the checks after
    // reopening show is Cp1250.
    auto t = TDbfFile::Create(path, AllTypes());
    for (const auto& row : rows) t->Append(row);
    // Closed before reopening, so the reader sees the final record count in the header.
    t->Close();
  }
  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  ASSERT_EQ(t->RecordCount(), rows.size());
  // A table with a memo field gets version 0x8B. The restructure test below sees 0x03 once the
  // memo column is gone.
  EXPECT_EQ(t->Version(), 0x8B);
  EXPECT_EQ(t->LanguageDriver(), 0xC8);
  EXPECT_EQ(t->CodePage(), TDbfCodePage::Cp1250);
  EXPECT_EQ(t->Fields(), AllTypes());
  // An empty warning means the reader took the code page and header as they are, with no fallback.
  EXPECT_EQ(t->Warning(), "");
  std::vector<TValue> got;
  for (uint32_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    // ReadRecord fills the vector that is passed in, so one vector is reused for every row.
    t->ReadRecord(r, got);
    EXPECT_EQ(got, rows[r]);
    EXPECT_FALSE(t->IsDeleted(r));
  }
  // Text is stored in code page 1250, not UTF-8.
  EXPECT_NE(ReadAll(path).find("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"),
            std::string::npos);
}

// The header as other dBase readers check it.
TEST(DbfFile, HeaderIsKeptRight) {
  // Builds a small two-field table so that every header offset can be worked out by hand.
  TTempDir dir;
  const std::string path = dir / "obce.dbf";
  std::vector<TDbfField> fields = {TDbfField::Numeric("ID", 10), TDbfField::Char("NAZEV", 20)};
  {
    auto t = TDbfFile::Create(path, fields);
    for (int i = 0; i < 3; ++i) t->Append({int64_t(i), std::string("obec")});
    // Flush writes the buffered rows and the header while the handle stays open, so the checks
    // below run before the handle's scope ends.
    t->Flush();
    // Flushed: the header counts what is on disk, and the file ends in 0x1A.
    std::string b = ReadAll(path);
    EXPECT_EQ(Le32(b, 4), 3u);
    // The expected size works out to 191 bytes: a 32-byte header, two 32-byte field descriptors,
    // one terminator byte, three records of 1 + 10 + 20 = 31 bytes, and the trailing end-of-file
    // byte. That is 32 + 64 + 1 + 93 + 1.
    EXPECT_EQ(b.size(), 32 + 2 * 32 + 1 + 3 * 31 + 1u);
    EXPECT_EQ(b.back(), '\x1A');
  }
  std::string b = ReadAll(path);
  // Bytes 1 to 3 hold the date of last update from local time: year since 1900, then month and
  // day. tm_year already counts years since 1900, so it compares directly.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(uint8_t(b[0]), 0x03);
  EXPECT_EQ(uint8_t(b[1]), tm.tm_year);
  EXPECT_EQ(uint8_t(b[2]), tm.tm_mon + 1);
  EXPECT_EQ(uint8_t(b[3]), tm.tm_mday);
  EXPECT_EQ(Le32(b, 4), 3u);
  // The header length, 97, is where the first record begins.
  EXPECT_EQ(Le16(b, 8), 32 + 2 * 32 + 1u);
  // The record length counts one byte for the deletion flag plus each field's width.
  EXPECT_EQ(Le16(b, 10), 1 + 10 + 20u);
  EXPECT_EQ(uint8_t(b[28]), 0);  // no production .mdx
  EXPECT_EQ(uint8_t(b[29]), 0xC8);
  // Field descriptors start at offset 32 and take 32 bytes each. The name comes first, padded with
  // NULs, then the type letter at 11 and the width at 16.
  EXPECT_EQ(b.substr(32, 3), std::string("ID\0", 3));
  EXPECT_EQ(b[32 + 11], 'N');
  EXPECT_EQ(uint8_t(b[32 + 16]), 10);
  EXPECT_EQ(b[32 + 32 + 11], 'C');
  EXPECT_EQ(uint8_t(b[32 + 32 + 16]), 20);
  // The descriptor array ends with 0x0D, placed right after the last descriptor at 32 + 2 * 32.
  EXPECT_EQ(uint8_t(b[32 + 64]), 0x0D);
  EXPECT_EQ(b.size(), 97 + 3 * 31 + 1u);
  EXPECT_EQ(b.back(), '\x1A');
  // The .cpg holds the code page as text. The table has no memo field, so no .dbt is created.
  EXPECT_EQ(ReadAll(dir / "obce.cpg"), "1250");
  EXPECT_FALSE(std::filesystem::exists(dir / "obce.dbt"));

  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  // LastUpdate turns the three header bytes back into a date with the full year.
  EXPECT_EQ(t->LastUpdate(), (TDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}));
}

// Every byte the writer puts down, against files checked once by hand and
// with GDAL; only the date of last update (bytes 1-3) may differ.
TEST(DbfFile, WriterOutputMatchesGoldenFiles) {
  TTempDir dir;
  {
    auto t = TDbfFile::Create(dir / "golden.dbf",
                              {TDbfField::Numeric("ID", 6), TDbfField::Char("NAZEV", 12),
                               TDbfField::Numeric("PLOCHA", 10, 3), TDbfField::Date("DATUM"),
                               TDbfField::Logical("OK"), TDbfField::Memo("POZN")});
    // The rows cover Czech text, a null in every column but ID, a value smaller than PLOCHA's
    // three decimals can show, and a 600-character memo.
    t->Append({int64_t(1), std::string("Žďár"), 12.5, TDateTime{2024, 2, 29}, true,
               std::string("poznámka")});
    // Leaving out the memo stores a null, so this row writes nothing to the .dbt.
    t->Append({int64_t(-22), TValue{}, -0.0005, TValue{}, false, TValue{}});
    t->Append({int64_t(333), std::string("smazat"), TValue{}, TDateTime{1999, 12, 31}, TValue{},
               std::string(600, 'x')});
    // Deleting marks record 2 but keeps its bytes, so the golden file contains a deleted row.
    t->Delete(2);
  }
  const std::string fixtures = std::string(PAZ_SOURCE_DIR) + "/tests/db/fixtures/dbase/";
  std::string got = ReadAll(dir / "golden.dbf"), want = ReadAll(fixtures + "golden.dbf");
  ASSERT_EQ(got.size(), want.size());
  // The fixture's date bytes are copied over the fresh ones so that only the rest is compared. The
  // sizes are asserted equal first, so the replace cannot shift anything.
  got.replace(1, 3, want.substr(1, 3));
  EXPECT_EQ(got, want);
  EXPECT_EQ(ReadAll(dir / "golden.dbt"), ReadAll(fixtures + "golden.dbt"));
  EXPECT_EQ(ReadAll(dir / "golden.cpg"), ReadAll(fixtures + "golden.cpg"));
}

// What a value becomes in the file: right-aligned numbers in the field's
// decimals, independent of the locale, text padded, dates YYYYMMDD.
TEST(DbfFile, ValuesAreStoredAsOtherReadersExpect) {
  // The Czech locale writes decimals with a comma. Any formatting that follows the locale would
  // show up as a comma in the stored numbers.
  std::setlocale(LC_ALL, "cs_CZ.UTF-8");  // a decimal comma must not leak in
  struct TCase {
    TDbfField field;
    TValue value;
    std::string stored;
  };
  // Worked cases: 3.14159 in N(10,2) becomes "3.14", right-aligned in ten characters. -0.001 in
  // N(6,2) rounds to zero and loses its sign. The string "12,5" parses with a comma. 2.5 in N(5)
  // with no decimals stores as 2. true stores as 1. A null fills the field with spaces, except for
  // Logical, which gets "?". Numbers written into a Char field become text and are left-aligned.
  const TCase cases[] = {
      {TDbfField::Numeric("N", 10, 2), 3.14159, "      3.14"},
      {TDbfField::Numeric("N", 10, 2), int64_t(-7), "     -7.00"},
      {TDbfField::Numeric("N", 6, 2), -0.001, "  0.00"},
      {TDbfField::Numeric("N", 6, 2), std::string("12,5"), " 12.50"},
      {TDbfField::Numeric("N", 6, 2), std::string(" 1e1 "), " 10.00"},
      {TDbfField::Numeric("N", 5), int64_t(99999), "99999"},
      {TDbfField::Numeric("N", 5), 2.5, "    2"},
      {TDbfField::Numeric("N", 5), true, "    1"},
      {TDbfField::Numeric("N", 20), std::string("-9223372036854775808"), "-9223372036854775808"},
      {TDbfField::Numeric("N", 5), TValue{}, "     "},
      {TDbfField::Float("F", 8, 3), 1.0005, "   1.000"},
      {TDbfField::Char("C", 6), std::string("čaj"),
       "\xE8"
       "aj   "},
      {TDbfField::Char("C", 6), int64_t(42), "42    "},
      {TDbfField::Char("C", 6), 0.5, "0.5   "},
      {TDbfField::Char("C", 3), std::string("€‰ť"), "\x80\x89\x9D"},
      {TDbfField::Char("C", 3), TValue{}, "   "},
      {TDbfField::Date("D"), TDateTime{2024, 2, 29}, "20240229"},
      {TDbfField::Date("D"), std::string("2023-12-31"), "20231231"},
      {TDbfField::Date("D"), std::string("7.3.2001"), "20010307"},
      {TDbfField::Date("D"), TValue{}, "        "},
      {TDbfField::Logical("L"), true, "T"},
      {TDbfField::Logical("L"), int64_t(0), "F"},
      {TDbfField::Logical("L"), std::string("y"), "T"},
      {TDbfField::Logical("L"), TValue{}, "?"},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    // Names each failure by field, width and expected bytes, since every case uses the same path.
    SCOPED_TRACE(c.field.name + " " + std::to_string(c.field.length) + " <- " + c.stored);
    const std::string path = dir / "v.dbf";
    {
      // Create replaces v.dbf on each pass. Ending the inner scope writes the single record to
      // disk.
      auto t = TDbfFile::Create(path, {c.field});
      t->Append({c.value});
    }
    std::string b = ReadAll(path);
    // The one record's only field starts right after the header and the deletion flag.
    EXPECT_EQ(b.substr(Le16(b, 8) + 1, size_t(c.field.length)), c.stored);
  }
  // Puts the C locale back so later tests are not affected by the Czech one.
  std::setlocale(LC_ALL, "C");
}

// A value that does not fit is refused with the field named, and nothing
// is written: never cut, never rounded into another number.
TEST(DbfFile, ValueThatDoesNotFitIsRefused) {
  struct TCase {
    TDbfField field;
    TValue value;
  };
  // Why each case fails: 100000 needs six digits in width 5. -10000 needs six characters with its
  // sign. 1000.0 with two decimals is "1000.00", seven characters in width 6. 1e300 and NaN have
  // no fixed form that fits. "12 m" is not a number and a date is not a number. Text is refused
  // when it is longer than the width, contains a character the code page lacks, or is not valid
  // UTF-8. Also refused: a blob, an impossible date, and a logical value other than a yes or no.
  const TCase cases[] = {
      {TDbfField::Numeric("CISLO", 5), int64_t(100000)},
      {TDbfField::Numeric("CISLO", 5), int64_t(-10000)},
      {TDbfField::Numeric("CISLO", 6, 2), 1000.0},
      {TDbfField::Numeric("CISLO", 20, 2), 1e300},
      {TDbfField::Numeric("CISLO", 10), std::nan("")},
      {TDbfField::Numeric("CISLO", 10), std::string("12 m")},
      {TDbfField::Numeric("CISLO", 10), TDateTime{2020, 1, 1}},
      {TDbfField::Char("TEXT", 3), std::string("abcd")},
      {TDbfField::Char("TEXT", 3), std::string("čaje")},  // 4 characters, 4 bytes
      {TDbfField::Char("TEXT", 10), std::string("znak 中")},
      {TDbfField::Char("TEXT", 10), std::string("bad \xC3")},
      {TDbfField::Char("TEXT", 10), TBlob{{1, 2}}},
      {TDbfField::Date("DATUM"), TDateTime{2023, 2, 29}},
      {TDbfField::Date("DATUM"), std::string("2023-13-01")},
      {TDbfField::Date("DATUM"), int64_t(20230101)},
      {TDbfField::Logical("PRIZNAK"), std::string("možná")},
      {TDbfField::Logical("PRIZNAK"), int64_t(2)},
      {TDbfField::Memo("POZNAMKA"), std::string("中")},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field.name + " <- " +
                 (c.value.index() == 3 ? std::get<std::string>(c.value) : "?"));
    // A new, empty table for each case, so the record count below reflects only this case.
    auto t = TDbfFile::Create(dir / "v.dbf", {c.field});
    try {
      t->Append({c.value});
      // Reached only if Append took a value it should have refused.
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      // The error text must name the offending field.
      EXPECT_NE(std::string(e.what()).find(c.field.name), std::string::npos) << e.what();
    }
    // A refused row leaves no partial record; the count stays at zero.
    EXPECT_EQ(t->RecordCount(), 0u);
    // A valid value follows to show the handle still works after a refusal: a null for ordinary
    // fields, short text for a memo.
    auto valid = c.field.type == TDbfType::Memo ? TValue(std::string("ok")) : TValue{};
    t->Append({valid});
    t->Close();
    // A refused memo leaves no text behind in the .dbt either.
    if (c.field.type == TDbfType::Memo) {
      // This is the size of the .dbt holding only the valid "ok" memo. Any bytes left from the
      // refused text would make it larger.
      EXPECT_EQ(std::filesystem::file_size(dir / "v.dbt"), 1024u);
    }
  }
  auto t = TDbfFile::Create(dir / "v.dbf", {TDbfField::Numeric("A", 3)});
  // A row with more values than the table has fields is refused. A row with fewer values is
  // accepted, and the missing ones become null.
  EXPECT_THROW(t->Append({int64_t(1), int64_t(2)}), EDatabaseError);
}

// What stored bytes read as, including the forms other writers leave.
TEST(DbfFile, StoredFormsReadAsValues) {
  struct TCase {
    TDbfField field;
    std::string stored;
    TValue value;
  };
  // Numbers take leading or trailing spaces, one plus sign and a decimal comma. "1.0" in a field
  // with no decimals reads as the integer 1, but "1.5" reads as a double. Stars, NULs, stray
  // letters, two points or two signs read as null rather than throwing. Twenty nines are beyond
  // int64 and come back as the double 1e20. Char drops trailing spaces and NULs but keeps leading
  // spaces, and a byte with no mapping reads as U+FFFD.
  const TCase cases[] = {
      {TDbfField::Numeric("N", 8), "      42", int64_t(42)},
      {TDbfField::Numeric("N", 8), "42      ", int64_t(42)},
      {TDbfField::Numeric("N", 8), "     +42", int64_t(42)},
      {TDbfField::Numeric("N", 8), "     1.0", int64_t(1)},
      {TDbfField::Numeric("N", 8), "     1.5", 1.5},
      {TDbfField::Numeric("N", 8, 2), "    1.50", 1.5},
      {TDbfField::Numeric("N", 8, 2), "    1,50", 1.5},
      {TDbfField::Numeric("N", 8, 2), "   1e+02", 100.0},
      {TDbfField::Numeric("N", 8), "        ", TValue{}},
      {TDbfField::Numeric("N", 8), "********", TValue{}},
      {TDbfField::Numeric("N", 8), std::string(8, '\0'), TValue{}},
      {TDbfField::Numeric("N", 8), "  12abc ", TValue{}},
      {TDbfField::Numeric("N", 8), "  1.2.3 ", TValue{}},
      {TDbfField::Numeric("N", 8), "      -5", int64_t(-5)},
      {TDbfField::Numeric("N", 8), "     +-5", TValue{}},  // one sign at most, either way
      {TDbfField::Numeric("N", 8), "     --5", TValue{}},
      {TDbfField::Numeric("N", 8), "     -+5", TValue{}},
      {TDbfField::Numeric("N", 8, 2), "   +-5.5", TValue{}},
      {TDbfField::Numeric("N", 20), "99999999999999999999", 1e20},
      {TDbfField::Char("C", 6), "ab  \0\0", std::string("ab")},
      {TDbfField::Char("C", 6), "  ab  ", std::string("  ab")},
      {TDbfField::Char("C", 6), "      ", TValue{}},
      {TDbfField::Char("C", 6), "\x81\x8A\x9E   ", std::string("\uFFFDŠž")},
      {TDbfField::Date("D"), "20000229", TDateTime{2000, 2, 29}},
      {TDbfField::Date("D"), "   10101", TDateTime{1, 1, 1}},  // a year padded with spaces
      {TDbfField::Date("D"), "  120301", TDateTime{12, 3, 1}},
      {TDbfField::Date("D"), "00000000", TValue{}},
      {TDbfField::Date("D"), "       0", TValue{}},
      {TDbfField::Date("D"), "19000229", TValue{}},
      {TDbfField::Date("D"), "2024-1-1", TValue{}},
      {TDbfField::Logical("L"), "t", true},
      {TDbfField::Logical("L"), "Y", true},
      {TDbfField::Logical("L"), "n", false},
      {TDbfField::Logical("L"), "?", TValue{}},
      {TDbfField::Logical("L"), " ", TValue{}},
      {TDbfField::Logical("L"), "x", TValue{}},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field.name + " [" + c.stored + "]");
    const std::string path = dir / "v.dbf";
    // Writes one record with the field null, then replaces that field's bytes with the stored form
    // under test.
    TDbfFile::Create(path, {c.field})->Append({TValue{}});
    std::string b = ReadAll(path);
    // The replacement has the field's exact width, so the file size and every other byte stay the
    // same.
    b.replace(Le16(b, 8) + 1, c.stored.size(), c.stored);
    WriteAll(path, b);
    // Each reopen goes through Open, so the value comes from the bytes on disk.
    EXPECT_EQ(TDbfFile::Open(path, TDbfAccess::ReadOnly)->GetValue(0, 0), c.value);
  }
}

// The .cpg wins over the language driver byte; either picks how the same
// stored byte reads.
TEST(DbfFile, CodePageFromCpgThenLanguageDriver) {
  struct TCase {
    const char* cpg;  // null: no .cpg
    uint8_t ldid;
    TDbfCodePage codePage;
    std::string text;  // how the stored bytes E8 9A read
  };
  // A .cpg decides first. A byte-order mark, a trailing line end, the letter case and several
  // spellings are all accepted. Without a .cpg, or with an empty one, byte 29 picks the code page.
  // An unknown byte falls back to Cp1250 and sets a warning, the only case here that has one.
  const TCase cases[] = {
      {nullptr, 0xC8, TDbfCodePage::Cp1250, "čš"},
      {nullptr, 0x00, TDbfCodePage::Cp1250, "čš"},
      {nullptr, 0x64, TDbfCodePage::Cp852, "ŔÜ"},
      {nullptr, 0x1F, TDbfCodePage::Cp852, "ŔÜ"},
      {nullptr, 0x87, TDbfCodePage::Cp852, "ŔÜ"},
      {nullptr, 0x57, TDbfCodePage::Cp1252, "èš"},
      {nullptr, 0x03, TDbfCodePage::Cp1252, "èš"},
      {nullptr, 0x4D, TDbfCodePage::Cp1250, "čš"},  // unknown: 1250 with a warning
      {"1252", 0xC8, TDbfCodePage::Cp1252, "èš"},
      {"\xEF\xBB\xBF"
       "CP852\r\n",
       0xC8, TDbfCodePage::Cp852, "ŔÜ"},
      {"windows-1250\n", 0x57, TDbfCodePage::Cp1250, "čš"},
      {"ISO-8859-2", 0x57, TDbfCodePage::Iso8859_2, "č\u009A"},
      {"UTF-8", 0x57, TDbfCodePage::Utf8, "\uFFFD\uFFFD"},
      {"", 0x64, TDbfCodePage::Cp852, "ŔÜ"},  // empty .cpg: the byte decides
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cpg ? c.cpg : "(none)") + " " + std::to_string(c.ldid));
    const std::string path = dir / "cp.dbf";
    TDbfCreateOptions options;
    // No .cpg is written at creation, so the only .cpg present is the one a case writes.
    options.writeCpg = false;
    TDbfFile::Create(path, {TDbfField::Char("T", 2)}, options)->Append({std::string("ab")});
    std::string b = ReadAll(path);
    // Overwrites the language driver byte and the two stored text bytes. The same two bytes then
    // decode differently under each code page.
    b[29] = char(c.ldid);
    b.replace(Le16(b, 8) + 1, 2, "\xE8\x9A");
    WriteAll(path, b);
    if (c.cpg) WriteAll(dir / "cp.cpg", c.cpg);
    auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
    EXPECT_EQ(t->CodePage(), c.codePage);
    EXPECT_EQ(t->GetValue(0, 0), TValue(c.text));
    // Every case except the unknown driver byte must open without a warning.
    EXPECT_EQ(t->Warning().empty(), c.ldid != 0x4D);
    // Removed so the next case starts without a .cpg.
    std::filesystem::remove(dir / "cp.cpg");
  }

  // A .cpg naming something we cannot read is an error, not a guess.
  TDbfFile::Create(dir / "x.dbf", {TDbfField::Char("T", 2)});
  WriteAll(dir / "x.cpg", "KOI8-R");
  // The .cpg here names a code page outside the supported set.
  EXPECT_THROW(TDbfFile::Open(dir / "x.dbf", TDbfAccess::ReadOnly), EDatabaseError);
}

// The code page chosen at creation governs how Char and memo text is stored, what goes in byte 29
// and what the .cpg says.
TEST(DbfFile, WritesInTheTablesOwnCodePage) {
  TTempDir dir;
  for (TDbfCodePage cp : {TDbfCodePage::Cp852, TDbfCodePage::Utf8}) {
    SCOPED_TRACE(int(cp));
    TDbfCreateOptions options;
    options.codePage = cp;
    const std::string path = dir / "t.dbf";
    {
      auto t = TDbfFile::Create(path, {TDbfField::Char("T", 20), TDbfField::Memo("M")}, options);
      t->Append({std::string("Žluťoučký"), std::string("kůň")});
      if (cp == TDbfCodePage::Cp852) {
        // The row with a character code page 852 lacks is refused as a whole, so the reopened
        // table has one record.
        EXPECT_THROW(t->Append({std::string("€")}), EDatabaseError);
      }
    }
    auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
    EXPECT_EQ(t->CodePage(), cp);
    EXPECT_EQ(t->RecordCount(), 1u);
    EXPECT_EQ(t->GetValue(0, 0), TValue(std::string("Žluťoučký")));
    EXPECT_EQ(t->GetValue(0, 1), TValue(std::string("kůň")));
    std::string b = ReadAll(path);
    // Position of the first record's first field.
    size_t at = Le16(b, 8) + 1;
    if (cp == TDbfCodePage::Cp852) {
      EXPECT_EQ(uint8_t(b[29]), 0x64);
      EXPECT_EQ(b.substr(at, 2), "\xA6l");  // Ž in code page 852
      EXPECT_EQ(ReadAll(dir / "t.cpg"), "852");
    } else {
      // In UTF-8 the first letter takes two bytes, so "l" is the third byte.
      EXPECT_EQ(b.substr(at, 3), "\xC5\xBDl");
      EXPECT_EQ(ReadAll(dir / "t.cpg"), "UTF-8");
    }
  }
}

TEST(DbfFile, UpdateDeleteAndReopen) {
  TTempDir dir;
  const std::string path = dir / "t.dbf";
  {
    // Five rows in the AllTypes structure, each with a memo so that memo rewrites can be checked
    // after reopening.
    auto t = TDbfFile::Create(path, AllTypes());
    for (int i = 0; i < 5; ++i)
      t->Append({int64_t(i), std::string("řádek ") + std::to_string(i), TValue{}, TValue{},
                 TValue{}, TValue{}, std::string("memo ") + std::to_string(i)});
    // Edits before and after the rows reach the disk.
    t->UpdateField(4, 1, std::string("změněno v bufferu"));
    t->Flush();
    t->UpdateField(1, 1, std::string("změněno"));
    // The new memo is longer than the old one, and the reopened value must be the whole new text.
    t->UpdateField(1, 6, std::string("nové memo, delší než to původní"));
    // Update replaces the whole row. With only two values given, every later field becomes null,
    // the memo included.
    t->Update(2, {int64_t(20), std::string("celý řádek")});
    t->Delete(3);
    t->Delete(0);
    // Undelete clears the flag set just before, so only record 3 stays deleted.
    t->Undelete(0);
    EXPECT_TRUE(t->IsDeleted(3));
    // Record 5 and field 7 are one past the end, since there are five records and seven fields.
    EXPECT_THROW(t->GetValue(5, 0), EDatabaseError);
    EXPECT_THROW(t->GetValue(0, 7), EDatabaseError);
  }
  auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite);
  ASSERT_EQ(t->RecordCount(), 5u);
  EXPECT_FALSE(t->IsDeleted(0));
  EXPECT_TRUE(t->IsDeleted(3));
  EXPECT_EQ(t->GetValue(1, 1), TValue(std::string("změněno")));
  EXPECT_EQ(t->GetValue(1, 6), TValue(std::string("nové memo, delší než to původní")));
  EXPECT_EQ(t->GetValue(0, 6), TValue(std::string("memo 0")));
  EXPECT_EQ(t->GetValue(2, 0), TValue(int64_t(20)));
  EXPECT_EQ(t->GetValue(2, 6), TValue{});  // missing trailing values are null
  EXPECT_EQ(t->GetValue(4, 1), TValue(std::string("změněno v bufferu")));
  // Appending to a reopened table continues after its last record.
  EXPECT_EQ(t->Append({int64_t(6)}), 5u);
  t->Close();
  EXPECT_EQ(TDbfFile::Open(path, TDbfAccess::ReadOnly)->RecordCount(), 6u);

  // A read-only handle refuses every write, and once closed it refuses reads as well.
  auto ro = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  EXPECT_THROW(ro->Append({}), EDatabaseError);
  EXPECT_THROW(ro->Delete(0), EDatabaseError);
  ro->Close();
  EXPECT_THROW(ro->GetValue(0, 0), EDatabaseError);
}

TEST(DbfFile, LocateFindsFirstLiveMatch) {
  TTempDir dir;
  // IDs repeat every 500 rows, so each ID and KOD occurs twice, at i and i + 500. Years cycle
  // every 20 rows.
  auto t =
      TDbfFile::Create(dir / "t.dbf", {TDbfField::Numeric("ID", 10), TDbfField::Char("KOD", 8),
                                       TDbfField::Date("DATUM"), TDbfField::Numeric("X", 8, 2)});
  for (int i = 0; i < 1000; ++i)
    t->Append({int64_t(i % 500), std::string("K") + std::to_string(i % 500),
               TDateTime{2000 + i % 20, 1, 1}, i * 0.25});
  t->Flush();
  // FieldIndex matches names regardless of case and returns -1 for an unknown name.
  const int id = t->FieldIndex("id"), kod = t->FieldIndex("KOD"), datum = t->FieldIndex("Datum");
  EXPECT_EQ(t->FieldIndex("nic"), -1);
  // Locate returns the first live record whose field equals the value once the value is converted
  // to the field's type. The integer 7, the double 7.0 and the string "7" all find row 7. The
  // double 7.5 finds nothing, even though Append would store 2.5 in such a field as 2.
  EXPECT_EQ(t->Locate(id, TValue(int64_t(7))), 7u);
  EXPECT_EQ(t->Locate(id, TValue(7.0)), 7u);
  EXPECT_EQ(t->Locate(id, TValue(std::string("7"))), 7u);
  EXPECT_EQ(t->Locate(id, TValue(7.5)), std::nullopt);
  EXPECT_EQ(t->Locate(id, TValue(int64_t(500))), std::nullopt);
  EXPECT_EQ(t->Locate(kod, TValue(std::string("K499"))), 499u);
  EXPECT_EQ(t->Locate(kod, TValue(std::string("k499"))), std::nullopt);  // exact, case counts
  EXPECT_EQ(t->Locate(kod, TValue(std::string("K4"))), 4u);
  EXPECT_EQ(t->Locate(kod, TValue(std::string("K4999999999"))), std::nullopt);  // cannot be stored
  // Year 2019 first occurs at i = 19, because the year is 2000 + i % 20.
  EXPECT_EQ(t->Locate(datum, TValue(TDateTime{2019, 1, 1})), 19u);
  // Field 3 is X = i * 0.25, so 0.5 first occurs at i = 2.
  EXPECT_EQ(t->Locate(3, TValue(0.5)), 2u);

  // Kept up to date by deletes, edits and appends, flushed or not.
  t->Delete(7);
  // With row 7 deleted, the next live 7 is row 507.
  EXPECT_EQ(t->Locate(id, TValue(int64_t(7))), 507u);
  t->UpdateField(507, id, TValue(int64_t(-1)));
  EXPECT_EQ(t->Locate(id, TValue(int64_t(7))), std::nullopt);
  EXPECT_EQ(t->Locate(id, TValue(int64_t(-1))), 507u);
  t->Undelete(7);
  EXPECT_EQ(t->Locate(id, TValue(int64_t(7))), 7u);
  EXPECT_EQ(t->Append({int64_t(123456)}), 1000u);
  EXPECT_EQ(t->Locate(id, TValue(int64_t(123456))), 1000u);
  // The appended row gives only an ID, so its KOD is null. No earlier row has a null KOD, so a
  // search for null finds row 1000.
  EXPECT_EQ(t->Locate(kod, TValue{}), 1000u);
  // Update with one value also clears KOD. The old ID must no longer be found, which shows lookups
  // follow rewrites of whole rows.
  t->Update(1000, {int64_t(5)});
  EXPECT_EQ(t->Locate(id, TValue(int64_t(123456))), std::nullopt);
}

// Random appends, edits, deletions and undeletions, flushed now and then;
// every locate must agree with a plain search of a model of the table.
TEST(DbfFile, LocateMatchesLinearSearchUnderRandomEdits) {
  TTempDir dir;
  auto t =
      TDbfFile::Create(dir / "t.dbf", {TDbfField::Numeric("ID", 6), TDbfField::Char("KOD", 4)});
  struct TRow {
    int64_t id;
    std::string kod;
    bool deleted;
  };
  std::vector<TRow> model;
  // The fixed seed makes the run repeatable. Operations split 40% append, 20% UpdateField, 10%
  // Update, 20% Delete and 10% Undelete, with an append whenever the model is empty.
  std::mt19937 rng(11);
  for (int step = 0; step < 6000; ++step) {
    const int op = int(rng() % 10);
    // An id and a kod are drawn on every step, even when the operation ignores them, so the random
    // sequence does not depend on which operation ran.
    const int64_t id = int64_t(rng() % 300);
    const std::string kod = "k" + std::to_string(rng() % 50);
    if (op < 4 || model.empty()) {
      t->Append({id, kod});
      model.push_back({id, kod, false});
    } else {
      uint32_t r = uint32_t(rng() % model.size());
      if (op < 6) {
        t->UpdateField(r, 0, TValue(id));
        model[r].id = id;
      } else if (op < 7) {
        t->Update(r, {id, kod});
        model[r].id = id;
        model[r].kod = kod;
      } else if (op < 9) {
        t->Delete(r);
        model[r].deleted = true;
      } else {
        t->Undelete(r);
        model[r].deleted = false;
      }
    }
    // A flush every 700 steps means the searches cover both flushed and buffered rows.
    if (step % 700 == 0) t->Flush();
    // Every seventh step compares Locate with the first live match in the model for a random ID
    // and KOD.
    if (step % 7 != 0) continue;
    const int64_t want = int64_t(rng() % 300);
    const std::string wantKod = "k" + std::to_string(rng() % 50);
    std::optional<uint32_t> byId, byKod;
    for (uint32_t r = 0; r < model.size(); ++r) {
      if (model[r].deleted) continue;
      if (!byId && model[r].id == want) byId = r;
      if (!byKod && model[r].kod == wantKod) byKod = r;
    }
    // ASSERT stops at the first disagreement and reports the step, which is enough to replay the
    // run with this seed.
    ASSERT_EQ(t->Locate(0, TValue(want)), byId) << "step " << step;
    ASSERT_EQ(t->Locate(1, TValue(wantKod)), byKod) << "step " << step;
  }
}

TEST(DbfFile, IndexDefinitionsPersistInOwnSidecar) {
  TTempDir dir;
  const std::string path = dir / "t.dbf";
  {
    // Two rows share ID 1, which makes a unique index on ID impossible.
    auto t = TDbfFile::Create(path, {TDbfField::Numeric("ID", 10), TDbfField::Char("KOD", 8)});
    t->Append({int64_t(1), std::string("a")});
    t->Append({int64_t(1), std::string("b")});
    t->CreateIndex({"ID", {"ID"}, false});
    // Column names in an index definition match regardless of case.
    t->CreateIndex({"KODID", {"kod", "id"}, false});
    // Index names also compare regardless of case, so "id" collides with "ID".
    EXPECT_THROW(t->CreateIndex({"id", {"KOD"}, false}), EDatabaseError);  // name taken
    EXPECT_THROW(t->CreateIndex({"X", {"NIC"}, false}), EDatabaseError);   // no such column
    EXPECT_THROW(t->CreateIndex({"UID", {"ID"}, true}), EDatabaseError);   // values repeat
    t->CreateIndex({"UKOD", {"KOD"}, true});
    // A unique index refuses repeats from then on; nulls do not count.
    EXPECT_THROW(t->Append({int64_t(2), std::string("a")}), EDatabaseError);
    EXPECT_THROW(t->UpdateField(1, 1, std::string("a")), EDatabaseError);
    EXPECT_THROW(t->Update(1, {int64_t(1), std::string("a")}), EDatabaseError);
    // Rows with a null KOD pass the unique index, twice in a row.
    t->Append({int64_t(3)});
    t->Append({int64_t(4)});
    t->Delete(0);
    t->Append({int64_t(5), std::string("a")});  // the old "a" is deleted
    // Undeleting row 0 would bring back a second "a".
    EXPECT_THROW(t->Undelete(0), EDatabaseError);
    // Every refused change added nothing: two rows, plus the three accepted appends, makes 5.
    EXPECT_EQ(t->RecordCount(), 5u);
  }
  std::string b = ReadAll(path);
  EXPECT_EQ(uint8_t(b[28]), 0);  // other readers are not sent looking for an .mdx
  EXPECT_FALSE(std::filesystem::exists(dir / "t.mdx"));
  auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite);
  const std::vector<TDbfIndexDef> expected = {
      {"ID", {"ID"}, false}, {"KODID", {"kod", "id"}, false}, {"UKOD", {"KOD"}, true}};
  // The reopened definitions keep column names spelled as they were given.
  EXPECT_EQ(t->Indexes(), expected);
  // DropIndex matches names regardless of case. Dropping the same index a second time throws.
  t->DropIndex("kodid");
  EXPECT_THROW(t->DropIndex("KODID"), EDatabaseError);
  t->DropIndex("ID");
  t->DropIndex("UKOD");
  EXPECT_TRUE(t->Indexes().empty());
  // Dropping the last index removes the .pzx.
  EXPECT_FALSE(std::filesystem::exists(dir / "t.pzx"));
  t->Close();

  // A damaged list leaves the table readable, with a warning.
  for (const char* damaged : {"MDX?", "PZX 1\r\nID\r\n", "PZX 1\r\nID\t-\t\r\n"}) {
    // Each text is an index list that cannot be parsed. The table must still open, with no indexes
    // and a warning.
    WriteAll(dir / "t.pzx", damaged);
    auto again = TDbfFile::Open(path, TDbfAccess::ReadOnly);
    EXPECT_TRUE(again->Indexes().empty());
    EXPECT_NE(again->Warning(), "");
    EXPECT_EQ(again->RecordCount(), 5u);
  }
}

TEST(DbfFile, RestructureKeepsRowsAndIsAllOrNothing) {
  TTempDir dir;
  const std::string path = dir / "jev.dbf";
  {
    // Two indexes are created, and only one of them keeps its column through the restructure
    // below.
    auto t = TDbfFile::Create(path, {TDbfField::Numeric("ID", 10), TDbfField::Char("NAZEV", 20)});
    t->Append({int64_t(1), std::string("první")});
    t->Append({int64_t(2), std::string("smazaný")});
    t->Append({int64_t(3), std::string("třetí")});
    t->Delete(1);
    t->CreateIndex({"ID", {"ID"}, false});
    t->CreateIndex({"NAZEV", {"NAZEV"}, false});
  }
  // "alter table add META_ID char(254), PASPORT_ID char(254)", NAZEV dropped,
  // and a memo added.
  TDbfFile::Restructure(path,
                        {TDbfField::Numeric("ID", 10), TDbfField::Char("META_ID", 254),
                         TDbfField::Char("PASPORT_ID", 254), TDbfField::Memo("POZN")},
                        {0, -1, -1, -1});
  {
    auto t = TDbfFile::Open(path, TDbfAccess::ReadWrite);
    // The deleted row is not carried over, so three rows become two and row 1 holds the old ID 3.
    ASSERT_EQ(t->RecordCount(), 2u);
    EXPECT_EQ(t->Version(), 0x8B);
    EXPECT_EQ(t->GetValue(1, 0), TValue(int64_t(3)));
    EXPECT_EQ(t->GetValue(1, 1), TValue{});
    // The index on the dropped NAZEV is removed, and the index on ID survives.
    EXPECT_EQ(t->Indexes(), (std::vector<TDbfIndexDef>{{"ID", {"ID"}, false}}));
    t->UpdateField(0, 3, std::string("poznámka"));
  }
  // Narrowing a column below its contents fails and leaves the table whole.
  std::string before = ReadAll(path), beforeDbt = ReadAll(dir / "jev.dbt");
  // Old column 3 is the memo POZN holding "poznámka", longer than the three characters the new
  // Char column allows.
  EXPECT_THROW(TDbfFile::Restructure(
                   path, {TDbfField::Numeric("ID", 10), TDbfField::Char("POZN", 3)}, {0, 3}),
               EDatabaseError);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(ReadAll(dir / "jev.dbt"), beforeDbt);
  // Counts the files left in the directory after the failed restructure.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // .dbf .dbt .cpg .pzx, no temporary leftovers

  // Dropping the memo column removes the .dbt.
  TDbfFile::Restructure(path, {TDbfField::Char("POZN", 20), TDbfField::Numeric("ID", 10)}, {3, 0});
  auto t = TDbfFile::Open(path, TDbfAccess::ReadOnly);
  // Without a memo column the version becomes 0x03.
  EXPECT_EQ(t->Version(), 0x03);
  EXPECT_EQ(t->GetValue(0, 0), TValue(std::string("poznámka")));
  EXPECT_EQ(t->GetValue(0, 1), TValue(int64_t(1)));
  EXPECT_FALSE(std::filesystem::exists(dir / "jev.dbt"));
}

TEST(DbfFile, FilesAreFoundIgnoringCaseAndDroppedTogether) {
  TTempDir dir;
  {
    // Companion files take the case of the .dbf name.
    auto t = TDbfFile::Create(dir / "OBCE.DBF", {TDbfField::Char("N", 5), TDbfField::Memo("M")});
    t->Append({std::string("x"), std::string("memo")});
    t->CreateIndex({"N", {"N"}, false});
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "OBCE.DBT"));
  EXPECT_TRUE(std::filesystem::exists(dir / "OBCE.CPG"));
  EXPECT_TRUE(std::filesystem::exists(dir / "OBCE.PZX"));
  // TablePath(directory, name) returns the path as it really exists, with its case and the
  // extension.
  EXPECT_EQ(TDbfFile::TablePath(dir.path(), "obce"), dir / "OBCE.DBF");
  EXPECT_TRUE(TDbfFile::Exists(dir / "obce.dbf"));
  {
    auto t = TDbfFile::Open(dir / "obce.dbf", TDbfAccess::ReadOnly);
    EXPECT_EQ(t->Path(), dir / "OBCE.DBF");
    EXPECT_EQ(t->GetValue(0, 1), TValue(std::string("memo")));
    EXPECT_EQ(t->Indexes().size(), 1u);
  }
  // Drop removes the table together with its companion files. Dropping again, when nothing is
  // left, does nothing.
  TDbfFile::Drop(dir / "obce.dbf");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_NO_THROW(TDbfFile::Drop(dir / "obce.dbf"));
  // Once dropped, the table can no longer be opened.
  EXPECT_THROW(TDbfFile::Open(dir / "obce.dbf", TDbfAccess::ReadOnly), EDatabaseError);
}

// Directories and Czech letters too, also through a substituted file system.
TEST(DbfFile, DirectoriesAndCzechNamesAreFoundIgnoringCase) {
  TTempDir dir;
  // Letter case is ignored for letters with diacritics too, in directory names as well as file
  // names.
  ASSERT_TRUE(DiskFileSystem().MakeDirectory(dir / "Území"));
  TDbfFile::Create(dir / "Území/Říčany.dbf", {TDbfField::Char("N", 5)})->Close();
  const std::string real = dir / "Území/Říčany.dbf";
  EXPECT_EQ(TDbfFile::TablePath(dir / "ÚZEMÍ", "říČANY"), real);
  // The file system passed to Exists and Open is the one used for the lookup.
  test::TFaultFileSystem twin(1000);
  EXPECT_TRUE(TDbfFile::Exists(dir / "úzEMÍ/ŘÍČANY.DBF", &twin));
  EXPECT_EQ(TDbfFile::Open(dir / "ÚZEMÍ/ŘÍČANY.DBF", TDbfAccess::ReadOnly, &twin)->Path(), real);
}

TEST(DbfFile, CreateRefusesInvalidStructures) {
  // Each case breaks one rule: no fields; an empty name; a name over 10 bytes; a space, hyphen,
  // tab or control character in a name; names that differ only in case; a Char width of 0 or 255;
  // a Numeric width over 20 or with too many decimals for its width; or an unknown type letter.
  const std::vector<std::vector<TDbfField>> cases = {
      {},
      {TDbfField::Char("", 5)},
      {TDbfField::Char("JMENO_12345", 5)},
      {TDbfField::Char("Číslo_parcely", 5)},
      {TDbfField::Char("ČÍSLO PARC", 5)},
      {TDbfField::Char("ČÍSLO", 5), TDbfField::Char("číslo", 5)},
      {TDbfField::Char("A-B", 5)},
      {TDbfField::Char("A\tB", 5)},
      {TDbfField::Char("A\x01", 5)},
      {TDbfField::Char("A", 5), TDbfField::Char("a", 5)},
      {TDbfField::Char("A", 0)},
      {TDbfField::Char("A", 255)},
      {TDbfField::Numeric("A", 21)},
      {TDbfField::Numeric("A", 5, 4)},
      {TDbfField::Numeric("A", 20, 19)},
      {TDbfField{"A", TDbfType('X'), 5, 0}},
      std::vector<TDbfField>(16, TDbfField::Char("A", 254)),  // also duplicate names
  };
  std::vector<TDbfField> wide;
  for (int i = 0; i < 16; ++i) wide.push_back(TDbfField::Char("A" + std::to_string(i), 254));
  TTempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // A refused structure leaves no file behind.
    EXPECT_THROW(TDbfFile::Create(dir / "t.dbf", cases[i]), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.dbf"));
  }
  // 16 × 254 + 1 = 4065 bytes per record, which is over the 4000-byte limit. Fifteen columns come
  // to 3811 and are accepted.
  EXPECT_THROW(TDbfFile::Create(dir / "t.dbf", wide), EDatabaseError);  // record over 4000 bytes
  wide.resize(15);
  EXPECT_NO_THROW(TDbfFile::Create(dir / "t.dbf", wide));
  // Names with Czech letters count in bytes of the code page.
  {
    // "Číslo_parc" is ten characters, each a single byte in the default code page, so it fits ten
    // bytes. "Číslo_parcely" above does not.
    auto t = TDbfFile::Create(dir / "c.dbf", {TDbfField::Char("Číslo_parc", 5)});
    // FieldIndex also ignores case for letters with diacritics.
    EXPECT_EQ(t->FieldIndex("ČÍSLO_PARC"), 0);
  }
  EXPECT_EQ(TDbfFile::Open(dir / "c.dbf", TDbfAccess::ReadOnly)->Fields()[0].name, "Číslo_parc");
  EXPECT_EQ(ReadAll(dir / "c.dbf").substr(32, 11), std::string("\xC8\xEDslo_parc\0", 11));
  // Fixed widths are taken from the type.
  auto t =
      TDbfFile::Create(dir / "u.dbf", {{"D", TDbfType::Date, 3, 1}, {"M", TDbfType::Memo, 0, 0}});
  EXPECT_EQ(t->Fields()[0].length, 8);
  EXPECT_EQ(t->Fields()[1].length, 10);
}

}  // namespace
}  // namespace paz::db
