// Hostile and damaged tables: every one either opens with what it really
// holds or fails with EDatabaseError, never reads out of bounds (run these
// under AddressSanitizer too).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "data/Errors.h"
#include "db/dbase/DbfFile.h"
#include "db/dbase_test_util.h"

namespace paz::db {
namespace {

using test::Le16;
using test::Le32;
using test::Put16;
using test::Put32;
using test::ReadAll;
using test::TTempDir;
using test::WriteAll;

const std::vector<std::vector<TValue>> kRows = {
    {int64_t(1), std::string("žába"), TDateTime{2001, 1, 1}, std::string("první poznámka")},
    {int64_t(22), std::string("čáp"), TValue{}, std::string(700, 'm')},
    {int64_t(333), TValue{}, TDateTime{2003, 3, 3}, TValue{}},
};

// A small table with every kind of part: header, four fields, three rows,
// memo texts over one and two blocks.
class DbfMalformed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = TDbfFile::Create(Path(), {TDbfField::Numeric("ID", 5), TDbfField::Char("NAZEV", 8),
                                       TDbfField::Date("DATUM"), TDbfField::Memo("POZN")});
    for (const auto& row : kRows) t->Append(row);
    t->Close();
    dbf_ = ReadAll(Path());
    dbt_ = ReadAll(dir_ / "t.dbt");
  }

  std::string Path() const { return dir_ / "t.dbf"; }

  // Opens the table and reads every value; returns the rows read.
  std::vector<std::vector<TValue>> ReadEverything(TDbfAccess access = TDbfAccess::ReadOnly) {
    auto t = TDbfFile::Open(Path(), access);
    std::vector<std::vector<TValue>> rows(t->RecordCount());
    for (uint32_t r = 0; r < t->RecordCount(); ++r) {
      t->IsDeleted(r);
      t->ReadRecord(r, rows[r]);
    }
    if (!t->Fields().empty()) t->Locate(0, TValue(int64_t(22)));
    return rows;
  }

  TTempDir dir_;
  std::string dbf_, dbt_;
};

TEST_F(DbfMalformed, TruncatedTableKeepsItsWholeRecords) {
  const uint32_t headerLength = Le16(dbf_, 8), recordLength = Le16(dbf_, 10);
  for (size_t size = 0; size < dbf_.size(); ++size) {
    SCOPED_TRACE(size);
    WriteAll(Path(), dbf_.substr(0, size));
    if (size < headerLength) {
      EXPECT_THROW(ReadEverything(), EDatabaseError);
      continue;
    }
    auto rows = ReadEverything();
    size_t whole = std::min<size_t>(kRows.size(), (size - headerLength) / recordLength);
    ASSERT_EQ(rows.size(), whole);
    for (size_t r = 0; r < whole; ++r) EXPECT_EQ(rows[r], kRows[r]);
  }
}

TEST_F(DbfMalformed, TruncatedMemoFileNeverReadsPastItsEnd) {
  int read = 0, refused = 0;
  for (size_t size = 0; size < dbt_.size(); size += (size < 600 ? 1 : 37)) {
    SCOPED_TRACE(size);
    WriteAll(dir_ / "t.dbt", dbt_.substr(0, size));
    try {
      auto rows = ReadEverything();
      // What is still there reads back; a text cut by the end of the file
      // is what remains of it.
      for (size_t r = 0; r < rows.size(); ++r) {
        const TValue& memo = rows[r][3];
        if (IsNull(kRows[r][3])) {
          EXPECT_TRUE(IsNull(memo));
        } else {
          ASSERT_TRUE(std::holds_alternative<std::string>(memo));
          EXPECT_EQ(std::get<std::string>(kRows[r][3]).rfind(std::get<std::string>(memo), 0), 0u);
        }
      }
      ++read;
    } catch (const EDatabaseError&) {
      ++refused;
    }
  }
  // Both outcomes occur, so the checks above ran on cut memo files.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// Every header byte set to values that break it: the table opens or fails
// cleanly; when it opens, it never counts records the file does not hold,
// and a write through it leaves a table that opens again.
TEST_F(DbfMalformed, FlippedHeaderBytesNeverBreakTheReader) {
  const uint32_t headerLength = Le16(dbf_, 8);
  int opened = 0, refused = 0;
  for (size_t pos = 0; pos < headerLength; ++pos) {
    for (int kind = 0; kind < 4; ++kind) {
      std::string b = dbf_;
      const uint8_t old = uint8_t(b[pos]);
      const uint8_t value = kind == 0   ? 0x00
                            : kind == 1 ? 0xFF
                            : kind == 2 ? old ^ 0x01
                                        : old ^ 0x80;
      if (value == old) continue;
      b[pos] = char(value);
      SCOPED_TRACE(testing::Message() << "byte " << pos << " = " << int(value));
      WriteAll(Path(), b);
      try {
        auto t = TDbfFile::Open(Path(), TDbfAccess::ReadOnly);
        uint64_t end = uint64_t(Le16(b, 8)) + uint64_t(t->RecordCount()) * Le16(b, 10);
        EXPECT_LE(end, b.size());
        t.reset();
        ReadEverything();
        ++opened;
      } catch (const EDatabaseError&) {
        ++refused;
        continue;
      }
      try {
        auto t = TDbfFile::Open(Path(), TDbfAccess::ReadWrite);
        std::vector<TValue> row(t->Fields().size());
        t->Append(row);
        t->Close();
      } catch (const EDatabaseError&) {
        continue;  // e.g. a value the damaged layout cannot hold
      }
      EXPECT_NO_THROW(ReadEverything());
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// Random damage anywhere in the .dbf or the .dbt, one to four bytes at a
// time: only EDatabaseError may come out, and what opens never claims more
// records than the file holds.
TEST_F(DbfMalformed, RandomDamageAnywhere) {
  std::mt19937 rng(2024);
  int opened = 0, refused = 0;
  for (int round = 0; round < 600; ++round) {
    std::string b = dbf_, m = dbt_;
    std::string& target = round % 3 == 2 ? m : b;
    const int flips = 1 + int(rng() % 4);
    for (int i = 0; i < flips; ++i) target[rng() % target.size()] = char(rng());
    SCOPED_TRACE(round);
    WriteAll(Path(), b);
    WriteAll(dir_ / "t.dbt", m);
    try {
      auto t = TDbfFile::Open(Path(), TDbfAccess::ReadOnly);
      EXPECT_LE(uint64_t(Le16(b, 8)) + uint64_t(t->RecordCount()) * Le16(b, 10), b.size());
      t.reset();
      ReadEverything();
      ++opened;
    } catch (const EDatabaseError&) {
      ++refused;
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(DbfMalformed, KnownDamageGivesErrorOrWarning) {
  enum TOutcome { kError, kWarning, kClean };
  struct TCase {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    TOutcome outcome;
  };
  const uint32_t hl = Le16(dbf_, 8), rl = Le16(dbf_, 10);
  const TCase cases[] = {
      {"FoxPro version", [](std::string& b, std::string&) { b[0] = 0x30; }, kError},
      {"dBase 7 version", [](std::string& b, std::string&) { b[0] = 0x04; }, kError},
      {"encrypted", [](std::string& b, std::string&) { b[15] = 1; }, kError},
      {"header too short", [](std::string& b, std::string&) { Put16(b, 8, 40); }, kError},
      {"header past the end", [](std::string& b, std::string&) { Put16(b, 8, 60000); }, kError},
      {"record length 1", [](std::string& b, std::string&) { Put16(b, 10, 1); }, kError},
      {"fields longer than the record",
       [rl](std::string& b, std::string&) { Put16(b, 10, rl - 1); }, kError},
      {"unknown field type", [](std::string& b, std::string&) { b[32 + 11] = 'B'; }, kError},
      {"field width 0", [](std::string& b, std::string&) { b[32 + 16] = 0; }, kError},
      {"date width 7", [](std::string& b, std::string&) { b[96 + 16] = 7; }, kError},
      {"no fields", [](std::string& b, std::string&) { b[32] = 0x0D; }, kError},
      {"unnamed field", [](std::string& b, std::string&) { b[32] = 0; }, kError},
      {"memo file missing", [](std::string&, std::string& m) { m = "\x01"; }, kError},
      {"memo block size 100",
       [](std::string&, std::string& m) {
         m[20] = 100;
         m[21] = 0;
       },
       kError},
      {"count beyond the data", [](std::string& b, std::string&) { Put32(b, 4, 0xFFFFFFFF); },
       kWarning},
      {"junk after the data", [](std::string& b, std::string&) { b += "junk!"; }, kWarning},
      {"record padded",
       [rl, hl](std::string& b, std::string&) {
         // One spare byte at the end of every record.
         std::string out = b.substr(0, hl);
         for (int r = 0; r < 3; ++r) out += b.substr(hl + r * rl, rl) + "#";
         Put16(out, 10, rl + 1);
         b = out + "\x1A";
       },
       kWarning},
      {"terminator 0x0A", [hl](std::string& b, std::string&) { b[hl - 1] = 0x0A; }, kClean},
      {"no EOF byte", [](std::string& b, std::string&) { b.pop_back(); }, kClean},
      {"memo block size 0",
       [](std::string&, std::string& m) {
         m[20] = 0;
         m[21] = 0;
       },
       kClean},
      {"memo length huge", [](std::string&, std::string& m) { Put32(m, 512 + 4, 0xFFFFFFF0); },
       kClean},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = dbf_, m = dbt_;
    c.damage(b, m);
    WriteAll(Path(), b);
    if (m == "\x01")
      std::filesystem::remove(dir_ / "t.dbt");
    else
      WriteAll(dir_ / "t.dbt", m);
    if (c.outcome == kError) {
      try {
        ReadEverything();
        ADD_FAILURE() << "opened";
      } catch (const EDatabaseError& e) {
        // The message names the file.
        EXPECT_NE(std::string(e.what()).find("t.d"), std::string::npos) << e.what();
      }
      continue;
    }
    auto t = TDbfFile::Open(Path(), TDbfAccess::ReadOnly);
    EXPECT_EQ(t->Warning().empty(), c.outcome == kClean) << t->Warning();
    ASSERT_EQ(t->RecordCount(), 3u);
    std::vector<TValue> row;
    t->ReadRecord(1, row);
    EXPECT_EQ(row[1], kRows[1][1]);
  }
}

TEST_F(DbfMalformed, WritingRepairsCountAndDropsJunk) {
  std::string b = dbf_;
  Put32(b, 4, 1000);
  b += "junk after the end";
  WriteAll(Path(), b);
  {
    auto t = TDbfFile::Open(Path(), TDbfAccess::ReadWrite);
    EXPECT_EQ(t->RecordCount(), 3u);
    t->Append({int64_t(4)});
  }
  std::string fixed = ReadAll(Path());
  EXPECT_EQ(Le32(fixed, 4), 4u);
  EXPECT_EQ(fixed.size(), Le16(fixed, 8) + 4 * Le16(fixed, 10) + 1u);
  auto t = TDbfFile::Open(Path(), TDbfAccess::ReadOnly);
  EXPECT_EQ(t->Warning(), "");
  EXPECT_EQ(t->GetValue(3, 0), TValue(int64_t(4)));

  // An edit in place repairs too, ending the file with its end byte.
  b = dbf_;
  b.pop_back();
  b += "junk";
  WriteAll(Path(), b);
  TDbfFile::Open(Path(), TDbfAccess::ReadWrite)->UpdateField(0, 0, TValue(int64_t(9)));
  fixed = ReadAll(Path());
  EXPECT_EQ(fixed.size(), dbf_.size());
  EXPECT_EQ(fixed.back(), '\x1A');
}

TEST_F(DbfMalformed, BadMemoPointers) {
  const uint32_t hl = Le16(dbf_, 8), rl = Le16(dbf_, 10);
  const size_t memoAt = hl + 1 + 5 + 8 + 8;  // record 0's memo field
  struct TCase {
    std::string pointer;
    bool error;
  };
  const TCase cases[] = {
      {"    999999", true},   // beyond the .dbt
      {"4294967295", true},   // the largest block number
      {" 12x      ", false},  // not a number: no memo
      {"         0", false},  // the header block: no memo
      {std::string(10, '\0'), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pointer);
    std::string b = dbf_;
    b.replace(memoAt, 10, c.pointer);
    WriteAll(Path(), b);
    auto t = TDbfFile::Open(Path(), TDbfAccess::ReadOnly);
    if (c.error)
      EXPECT_THROW(t->GetValue(0, 3), EDatabaseError);
    else
      EXPECT_EQ(t->GetValue(0, 3), TValue{});
    EXPECT_EQ(t->GetValue(1, 3), kRows[1][3]);
  }
  (void)rl;
}

// A memo file in the dBase III layout: text ended by 0x1A, no length.
TEST_F(DbfMalformed, ReadsAndWritesDbase3Memos) {
  std::string b = dbf_;
  b[0] = char(0x83);
  std::string m(512, '\0');
  m[0] = 3;
  m[16] = 3;
  m += "star\xE1 pozn\xE1mka";  // code page 1250
  m += "\x1A\x1A";
  m.resize(1024, '\0');
  m += std::string(600, 'x');  // no end mark: runs to the end of the file
  const uint32_t hl = Le16(dbf_, 8), rl = Le16(dbf_, 10);
  b.replace(hl + 1 + 21, 10, "         1");
  b.replace(hl + rl + 1 + 21, 10, "         2");
  WriteAll(Path(), b);
  WriteAll(dir_ / "t.dbt", m);
  {
    auto t = TDbfFile::Open(Path(), TDbfAccess::ReadWrite);
    EXPECT_EQ(t->GetValue(0, 3), TValue(std::string("stará poznámka")));
    EXPECT_EQ(t->GetValue(1, 3), TValue(std::string(600, 'x')));
    t->UpdateField(2, 3, std::string("nová"));
  }
  std::string after = ReadAll(dir_ / "t.dbt");
  // Appended after the last block in use, the end of the file.
  EXPECT_EQ(after.substr(4 * 512, 6), "nov\xE1\x1A\x1A");
  EXPECT_EQ(uint8_t(after[0]), 5);
  EXPECT_EQ(TDbfFile::Open(Path(), TDbfAccess::ReadOnly)->GetValue(2, 3),
            TValue(std::string("nová")));
}

}  // namespace
}  // namespace paz::db
